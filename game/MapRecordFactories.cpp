// The factories of the 112 map record types: the files each type's object needs, and what create mode makes.
#include "game/MapRecordFactories.h"

#include "engine/world/MapRecordFactory.h"
#include "engine/world/records/BirdPortalRecord.h"
#include "engine/world/records/BirdRecord.h"
#include "engine/world/records/GlowLampRecord.h"
#include "engine/world/records/GrelActivatorRecord.h"
#include "engine/world/records/GrelRecord.h"
#include "engine/world/records/GrenadeMachineRecord.h"
#include "engine/world/records/HoistRecord.h"
#include "engine/world/records/LandMineRecord.h"
#include "engine/world/records/LiftStopRecord.h"
#include "engine/world/records/PatternMineRecord.h"
#include "engine/world/records/TessukRecord.h"
#include "engine/world/records/TimedBombRecord.h"

#include "engine/sound/MusicTrigger.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/LogicGate.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/input/DemoPlayer.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/services/FrontEndServices.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "frontend/FrontEndMenu.h"
#include "frontend/PauseMenu.h"

#include "creatures/brak/Brak.h"
#include "creatures/crawling_grel/CrawlingGrel.h"
#include "creatures/flying_grel/FlyingGrel.h"
#include "creatures/flying_grel/FlyingGrelSpawner.h"
#include "creatures/grel/Grel.h"
#include "creatures/morbath/Morbath.h"
#include "creatures/plimp/Plimp.h"
#include "creatures/plimp/PlimpSpawner.h"
#include "creatures/skellion/Skellion.h"
#include "creatures/tessuk/Tessuk.h"
#include "creatures/vorsk/Vorsk.h"
#include "creatures/vorsk/VorskSpawner.h"
#include "creatures/welcomer/Welcomer.h"
#include "creatures/zubble/Zubble.h"
#include "effects/BackgroundAnimation.h"
#include "effects/Bird.h"
#include "effects/ShadowZone.h"
#include "effects/GlowLamp.h"
#include "effects/ShimmerSurface.h"
#include "effects/SparkLight.h"
#include "effects/TwinkleStar.h"
#include "effects/WaterDrip.h"
#include "effects/Alarm.h"
#include "hero/Kiv.h"
#include "mechanisms/BarMeter.h"
#include "hero/MineCar.h"
#include "mechanisms/BirdPortal.h"
#include "mechanisms/BrakSpawner.h"
#include "mechanisms/BrewMachine.h"
#include "mechanisms/ClimbableWeb.h"
#include "mechanisms/CrawlingGrelButton.h"
#include "mechanisms/CreditsCameraCycler.h"
#include "mechanisms/Door.h"
#include "mechanisms/DoorLock.h"
#include "mechanisms/Drill.h"
#include "mechanisms/ElectricWall.h"
#include "mechanisms/FallingPebbles.h"
#include "mechanisms/FallingRock.h"
#include "mechanisms/Fire.h"
#include "mechanisms/FloorTrigger.h"
#include "mechanisms/GasCountdown.h"
#include "mechanisms/GhostTrap.h"
#include "mechanisms/GrelLocker.h"
#include "mechanisms/GrelSpawner.h"
#include "mechanisms/GrenadeMachine.h"
#include "mechanisms/LandMine.h"
#include "mechanisms/LcdScreen.h"
#include "mechanisms/LevelChangeTrigger.h"
#include "mechanisms/Lever.h"
#include "mechanisms/Lift.h"
#include "mechanisms/LiftMover.h"
#include "mechanisms/MotionDetector.h"
#include "mechanisms/MovingBomb.h"
#include "mechanisms/PatternMine.h"
#include "mechanisms/PullRing.h"
#include "mechanisms/RescueTally.h"
#include "mechanisms/RockFallController.h"
#include "mechanisms/RollingBall.h"
#include "mechanisms/SecretDoor.h"
#include "mechanisms/SecurityDoor.h"
#include "mechanisms/SecurityOrb.h"
#include "mechanisms/SlamDoor.h"
#include "effects/SnoreEmitter.h"
#include "mechanisms/StatusLight.h"
#include "mechanisms/SwitchFlare.h"
#include "mechanisms/SwitchRelay.h"
#include "mechanisms/Teleporter.h"
#include "mechanisms/TimedBomb.h"
#include "mechanisms/TimedSwitchGroup.h"
#include "mechanisms/TorturedTessuk.h"
#include "mechanisms/TrainDoor.h"
#include "mechanisms/TrapDoor.h"
#include "mechanisms/TriggerZone.h"
#include "mechanisms/Well.h"
#include "hero/items/BoneBag.h"
#include "hero/items/MeatSack.h"
#include "hero/items/RockSack.h"
#include "mechanisms/WorkWheel.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <new>
#include <span>
#include <utility>

namespace {

// Turns each map record into file requests for the loader or into a live object, depending on the
// mode it is called with. The table holds one row per type, pairing an ordered load list with an
// optional create function, and RowFactory is stamped out once per row. In the load modes a row's
// list is resolved through the current level, the record's own fields and its skip bits, then
// queued. In create mode the row's function builds the object, or clears the record's marks so
// that it is looked at again. Level and path are read from gMapManager during the call, so they
// must be current by then.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint32_t kPalt = ResourceType_Make("Palt");
constexpr uint32_t kFont = ResourceType_Make("Font");

// Read afresh on each call, so a file choice follows the level that is current when the request is
// queued, not when the table was built.
int Level()
{
    return gMapManager.level;
}

bool LevelIn(std::initializer_list<int> levels)
{
    for (int l : levels) {
        if (Level() == l) {
            return true;
        }
    }
    return false;
}

// ---- Load lists ----

// A list in the program's data as the loader takes it: a count, then (type, id) pairs. One object per distinct
// list, so it outlives every request.
template <uint32_t... TypeIdPairs> constexpr auto MakePairs()
{
    static_assert(sizeof...(TypeIdPairs) % 2 == 0, "a list holds (type, id) pairs");
    // The leading word counts pairs, not words: kPairs<kAnim, 1037, kAnim, 1011, kPalt, 1006> has
    // seven words and starts with 3.
    return std::array<uint32_t, 1 + sizeof...(TypeIdPairs)>{uint32_t(sizeof...(TypeIdPairs) / 2), TypeIdPairs...};
}
template <uint32_t... TypeIdPairs> inline constexpr auto kPairs = MakePairs<TypeIdPairs...>();

// Builds the same layout as MakePairs for lists that hold only 'Anim' resources, putting the type
// before each id: kAnims<12, 14> becomes {2, kAnim, 12, kAnim, 14}.
template <uint32_t... Ids> constexpr auto MakeAnims()
{
    std::array<uint32_t, 1 + 2 * sizeof...(Ids)> list{uint32_t(sizeof...(Ids))};
    // Starts past the count word; the fold below then writes two words per id, which exactly fills
    // the 1 + 2 * N array.
    size_t i = 1;
    ((list[i++] = kAnim, list[i++] = Ids), ...);
    return list;
}
template <uint32_t... Ids> inline constexpr auto kAnims = MakeAnims<Ids...>();

// Declared ahead because LoadChoice returns a span of Load while Load itself holds a LoadChoice.
struct Load;
// A file chosen by the current level; null: nothing is queued.
using FileByLevel = const char* (*)();
// What a record's own fields (or the level) add at this point of the list.
using LoadChoice = std::span<const Load> (*)(MapRecord record);

// One request of a type's load list: one resource of a file (Factory_QueueFile) or a list (Factory_QueueFiles).
struct Load
{
    // Used only when fileByLevel is null.
    const char* file = nullptr;
    // Takes precedence over file and is called at queue time, so one table row can serve every
    // level.
    FileByLevel fileByLevel = nullptr;
    // Type and id describe a single resource; both are ignored when list is set.
    uint32_t type = kAnim;
    uint32_t id = 0;
    // Not owned. It must point at static data, since the table keeps nothing but the address.
    const uint32_t* list = nullptr;
    // The default 0 matches no bit, so a load without Unless is never left out.
    uint16_t unlessBit = 0; // left out when this bit of the row's skip word is set
    // When set, QueueLoads looks at no other field of this load, unlessBit included. Skip bits
    // therefore belong on the loads that the choice returns, not on the Chosen entry.
    LoadChoice choice = nullptr;

