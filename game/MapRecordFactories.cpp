// The factories of the 112 map record types: the files each type's object needs, and what create mode makes.
#include "game/MapRecordFactories.h"

#include "engine/world/MapRecordFactory.h"
#include "engine/world/records/TessukRecord.h"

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
#include "effects/GlowLamp.h"
#include "effects/ShimmerSurface.h"
#include "effects/SparkLight.h"
#include "effects/TwinkleStar.h"
#include "effects/WaterDrip.h"
#include "mechanisms/Alarm.h"
#include "mechanisms/BarMeter.h"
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
#include "mechanisms/SnoreEmitter.h"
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
#include "mechanisms/WorkWheel.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint32_t kPalt = ResourceType_Make("Palt");
constexpr uint32_t kFont = ResourceType_Make("Font");

bool IsLoad(FactoryMode mode)
{
    return mode != FactoryMode::Create;
}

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

void Q(const char* file, uint32_t id, FactoryMode mode, int16_t skip = 0)
{
    Factory_QueueFile(file, kAnim, id, mode, skip);
}

void QL(const char* file, const uint32_t* list, FactoryMode mode, int16_t skip = 0)
{
    Factory_QueueFiles(file, list, mode, skip);
}

void ClearMarks(MapRecordId id)
{
    MapRecord_SetState(id, -1, 0, 0);
}

template <class T> void Make(MapRecord record, MapRecordId id)
{
    new (std::nothrow) T(record, id);
}

// Whole units to 16.16. Record coordinates are outside data: a position past the 16.16 range wraps, as 32-bit
// arithmetic does, instead of overflowing.
int32_t Fixed(int32_t units)
{
    return int32_t(uint32_t(units) << 16);
}

// Create mode of a type whose object comes with a later part of the game: the record is looked at again on
// every later visit instead of counting as made.
void NotYetMade(MapRecordId id)
{
    ClearMarks(id);
}

// ---- Lists kept in the program's data: count, then (type, id) pairs ----

constexpr uint32_t kLiftList[] = {2, kAnim, 1001, kAnim, 1032};
constexpr uint32_t kRockThrow[] = {3, kAnim, 12, kAnim, 14, kAnim, 350};
constexpr uint32_t kBoneThrow[] = {3, kAnim, 12, kAnim, 14, kAnim, 591};
constexpr uint32_t kMeatThrow[] = {3, kAnim, 12, kAnim, 14, kAnim, 2023};
constexpr uint32_t kBombList[] = {2, kAnim, 1005, kAnim, 1011};
constexpr uint32_t kMineList[] = {2, kAnim, 1036, kAnim, 1040};
constexpr uint32_t kUxbList[] = {3, kAnim, 1037, kAnim, 1011, kPalt, 1006};
constexpr uint32_t kExplodeList[] = {3, kAnim, 13, kAnim, 1105, kAnim, 300};
constexpr uint32_t kGrelList[] = {4, kAnim, 412, kAnim, 414, kAnim, 319, kAnim, 360};
constexpr uint32_t kFlyGrelList[] = {1, kAnim, 450};
constexpr uint32_t kCrawlGrelList[] = {1, kAnim, 449};
constexpr uint32_t kBrakList[] = {4, kAnim, 570, kAnim, 571, kAnim, 572, kAnim, 574};
constexpr uint32_t kSkellionList[] = {9,   kAnim, 600, kAnim, 605, kAnim, 614, kAnim, 604, kAnim,
                                      601, kAnim, 615, kAnim, 610, kAnim, 609, kAnim, 2034};
constexpr uint32_t kVorskList[] = {12,  kAnim, 700, kAnim, 706, kAnim, 708, kAnim, 710, kAnim, 705, kAnim, 709, kAnim,
                                   704, kAnim, 711, kAnim, 701, kAnim, 702, kAnim, 703, kAnim, 713};
constexpr uint32_t kTumboList[] = {2, kAnim, 802, kAnim, 803};
constexpr uint32_t kKalvonList[] = {2, kAnim, 804, kAnim, 805};
constexpr uint32_t kDruskList[] = {2, kAnim, 806, kAnim, 807};
constexpr uint32_t kMorbathList[] = {2, kAnim, 800, kAnim, 801};
constexpr uint32_t kTessukPalettes[] = {5, kPalt, 530, kPalt, 531, kPalt, 532, kPalt, 533, kPalt, 534};
constexpr uint32_t kTessukWork[] = {2, kAnim, 514, kAnim, 517};
constexpr uint32_t kPortalList[] = {3, kAnim, 313, kAnim, 351, kAnim, 353};
constexpr uint32_t kVantPortalList[] = {2, kAnim, 117, kAnim, 121};
constexpr uint32_t kStartAnimList[] = {3, kAnim, 8002, kAnim, 367, kPalt, 8003};
constexpr uint32_t kGrenadeThrow[] = {3, kAnim, 14, kAnim, 12, kAnim, 6005};

