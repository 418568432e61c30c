// Records the sample world's attract demos on the engine, so they always match the build that plays them.
#include "tools/mksample/SampleFrontEndDemos.h"

#include "PSXEmu/LIBCD.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "hero/items/ThrowableInventory.h"
#include "platform/host/Host.h"
#include "platform/host/headless.h"
#include "tools/datakit/DemoRecorder.h"
#include "tools/datakit/PadScript.h"
#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleBombs.h"
#include "tools/mksample/SampleBrak.h"
#include "tools/mksample/SampleBrewery.h"
#include "tools/mksample/SampleCrawlingGrel.h"
#include "tools/mksample/SampleFlyingGrel.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleGrel3.h"
#include "tools/mksample/SampleGrenade.h"
#include "tools/mksample/SampleGuardRoom.h"
#include "tools/mksample/SampleHazards.h"
#include "tools/mksample/SampleMech3.h"
#include "tools/mksample/SampleMech4.h"
#include "tools/mksample/SampleMechanisms.h"
#include "tools/mksample/SampleMineCar.h"
#include "tools/mksample/SampleMorbath.h"
#include "tools/mksample/SamplePossess.h"
#include "tools/mksample/SampleRocks.h"
#include "tools/mksample/SampleSkellion.h"
#include "tools/mksample/SampleVorsk.h"
#include "tools/mksample/SampleWorkers.h"
#include "tools/mksample/SampleWorks.h"
#include "tools/mksample/SampleYard.h"
#include "tools/mksample/SampleZubble.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Where a new game puts the hero.
constexpr int16_t kNewGameHeroX = 837;
constexpr int16_t kNewGameHeroY = 1300;

bool Fail(std::string* error, const std::string& text)
{
    if (error) {
        *error = text;
    }
    return false;
}

// Restores the working directory however the recording ends.
struct WorkingDirectory
{
    explicit WorkingDirectory(const std::filesystem::path& to, std::error_code& ec)
        : home(std::filesystem::current_path(ec))
    {
        if (!ec) {
            std::filesystem::current_path(to, ec);
        }
    }
    ~WorkingDirectory()
    {
        std::error_code ignored;
        std::filesystem::current_path(home, ignored);
    }
    std::filesystem::path home;
};

} // namespace