    // Works on a copy, so a shared constant can be given a bit in one row without changing the
    // other rows that use it.
    constexpr Load Unless(uint16_t bit) const
    {
        Load load = *this;
        load.unlessBit = bit;
        return load;
    }
};

constexpr Load File(const char* file, uint32_t id, uint32_t type = kAnim)
{
    return Load{.file = file, .type = type, .id = id};
}

// Chosen by overload when a function is passed instead of a string. There is no type parameter, so
// the resource is always an 'Anim', and each file the function can name has to hold the same id.
constexpr Load File(FileByLevel file, uint32_t id)
{
    return Load{.fileByLevel = file, .id = id};
}

// Keeps only the address of the array's data, so pass a kPairs or kAnims object, which has static
// storage, and not a local array.
template <size_t N> constexpr Load List(const char* file, const std::array<uint32_t, N>& list)
{
    return Load{.file = file, .list = list.data()};
}

template <size_t N> constexpr Load List(FileByLevel file, const std::array<uint32_t, N>& list)
{
    return Load{.fileByLevel = file, .list = list.data()};
}

// The choice runs with the record each time the row is queued, and its loads take this entry's
// place in the order.
constexpr Load Chosen(LoadChoice choice)
{
    return Load{.choice = choice};
}

// Reached only in a constant expression that overfills a load list, where it stops the build.
void LoadListOverflow() {}

// A type's whole load list, in order, held in its table row; lists shared by several types are joined with +.
struct Loads
{
    // Sized for the longest row: the guard's 13 loads plus the locker's one make 14, so one more
    // guard file means raising this number. The unused room costs nothing in the running list, as
    // the rows are packed below.
    static constexpr size_t kCapacity = 14;
    std::array<Load, kCapacity> at{};
    size_t count = 0;