// ---- Shared file sets ----

void QueueGuardFiles(MapRecord record, uint32_t flagsOffset, FactoryMode mode, bool locker)
{
    const uint16_t skip = record.U16(flagsOffset);
    Q("GRLLEVER.BAN", 419, mode, skip & 0x1);
    Q("GRLLIFT.BAN", 420, mode, skip & 0x2);
    Q("GRLSLEEP.BAN", 413, mode, skip & 0x40);
    Q("GRLKNFD.BAN", 418, mode, skip & 0x80);
    Q("GRLEDGE.BAN", 415, mode, skip & 0x100);
    Q("GRLSMASH.BAN", 416, mode, skip & 0x200);
    Q("GRLBEAT.BAN", 426, mode, skip & 0x400);
    // The three towards-the-screen sets each have their own bit in the guard's record.
    Factory_QueueFile("GRELZ.BND", kAnim, 417, mode, skip & 0x4);
    Factory_QueueFile("GRELZ.BND", kAnim, 344, mode, skip & 0x8);
    Factory_QueueFile("GRELZ.BND", kAnim, 28, mode, skip & 0x10);
    QL("GREL.BND", kGrelList, mode);
    Q("GRLBLOW.BAN", 423, mode);
    Q("SHADOW.BAN", 2035, mode);
    if (locker) {
        Q("LOCKER.BAN", 448, mode);
    }
}

void QueueFlyingGuardFiles(FactoryMode mode, bool crawling, bool locker)
{
    if (crawling) {
        QL("CRAWLGRL.BND", kCrawlGrelList, mode);
    } else {
        QL("FLYGREL.BND", kFlyGrelList, mode);
    }
    Q("GRLBLOW.BAN", 423, mode);
    Q("GRENADE.BAN", 6005, mode);
    Q("SMEXP.BAN", 372, mode);
    Q("METAL.BAN", 365, mode);
    Q("KIVBLOW.BAN", 25, mode);
    Q("BIGFLASH.BAN", 319, mode);
    Q("VAPOR.BAN", 305, mode);
    Q("DOGBLOW.BAN", 576, mode);
    if (locker) {
        Q("LOCKER.BAN", 448, mode);
    }
}

void QueueLcdFont(FactoryMode mode)
{
    Factory_QueueFile("LCDFONT.FNT", kFont, 2, mode, 0);
}

const char* FallingRockFile()
{
    return Level() == 8 ? "FALLBONZ.BAN" : "FALLROCK.BAN";
}

bool IsVaultLevel()
{
    return LevelIn({3, 4, 7, 11});
}

// ---- Factories ----

void F_Nothing(MapRecord, PathData*, MapRecordId, FactoryMode) {}

void F_Hoist(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        Q("KIVHOIST.BAN", 42, mode);
        Q("DRPROCK.BAN", 357, mode);
        return;
    }
    if (record.S16(16) == 2) {
        Make<FallingPebbles>(record, id);
    } else {
        ClearMarks(id);
    }
}

void F_Edge(MapRecord, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        Q("KIVHOIST.BAN", 42, mode);
        return;
    }
    ClearMarks(id);
}

void F_StoryStone(MapRecord, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        Q("KIVSTONE.BAN", 21, mode);
        return;
    }
    ClearMarks(id);
}

void F_SpotlitStoryStone(MapRecord, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        Q("KIVSTONE.BAN", 21, mode);
        Q("SPOTLITE.BAN", 316, mode);
        return;
    }
    ClearMarks(id);
}

void F_Door(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode)) {
        Make<Door>(record, id);
        return;
    }
    Q("KIVDOOR.BAN", 45, mode);
    const char* file = "SVZDOOR.BAN";
    if (LevelIn({5, 12})) {
        file = "FDDOOR.BAN";
    } else if (LevelIn({6, 13})) {
        file = gMapManager.areaId == 108 ? "SHDOOR.BAN" : "BADOOR.BAN";
    } else if (LevelIn({8, 14})) {
        file = "BWDOOR.BAN";
    } else if (LevelIn({9, 10})) {
        file = "BRDOOR.BAN";
    } else if (LevelIn({0, 1, 15, 16})) {
        file = "DOOR.BAN";
    }
    Q(file, 2012, mode);
}

void F_ShadowZone(MapRecord, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode)) {
        NotYetMade(id);
    }
}

// A live lift of this level and path over the stop's x range with the stop's lift id.
bool LiftExistsFor(MapRecord stop)
{
    const MapRect rect = stop.rect();
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* object = static_cast<GameObject*>(gObjectList->items[i]);
        if (object->type != uint16_t(ObjectType::Lift) || object->Has(ObjectFlag::Dead)) {
            continue;
        }
        auto* lift = static_cast<Lift*>(object);
        const int32_t x = lift->x >> 16;
        if (lift->level == gMapManager.level && lift->path == gMapManager.path && x >= rect.left && x <= rect.right &&
            lift->liftId == stop.U16(16)) {
            return true;
        }
    }
    return false;
}