const std::vector<SampleDemoScript>& SampleDemos_Scripts()
{
    // The mines' own places first: the tunnel's start, the beasts' cave, the gas room's lever, the deep mine's
    // wheel, the Vorsk's den, the workshop's well, the car run.
    using namespace sample;
    static const std::vector<SampleDemoScript> kScripts = {
        // The lever and the Tessuks: he greets the worker scrubbing by the lever and has it work: it pulls it.
        {0, 1, 1, 4, kNewGameHeroX, kNewGameHeroY,
         "wait 15; hold Right 58; wait 20; tap Word1 at 85; wait 25; press Word4 at 125 for 3; wait 55; "
         "hold Right 40; wait 30"},
        // The beasts' cave: a jump at the sack tosses out its meat, which he picks up, carries up onto the shelf
        // and throws down to the pack.
        {1, 1, int16_t(kCavePath), 1, int16_t(kCaveLeftWallX + 15), int16_t(kCaveFloorY - 10),
         "wait 20; hold Right 22; wait 15; hold Up 3; wait 45; hold Right 6; wait 20; hold Down 4; wait 40; "
         "hold Up 3; wait 15; hold Right 96; wait 15; hold Throw 2; hold Throw+Down 10; wait 150"},
        // The gas room's far end: he walks to the lever that stops the room's gas clock and pulls it.
        {2, 1, int16_t(kPossessPath), 3, int16_t(kPossessLeverX - 180), int16_t(kPossessFloorY - 10),
         "wait 15; hold Right 52; wait 15; hold Action 10; wait 50"},
        // The deep mine: walk to the work wheel and turn it until the door opens.
        {3, 1, int16_t(kDeepPath), 2, int16_t(kDeepWheelX - 75), int16_t(kDeepFloorY - 10),
         "wait 15; hold Right 20; hold Up 70; wait 40; hold Right 20; wait 30"},
        // The Vorsk's den: the Plimps of the crack, then the patrolling Vorsk that goes for him.
        {4, 1, int16_t(kDenPath), 1, int16_t(kDenStartX + 200), int16_t(kDenFloorY - 10),
         "wait 15; hold Right 40; wait 30; hold Left+Run 40; wait 30"},
        // The workshop: used, the well throws the hero up onto the ledge; he walks on and drops back down.
        {5, 1, int16_t(kShopPath), 2, int16_t(kShopWellX - 40), int16_t(kShopFloorY - 10),
         "wait 15; hold Right 10; wait 15; hold Action 10; wait 80; hold Right 20; wait 30"},
        // The car run: into the mine car and along its track.
        {6, 1, int16_t(kCarPath), 1, int16_t(kCarParkX), int16_t(kCarFloorY - 10),
         "wait 20; hold Up 10; wait 40; hold Right 20; wait 40"},
        // The rest of the list, each in a place the ones above do not show. Levels the sample world lacks play
        // from the attract folder's copies of the places (tools/mksample/SampleAttract.h).
        // The Zubble's pit: he walks up to the waiting Zubble, whose tongue lashes him.
        {7, 2, int16_t(kZubblePath), 1, int16_t(kZubbleStartX), int16_t(kZubbleFloorY - 10),
         "wait 15; hold Right 60; wait 90; hold Left 20; wait 30"},
        // The works' gate hall: the lever lights the small fire and its flare and lifts the gate by the right wall.
        {9, 4, int16_t(kWorksGatePath), 1, 70, int16_t(kWorksFloorY - 10),
         "wait 15; hold Right 14; wait 15; hold Action 10; wait 90; hold Right 40; wait 30"},
        // The cave of stones: the two ghost traps slapped, and the power the second gives spent on a chant.
        {10, 4, int16_t(kRocksPath), 1, int16_t(kRocksBeaconTrapX - 50), int16_t(kRocksFloorY - 10),
         "wait 15; press Word5 at 15 for 3; wait 60; hold Right 34; wait 15; press Word5 at 122 for 3; wait 90; "
         "hold Chant 60; wait 40; hold Right 50; wait 30"},
        // The workers' hall: greeted one after another, each worker answers in its own mood.
        {12, int16_t(kHallLevel), int16_t(kHallPath), 1, int16_t(kHallStartX), int16_t(kHallFloorY - 10),
         "wait 15; hold Right 30; tap Word1 at 50; wait 40; hold Right 40; tap Word1 at 135; wait 60"},
        // The depot: out of the hall to its gate, which stands open to the mines.
        {14, int16_t(kDepotLevel), int16_t(kDepotPath), int16_t(kDepotCamera), int16_t(kDepotStartX),
         int16_t(kDepotFloorY - 10), "wait 15; hold Right 50; wait 40; hold Left 30; wait 30"},
        // The store yard: a jump at the sack tosses out a rock, which he picks up and throws.
        {15, 12, int16_t(kYardPath), 1, int16_t(kYardStartX), int16_t(kYardFloorY - 10),
         "wait 15; hold Right 40; wait 15; hold Up 3; wait 45; hold Right 6; wait 20; hold Down 4; wait 40; "
         "hold Up 3; wait 20; hold Throw 2; hold Throw+Right 10; wait 60; hold Left 20; wait 20"},
        // The guard room: the executive chanted over, and "ihr alle" and "komm her" bring its guards.
        {16, 6, int16_t(kGuardRoomPath), 1, int16_t(kGuardRoomHeroX), int16_t(kGuardRoomFloorY - 10),
         "wait 15; hold Chant 90; wait 20; tap Word6 at 140; wait 30; tap Word2 at 165; wait 20; hold Left 40; wait "
         "40"},
        // The crawlers' hall: the crawling Grel chanted over crawls right into the next camera and presses the wall
        // button there, which wakes the sleeper.
        {17, 6, int16_t(kCrawlPath), 1, int16_t(kCrawlHeroX), int16_t(kCrawlFloorY - 10),
         "wait 10; hold Chant 120; wait 40; hold Right 117; wait 30; hold Up 3; wait 60"},
        // The kennel: the guard dog sees him, runs at him and leaps.
        {18, 8, int16_t(kKennelPath), 2, int16_t(kKennelStartX + 345), int16_t(kKennelFloorY - 10),
         "wait 15; hold Right 30; wait 30; hold Left+Run 30; wait 30"},
        // The bone vale: the bag he walks into tosses out a bone; the lever past it starts the count down.
        {19, 14, int16_t(kBoneValePath), 1, int16_t(kBoneValeArrivalX), int16_t(kBoneValeFloorY - 10),
         "wait 15; hold Right 30; wait 70; hold Right 24; wait 15; hold Action 10; wait 90"},
        // The power works: a brew from the machine's button, its cloud let out, chanted over and steered into the
        // live wall, which burns it up.
        {22, 9, int16_t(kHazardsPath), 1, int16_t(kHazardsStartX), int16_t(kHazardsFloorY - 10),
         "wait 15; hold Right 14; wait 10; hold Up 3; wait 60; hold Fart 3; wait 25; hold Chant 150; wait 10; "
         "hold Right 60; wait 60"},
        // The guard's beat: he sneaks out of the dark recess along the dark passage behind the guard.
        {23, 9, int16_t(kBeatPath), 1, int16_t(kBeatBoundLeftX - 60), int16_t(kBeatFloorY - 10),
         "wait 30; hold Right+Sneak 80; wait 40; hold Right+Sneak 40; wait 30"},
        // The minefield's end: the greeter robot's beam catches him walking; it greets him and charges.
        {25, 9, int16_t(kFieldPath), 3, int16_t(kFieldPatternMineX + 40), int16_t(kFieldFloorY - 10),
         "wait 15; hold Right 20; wait 120; hold Left 20; wait 40"},
        // The flyers' hall: the flying guard chanted over before it sets off, and flown a little way right.
        {8, 3, int16_t(kFlyerPath), 1, int16_t(kFlyerStartX), int16_t(kFlyerFloorY - 10),
         "wait 10; hold Chant 90; wait 20; hold Right 25; wait 40"},
        // The executives' office: the hero chants among the pacing executives and walks on right to the secret door.
        {27, 3, int16_t(kOfficePath), 1, int16_t(kOfficeHeroX), int16_t(kOfficeFloorY - 10),
         "wait 15; hold Chant 90; wait 20; hold Right 80; wait 30"},
        // The vault: the plate under the screen drops the lock bar and stills the motion detector.
        {24, 9, int16_t(kVaultPath), 1, int16_t(kVaultPlateX - 60), int16_t(kVaultFloorY - 10),
         "wait 15; hold Right 25; wait 60; hold Right 40; wait 40"},
    };
    return kScripts;
}