    constexpr Loads() = default;
    // Not explicit, so a table row can write its loads as a plain braced list.
    constexpr Loads(std::initializer_list<Load> loads)
    {
        for (const Load& load : loads) {
            Add(load);
        }
    }
    constexpr void Add(const Load& load)
    {
        if (count == kCapacity) {
            LoadListOverflow();
            return;
        }
        at[count++] = load;
    }
    // Takes the left list by value and appends the right one to that copy, keeping order: the
    // flying guard's bundle plus the eight shared files gives nine loads with the bundle first.
    // The same capacity check applies to the joined list.
    friend constexpr Loads operator+(Loads a, const Loads& b)
    {
        for (size_t i = 0; i < b.count; ++i) {
            a.Add(b.at[i]);
        }
        return a;
    }
};

// A font, so the type is given explicitly; File would otherwise ask for an 'Anim'.
constexpr Load kLcdFont = File("LCDFONT.FNT", 2, kFont);

// ---- Files by level ----

const char* DoorArt()
{
    if (LevelIn({5, 12})) {
        return "FDDOOR.BAN";
    }
    if (LevelIn({6, 13})) {
        // Levels 6 and 13 are the only ones whose door also depends on the area, so areaId must be
        // current as well as the level. The row asks for id 2012 whichever file is returned.
        return gMapManager.areaId == 108 ? "SHDOOR.BAN" : "BADOOR.BAN";
    }
    if (LevelIn({8, 14})) {
        return "BWDOOR.BAN";
    }
    if (LevelIn({9, 10})) {
        return "BRDOOR.BAN";
    }
    if (LevelIn({0, 1, 15, 16})) {
        return "DOOR.BAN";
    }
    // The fallback for every level not named above, such as 2, 3, 4, 7 and 11; a new level gets
    // this door unless it is added to a list.
    return "SVZDOOR.BAN";
}

// Shared by the lift stop and the pull ring, which both ask for id 1000, so the two files must
// stay interchangeable.
const char* RopeArt()
{
    return LevelIn({2, 3, 4, 7, 11}) ? "CINROPE.BAN" : "ROPES.BAN";
}

// Each bundle named here is asked for both ids 1001 and 1032, so a new one has to contain both.
// Levels outside the lists, such as 0 and 1, get the last bundle.
const char* LiftBundle()
{
    if (Level() == 2) {
        return "NELIFT.BND";
    }
    if (LevelIn({3, 11})) {
        return "PVLIFT.BND";
    }
    if (LevelIn({4, 7})) {
        return "SVLIFT.BND";
    }
    if (LevelIn({5, 12})) {
        return "FDLIFT.BND";
    }
    if (LevelIn({6, 13})) {
        return "BALIFT.BND";
    }
    if (LevelIn({8, 14})) {
        return "BWLIFT.BND";
    }
    if (LevelIn({9, 10})) {
        return "BRLIFT.BND";
    }
    return "MILIFT.BND";
}

const char* FallingRockArt()
{
    return Level() == 8 ? "FALLBONZ.BAN" : "FALLROCK.BAN";
}

// Only the bones of level 8 burst when they land.
const char* FallingRockBurst()
{
    // A null name makes QueueLoads pass over the entry, so on other levels the falling rock's list
    // is simply one request shorter.
    return Level() == 8 ? "EXPLO2.BAN" : nullptr;
}

// Level 2 is not in this set, although the rope and slam door choices add it to the same four
// levels. Using one list for all of them would change the art of level 2.
bool IsVaultLevel()
{
    return LevelIn({3, 4, 7, 11});
}

const char* TrapDoorArt()
{
    return IsVaultLevel() ? "VLTSTRAP.BAN" : "TRAPDOOR.BAN";
}

const char* FloorTriggerArt()
{
    // The vault levels are tested first, then level 8; any other level gets the common trigger.
    return IsVaultLevel() ? "VLTTRIGR.BAN" : (Level() == 8 ? "BWTRIGGR.BAN" : "TRIGGER.BAN");
}

const char* SlamDoorArt()
{
    return LevelIn({2, 3, 4, 7, 11}) ? "SLAMVLTS.BAN" : "SLAM.BAN";
}

// ---- Files by the record ----

std::span<const Load> MorbathSet(MapRecord)
{
    // Static, because the returned span points into these arrays after the function has returned.
    // A choice is used here instead of a file by level because the ids change along with the file.
    static constexpr Load kTumbo[] = {List("TUMBO.BND", kAnims<802, 803>)};
    static constexpr Load kKalvon[] = {List("KALVON.BND", kAnims<804, 805>)};
    static constexpr Load kDrusk[] = {List("DRUSK.BND", kAnims<806, 807>)};
    static constexpr Load kMorbath[] = {List("MORBATH.BND", kAnims<800, 801>)};
    if (LevelIn({5, 12})) {
        return kTumbo;
    }
    if (LevelIn({6, 13})) {
        return kKalvon;
    }
    if (LevelIn({8, 14})) {
        return kDrusk;
    }
    return kMorbath;
}

// The worker's kind picks the art (0 the chisel, 1 and 2 the scrubbing brush).
std::span<const Load> TessukArt(MapRecord record)
{
    static constexpr Load kScrub[] = {File("TSKSCRUB.BAN", 510)};
    static constexpr Load kChisel[] = {File("TSKCHSL.BAN", 511)};
    // Any non-zero kind takes the brush, including values outside 0 to 2, so a record always gets
    // exactly one of the two sets.
    if (RecordLayout_Read<TessukRecord>(record).kind != 0) {
        return kScrub;
    }
    return kChisel;
}

std::span<const Load> PowerPortalArt(MapRecord record)
{
    static constexpr Load kPower[] = {List("VANTPORT.BND", kAnims<117, 121>), File("SPLINE.BAN", 355)};
    // Only kind 2 adds files to the portal's common ones. An empty span queues nothing, so the
    // other kinds load just the bundle listed before this choice.
    if (RecordLayout_Read<BirdPortalRecord>(record).kind == 2) {
        return kPower;
    }
    return {};
}

std::span<const Load> GlowLampArt(MapRecord record)
{
    static constexpr Load kStar[] = {File("STAR.BAN", 1039)};
    static constexpr Load kGold[] = {File("GOLDGLOW.BAN", 6011)};
    static constexpr Load kGreen[] = {File("GRENGLOW.BAN", 6010)};
    static constexpr Load kFlint[] = {File("FLNTGLOW.BAN", 6028)};
    static constexpr Load kHub[] = {File("HUBLIGHT.BAN", 6031), File("HUBRED.BAN", 6032)};
    // The kind comes straight from map data, so a value above 5 must be expected; it queues
    // nothing. Kinds 4 and 5 share one list and load both hub lights.
    switch (RecordLayout_Read<GlowLampRecord>(record).kind) {
    case 0:
        return kStar;
    case 1:
        return kGold;
    case 2:
        return kGreen;
    case 3:
        return kFlint;
    case 4:
    case 5:
        return kHub;
    default:
        return {};
    }
}

// ---- Skip words: the record's bits that leave files of its list out ----

template <class Layout, auto Member> uint16_t SkipWord(MapRecord record)
{
    // The cast keeps the bit pattern of a signed field, so its top bit can be tested like the
    // rest. The result is matched against each load's unlessBit.
    return uint16_t(RecordLayout_Read<Layout>(record).*Member);
}

// ---- Lists of several types ----

constexpr Loads kGuardFiles = {
    File("GRLLEVER.BAN", 419).Unless(0x1),
    File("GRLLIFT.BAN", 420).Unless(0x2),
    File("GRLSLEEP.BAN", 413).Unless(0x40),
    File("GRLKNFD.BAN", 418).Unless(0x80),
    File("GRLEDGE.BAN", 415).Unless(0x100),
    File("GRLSMASH.BAN", 416).Unless(0x200),
    File("GRLBEAT.BAN", 426).Unless(0x400),
    // The three towards-the-screen sets each have their own bit in the guard's record.
    File("GRELZ.BND", 417).Unless(0x4),
    File("GRELZ.BND", 344).Unless(0x8),
    File("GRELZ.BND", 28).Unless(0x10),
    List("GREL.BND", kAnims<412, 414, 319, 360>),
    File("GRLBLOW.BAN", 423),
    File("SHADOW.BAN", 2035),
};

// These follow the creature's own bundle in the flying and crawling guard rows, including the
// spawner's and the flying guard's locker. A change here reaches all of them.
constexpr Loads kFlyingGuardFiles = {
    File("GRLBLOW.BAN", 423), File("GRENADE.BAN", 6005), File("SMEXP.BAN", 372), File("METAL.BAN", 365),
    File("KIVBLOW.BAN", 25),  File("BIGFLASH.BAN", 319), File("VAPOR.BAN", 305), File("DOGBLOW.BAN", 576),
};

// Kept as a list, not a single load, so that it can be joined with + to either kind of guard's
// files. On the walking guard's list it fills the last free place.
constexpr Loads kLockerArt = {File("LOCKER.BAN", 448)};

// The hero's and the guard dog's blow-up art, each left out by a bit of the record's flags.
constexpr Loads kBlowUpArt = {File("KIVBLOW.BAN", 25).Unless(0x1), File("DOGBLOW.BAN", 576).Unless(0x2)};
// A single load, so rows put it inside a braced Loads before joining it to others. It carries no
// skip bit: clearing out both blow-up sets still leaves the explosion.
constexpr Load kExplosion = List("EXPLODE.BND", kAnims<13, 1105, 300>);

// The burst art is left out on purpose: the falling rock adds it by level, while the rock fall
// controller's row adds it on every level.
constexpr Loads kFallingRockFiles = {File(FallingRockArt, 2007), File("STICK.BAN", 358), File("SHADOW.BAN", 2035),
                                     File("DEBRIS00.BAN", 1105)};

// Shared by both well types, which are also built by the same create function.
constexpr Loads kWellFiles = {File("KIVWELL.BAN", 47), File("WELLLEAF.BAN", 341)};
constexpr Loads kBrakFiles = {List("BRAK.BND", kAnims<570, 571, 572, 574>), File("DOGKNFD.BAN", 573)};
constexpr Loads kVorskFiles = {List("VORSK.BND", kAnims<700, 706, 708, 710, 705, 709, 704, 711, 701, 702, 703, 713>)};
// Shared by the two security orb types, so their files cannot drift apart.
constexpr Loads kSecurityOrbFiles = {File("MAIMORB.BAN", 2006), File("SPLINE.BAN", 355),  File("SPARKS.BAN", 314),
                                     File("KIVBLOW.BAN", 25),   File("DOGBLOW.BAN", 576), File("METAL.BAN", 365),
                                     File("EXPLO2.BAN", 301)};

// ---- Create mode ----

void ClearMarks(MapRecordId id)
{
    // The last two arguments are the Created and Done marks. With both cleared, the record counts
    // as not yet made.
    MapRecord_SetState(id, -1, 0, 0);
}

// A type that makes nothing: the record is looked at again on every later visit.
void ClearMarksOnly(MapRecord, PathData*, MapRecordId id)
{
    ClearMarks(id);
}

// A type whose object comes with a later part of the game: the record is looked at again on every later visit
// instead of counting as made.
[[maybe_unused]] void NotYetMade(MapRecord, PathData*, MapRecordId id)
{
    ClearMarks(id);
}

template <class T> void Make(MapRecord record, PathData*, MapRecordId id)
{
    // The object is not kept or tracked here, and the record's marks are left as they are. If
    // memory runs out, the constructor is not run and nothing is made, without an exception.
    new (std::nothrow) T(record, id);
}

// Whole units to 16.16. Record coordinates are outside data: a position past the 16.16 range wraps, as 32-bit
// arithmetic does, instead of overflowing.
int32_t Fixed(int32_t units)
{
    // Shifting as unsigned avoids the undefined overflow of a signed shift: 100 gives 0x640000,
    // and 32768 wraps to the lowest negative value.
    return int32_t(uint32_t(units) << 16);
}

void CreateCreditsCameraCycler(MapRecord record, PathData* pathData, MapRecordId id)
{
    CreditsCameraCycler_Create(record, pathData, id);
}

void CreateHoist(MapRecord record, PathData*, MapRecordId id)
{
    // Only a hoist at the top of the camera has something to show, its falling pebbles. For any
    // other kind no object is made and the record stays open for the next visit.
    if (RecordLayout_Read<HoistRecord>(record).kind == kHoistAtCameraTop) {
        new (std::nothrow) FallingPebbles(record, id);
    } else {
        ClearMarks(id);
    }
}

// A live lift of this level and path over the stop's x range with the stop's lift id.
bool LiftExistsFor(MapRecord stop)
{
    const MapRect rect = stop.rect();
    const uint16_t liftId = uint16_t(RecordLayout_Read<LiftStopRecord>(stop).liftId);
    // A missing object list gives no iterations and so the answer false. The walk also ends at the
    // first empty item, not only at count.
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* object = static_cast<GameObject*>(gObjectList->items[i]);
        // The type has to be checked before the cast to Lift below. A dead lift is passed over, so
        // it cannot stop a new one from being made.
        if (object->type != uint16_t(ObjectType::Lift) || object->Has(ObjectFlag::Dead)) {
            continue;
        }
        auto* lift = static_cast<Lift*>(object);
        // Drops the 16.16 fraction, because the stop's rectangle is in whole units.
        const int32_t x = lift->x >> 16;
        // Both edges count as inside. Level and path are compared too, since a lift of another
        // path can have the same id and a similar x.
        if (lift->level == gMapManager.level && lift->path == gMapManager.path && x >= rect.left && x <= rect.right &&
            lift->liftId == liftId) {
            return true;
        }
    }
    return false;
}