// A stop where the lift stands: state bit 1, or the lift's start stop (state 0 and +18 non-zero).
bool LiftStandsAt(MapRecord stop)
{
    return (stop.state() & 0x2) != 0 || (stop.state() == 0 && stop.S16(18) != 0);
}

void F_LiftStop(MapRecord record, PathData* pathData, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        Q("KIVLIFT.BAN", 53, mode);
        if (Level() == 2) {
            Q("CINROPE.BAN", 1000, mode);
            QL("NELIFT.BND", kLiftList, mode);
        } else if (LevelIn({3, 11})) {
            Q("CINROPE.BAN", 1000, mode);
            QL("PVLIFT.BND", kLiftList, mode);
        } else if (LevelIn({4, 7})) {
            Q("CINROPE.BAN", 1000, mode);
            QL("SVLIFT.BND", kLiftList, mode);
        } else {
            Q("ROPES.BAN", 1000, mode);
            const char* list = "MILIFT.BND";
            if (LevelIn({5, 12})) {
                list = "FDLIFT.BND";
            } else if (LevelIn({6, 13})) {
                list = "BALIFT.BND";
            } else if (LevelIn({8, 14})) {
                list = "BWLIFT.BND";
            } else if (LevelIn({9, 10})) {
                list = "BRLIFT.BND";
            }
            QL(list, kLiftList, mode);
        }
        return;
    }
    if (LiftExistsFor(record)) {
        ClearMarks(id);
        return;
    }
    MapRecord from = record;
    if (!LiftStandsAt(record) && pathData) {
        const int32_t cellX = gMapManager.gridX;
        const int32_t cellY = gMapManager.gridY;
        static constexpr int kRows[7] = {0, 1, -1, 2, -2, 3, -3};
        bool found = false;
        for (int dy : kRows) {
            for (MapRecord r = pathData->FirstRecordOfCell(cellX, cellY + dy); r && !found;
                 r = pathData->NextRecord(r)) {
                const int dx = r.rect().left - record.rect().left;
                if (r.type() == MapRecordType::LiftStop && dx > -5 && dx < 5 && r.U16(16) == record.U16(16) &&
                    LiftStandsAt(r)) {
                    from = r;
                    found = true;
                }
            }
            if (found) {
                break;
            }
        }
    }
    new (std::nothrow) Lift(from, id);
}

void F_Well(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        Q("KIVWELL.BAN", 47, mode);
        Q("WELLLEAF.BAN", 341, mode);
        return;
    }
    new (std::nothrow) Well(record, Fixed(record.rect().left), Fixed(record.rect().top + 5), id);
}

void F_Bird(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        return;
    }
    const MapRect r = record.rect();
    const int16_t count = std::min<int16_t>(record.S16(16), kMaxBirdsPerRecord);
    for (int16_t i = 0; i < count; ++i) {
        auto* bird = new (std::nothrow) Bird(5580, 41, 20, 60, id, record.S16(20) ? 0x8000 : 0x10000);
        if (!bird) {
            break;
        }
        if (record.S16(18)) {
            bird->x = Fixed(r.left);
            bird->y = Fixed(r.top + 10);
        } else {
            const int32_t r1 = gRandomTable[gRandomIndex++];
            const int32_t r2 = gRandomTable[gRandomIndex++];
            bird->x = Fixed(r.left + (r.right - r.left) * r1 / 256);
            bird->y = Fixed(r.top + (r.bottom - r.top) * r2 / 256 + 10);
        }
    }
}

void F_RockSack(MapRecord, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        QL("RTHROW.BND", kRockThrow, mode);
        return;
    }
    NotYetMade(id);
}

void F_BoneBag(MapRecord, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        Q("BONEBAG.BAN", 590, mode);
        QL("BTHROW.BND", kBoneThrow, mode);
        return;
    }
    NotYetMade(id);
}

void F_MeatSack(MapRecord, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        QL("MTHROW.BND", kMeatThrow, mode);
        return;
    }
    NotYetMade(id);
}

void QueueFallingRockSet(FactoryMode mode)
{
    Q(FallingRockFile(), 2007, mode);
    Q("STICK.BAN", 358, mode);
    Q("SHADOW.BAN", 2035, mode);
    Q("DEBRIS00.BAN", 1105, mode);
}

void F_FallingRock(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode)) {
        Make<FallingRock>(record, id);
        return;
    }
    QueueFallingRockSet(mode);
    if (Level() == 8) {
        Q("EXPLO2.BAN", 301, mode);
    }
}

void F_RockFallController(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        Q("DRPROCK.BAN", 357, mode);
        QueueFallingRockSet(mode);
        Q("EXPLO2.BAN", 301, mode);
        return;
    }
    if (!gRockFallController) {
        new (std::nothrow) RockFallController();
    }
    if (gRockFallController) {
        gRockFallController->Configure(record);
    }
    ClearMarks(id);
}