void SampleDemos_AddPlayerRecords(PathDescription* path)
{
    for (const SampleDemoScript& demo : SampleDemos_Scripts()) {
        // Levels that replay another's paths (12 the depot's, 14 those of level 8) share its path data.
        if (kLevelInfo[demo.level].paths != kLevelInfo[path->level].paths || demo.path != path->path) {
            continue;
        }
        for (const PathCameraDesc& camera : path->cameras) {
            if (camera.camera != demo.camera) {
                continue;
            }
            const int left = camera.cellX * sample::kCellWidth + 10, top = camera.cellY * sample::kCellHeight + 10;
            const MapRect at{int16_t(left), int16_t(top), int16_t(left + 20), int16_t(top + 20)};
            const bool there = std::any_of(path->records.begin(), path->records.end(), [&](const PathRecordDesc& r) {
                return r.type == MapRecordType::DemoPlayer && r.rect.left / sample::kCellWidth == camera.cellX &&
                       r.rect.top / sample::kCellHeight == camera.cellY;
            });
            if (!there) {
                path->records.push_back(PathRecord_Plain(MapRecordType::DemoPlayer, at));
            }
        }
    }
}

bool SampleDemos_GoToStart(const SampleDemoScript& demo, std::string* error)
{
    if (!DemoRecorder_EnterPlace(demo.level, demo.path, demo.camera, error)) {
        return false;
    }
    // Until the sample world carries the hero's whole art no hero can be made there, and the demos run without
    // him; with it, each demo begins with him standing at its place.
    bool artMissing = false;
    return DemoRecorder_PlaceHero(demo.heroX, demo.heroY, &artMissing, error) || artMissing;
}