// A stop where the lift stands: state bit 1, or the unvisited home stop.
bool LiftStandsAt(MapRecord stop)
{
    // The home stop counts only while its state is still 0. A home stop with state 1 gives false,
    // while state 2 or 3 gives true for any stop.
    return (stop.state() & 0x2) != 0 || (stop.state() == 0 && RecordLayout_Read<LiftStopRecord>(stop).homeStop != 0);
}

// Makes at most one lift for a shaft that has several stops. Whichever stop comes into view first
// triggers it, but the lift has to begin at the stop where it was last standing, so the
// neighbouring rows are searched for that one.
void CreateLift(MapRecord record, PathData* pathData, MapRecordId id)
{
    // Another stop of the shaft has already made the lift. Clearing the marks lets this stop make
    // it later, should that lift be gone by then.
    if (LiftExistsFor(record)) {
        ClearMarks(id);
        return;
    }
    const int16_t liftId = RecordLayout_Read<LiftStopRecord>(record).liftId;
    MapRecord from = record;
    // With no path data there is nothing to search, and the lift starts at this stop.
    if (!LiftStandsAt(record) && pathData) {
        const int32_t cellX = gMapManager.gridX;
        const int32_t cellY = gMapManager.gridY;
        // Nearest rows first, the current one included, so the closest matching stop wins. The
        // reach is three cells each way in the same column; a stop further off is not found.
        static constexpr int kRows[7] = {0, 1, -1, 2, -2, 3, -3};
        bool found = false;
        for (int dy : kRows) {
            for (MapRecord r = pathData->FirstRecordOfCell(cellX, cellY + dy); r && !found;
                 r = pathData->NextRecord(r)) {
                // Stops of one shaft may be up to 4 units out of line: with this stop's left edge
                // at 100, edges from 96 to 104 are accepted. The lift id must match as well, and
                // the type is tested before the record is read as a lift stop.
                const int dx = r.rect().left - record.rect().left;
                if (r.type() == MapRecordType::LiftStop && dx > -5 && dx < 5 &&
                    RecordLayout_Read<LiftStopRecord>(r).liftId == liftId && LiftStandsAt(r)) {
                    from = r;
                    found = true;
                }
            }
            // The inner loop stops by itself once found is set; this ends the search over the
            // rows.
            if (found) {
                break;
            }
        }
    }
    // The position comes from the stop that was found, but the id is that of the record being
    // created now. If the search found nothing, from is still this record.
    new (std::nothrow) Lift(from, id);
}

void CreateWell(MapRecord record, PathData*, MapRecordId id)
{
    // Placed at the record's left edge and 5 units below its top; the constructor takes the
    // position already in 16.16, unlike those called through Make.
    new (std::nothrow) Well(record, Fixed(record.rect().left), Fixed(record.rect().top + 5), id);
}