void F_PullRing(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode)) {
        Make<PullRing>(record, id);
        return;
    }
    Q("KIVHOIST.BAN", 42, mode);
    Q(LevelIn({2, 3, 4, 7, 11}) ? "CINROPE.BAN" : "ROPES.BAN", 1000, mode);
    Q("PULLRING.BAN", 1014, mode);
}

void QueueBlastFiles(MapRecord record, uint32_t flagOffset, FactoryMode mode)
{
    const uint16_t flags = record.U16(flagOffset);
    Q("KIVBLOW.BAN", 25, mode, flags & 0x1);
    Q("DOGBLOW.BAN", 576, mode, flags & 0x2);
}

template <class T, const uint32_t* List>
void F_Explosive(MapRecord record, MapRecordId id, FactoryMode mode, const char* listFile, uint32_t flagOffset)
{
    if (!IsLoad(mode)) {
        Make<T>(record, id);
        return;
    }
    QueueBlastFiles(record, flagOffset, mode);
    QL(listFile, List, mode);
    QL("EXPLODE.BND", kExplodeList, mode);
}

void F_TimedBomb(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    F_Explosive<TimedBomb, kBombList>(record, id, mode, "BOMB.BND", 24);
}

void F_LandMine(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    F_Explosive<LandMine, kMineList>(record, id, mode, "MINE.BND", 22);
}

void F_PatternMine(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    F_Explosive<PatternMine, kUxbList>(record, id, mode, "UXB.BND", 24);
}

void F_Grel(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        QueueGuardFiles(record, 72, mode, false);
        return;
    }
    Make<Grel>(record, id);
}

void F_GrelSpawner(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        QueueGuardFiles(record, 72, mode, false);
        return;
    }
    Make<GrelSpawner>(record, id);
}

void F_GrelLocker(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        QueueGuardFiles(record, 72, mode, true);
        return;
    }
    Make<GrelLocker>(record, id);
}

// Wakes the first undone guard of the row (cells -2 to +2) whose +56 matches this record's +16.
void F_GrelActivator(MapRecord record, PathData* pathData, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        QueueGuardFiles(record, 18, mode, false);
        return;
    }
    ClearMarks(id);
    if (!pathData) {
        return;
    }
    const int32_t cellX = gMapManager.gridX;
    const int32_t cellY = gMapManager.gridY;
    for (int dx = -2; dx <= 2; ++dx) {
        for (MapRecord r = pathData->FirstRecordOfCell(cellX + dx, cellY); r; r = pathData->NextRecord(r)) {
            if (r.type() == MapRecordType::Grel && r.S16(56) == record.S16(16) && !r.Has(MapRecordFlag::Done)) {
                r.SetFlags(r.flags() | MapRecordFlag::Created | MapRecordFlag::Done);
                Make<Grel>(r, pathData->IdFromRecord(r));
                return;
            }
        }
    }
}

void F_FlyingGrel(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        QueueFlyingGuardFiles(mode, false, false);
        return;
    }
    Make<FlyingGrel>(record, id);
}

void F_FlyingGrelSpawner(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        QueueFlyingGuardFiles(mode, false, false);
        return;
    }
    Make<FlyingGrelSpawner>(record, id);
}

void F_CrawlingGrel(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        QueueFlyingGuardFiles(mode, true, false);
        return;
    }
    Make<CrawlingGrel>(record, id);
}

void F_FlyingGrelLocker(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        QueueFlyingGuardFiles(mode, false, true);
        return;
    }
    Make<GrelLocker>(record, id);
}

template <class T> void F_BrakLike(MapRecord record, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        QL("BRAK.BND", kBrakList, mode);
        Q("DOGKNFD.BAN", 573, mode);
        return;
    }
    Make<T>(record, id);
}

void F_Brak(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    F_BrakLike<Brak>(record, id, mode);
}

void F_BrakSpawner(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    F_BrakLike<BrakSpawner>(record, id, mode);
}

void F_Skellion(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        QL("SKELLION.BND", kSkellionList, mode);
        return;
    }
    Make<Skellion>(record, id);
}

void F_Vorsk(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        QL("VORSK.BND", kVorskList, mode);
        return;
    }
    new (std::nothrow) Vorsk(record, id, 0);
}

void F_VorskSpawner(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        QL("VORSK.BND", kVorskList, mode);
        return;
    }
    Make<VorskSpawner>(record, id);
}

void F_Zubble(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        Q("ZUBBLE.BAN", 900, mode);
        Q("ZUBBBLOW.BAN", 580, mode);
        return;
    }
    Make<Zubble>(record, id);
}

template <class T> void F_PlimpLike(MapRecord record, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        Q("PLIMP.BAN", 306, mode);
        return;
    }
    Make<T>(record, id);
}

void F_Plimp(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    F_PlimpLike<Plimp>(record, id, mode);
}