bool SampleDemos_Record(const std::filesystem::path& directory, SampleFiles* out, std::string* error)
{
    if (!out) {
        return false;
    }
    out->clear();
    std::error_code ec;
    WorkingDirectory cwd(directory, ec);
    if (ec) {
        return Fail(error, "cannot work in " + directory.string() + ": " + ec.message());
    }
    std::unique_ptr<Host> host(Host_CreateHeadless());
    if (!host) {
        return Fail(error, "no headless host for the demo recorder");
    }
    Host* before = Host_Get();
    Host_Set(host.get());
    // The attract folder's levels are found outside a demo too while the takes are made there.
    char dataDir2[sizeof gCdDataDir2];
    std::memcpy(dataDir2, gCdDataDir2, sizeof dataDir2);
    std::snprintf(gCdDataDir2, sizeof gCdDataDir2, "%s", "attract\\");
    ObjectIds_StaticInit();
    MapManager_SetDiscPromptLimit(0);
    bool ok = Engine_Startup();
    if (!ok) {
        Fail(error, "the engine did not start on the sample world");
    }
    // And before the data directory's, which has the level list's rooms of those levels, as a demo's playback
    // opens them.
    char dataDir1[sizeof gCdDataDir1];
    std::memcpy(dataDir1, gCdDataDir1, sizeof dataDir1);
    std::swap(gCdDataDir1, gCdDataDir2);
    for (const SampleDemoScript& demo : SampleDemos_Scripts()) {
        if (!ok) {
            break;
        }
        DemoTake take;
        std::string why;
        // A creature an earlier take left him holding goes: a camera request would take it along into this place
        // with its floor line left behind.
        if (gControlledCharacter && gControlledCharacter != gHero) {
            gControlledCharacter->flags |= ObjectFlag::Dead;
            gControlledCharacter = gHero != kNoHero ? gHero : nullptr;
            if (auto* kiv = gHero != kNoHero ? dynamic_cast<Kiv*>(gHero) : nullptr) {
                kiv->chantTargetId = -1;
            }
        }
        // Nor does he carry what an earlier take gave him: a sack gives only to empty hands.
        if (gThrowableInventory && gThrowableInventory->count > 0) {
            gThrowableInventory->Remove(gThrowableInventory->count);
        }
        // A take starts with a live hero; its playback starts from whatever the take left, as the front end's does.
        // The block does not hold the random table's place: take and check start from the same one. In the
        // menu's cycle a place whose creatures draw random numbers may play a little otherwise.
        ok = DemoRecorder_DropDeadHero(&why) && SampleDemos_GoToStart(demo, &why) &&
             (gRandomIndex = 0, DemoRecorder_Record(PadScript_Parse(demo.script), &take, &why));
        // Played back from the same start, the take must run the same way frame by frame.
        std::vector<DemoTraceRow> replay;
        ok = ok && SampleDemos_GoToStart(demo, &why) &&
             (gRandomIndex = 0, DemoRecorder_Play(take.block, take.demo, &replay, &why));
        if (ok && replay != take.trace) {
            ok = false;
            size_t at = 0;
            while (at < replay.size() && at < take.trace.size() && replay[at] == take.trace[at]) {
                ++at;
            }
            why = "played back, the take runs another way from its frame " + std::to_string(at) + " of " +
                  std::to_string(take.trace.size());
            if (std::getenv("KIV_DEMO_TRACE") && at < replay.size() && at < take.trace.size()) {
                std::fprintf(stderr, "take f%d x%d y%d m%d, replay f%d x%d y%d m%d\n", take.trace[at].frame,
                             take.trace[at].x, take.trace[at].y, take.trace[at].motion, replay[at].frame, replay[at].x,
                             replay[at].y, replay[at].motion);
            }
        }
        if (ok && std::getenv("KIV_DEMO_TRACE")) {
            for (const DemoTraceRow& row : take.trace) {
                std::fprintf(stderr, "demo %d frame %d hero %d x %d y %d motion %d left %d\n", demo.number, row.frame,
                             int(row.present), row.x >> 16, row.y >> 16, row.motion, int(row.facesLeft));
            }
        }
        if (!ok) {
            Fail(error, "demo " + std::to_string(demo.number) + ": " + why);
            break;
        }
        char name[16];
        std::snprintf(name, sizeof name, "ATTR%04d.SAV", demo.number);
        out->push_back({name, DemoRecorder_AttractFile(take)});
    }
    Engine_DeleteAllObjects();
    Engine_Shutdown();
    std::memcpy(gCdDataDir1, dataDir1, sizeof dataDir1);
    std::memcpy(gCdDataDir2, dataDir2, sizeof dataDir2);
    Host_Set(before);
    return ok;
}