void CreateBirds(MapRecord record, PathData*, MapRecordId id)
{
    const MapRect r = record.rect();
    const BirdRecord birds = RecordLayout_Read<BirdRecord>(record);
    // Limits what one record can ask for. A zero or negative count makes no birds, since the loop
    // then never starts.
    const int16_t count = std::min<int16_t>(birds.count, kMaxBirdsPerRecord);
    for (int16_t i = 0; i < count; ++i) {
        // The last argument is a 16.16 scale: 0x8000 is half size and 0x10000 is full size. All
        // birds of the record share its id.
        auto* bird = new (std::nothrow) Bird(5580, 41, 20, 60, id, birds.halfScale ? 0x8000 : 0x10000);
        if (!bird) {
            // Birds already made stay; only the rest of the flock is given up.
            break;
        }
        if (birds.onePoint) {
            bird->x = Fixed(r.left);
            bird->y = Fixed(r.top + 10);
        } else {
            // Two values are drawn per bird, first for x and then for y. They move the shared
            // table position on, so drawing more, fewer or in another order changes what later
            // users get.
            const int32_t r1 = gRandomTable[gRandomIndex++];
            const int32_t r2 = gRandomTable[gRandomIndex++];
            // The random value acts as a fraction of 256: with left 100, right 200 and a value of
            // 128, the bird starts at 100 + 100 * 128 / 256 = 150.
            bird->x = Fixed(r.left + (r.right - r.left) * r1 / 256);
            bird->y = Fixed(r.top + (r.bottom - r.top) * r2 / 256 + 10);
        }
    }
}

void CreateHeroStart(MapRecord record, PathData*, MapRecordId id)
{
    // Attract mode gets neither the pause menu nor a hero from this record, and its marks are not
    // touched.
    if (gAttractMode) {
        return;
    }
    // Tested apart from the hero, so a missing menu is made even when the hero already exists.
    if (!gPauseMenu) {
        new (std::nothrow) PauseMenu();
    }
    // The empty value is kNoHero, so a plain null test would not do here. An existing hero is kept
    // where he is, and a second start record does not move him.
    if (gHero == kNoHero) {
        auto* hero = new (std::nothrow) Kiv(kKivStartFrameSet, 85, 57, 55);
        if (!hero) {
            ClearMarks(id); // looked at again on the next visit
            return;
        }
        // Set only after the allocation has succeeded, so gHero never becomes null through this
        // path.
        gHero = hero;
        hero->x = Fixed(record.rect().left + 12);
        hero->y = Fixed(record.rect().top);
    }
}

void CreateBirdPortal(MapRecord record, PathData* pathData, MapRecordId id)
{
    // The portal appears once its switch is on; until then the record is looked at on every visit.
    if (!SwitchTable_Get(RecordLayout_Read<BirdPortalRecord>(record).appearSwitch)) {
        // Without this the record would count as made, and switching it on later would have no
        // effect.
        ClearMarks(id);
        return;
    }
    (void)pathData;
    BirdPortal_Create(record, id);
}

void CreateFrontEndMenu(MapRecord record, PathData* pathData, MapRecordId id)
{
    Factory_FrontEndMenu(record, pathData, id);
}

void CreateTrapDoor(MapRecord record, PathData* pathData, MapRecordId id)
{
    // Written out because this constructor also takes the path data, which Make does not pass on.
    new (std::nothrow) TrapDoor(record, pathData, id);
}

// Wakes the first undone guard of the row (cells -2 to +2) of this record's group.
void WakeGuard(MapRecord record, PathData* pathData, MapRecordId id)
{
    // Cleared before anything else, so the activator can fire again on later visits whether or not
    // a guard is found. Each visit wakes at most one guard.
    ClearMarks(id);
    if (!pathData) {
        return;
    }
    const int16_t group = RecordLayout_Read<GrelActivatorRecord>(record).group;
    const int32_t cellX = gMapManager.gridX;
    const int32_t cellY = gMapManager.gridY;
    // Goes through the five cells from left to right, so with several waiting guards of the group
    // the leftmost cell's comes first. Cells above and below are not searched.
    for (int dx = -2; dx <= 2; ++dx) {
        for (MapRecord r = pathData->FirstRecordOfCell(cellX + dx, cellY); r; r = pathData->NextRecord(r)) {
            // The type test must come first, since only a guard's record may be read with the
            // guard's layout. Done marks the guards that have already been used.
            if (r.type() == MapRecordType::Grel && RecordLayout_Read<GrelRecord>(r).group == group &&
                !r.Has(MapRecordFlag::Done)) {
                // Marked before the guard is built, so neither a later visit nor another activator
                // of the group picks the same record; the next call moves on to the next guard.
                r.SetFlags(r.flags() | MapRecordFlag::Created | MapRecordFlag::Done);
                // The guard gets the id of his own record, not the activator's, so that later
                // changes of marks reach the right record.
                new (std::nothrow) Grel(r, pathData->IdFromRecord(r));
                return;
            }
        }
    }
}

void CreateMotionDetector(MapRecord record, PathData*, MapRecordId id)
{
    new (std::nothrow) MotionDetector(record, id, nullptr);
}

void CreateVorsk(MapRecord record, PathData*, MapRecordId id)
{
    new (std::nothrow) Vorsk(record, id, 0);
}

void CreateZubble(MapRecord record, PathData*, MapRecordId id)
{
    Zubble_Create(record, id);
}

void CreateLogicGate(MapRecord record, PathData*, MapRecordId id)
{
    // The gate takes the record as raw bytes with their size, not as a MapRecord, so it cannot go
    // through Make.
    new (std::nothrow) LogicGate(record.Bytes(), record.Size(), int32_t(id));
}

void CreateGlowLamp(MapRecord record, PathData*, MapRecordId id)
{
    const uint16_t kind = RecordLayout_Read<GlowLampRecord>(record).kind;
    if (kind == 0) {
        // Kind 0 is a separate class, although its art comes from the same choice as the lamps'. A
        // kind above 5 makes nothing, just as it loads nothing.
        new (std::nothrow) TwinkleStar(record, id);
    } else if (kind <= 5 && kind != 3) {
        new (std::nothrow) GlowLamp(record, id);
    }
}

// Without the hero's destroyer power there is nothing to end; the record is looked at on every visit.
void ResetDestroyerPower(MapRecord, PathData*, MapRecordId id)
{
    ClearMarks(id);
}

// Once: the record keeps Done and loses Created.
void SetTessukTally(MapRecord, PathData*, MapRecordId id)
{
    // Replaces the tally outright instead of adding to it: everyone out of 28 who was not rescued
    // counts as killed, so 10 rescued gives 18 killed.
    gTessuksKilled = int16_t(28 - gTessuksRescued);
    MapRecord_SetState(id, -1, 0, 1);
}

void CreateShimmerSurface(MapRecord record, PathData*, MapRecordId id)
{
    ShimmerSurface_Create(39, record, id);
}