void F_PlimpSpawner(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    F_PlimpLike<PlimpSpawner>(record, id, mode);
}

void F_Morbath(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode)) {
        Make<Morbath>(record, id);
        return;
    }
    if (LevelIn({5, 12})) {
        QL("TUMBO.BND", kTumboList, mode);
    } else if (LevelIn({6, 13})) {
        QL("KALVON.BND", kKalvonList, mode);
    } else if (LevelIn({8, 14})) {
        QL("DRUSK.BND", kDruskList, mode);
    } else {
        QL("MORBATH.BND", kMorbathList, mode);
    }
}

void F_Tessuk(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode)) {
        Make<Tessuk>(record, id);
        return;
    }
    Q("KIVBSIC1.BAN", 55, mode);
    Q("KIVKNFD.BAN", 27, mode);
    Q("KIVKNBK.BAN", 26, mode);
    Q("KIVEDGE.BAN", 43, mode);
    Q("SHADOW.BAN", 2035, mode);
    Q("TSKIDLE.BAN", 512, mode);
    QL("TSKPAL.BND", kTessukPalettes, mode);
    // The worker's kind picks the art (0 the chisel, 1 and 2 the scrubbing brush).
    if (RecordLayout_Read<TessukRecord>(record).kind != 0) {
        Q("TSKSCRUB.BAN", 510, mode);
    } else {
        Q("TSKCHSL.BAN", 511, mode);
    }
    QL("TSKWORK.BND", kTessukWork, mode);
}

void F_TorturedTessuk(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode)) {
        Make<TorturedTessuk>(record, id);
        return;
    }
    Q("TSKTORT.BAN", 518, mode);
    Q("TEARS.BAN", 375, mode);
    Q("ELECWALL.BAN", 6000, mode);
}

void F_BirdPortal(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        QL("PORTAL.BND", kPortalList, mode);
        if (record.S16(28) == 2) {
            QL("VANTPORT.BND", kVantPortalList, mode);
            Q("SPLINE.BAN", 355, mode);
        }
        return;
    }
    // The portal appears once its switch is on; until then the record is looked at on every visit.
    if (!SwitchTable_Get(record.S16(32))) {
        ClearMarks(id);
        return;
    }
    NotYetMade(id);
}

void F_TrapDoor(MapRecord record, PathData* pathData, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        Q(IsVaultLevel() ? "VLTSTRAP.BAN" : "TRAPDOOR.BAN", 1004, mode);
        return;
    }
    new (std::nothrow) TrapDoor(record, pathData, id);
}

void F_FloorTrigger(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        const char* file = IsVaultLevel() ? "VLTTRIGR.BAN" : (Level() == 8 ? "BWTRIGGR.BAN" : "TRIGGER.BAN");
        Q(file, 2010, mode);
        return;
    }
    Make<FloorTrigger>(record, id);
}

void F_SlamDoor(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        Q(LevelIn({2, 3, 4, 7, 11}) ? "SLAMVLTS.BAN" : "SLAM.BAN", 2020, mode);
        return;
    }
    Make<SlamDoor>(record, id);
}

void F_GlowLamp(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    const int16_t kind = record.S16(16);
    if (IsLoad(mode)) {
        switch (kind) {
        case 0:
            Q("STAR.BAN", 1039, mode);
            break;
        case 1:
            Q("GOLDGLOW.BAN", 6011, mode);
            break;
        case 2:
            Q("GRENGLOW.BAN", 6010, mode);
            break;
        case 3:
            Q("FLNTGLOW.BAN", 6028, mode);
            break;
        case 4:
        case 5:
            Q("HUBLIGHT.BAN", 6031, mode);
            Q("HUBRED.BAN", 6032, mode);
            break;
        default:
            break;
        }
        return;
    }
    if (kind == 0) {
        Make<TwinkleStar>(record, id);
    } else if (kind >= 1 && kind <= 5) {
        Make<GlowLamp>(record, id);
    }
}

void F_FrontEndMenu(MapRecord, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        QL("STARTANM.BND", kStartAnimList, mode);
        Q("KIVSPEK2.BAN", 132, mode);
        return;
    }
    NotYetMade(id);
}

void F_SecurityOrb(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode)) {
        Make<SecurityOrb>(record, id);
        return;
    }
    Q("MAIMORB.BAN", 2006, mode);
    Q("SPLINE.BAN", 355, mode);
    Q("SPARKS.BAN", 314, mode);
    Q("KIVBLOW.BAN", 25, mode);
    Q("DOGBLOW.BAN", 576, mode);
    Q("METAL.BAN", 365, mode);
    Q("EXPLO2.BAN", 301, mode);
}

void F_MovingBomb(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode)) {
        Make<MovingBomb>(record, id);
        return;
    }
    Q("MOVEBOMB.BAN", 3006, mode);
    Q("EXPLO2.BAN", 301, mode);
    Q("METAL.BAN", 365, mode);
    Q("KIVBLOW.BAN", 25, mode);
}

