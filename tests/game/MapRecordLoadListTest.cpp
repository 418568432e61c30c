// The load lists of all map record types: what each type's factory queues in the load modes, call by call, by
// level and by the record's fields; and that the wait mode leaves every file loaded into the loading camera.
#include "engine/resources/LvlArchive.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/world/MapManager.h"
#include "engine/world/MapRecordFactory.h"
#include "tests/engine/ArchiveFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace map_record_load_list_test {

namespace {

// Checks a hand-written table of expected file requests against what each record type's factory
// really asks for. Cases builds the table; for each row the first test makes a record in memory,
// sets the level and area globals, runs the factory in the asynchronous mode and compares both the
// request log and the loader's queue with the row. The second test runs one factory in the wait
// mode against a small archive written on the spot. Both go through gResourceLoader and
// gLoadingCameraRecord, which the fixture sets up and clears, and the queue has to be emptied
// between cases.
constexpr uint32_t kAnim = ResourceType_Make("Anim");

using Fields = std::vector<std::pair<uint32_t, uint16_t>>;
// One call as "FILE id" for one resource or "FILE [id id ...]" for a list; ids are 'Anim' unless written as
// "Palt:530" or "Font:2".
using Calls = std::vector<std::string>;

// One row of the table: a record to build, the level and area to build it in, and the calls its
// factory must make, in their order.
struct Case
{
    std::string name;
    MapRecordType type;
    int level;
    // Pairs of byte offset and 16-bit value, written over a record that is otherwise zero behind
    // its header.
    Fields fields;
    Calls calls;
    // Last and with a default, so that rows which do not depend on the area can leave it out.
    int16_t area = 0;
};

// Builds a record of 80 bytes, enough for the highest offset the table uses, the 16-bit mask at
// 72. The length goes to offset 2 and the type to offset 4, the rest stays zero.
std::vector<uint8_t> RecordBytes(MapRecordType type, const Fields& fields)
{
    std::vector<uint8_t> b(80, 0);
    StoreLE16(b.data() + 2, uint16_t(b.size()));
    StoreLE32(b.data() + 4, uint32_t(type));
    // The fields come last, so a row may also set header bytes. The torturer's victim does: 0x0100
    // at offset 0 leaves byte 0 at zero and sets byte 1 to 1, which marks him killed for good.
    for (auto [offset, value] : fields) {
        StoreLE16(b.data() + offset, value);
    }
    return b;
}

// Writes a logged request in the notation of the table, so that the two can be compared as
// strings. An 'Anim' gives "WEB.BAN 2034", another type gets its four letters in front of the id,
// as in "LCDFONT.FNT Font:2".
std::string Resource(const char* file, uint32_t type, uint32_t id)
{
    std::string s = std::string(file) + " ";
    if (type != kAnim) {
        for (int i = 0; i < 4; ++i) {
            // The type's first letter sits in its lowest byte, so the bytes are taken from the low
            // end up.
            s += char(type >> (8 * i));
        }
        s += ":";
    }
    return s + std::to_string(id);
}

// The resources the calls request, one "FILE id" each, in order.
std::vector<std::string> Resources(const Calls& calls)
{
    // The log holds one line for each resource, so a list call is flattened here: "BOMB.BND [1005
    // 1011]" becomes "BOMB.BND 1005" and "BOMB.BND 1011".
    std::vector<std::string> out;
    for (const std::string& call : calls) {
        std::istringstream in(call);
        std::string file, id;
        in >> file;
        while (in >> id) {
            // Both brackets are tested on each word, because a list of one id, as "[450]", carries
            // the two on the same word. A type prefix such as "Palt:" stays in place.
            if (id.front() == '[') {
                id.erase(0, 1);
            }
            if (id.back() == ']') {
                id.pop_back();
            }
            out.push_back(file + " " + id);
        }
    }
    return out;
}

// Keeps the order of the parts and any repeated call, since the comparison is by position.
Calls Join(std::initializer_list<Calls> parts)
{
    Calls out;
    for (const Calls& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Takes the calls by value, so the shared list handed in stays whole for later rows. Whole strings
// are matched: leaving out "GRELZ.BND 344" keeps "GRELZ.BND 28", and a string that matches no call
// removes nothing.
Calls Without(Calls calls, std::set<std::string> left)
{
    std::erase_if(calls, [&left](const std::string& c) { return left.count(c) > 0; });
    return calls;
}

// The guard's full list, for a mask of zero; a set bit takes files away. The rows show 0x1 for the
// lever, 0x4 for 417, 0x18 for 344 and 28 together, 0x40 for sleeping, 0x80 for the knock, 0x100
// for the edge and 0x200 for the smash. GRELZ.BND is asked for in three single calls, so one
// resource can go without the others, while the four of GREL.BND are one list and stay under every
// mask.
const Calls kGuard = {
    "GRLLEVER.BAN 419",           "GRLLIFT.BAN 420", "GRLSLEEP.BAN 413", "GRLKNFD.BAN 418", "GRLEDGE.BAN 415",
    "GRLSMASH.BAN 416",           "GRLBEAT.BAN 426", "GRELZ.BND 417",    "GRELZ.BND 344",   "GRELZ.BND 28",
    "GREL.BND [412 414 319 360]", "GRLBLOW.BAN 423", "SHADOW.BAN 2035"};
// What follows the guard's own bundle, FLYGREL.BND or CRAWLGRL.BND, in the flying and crawling
// rows. The locker row sets every bit at 72 and still expects the whole list, so these types do
// not read the guard's mask.
const Calls kFlyingGuard = {"GRLBLOW.BAN 423", "GRENADE.BAN 6005", "SMEXP.BAN 372", "METAL.BAN 365",
                            "KIVBLOW.BAN 25",  "BIGFLASH.BAN 319", "VAPOR.BAN 305", "DOGBLOW.BAN 576"};
const Calls kOrb = {"MAIMORB.BAN 2006", "SPLINE.BAN 355", "SPARKS.BAN 314", "KIVBLOW.BAN 25",
                    "DOGBLOW.BAN 576",  "METAL.BAN 365",  "EXPLO2.BAN 301"};
// The hero's file before the dog's. In the bomb and mine rows bit 1 of the mask drops the first
// and bit 2 the second.
const Calls kBlowUp = {"KIVBLOW.BAN 25", "DOGBLOW.BAN 576"};
const std::string kExplode = "EXPLODE.BND [13 1105 300]";
const std::string kFont = "LCDFONT.FNT Font:2";
// Follows the rock's own file, which differs by level. The falling rock adds EXPLO2.BAN behind it
// on level 8 but not on level 1, the rock fall on both levels tested.
const Calls kRockSet = {"STICK.BAN 358", "SHADOW.BAN 2035", "DEBRIS00.BAN 1105"};

// Returns a fresh table on each call: first the rows written out, then those made by loops for
// kinds and levels, and last the types that queue nothing. A type may have several rows, but needs
// at least one, or the count at the end of the first test fails.
std::vector<Case> Cases()
{
    using T = MapRecordType;
    // Some rows put a mask where the factory must not look, to pin down the offset it reads. The
    // timed bomb and the pattern mine read theirs at 24, the land mine at 22: {24, 3} on a land
    // mine and {22, 3} on a pattern mine change nothing. In the same way the guard reads at 72 and
    // both activators at 18, so an activator with 0x40 at 72 still gets the full guard list.
    std::vector<Case> c = {
        {"hoist", T::Hoist, 1, {}, {"KIVHOIST.BAN 42", "DRPROCK.BAN 357"}},
        {"edge", T::Edge, 1, {}, {"KIVHOIST.BAN 42"}},
        {"story stone", T::StoryStone, 1, {}, {"KIVSTONE.BAN 21"}},
        {"spotlit story stone", T::SpotlitStoryStone, 1, {}, {"KIVSTONE.BAN 21", "SPOTLITE.BAN 316"}},
        {"well", T::Well, 1, {}, {"KIVWELL.BAN 47", "WELLLEAF.BAN 341"}},
        {"express well", T::ExpressWell, 1, {}, {"KIVWELL.BAN 47", "WELLLEAF.BAN 341"}},
        {"rock sack", T::RockSack, 1, {}, {"RTHROW.BND [12 14 350]"}},
        {"bone bag", T::BoneBag, 1, {}, {"BONEBAG.BAN 590", "BTHROW.BND [12 14 591]"}},
        {"meat sack", T::MeatSack, 1, {}, {"MTHROW.BND [12 14 2023]"}},
        {"falling rock on level 8", T::FallingRock, 8, {}, Join({{"FALLBONZ.BAN 2007"}, kRockSet, {"EXPLO2.BAN 301"}})},
        {"falling rock on level 1", T::FallingRock, 1, {}, Join({{"FALLROCK.BAN 2007"}, kRockSet})},
        {"rock fall on level 8",
         T::RockFallController,
         8,
         {},
         Join({{"DRPROCK.BAN 357", "FALLBONZ.BAN 2007"}, kRockSet, {"EXPLO2.BAN 301"}})},
        {"rock fall on level 3",
         T::RockFallController,
         3,
         {},
         Join({{"DRPROCK.BAN 357", "FALLROCK.BAN 2007"}, kRockSet, {"EXPLO2.BAN 301"}})},
        {"timed bomb", T::TimedBomb, 1, {}, Join({kBlowUp, {"BOMB.BND [1005 1011]", kExplode}})},
        {"timed bomb without the hero's",
         T::TimedBomb,
         1,
         {{24, 1}},
         {"DOGBLOW.BAN 576", "BOMB.BND [1005 1011]", kExplode}},
        {"timed bomb without the dog's",
         T::TimedBomb,
         1,
         {{24, 2}},
         {"KIVBLOW.BAN 25", "BOMB.BND [1005 1011]", kExplode}},
        {"timed bomb without either", T::TimedBomb, 1, {{24, 3}}, {"BOMB.BND [1005 1011]", kExplode}},
        {"land mine", T::LandMine, 1, {{24, 3}}, Join({kBlowUp, {"MINE.BND [1036 1040]", kExplode}})},
        {"land mine without the hero's",
         T::LandMine,
         1,
         {{22, 1}},
         {"DOGBLOW.BAN 576", "MINE.BND [1036 1040]", kExplode}},
        {"pattern mine", T::PatternMine, 1, {{22, 3}}, Join({kBlowUp, {"UXB.BND [1037 1011 Palt:1006]", kExplode}})},
        {"pattern mine without the dog's",
         T::PatternMine,
         1,
         {{24, 2}},
         {"KIVBLOW.BAN 25", "UXB.BND [1037 1011 Palt:1006]", kExplode}},
        {"guard", T::Grel, 1, {}, kGuard},
        {"guard that never sleeps", T::Grel, 1, {{72, 0x40}}, Without(kGuard, {"GRLSLEEP.BAN 413"})},
        {"guard without lever, lift and beating",
         T::Grel,
         1,
         {{72, 0x403}},
         Without(kGuard, {"GRLLEVER.BAN 419", "GRLLIFT.BAN 420", "GRLBEAT.BAN 426"})},
        {"guard without knock, edge and smash",
         T::Grel,
         1,
         {{72, 0x380}},
         Without(kGuard, {"GRLKNFD.BAN 418", "GRLEDGE.BAN 415", "GRLSMASH.BAN 416"})},
        {"guard without the shoot-towards-screen set", T::Grel, 1, {{72, 0x4}}, Without(kGuard, {"GRELZ.BND 417"})},
        {"guard without 344 and 28", T::Grel, 1, {{72, 0x18}}, Without(kGuard, {"GRELZ.BND 344", "GRELZ.BND 28"})},
        {"guard with every bit",
         T::Grel,
         1,
         {{72, 0xFFFF}},
         {"GREL.BND [412 414 319 360]", "GRLBLOW.BAN 423", "SHADOW.BAN 2035"}},
        {"guard's bits not at +18", T::Grel, 1, {{18, 0x40}}, kGuard},
        {"activator", T::GrelActivator, 1, {{72, 0x40}}, kGuard},
        {"activator's bits at +18",
         T::GrelActivator,
         1,
         {{18, 0x41}},
         Without(kGuard, {"GRLSLEEP.BAN 413", "GRLLEVER.BAN 419"})},
        {"second activator's bits at +18", T::GrelActivatorB, 1, {{18, 0x200}}, Without(kGuard, {"GRLSMASH.BAN 416"})},
        {"guard spawner", T::GrelSpawner, 1, {{72, 0x80}}, Without(kGuard, {"GRLKNFD.BAN 418"})},
        {"guard locker",
         T::GrelLocker,
         1,
         {{72, 0x100}},
         Join({Without(kGuard, {"GRLEDGE.BAN 415"}), {"LOCKER.BAN 448"}})},
        {"flying guard", T::FlyingGrel, 1, {}, Join({{"FLYGREL.BND [450]"}, kFlyingGuard})},
        {"flying guard spawner", T::FlyingGrelSpawner, 1, {}, Join({{"FLYGREL.BND [450]"}, kFlyingGuard})},
        {"crawling guard", T::CrawlingGrel, 1, {}, Join({{"CRAWLGRL.BND [449]"}, kFlyingGuard})},
        {"flying guard locker",
         T::FlyingGrelLocker,
         1,
         {{72, 0xFFFF}},
         Join({{"FLYGREL.BND [450]"}, kFlyingGuard, {"LOCKER.BAN 448"}})},
        {"brak", T::Brak, 1, {}, {"BRAK.BND [570 571 572 574]", "DOGKNFD.BAN 573"}},
        {"brak spawner", T::BrakSpawner, 1, {}, {"BRAK.BND [570 571 572 574]", "DOGKNFD.BAN 573"}},
        {"skellion", T::Skellion, 1, {}, {"SKELLION.BND [600 605 614 604 601 615 610 609 2034]"}},
        {"vorsk", T::Vorsk, 1, {}, {"VORSK.BND [700 706 708 710 705 709 704 711 701 702 703 713]"}},
        {"vorsk spawner", T::VorskSpawner, 1, {}, {"VORSK.BND [700 706 708 710 705 709 704 711 701 702 703 713]"}},
        {"zubble", T::Zubble, 1, {}, {"ZUBBLE.BAN 900", "ZUBBBLOW.BAN 580"}},
        {"plimp", T::Plimp, 1, {}, {"PLIMP.BAN 306"}},
        {"plimp spawner", T::PlimpSpawner, 1, {}, {"PLIMP.BAN 306"}},
        {"torturer's victim", T::TorturedTessuk, 1, {}, {"TSKTORT.BAN 518", "TEARS.BAN 375", "ELECWALL.BAN 6000"}},
        {"torturer's victim killed for good", T::TorturedTessuk, 1, {{0, 0x0100}}, {}},
        {"portal", T::BirdPortal, 1, {}, {"PORTAL.BND [313 351 353]"}},
        {"rescue portal", T::BirdPortal, 1, {{28, 1}}, {"PORTAL.BND [313 351 353]"}},
        {"power portal",
         T::BirdPortal,
         1,
         {{28, 2}},
         {"PORTAL.BND [313 351 353]", "VANTPORT.BND [117 121]", "SPLINE.BAN 355"}},
        {"trap door on level 2", T::TrapDoor, 2, {}, {"TRAPDOOR.BAN 1004"}},
        {"trap door on level 8", T::TrapDoor, 8, {}, {"TRAPDOOR.BAN 1004"}},
        {"floor trigger on level 8", T::FloorTrigger, 8, {}, {"BWTRIGGR.BAN 2010"}},
        {"floor trigger on level 2", T::FloorTrigger, 2, {}, {"TRIGGER.BAN 2010"}},
        {"slam door on level 1", T::SlamDoor, 1, {}, {"SLAM.BAN 2020"}},
        {"slam door on level 8", T::SlamDoor, 8, {}, {"SLAM.BAN 2020"}},
        {"front-end menu", T::FrontEndMenu, 0, {}, {"STARTANM.BND [8002 367 Palt:8003]", "KIVSPEK2.BAN 132"}},
        {"security orb", T::SecurityOrb, 1, {}, kOrb},
        {"second security orb", T::SecurityOrbAlt, 1, {}, kOrb},
        {"moving bomb",
         T::MovingBomb,
         1,
         {},
         {"MOVEBOMB.BAN 3006", "EXPLO2.BAN 301", "METAL.BAN 365", "KIVBLOW.BAN 25"}},
        {"grenade machine",
         T::GrenadeMachine,
         1,
         {},
         {"GTHROW.BND [14 12 6005]", "EXPLO2.BAN 301", "KIVBLOW.BAN 25", "METAL.BAN 365", "DOGBLOW.BAN 576",
          "GMACHINE.BND [6008 6009]"}},
        {"brew machine",
         T::BrewMachine,
         1,
         {},
         {"KIVSTONE.BAN 21", kFont, "BREWBTN.BAN 6016", "EVILFART.BAN 6017", "EXPLO2.BAN 301", "KIVBLOW.BAN 25"}},
        {"drill", T::Drill, 1, {}, {"DRILL.BAN 6004", "KIVBLOW.BAN 25", "DOGBLOW.BAN 576"}},
        {"mine car",
         T::MineCar,
         1,
         {},
         {"BAYROLL.BAN 6013", "KIVCAR.BAN 113", "METAL.BAN 365", "EXPLO2.BAN 301", "KIVBLOW.BAN 25"}},
        {"welcomer",
         T::Welcomer,
         1,
         {},
         {"MFLARE.BAN 6002", "MOTION.BAN 6001", "WELCOMER.BAN 307", "SPLINE.BAN 355", "METAL.BAN 365", "EXPLO2.BAN 301",
          "KIVBLOW.BAN 25"}},
        {"motion detector", T::MotionDetector, 1, {}, {"MFLARE.BAN 6002", "MOTION.BAN 6001"}},
        {"lever", T::Lever, 1, {}, {"SWITCH1.BAN 1009", "KIVPULL.BAN 11"}},
        {"rolling ball", T::RollingBall, 1, {}, {"ROLLROCK.BAN 2002", "DEBRIS00.BAN 1105"}},
        {"electric wall", T::ElectricWall, 1, {}, {"ELECWALL.BAN 6000"}},
        {"fire", T::Fire, 1, {}, {"FIRE.BAN 304", "GLOW1.BAN 361"}},
        {"security door", T::SecurityDoor, 1, {}, {"SECDOOR.BAN 6027"}},
        {"secret door", T::SecretDoor, 1, {}, {"SECDOOR.BAN 6027"}},
        {"lcd screen", T::LcdScreen, 1, {}, {kFont}},
        {"rescue tally", T::RescueTally, 1, {}, {kFont}},
        {"bar meter", T::BarMeter, 1, {}, {kFont}},
        {"gas countdown", T::GasCountdown, 1, {}, {kFont, "KIVGAS.BAN 118"}},
        {"water drip", T::WaterDrip, 1, {}, {"WDROP.BAN 368", "SPLASH.BAN 369"}},
        {"work wheel", T::WorkWheel, 1, {}, {"KIVWORK.BAN 515", "WORKWHEL.BAN 320"}},
        {"status light", T::StatusLight, 1, {}, {"STATUSLT.BAN 373"}},
        {"ghost trap", T::GhostTrap, 1, {}, {"GHOSTTRP.BAN 1053"}},
        {"climbable web", T::ClimbableWeb, 1, {}, {"WEB.BAN 2034"}},
        {"crawling guard button", T::CrawlingGrelButton, 1, {}, {"CGRLBUTN.BAN 1057"}},
        {"door lock", T::DoorLock, 1, {}, {"DOORLOCK.BAN 374"}},
        {"train door", T::TrainDoor, 1, {}, {"TRAINDOR.BAN 2013"}},
    };

    // The worker's art follows its kind at +18 (the record's scale is at +16).
    const Calls tessukHead = {"KIVBSIC1.BAN 55",
                              "KIVKNFD.BAN 27",
                              "KIVKNBK.BAN 26",
                              "KIVEDGE.BAN 43",
                              "SHADOW.BAN 2035",
                              "TSKIDLE.BAN 512",
                              "TSKPAL.BND [Palt:530 Palt:531 Palt:532 Palt:533 Palt:534]"};
    const std::string tessukWork = "TSKWORK.BND [514 517]";
    c.push_back({"worker of kind 0", T::Tessuk, 1, {}, Join({tessukHead, {"TSKCHSL.BAN 511", tessukWork}})});
    // A 1 at offset 16 must not be taken for the kind: this worker still gets TSKCHSL.BAN, not the
    // TSKSCRUB.BAN of kind 1.
    c.push_back(
        {"half-scale worker of kind 0", T::Tessuk, 1, {{16, 1}}, Join({tessukHead, {"TSKCHSL.BAN 511", tessukWork}})});
    // Kinds 1 and 2 share the same art, so only kind 0 has the chisel file.
    for (uint16_t kind : {1, 2}) {
        c.push_back({"worker of kind " + std::to_string(kind),
                     T::Tessuk,
                     1,
                     {{18, kind}},
                     Join({tessukHead, {"TSKSCRUB.BAN 510", tessukWork}})});
    }

    // Indexed by the kind at offset 16. Kinds 4 and 5 want the same two files, and the empty last
    // entry says that kind 6 queues nothing.
    const std::vector<Calls> glow = {{"STAR.BAN 1039"},
                                     {"GOLDGLOW.BAN 6011"},
                                     {"GRENGLOW.BAN 6010"},
                                     {"FLNTGLOW.BAN 6028"},
                                     {"HUBLIGHT.BAN 6031", "HUBRED.BAN 6032"},
                                     {"HUBLIGHT.BAN 6031", "HUBRED.BAN 6032"},
                                     {}};
    for (uint16_t kind = 0; kind < glow.size(); ++kind) {
        c.push_back({"glow lamp of kind " + std::to_string(kind), T::GlowLamp, 1, {{16, kind}}, glow[kind]});
    }

    // One outcome shared by several levels, in one area.
    struct ByLevel
    {
        std::vector<int> levels;
        Calls calls;
        int16_t area = 0;
    };
    // Turns each row into one case for each of its levels, with no fields set: {6, 13} with area
    // 108 gives "door on level 6 in area 108" and the same for level 13. The name carries level
    // and area, so that a failure points at the exact pair.
    auto byLevel = [&c](const char* name, MapRecordType type, const std::vector<ByLevel>& rows) {
        for (const ByLevel& row : rows) {
            for (int level : row.levels) {
                c.push_back(
                    {std::string(name) + " on level " + std::to_string(level) + " in area " + std::to_string(row.area),
                     type,
                     level,
                     {},
                     row.calls,
                     row.area});
            }
        }
    };
    // The levels here cover 0 to 16 without a gap. Area 108 switches levels 6 and 13 from
    // BADOOR.BAN to SHDOOR.BAN; the row for level 2 in the same area shows that the area alone
    // does not change a door.
    byLevel("door", T::Door,
            {{{5, 12}, {"KIVDOOR.BAN 45", "FDDOOR.BAN 2012"}},
             {{6, 13}, {"KIVDOOR.BAN 45", "SHDOOR.BAN 2012"}, 108},
             {{6, 13}, {"KIVDOOR.BAN 45", "BADOOR.BAN 2012"}},
             {{8, 14}, {"KIVDOOR.BAN 45", "BWDOOR.BAN 2012"}},
             {{9, 10}, {"KIVDOOR.BAN 45", "BRDOOR.BAN 2012"}},
             {{2, 3, 4, 7, 11}, {"KIVDOOR.BAN 45", "SVZDOOR.BAN 2012"}},
             {{2}, {"KIVDOOR.BAN 45", "SVZDOOR.BAN 2012"}, 108},
             {{0, 1, 15, 16}, {"KIVDOOR.BAN 45", "DOOR.BAN 2012"}}});
    // Appended to each bundle's name, so "NELIFT.BND" becomes the list call "NELIFT.BND [1001
    // 1032]". The ids are the same on every level; the bundle and the rope file are what differ.
    const std::string lift = " [1001 1032]";
    byLevel("lift", T::LiftStop,
            {{{2}, {"KIVLIFT.BAN 53", "CINROPE.BAN 1000", "NELIFT.BND" + lift}},
             {{3, 11}, {"KIVLIFT.BAN 53", "CINROPE.BAN 1000", "PVLIFT.BND" + lift}},
             {{4, 7}, {"KIVLIFT.BAN 53", "CINROPE.BAN 1000", "SVLIFT.BND" + lift}},
             {{5, 12}, {"KIVLIFT.BAN 53", "ROPES.BAN 1000", "FDLIFT.BND" + lift}},
             {{6, 13}, {"KIVLIFT.BAN 53", "ROPES.BAN 1000", "BALIFT.BND" + lift}},
             {{8, 14}, {"KIVLIFT.BAN 53", "ROPES.BAN 1000", "BWLIFT.BND" + lift}},
             {{9, 10}, {"KIVLIFT.BAN 53", "ROPES.BAN 1000", "BRLIFT.BND" + lift}},
             {{0, 1, 15, 16}, {"KIVLIFT.BAN 53", "ROPES.BAN 1000", "MILIFT.BND" + lift}}});
    // The rope splits as it does for the lifts: CINROPE.BAN on levels 2, 3, 4, 7 and 11, ROPES.BAN
    // on the others listed.
    byLevel("pull ring", T::PullRing,
            {{{2, 3, 4, 7, 11}, {"KIVHOIST.BAN 42", "CINROPE.BAN 1000", "PULLRING.BAN 1014"}},
             {{1, 5, 6, 8}, {"KIVHOIST.BAN 42", "ROPES.BAN 1000", "PULLRING.BAN 1014"}}});
    byLevel("vault trap door", T::TrapDoor, {{{3, 4, 7, 11}, {"VLTSTRAP.BAN 1004"}}});
    byLevel("vault floor trigger", T::FloorTrigger, {{{3, 4, 7, 11}, {"VLTTRIGR.BAN 2010"}}});
    // Level 2 counts as a vault level for the slam door but not for the trap door and the floor
    // trigger, which have their plain files there in the table above. The sets of levels must
    // therefore not be merged.
    byLevel("vault slam door", T::SlamDoor, {{{2, 3, 4, 7, 11}, {"SLAMVLTS.BAN 2020"}}});
    // Both the bundle and the ids change with the level, so a wrong choice shows in either.
    byLevel("morbath", T::Morbath,
            {{{5, 12}, {"TUMBO.BND [802 803]"}},
             {{6, 13}, {"KALVON.BND [804 805]"}},
             {{8, 14}, {"DRUSK.BND [806 807]"}},
             {{1, 2, 9}, {"MORBATH.BND [800 801]"}}});

    // The types that queue nothing, whatever their fields say.
    for (MapRecordType t : {T::Checkpoint,
                            T::MapExit,
                            T::DeadlyDrop,
                            T::ShadowZone,
                            T::Bird,
                            T::BackgroundAnimation,
                            T::Unused18,
                            T::Unused20,
                            T::LiftWheel,
                            T::HeroStart,
                            T::BirdPortalExit,
                            T::HidingZone,
                            T::LiftMover,
                            T::Unused42,
                            T::BoundLeft,
                            T::BoundRight,
                            T::Unused46,
                            T::CreatureStop,
                            T::TriggerZone,
                            T::CoverZone,
                            T::BombStop,
                            T::SwitchFlare,
                            T::JumpPoint,
                            T::SwitchRelay,
                            T::CreditsCameraCycler,
                            T::Unused63,
                            T::LogicGate,
                            T::MusicTrigger,
                            T::VantaxisReset,
                            T::SparkLight,
                            T::SnoreEmitter,
                            T::TessukTallySet,
                            T::SoftLanding,
                            T::SwitchReset,
                            T::Unused78,
                            T::Unused80,
                            T::ShimmerSurface,
                            T::LevelChangeTrigger,
                            T::DemoPlayer,
                            T::Teleporter,
                            T::TimedSwitchGroup,
                            T::Alarm}) {
        // Values are set at 16, 18 and 72, where other types in this table read a kind or a mask,
        // so a factory that wrongly shared their code would queue something.
        c.push_back({"nothing for type " + std::to_string(uint32_t(t)), t, 1, {{16, 2}, {18, 1}, {72, 0xFFFF}}, {}});
    }
    return c;
}

// Gives each test a loader of its own behind the global pointer, on top of the archive fixture.
// The loader is owned here and deleted in TearDown.
class MapRecordLoadListTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        loader = new ResourceLoader;
        gResourceLoader = loader;
    }
    void TearDown() override
    {
        // Both globals are cleared before the loader goes, so that neither is left dangling. The
        // camera pointer may still be set at this point: a failed ASSERT leaves the wait-mode test
        // before its own reset, while the pointer names a local of that test.
        gResourceLoader = nullptr;
        gLoadingCameraRecord = nullptr;
        delete loader;
        // The first test writes the area for each case, and the global outlives the test.
        gMapManager.areaId = 0;
        ArchiveFixture::TearDown();
    }

    ResourceLoader* loader = nullptr;
};

TEST_F(MapRecordLoadListTest, EveryTypeQueuesItsListCallByCall)
{
    std::set<uint32_t> covered;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        covered.insert(uint32_t(c.type));
        // The factories choose by these two globals as well as by the record, so both are set
        // before the call, for every case, and nothing carries over from the row before.
        gMapManager.level = int16_t(c.level);
        gMapManager.areaId = c.area;
        // Kept in a named vector, because the MapRecord made below is built on a pointer into it
        // and the bytes must last through the call.
        std::vector<uint8_t> bytes = RecordBytes(c.type, c.fields);
        // Switched on and off around a single factory call, as the log has to hold the requests of
        // this case alone for the exact comparison.
        Factory_EnableRequestLog(true);
        // The slot is indexed by the type's number. In the asynchronous mode the files are only
        // queued, so the names in the table need not exist in an archive.
        gMapRecordFactories.slots[uint32_t(c.type)](MapRecord(bytes.data(), uint32_t(bytes.size())), nullptr, 0,
                                                    FactoryMode::LoadAsync);
        std::vector<std::string> requested;
        for (int i = 0; i < Factory_RequestLogCount(); ++i) {
            const FactoryRequestLog r = Factory_RequestLogAt(i);
            requested.push_back(Resource(r.file, r.type, r.id));
        }
        Factory_EnableRequestLog(false);
        // Checks file, type, id and order, but not the grouping: four single calls would look the
        // same here as one list of four.
        EXPECT_EQ(requested, Resources(c.calls));
        // Each call is one loader entry: a list stays one request of the file, a single resource another.
        std::vector<std::string> entries, expected;
        // Read before CancelAll empties the queue. An entry with a list pointer stands for a whole
        // list, so "GREL.BND [412 414 319 360]" makes four log lines but a single entry, "GREL.BND
        // list".
        for (int16_t i = 0; i < loader->queue.count; ++i) {
            const auto* e = static_cast<const LoadQueueEntry*>(loader->queue.items[i]);
            entries.push_back(std::string(e->name) + (e->list ? " list" : " single"));
        }
        for (const std::string& call : c.calls) {
            // The file name is the text before the first space, and a bracket anywhere marks a
            // list, even one of a single id as in "FLYGREL.BND [450]".
            expected.push_back(call.substr(0, call.find(' ')) +
                               (call.find('[') != std::string::npos ? " list" : " single"));
        }
        EXPECT_EQ(entries, expected);
        // The loader lives on through all the cases; entries left here would stand at the front of
        // the next case's queue and fail it.
        loader->CancelAll();
    }
    // A type added to the enumeration below kMapRecordTypeCount fails here until the table has a
    // row for it, even if it queues nothing.
    for (uint32_t t = 0; t < kMapRecordTypeCount; ++t) {
        EXPECT_TRUE(covered.count(t)) << "type " << t << " has no case";
    }
}