void CreateDemoPlayer(MapRecord, PathData*, MapRecordId)
{
    // The reverse of the hero's start: this acts only in attract mode. The second test keeps a
    // revisited record from starting another player while one exists.
    if (gAttractMode && !gDemoPlayer) {
        new (std::nothrow) DemoPlayer();
    }
}

void ConfigureRockFall(MapRecord record, PathData*, MapRecordId id)
{
    // One controller serves all records of this type; each visit reconfigures the existing one
    // instead of adding another.
    if (!gRockFallController) {
        new (std::nothrow) RockFallController();
    }
    // Tested again because the allocation above may have failed; the settings are then not applied
    // on this visit.
    if (gRockFallController) {
        gRockFallController->Configure(record);
    }
    // Cleared in either case, so coming back applies the record's settings once more.
    ClearMarks(id);
}

// A killed tortured worker: his record's state byte keeps him from being made, or loaded, again.
uint16_t KilledForGood(MapRecord record)
{
    // Returns the very bit that all three of the type's loads name in Unless, so a killed worker's
    // files are left out together.
    return record.state() != 0 ? 0x1 : 0;
}

void CreateTorturedTessuk(MapRecord record, PathData*, MapRecordId id)
{
    // Has to agree with KilledForGood: if this were looser, a worker could be made whose files
    // were never asked for.
    if (record.state() == 0) {
        new (std::nothrow) TorturedTessuk(record, id);
    }
}

// ---- The table: one row per type, in type order ----

using CreateFn = void (*)(MapRecord record, PathData* pathData, MapRecordId id);
using SkipWordFn = uint16_t (*)(MapRecord record);

struct FactoryRow
{
    // Used only by the compile-time check of the row order; at run time a row is found by its
    // index.
    MapRecordType type;
    Loads loads{};                 // queued in order in the load modes
    // Null means a skip word of 0, so any Unless in the loads then has no effect.
    SkipWordFn skipWord = nullptr; // the record's bits for the loads' Unless
    CreateFn create = nullptr;     // null: create mode makes nothing and leaves the marks set
};

using T = MapRecordType;
// Also used for the guard spawner and the guard locker, so their records must keep this word at
// the same place as the guard's own record.
constexpr auto kGuardSkips = &SkipWord<GrelRecord, &GrelRecord::unneededAnims>;
// An activator loads the guard's files itself, so the skip bits come from its own record and not
// from those of the guards it wakes.
constexpr auto kActivatorSkips = &SkipWord<GrelActivatorRecord, &GrelActivatorRecord::unneededAnims>;