void F_GrenadeMachine(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode)) {
        Make<GrenadeMachine>(record, id);
        return;
    }
    QL("GTHROW.BND", kGrenadeThrow, mode);
    Q("EXPLO2.BAN", 301, mode);
    Q("KIVBLOW.BAN", 25, mode);
    Q("METAL.BAN", 365, mode);
    Q("DOGBLOW.BAN", 576, mode);
}

void F_BrewMachine(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode)) {
        Make<BrewMachine>(record, id);
        return;
    }
    Q("KIVSTONE.BAN", 21, mode);
    QueueLcdFont(mode);
    Q("BREWBTN.BAN", 6016, mode);
    Q("EVILFART.BAN", 6017, mode);
    Q("EXPLO2.BAN", 301, mode);
    Q("KIVBLOW.BAN", 25, mode);
}

void F_Drill(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode)) {
        Make<Drill>(record, id);
        return;
    }
    Q("DRILL.BAN", 6004, mode);
    Q("KIVBLOW.BAN", 25, mode);
    Q("DOGBLOW.BAN", 576, mode);
}

void F_MineCar(MapRecord, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode)) {
        NotYetMade(id);
        return;
    }
    Q("BAYROLL.BAN", 6013, mode);
    Q("KIVCAR.BAN", 113, mode);
    Q("METAL.BAN", 365, mode);
    Q("EXPLO2.BAN", 301, mode);
    Q("KIVBLOW.BAN", 25, mode);
}

void F_Welcomer(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode)) {
        Make<Welcomer>(record, id);
        return;
    }
    Q("MFLARE.BAN", 6002, mode);
    Q("MOTION.BAN", 6001, mode);
    Q("WELCOMER.BAN", 307, mode);
    Q("SPLINE.BAN", 355, mode);
    Q("METAL.BAN", 365, mode);
    Q("EXPLO2.BAN", 301, mode);
    Q("KIVBLOW.BAN", 25, mode);
}

// A type with plain files and a (record, id) object.
#define KIV_SIMPLE_FACTORY(Name, Class, Queue)                                                                         \
    void F_##Name(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)                                       \
    {                                                                                                                  \
        if (IsLoad(mode)) {                                                                                            \
            Queue;                                                                                                     \
            return;                                                                                                    \
        }                                                                                                              \
        Make<Class>(record, id);                                                                                       \
    }

KIV_SIMPLE_FACTORY(Lever, Lever, (Q("SWITCH1.BAN", 1009, mode), Q("KIVPULL.BAN", 11, mode)))
KIV_SIMPLE_FACTORY(RollingBall, RollingBall, (Q("ROLLROCK.BAN", 2002, mode), Q("DEBRIS00.BAN", 1105, mode)))
KIV_SIMPLE_FACTORY(ElectricWall, ElectricWall, Q("ELECWALL.BAN", 6000, mode))
KIV_SIMPLE_FACTORY(Fire, Fire, (Q("FIRE.BAN", 304, mode), Q("GLOW1.BAN", 361, mode)))
KIV_SIMPLE_FACTORY(SecurityDoor, SecurityDoor, Q("SECDOOR.BAN", 6027, mode))
KIV_SIMPLE_FACTORY(SecretDoor, SecretDoor, Q("SECDOOR.BAN", 6027, mode))
KIV_SIMPLE_FACTORY(LcdScreen, LcdScreen, QueueLcdFont(mode))
KIV_SIMPLE_FACTORY(RescueTally, RescueTally, QueueLcdFont(mode))
KIV_SIMPLE_FACTORY(BarMeter, BarMeter, QueueLcdFont(mode))
KIV_SIMPLE_FACTORY(GasCountdown, GasCountdown, (QueueLcdFont(mode), Q("KIVGAS.BAN", 118, mode)))
KIV_SIMPLE_FACTORY(WaterDrip, WaterDrip, (Q("WDROP.BAN", 368, mode), Q("SPLASH.BAN", 369, mode)))
KIV_SIMPLE_FACTORY(WorkWheel, WorkWheel, (Q("KIVWORK.BAN", 515, mode), Q("WORKWHEL.BAN", 320, mode)))
KIV_SIMPLE_FACTORY(StatusLight, StatusLight, Q("STATUSLT.BAN", 373, mode))
KIV_SIMPLE_FACTORY(GhostTrap, GhostTrap, Q("GHOSTTRP.BAN", 1053, mode))
KIV_SIMPLE_FACTORY(ClimbableWeb, ClimbableWeb, Q("WEB.BAN", 2034, mode))
KIV_SIMPLE_FACTORY(CrawlingGrelButton, CrawlingGrelButton, Q("CGRLBUTN.BAN", 1057, mode))
KIV_SIMPLE_FACTORY(DoorLock, DoorLock, Q("DOORLOCK.BAN", 374, mode))
KIV_SIMPLE_FACTORY(TrainDoor, TrainDoor, Q("TRAINDOR.BAN", 2013, mode))
KIV_SIMPLE_FACTORY(BackgroundAnimation, BackgroundAnimation, (void)0)
KIV_SIMPLE_FACTORY(TriggerZone, TriggerZone, (void)0)
KIV_SIMPLE_FACTORY(SwitchFlare, SwitchFlare, (void)0)
KIV_SIMPLE_FACTORY(SwitchRelay, SwitchRelay, (void)0)
KIV_SIMPLE_FACTORY(CreditsCameraCycler, CreditsCameraCycler, (void)0)
KIV_SIMPLE_FACTORY(SparkLight, SparkLight, (void)0)
KIV_SIMPLE_FACTORY(SnoreEmitter, SnoreEmitter, (void)0)
KIV_SIMPLE_FACTORY(LiftMover, LiftMover, (void)0)
KIV_SIMPLE_FACTORY(LevelChangeTrigger, LevelChangeTrigger, (void)0)
KIV_SIMPLE_FACTORY(Teleporter, Teleporter, (void)0)
KIV_SIMPLE_FACTORY(TimedSwitchGroup, TimedSwitchGroup, (void)0)
KIV_SIMPLE_FACTORY(Alarm, Alarm, (void)0)