// In the wait mode every call is loaded before the factory returns, into the loading camera's list.
TEST_F(MapRecordLoadListTest, WaitModeLoadsEveryFileIntoTheLoadingCamera)
{
    // The archive holds just the two files a brak asks for, with the ids from its row in the
    // table: four resources in the bundle and 573 in a file of its own.
    LvlArchiveWriter w;
    ResourceFileWriter brak;
    for (uint32_t id : {570, 571, 572, 574}) {
        // The cast keeps the low byte of the id, so 570 gives 58 and 574 gives 62, and each
        // resource has a different value.
        brak.Add(kAnim, id, Payload(64, uint8_t(id)));
    }
    w.Add("BRAK.BND", brak.Bytes());
    ResourceFileWriter knock;
    knock.Add(kAnim, 573, Payload(48, 5));
    w.Add("DOGKNFD.BAN", knock.Bytes());
    Write("fa.lvl", w.Bytes());
    // Opened by a disc-style path, with a leading backslash, capitals and a version suffix, which
    // has to find the fa.lvl written above.
    ASSERT_EQ(gLvlArchive.Open("\\FA.LVL;1"), 1);

    // Stands in as the camera being loaded; the factory's resources are recorded in its list.
    CameraRecord camera;
    gLoadingCameraRecord = &camera;
    std::vector<uint8_t> bytes = RecordBytes(MapRecordType::Brak, {});
    const MapRecord record(bytes.data(), uint32_t(bytes.size()));
    gMapRecordFactories.slots[uint32_t(MapRecordType::Brak)](record, nullptr, 0, FactoryMode::LoadWait);
    // An empty queue right after the return shows that nothing was put off until later.
    EXPECT_EQ(loader->queue.count, 0);
    // Four resources from the list call and one from the single call: the camera's list counts
    // resources, not calls.
    ASSERT_EQ(camera.resources.count, 5);
    for (uint32_t id : {570, 571, 572, 573, 574}) {
        EXPECT_NE(ResourceHeap_Find(kAnim, id, 0, 0), nullptr) << id;
    }
    // The asynchronous mode only queues.
    CameraRecord second;
    // A camera of its own, so that the second request does not touch the list checked above.
    gLoadingCameraRecord = &second;
    std::vector<uint8_t> hoist = RecordBytes(MapRecordType::Hoist, {});
    gMapRecordFactories.slots[uint32_t(MapRecordType::Hoist)](MapRecord(hoist.data(), uint32_t(hoist.size())), nullptr,
                                                              0, FactoryMode::LoadAsync);
    // The hoist's two single calls, KIVHOIST.BAN and DRPROCK.BAN, are still waiting. Neither is in
    // this archive, so they are cancelled before anything tries to load them.
    EXPECT_EQ(loader->queue.count, 2);
    loader->CancelAll();
    // The global points at a local that ends with this test.
    gLoadingCameraRecord = nullptr;
    gLvlArchive.Close();
}

} // namespace

} // namespace map_record_load_list_test