// clang-format off
constexpr FactoryRow kRows[] = {
    {T::Checkpoint},
    {T::MapExit},
    {T::Hoist, {File("KIVHOIST.BAN", 42), File("DRPROCK.BAN", 357)}, nullptr, CreateHoist},
    {T::Edge, {File("KIVHOIST.BAN", 42)}, nullptr, ClearMarksOnly},
    {T::DeadlyDrop},
    {T::Door, {File("KIVDOOR.BAN", 45), File(DoorArt, 2012)}, nullptr, Make<Door>},
    {T::ShadowZone, {}, nullptr, Make<ShadowZone>},
    {T::LiftStop, {File("KIVLIFT.BAN", 53), File(RopeArt, 1000), List(LiftBundle, kAnims<1001, 1032>)}, nullptr,
     CreateLift},
    {T::Well, kWellFiles, nullptr, CreateWell},
    {T::Bird, {}, nullptr, CreateBirds},
    {T::RockSack, {List("RTHROW.BND", kAnims<12, 14, 350>)}, nullptr, Make<RockSack>},
    {T::FallingRock, kFallingRockFiles + Loads{File(FallingRockBurst, 301)}, nullptr, Make<FallingRock>},
    {T::PullRing, {File("KIVHOIST.BAN", 42), File(RopeArt, 1000), File("PULLRING.BAN", 1014)}, nullptr,
     Make<PullRing>},
    {T::BackgroundAnimation, {}, nullptr, Make<BackgroundAnimation>},
    {T::TimedBomb, kBlowUpArt + Loads{List("BOMB.BND", kAnims<1005, 1011>), kExplosion},
     &SkipWord<TimedBombRecord, &TimedBombRecord::flags>, Make<TimedBomb>},
    {T::Grel, kGuardFiles, kGuardSkips, Make<Grel>},
    {T::Brak, kBrakFiles, nullptr, Make<Brak>},
    {T::Lever, {File("SWITCH1.BAN", 1009), File("KIVPULL.BAN", 11)}, nullptr, Make<Lever>},
    {T::Unused18},
    {T::SecurityOrb, kSecurityOrbFiles, nullptr, Make<SecurityOrb>},
    {T::Unused20},
    {T::LiftWheel},
    {T::HeroStart, {}, nullptr, CreateHeroStart},
    {T::ExpressWell, kWellFiles, nullptr, CreateWell},
    {T::LandMine, kBlowUpArt + Loads{List("MINE.BND", kAnims<1036, 1040>), kExplosion},
     &SkipWord<LandMineRecord, &LandMineRecord::flags>, Make<LandMine>},
    {T::PatternMine, kBlowUpArt + Loads{List("UXB.BND", kPairs<kAnim, 1037, kAnim, 1011, kPalt, 1006>), kExplosion},
     &SkipWord<PatternMineRecord, &PatternMineRecord::flags>, Make<PatternMine>},
    {T::Skellion, {List("SKELLION.BND", kAnims<600, 605, 614, 604, 601, 615, 610, 609, 2034>)}, nullptr,
     Make<Skellion>},
    {T::StoryStone, {File("KIVSTONE.BAN", 21)}, nullptr, ClearMarksOnly},
    {T::BirdPortal, {List("PORTAL.BND", kAnims<313, 351, 353>), Chosen(PowerPortalArt)}, nullptr, CreateBirdPortal},
    {T::BirdPortalExit},
    {T::TrapDoor, {File(TrapDoorArt, 1004)}, nullptr, CreateTrapDoor},
    {T::RollingBall, {File("ROLLROCK.BAN", 2002), File("DEBRIS00.BAN", 1105)}, nullptr, Make<RollingBall>},
    {T::GrelActivator, kGuardFiles, kActivatorSkips, WakeGuard},
    {T::HidingZone},
    {T::FloorTrigger, {File(FloorTriggerArt, 2010)}, nullptr, Make<FloorTrigger>},
    {T::SecurityOrbAlt, kSecurityOrbFiles, nullptr, Make<SecurityOrb>},
    // The lamp's and the beam's art, which nothing else of a path without a welcomer would load.
    {T::MotionDetector, {File("MFLARE.BAN", 6002), File("MOTION.BAN", 6001)}, nullptr, CreateMotionDetector},
    {T::GrelSpawner, kGuardFiles, kGuardSkips, Make<GrelSpawner>},
    {T::ElectricWall, {File("ELECWALL.BAN", 6000)}, nullptr, Make<ElectricWall>},
    {T::LiftMover, {}, nullptr, Make<LiftMover>},
    {T::MeatSack, {List("MTHROW.BND", kAnims<12, 14, 2023>)}, nullptr, Make<MeatSack>},
    {T::Vorsk, kVorskFiles, nullptr, CreateVorsk},
    {T::Unused42},
    {T::BoundLeft},
    {T::BoundRight},
    {T::GrelActivatorB, kGuardFiles, kActivatorSkips, WakeGuard},
    {T::Unused46},
    {T::CreatureStop},
    {T::TriggerZone, {}, nullptr, Make<TriggerZone>},
    {T::Tessuk,
     {File("KIVBSIC1.BAN", 55), File("KIVKNFD.BAN", 27), File("KIVKNBK.BAN", 26), File("KIVEDGE.BAN", 43),
      File("SHADOW.BAN", 2035), File("TSKIDLE.BAN", 512),
      List("TSKPAL.BND", kPairs<kPalt, 530, kPalt, 531, kPalt, 532, kPalt, 533, kPalt, 534>), Chosen(TessukArt),
      List("TSKWORK.BND", kAnims<514, 517>)},
     nullptr, Make<Tessuk>},
    {T::CoverZone},
    {T::Fire, {File("FIRE.BAN", 304), File("GLOW1.BAN", 361)}, nullptr, Make<Fire>},
    {T::MovingBomb, {File("MOVEBOMB.BAN", 3006), File("EXPLO2.BAN", 301), File("METAL.BAN", 365),
                     File("KIVBLOW.BAN", 25)}, nullptr, Make<MovingBomb>},
    {T::BombStop},
    {T::FrontEndMenu, {List("STARTANM.BND", kPairs<kAnim, 8002, kAnim, 367, kPalt, 8003>), File("KIVSPEK2.BAN", 132)},
     nullptr, CreateFrontEndMenu},
    {T::SwitchFlare, {}, nullptr, Make<SwitchFlare>},
    {T::JumpPoint},
    {T::SwitchRelay, {}, nullptr, Make<SwitchRelay>},
    {T::SecurityDoor, {File("SECDOOR.BAN", 6027)}, nullptr, Make<SecurityDoor>},
    {T::GrenadeMachine, {List("GTHROW.BND", kAnims<14, 12, 6005>), File("EXPLO2.BAN", 301), File("KIVBLOW.BAN", 25),
                         File("METAL.BAN", 365), File("DOGBLOW.BAN", 576).Unless(0x2),
                         List("GMACHINE.BND", kAnims<6008, 6009>)},
     &SkipWord<GrenadeMachineRecord, &GrenadeMachineRecord::flags>, Make<GrenadeMachine>},
    {T::LcdScreen, {kLcdFont}, nullptr, Make<LcdScreen>},
    {T::SpotlitStoryStone, {File("KIVSTONE.BAN", 21), File("SPOTLITE.BAN", 316)}, nullptr, ClearMarksOnly},
    {T::CreditsCameraCycler, {}, nullptr, CreateCreditsCameraCycler},
    {T::Unused63},
    {T::RescueTally, {kLcdFont}, nullptr, Make<RescueTally>},
    {T::LogicGate, {}, nullptr, CreateLogicGate},
    {T::MusicTrigger, {}, nullptr, Make<MusicTrigger>},
    {T::GlowLamp, {Chosen(GlowLampArt)}, nullptr, CreateGlowLamp},
    {T::BrakSpawner, kBrakFiles, nullptr, Make<BrakSpawner>},
    {T::GasCountdown, {kLcdFont, File("KIVGAS.BAN", 118)}, nullptr, Make<GasCountdown>},
    {T::VantaxisReset, {}, nullptr, ResetDestroyerPower},
    {T::SparkLight, {}, nullptr, Make<SparkLight>},
    {T::SnoreEmitter, {}, nullptr, Make<SnoreEmitter>},
    {T::Morbath, {Chosen(MorbathSet)}, nullptr, Make<Morbath>},
    {T::TessukTallySet, {}, nullptr, SetTessukTally},
    {T::SoftLanding},
    {T::SwitchReset},
    {T::WaterDrip, {File("WDROP.BAN", 368), File("SPLASH.BAN", 369)}, nullptr, Make<WaterDrip>},
    {T::Unused78},
    {T::WorkWheel, {File("KIVWORK.BAN", 515), File("WORKWHEL.BAN", 320)}, nullptr, Make<WorkWheel>},
    {T::Unused80},
    {T::ShimmerSurface, {}, nullptr, CreateShimmerSurface},
    {T::FlyingGrel, Loads{List("FLYGREL.BND", kAnims<450>)} + kFlyingGuardFiles, nullptr, Make<FlyingGrel>},
    {T::Zubble, {File("ZUBBLE.BAN", 900), File("ZUBBBLOW.BAN", 580)}, nullptr, CreateZubble},
    {T::Plimp, {File("PLIMP.BAN", 306)}, nullptr, Make<Plimp>},
    {T::SlamDoor, {File(SlamDoorArt, 2020)}, nullptr, Make<SlamDoor>},
    {T::LevelChangeTrigger, {}, nullptr, Make<LevelChangeTrigger>},
    {T::DemoPlayer, {}, nullptr, CreateDemoPlayer},
    {T::Teleporter, {}, nullptr, Make<Teleporter>},
    {T::PlimpSpawner, {File("PLIMP.BAN", 306)}, nullptr, Make<PlimpSpawner>},
    {T::Drill, {File("DRILL.BAN", 6004), File("KIVBLOW.BAN", 25), File("DOGBLOW.BAN", 576)}, nullptr, Make<Drill>},
    {T::BarMeter, {kLcdFont}, nullptr, Make<BarMeter>},
    {T::FlyingGrelSpawner, Loads{List("FLYGREL.BND", kAnims<450>)} + kFlyingGuardFiles, nullptr,
     Make<FlyingGrelSpawner>},
    {T::MineCar, {File("BAYROLL.BAN", 6013), File("KIVCAR.BAN", 113), File("METAL.BAN", 365), File("EXPLO2.BAN", 301),
                  File("KIVBLOW.BAN", 25)}, nullptr, Make<MineCar>},
    {T::BoneBag, {File("BONEBAG.BAN", 590), List("BTHROW.BND", kAnims<12, 14, 591>)}, nullptr, Make<BoneBag>},
    {T::RockFallController, Loads{File("DRPROCK.BAN", 357)} + kFallingRockFiles + Loads{File("EXPLO2.BAN", 301)},
     nullptr, ConfigureRockFall},
    {T::TimedSwitchGroup, {}, nullptr, Make<TimedSwitchGroup>},
    {T::StatusLight, {File("STATUSLT.BAN", 373)}, nullptr, Make<StatusLight>},
    {T::GhostTrap, {File("GHOSTTRP.BAN", 1053)}, nullptr, Make<GhostTrap>},
    {T::ClimbableWeb, {File("WEB.BAN", 2034)}, nullptr, Make<ClimbableWeb>},
    {T::Alarm, {}, nullptr, Make<Alarm>},
    {T::BrewMachine, {File("KIVSTONE.BAN", 21), kLcdFont, File("BREWBTN.BAN", 6016), File("EVILFART.BAN", 6017),
                      File("EXPLO2.BAN", 301), File("KIVBLOW.BAN", 25)}, nullptr, Make<BrewMachine>},
    {T::VorskSpawner, kVorskFiles, nullptr, Make<VorskSpawner>},
    {T::CrawlingGrel, Loads{List("CRAWLGRL.BND", kAnims<449>)} + kFlyingGuardFiles, nullptr, Make<CrawlingGrel>},
    {T::GrelLocker, kGuardFiles + kLockerArt, kGuardSkips, Make<GrelLocker>},
    {T::FlyingGrelLocker, Loads{List("FLYGREL.BND", kAnims<450>)} + kFlyingGuardFiles + kLockerArt, nullptr,
     Make<GrelLocker>},
    {T::Welcomer, {File("MFLARE.BAN", 6002), File("MOTION.BAN", 6001), File("WELCOMER.BAN", 307),
                   File("SPLINE.BAN", 355), File("METAL.BAN", 365), File("EXPLO2.BAN", 301), File("KIVBLOW.BAN", 25)},
     nullptr, Make<Welcomer>},
    {T::CrawlingGrelButton, {File("CGRLBUTN.BAN", 1057)}, nullptr, Make<CrawlingGrelButton>},
    {T::SecretDoor, {File("SECDOOR.BAN", 6027)}, nullptr, Make<SecretDoor>},
    {T::DoorLock, {File("DOORLOCK.BAN", 374)}, nullptr, Make<DoorLock>},
    {T::TorturedTessuk, {File("TSKTORT.BAN", 518).Unless(0x1), File("TEARS.BAN", 375).Unless(0x1),
                         File("ELECWALL.BAN", 6000).Unless(0x1)}, &KilledForGood, CreateTorturedTessuk},
    {T::TrainDoor, {File("TRAINDOR.BAN", 2013)}, nullptr, Make<TrainDoor>},
};
// clang-format on