#undef KIV_SIMPLE_FACTORY

void F_MotionDetector(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode)) {
        new (std::nothrow) MotionDetector(record, id, 0);
    }
}

void F_LogicGate(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode)) {
        new (std::nothrow) LogicGate(record.Bytes(), record.Size(), int32_t(id));
    }
}

void F_HeroStart(MapRecord, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode) || gAttractMode) {
        return;
    }
    if (!gPauseMenu) {
        new (std::nothrow) PauseMenu();
    }
    // The hero himself comes with the hero's own part of the game; until then the start is looked at again.
    if (gHero == kNoHero) {
        ClearMarks(id);
    }
}

void F_ShimmerSurface(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode) && !gShimmerSurface) {
        new (std::nothrow) ShimmerSurface(39, 2, record, id);
    }
}

void F_VantaxisReset(MapRecord, PathData*, MapRecordId id, FactoryMode mode)
{
    // Without the hero's destroyer power there is nothing to end; the record is looked at on every visit.
    if (!IsLoad(mode)) {
        ClearMarks(id);
    }
}

void F_TessukTallySet(MapRecord, PathData*, MapRecordId id, FactoryMode mode)
{
    if (IsLoad(mode)) {
        return;
    }
    gTessuksKilled = int16_t(28 - gTessuksRescued);
    MapRecord_SetState(id, -1, 0, 1);
}

void F_DemoPlayer(MapRecord, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode) && gAttractMode && !gDemoPlayer) {
        new (std::nothrow) DemoPlayer();
    }
    (void)id;
}

void F_MusicTrigger(MapRecord record, PathData*, MapRecordId id, FactoryMode mode)
{
    if (!IsLoad(mode)) {
        new (std::nothrow) MusicTrigger(record, id);
    }
}

void FillTable(MapRecordFactoryTable& t)
{
    auto set = [&t](MapRecordType type, MapRecordFactory f) { t.slots[uint32_t(type)] = f; };
    for (uint32_t i = 0; i < kMapRecordTypeCount; ++i) {
        t.slots[i] = &F_Nothing;
    }
    set(MapRecordType::Hoist, &F_Hoist);
    set(MapRecordType::Edge, &F_Edge);
    set(MapRecordType::Door, &F_Door);
    set(MapRecordType::ShadowZone, &F_ShadowZone);
    set(MapRecordType::LiftStop, &F_LiftStop);
    set(MapRecordType::Well, &F_Well);
    set(MapRecordType::Bird, &F_Bird);
    set(MapRecordType::RockSack, &F_RockSack);
    set(MapRecordType::FallingRock, &F_FallingRock);
    set(MapRecordType::PullRing, &F_PullRing);
    set(MapRecordType::BackgroundAnimation, &F_BackgroundAnimation);
    set(MapRecordType::TimedBomb, &F_TimedBomb);
    set(MapRecordType::Grel, &F_Grel);
    set(MapRecordType::Brak, &F_Brak);
    set(MapRecordType::Lever, &F_Lever);
    set(MapRecordType::SecurityOrb, &F_SecurityOrb);
    set(MapRecordType::HeroStart, &F_HeroStart);
    set(MapRecordType::ExpressWell, &F_Well);
    set(MapRecordType::LandMine, &F_LandMine);
    set(MapRecordType::PatternMine, &F_PatternMine);
    set(MapRecordType::Skellion, &F_Skellion);
    set(MapRecordType::StoryStone, &F_StoryStone);
    set(MapRecordType::BirdPortal, &F_BirdPortal);
    set(MapRecordType::TrapDoor, &F_TrapDoor);
    set(MapRecordType::RollingBall, &F_RollingBall);
    set(MapRecordType::GrelActivator, &F_GrelActivator);
    set(MapRecordType::FloorTrigger, &F_FloorTrigger);
    set(MapRecordType::SecurityOrbAlt, &F_SecurityOrb);
    set(MapRecordType::MotionDetector, &F_MotionDetector);
    set(MapRecordType::GrelSpawner, &F_GrelSpawner);
    set(MapRecordType::ElectricWall, &F_ElectricWall);
    set(MapRecordType::LiftMover, &F_LiftMover);
    set(MapRecordType::MeatSack, &F_MeatSack);
    set(MapRecordType::Vorsk, &F_Vorsk);
    set(MapRecordType::GrelActivatorB, &F_GrelActivator);
    set(MapRecordType::TriggerZone, &F_TriggerZone);
    set(MapRecordType::Tessuk, &F_Tessuk);
    set(MapRecordType::Fire, &F_Fire);
    set(MapRecordType::MovingBomb, &F_MovingBomb);
    set(MapRecordType::FrontEndMenu, &F_FrontEndMenu);
    set(MapRecordType::SwitchFlare, &F_SwitchFlare);
    set(MapRecordType::SwitchRelay, &F_SwitchRelay);
    set(MapRecordType::SecurityDoor, &F_SecurityDoor);
    set(MapRecordType::GrenadeMachine, &F_GrenadeMachine);
    set(MapRecordType::LcdScreen, &F_LcdScreen);
    set(MapRecordType::SpotlitStoryStone, &F_SpotlitStoryStone);
    set(MapRecordType::CreditsCameraCycler, &F_CreditsCameraCycler);
    set(MapRecordType::RescueTally, &F_RescueTally);
    set(MapRecordType::LogicGate, &F_LogicGate);
    set(MapRecordType::MusicTrigger, &F_MusicTrigger);
    set(MapRecordType::GlowLamp, &F_GlowLamp);
    set(MapRecordType::BrakSpawner, &F_BrakSpawner);
    set(MapRecordType::GasCountdown, &F_GasCountdown);
    set(MapRecordType::VantaxisReset, &F_VantaxisReset);
    set(MapRecordType::SparkLight, &F_SparkLight);
    set(MapRecordType::SnoreEmitter, &F_SnoreEmitter);
    set(MapRecordType::Morbath, &F_Morbath);
    set(MapRecordType::TessukTallySet, &F_TessukTallySet);
    set(MapRecordType::WaterDrip, &F_WaterDrip);
    set(MapRecordType::WorkWheel, &F_WorkWheel);
    set(MapRecordType::ShimmerSurface, &F_ShimmerSurface);
    set(MapRecordType::FlyingGrel, &F_FlyingGrel);
    set(MapRecordType::Zubble, &F_Zubble);
    set(MapRecordType::Plimp, &F_Plimp);
    set(MapRecordType::SlamDoor, &F_SlamDoor);
    set(MapRecordType::LevelChangeTrigger, &F_LevelChangeTrigger);
    set(MapRecordType::DemoPlayer, &F_DemoPlayer);
    set(MapRecordType::Teleporter, &F_Teleporter);
    set(MapRecordType::PlimpSpawner, &F_PlimpSpawner);
    set(MapRecordType::Drill, &F_Drill);
    set(MapRecordType::BarMeter, &F_BarMeter);
    set(MapRecordType::FlyingGrelSpawner, &F_FlyingGrelSpawner);
    set(MapRecordType::MineCar, &F_MineCar);
    set(MapRecordType::BoneBag, &F_BoneBag);
    set(MapRecordType::RockFallController, &F_RockFallController);
    set(MapRecordType::TimedSwitchGroup, &F_TimedSwitchGroup);
    set(MapRecordType::StatusLight, &F_StatusLight);
    set(MapRecordType::GhostTrap, &F_GhostTrap);
    set(MapRecordType::ClimbableWeb, &F_ClimbableWeb);
    set(MapRecordType::Alarm, &F_Alarm);
    set(MapRecordType::BrewMachine, &F_BrewMachine);
    set(MapRecordType::VorskSpawner, &F_VorskSpawner);
    set(MapRecordType::CrawlingGrel, &F_CrawlingGrel);
    set(MapRecordType::GrelLocker, &F_GrelLocker);
    set(MapRecordType::FlyingGrelLocker, &F_FlyingGrelLocker);
    set(MapRecordType::Welcomer, &F_Welcomer);
    set(MapRecordType::CrawlingGrelButton, &F_CrawlingGrelButton);
    set(MapRecordType::SecretDoor, &F_SecretDoor);
    set(MapRecordType::DoorLock, &F_DoorLock);
    set(MapRecordType::TorturedTessuk, &F_TorturedTessuk);
    set(MapRecordType::TrainDoor, &F_TrainDoor);
}

} // namespace

void MapRecordFactories_Install()
{
    FillTable(gMapRecordFactories);
}