static_assert(std::size(kRows) == kMapRecordTypeCount, "one row per map record type");
// A row's index becomes its slot in the engine's table, so two swapped rows would give each type
// the other's factory. The count check above would not notice that; this one stops the build.
static_assert(
    [] {
        for (size_t i = 0; i < std::size(kRows); ++i) {
            if (uint32_t(kRows[i].type) != i) {
                return false;
            }
        }
        return true;
    }(),
    "rows in type order");

// Calls itself for a choice, whose loads are queued at that point of the order. The choices in
// this table return only plain loads, so it goes one level deep.
void QueueLoads(std::span<const Load> loads, MapRecord record, uint16_t skipWord, FactoryMode mode)
{
    for (const Load& load : loads) {
        if (load.choice) {
            // The row's skip word goes along, so loads inside a choice can use the same bits.
            QueueLoads(load.choice(record), record, skipWord, mode);
            continue;
        }
        const char* file = load.fileByLevel ? load.fileByLevel() : load.file;
        // The level has no such file. No call is made at all here, unlike a skipped load, which
        // still reaches the queue function with its flag set.
        if (!file) {
            continue;
        }
        // With a skip word of 0x41, the guard's loads marked 0x1 and 0x40 get 1 and all the others
        // get 0. The call is made in both cases, and the flag tells the loader to leave the file
        // out.
        const int16_t skip = (skipWord & load.unlessBit) != 0 ? 1 : 0;
        // A list wins over the single type and id, which hold only defaults in that case.
        if (load.list) {
            Factory_QueueFiles(file, load.list, mode, skip);
        } else {
            Factory_QueueFile(file, load.type, load.id, mode, skip);
        }
    }
}

// The rows are written with room for the longest list; the program keeps the lists packed one after another.
constexpr size_t kLoadCount = [] {
    size_t n = 0;
    for (const FactoryRow& row : kRows) {
        n += row.loads.count;
    }
    return n;
}();

// Filled row by row in table order. FirstLoadOfRow relies on that same order, so the two must
// change together.
constexpr std::array<Load, kLoadCount> kPackedLoads = [] {
    std::array<Load, kLoadCount> packed{};
    size_t n = 0;
    for (const FactoryRow& row : kRows) {
        for (size_t i = 0; i < row.loads.count; ++i) {
            packed[n++] = row.loads.at[i];
        }
    }
    return packed;
}();

// Adds up the counts of the rows before this one. Door is row 5; the hoist has two loads, the edge
// one and the other earlier rows none, so its list starts at 3.
constexpr size_t FirstLoadOfRow(size_t rowIndex)
{
    size_t n = 0;
    for (size_t i = 0; i < rowIndex; ++i) {
        n += kRows[i].loads.count;
    }
    return n;
}

// The factory of row I: its load list in the load modes, its create function in create mode.
template <size_t I> void RowFactory(MapRecord record, PathData* pathData, MapRecordId id, FactoryMode mode)
{
    // A constant expression, so the tests below are settled at compile time and no code is built
    // that would call a null function.
    constexpr const FactoryRow& row = kRows[I];
    // Every mode other than Create is treated as a load mode, and the exact mode is handed on to
    // the queue functions.
    if (mode != FactoryMode::Create) {
        uint16_t skipWord = 0;
        if constexpr (row.skipWord != nullptr) {
            skipWord = row.skipWord(record);
        }
        // Worked out while compiling, so no counts are added up at run time.
        constexpr size_t first = FirstLoadOfRow(I);
        // A type without files gives an empty span, and nothing is queued.
        QueueLoads(std::span<const Load>(kPackedLoads.data() + first, row.loads.count), record, skipWord, mode);
        return;
    }
    if constexpr (row.create != nullptr) {
        row.create(record, pathData, id);
    }
}

template <size_t... I> constexpr std::array<MapRecordFactory, sizeof...(I)> RowFactories(std::index_sequence<I...>)
{
    return {&RowFactory<I>...};
}

constexpr auto kFactories = RowFactories(std::make_index_sequence<std::size(kRows)>());

} // namespace

void MapRecordFactories_Install()
{
    // The index serves as both row and slot, which holds because the rows are in type order.
    // Installing again just writes the same pointers.
    for (size_t i = 0; i < kFactories.size(); ++i) {
        gMapRecordFactories.slots[i] = kFactories[i];
    }
}
