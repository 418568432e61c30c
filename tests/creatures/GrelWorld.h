// A guard and the real hero on one floor of a bound path (level 1, path 1, camera 1 at the origin): guard art
// whose aimed shot carries its shot event, the shots the guard makes recorded through its bullet slot, the music
// controller, and the map manager's change requests caught before they run.
#pragma once

#include "engine/core/EventBoard.h"
#include "engine/core/ObjectType.h"
#include "engine/sound/MusicController.h"
#include "engine/world/PathData.h"
#include "tests/harness/GuardKit.h"
#include "tests/hero/HeroFixture.h"
#include "tools/datakit/PathWriter.h"

#include <list>

struct RecordedShot
{
    int32_t frame;
    const Creature* shooter;
    int16_t kind;
    int32_t x, y, range, scale;
    int16_t shooterFrame; // the shooter's animation frame as it fired
};

// A shot as the guard's bullet slot made it: type Bullet, its kind and range readable by the one it hits.
class FakeGuardBullet : public GameObject
{
public:
    // On the object list (it ends after its first update) unless join is 0.
    FakeGuardBullet(int16_t kind_, int32_t range_, int16_t join = 0) : GameObject(join, 0), kind(kind_), range(range_)
    {
        type = uint16_t(ObjectType::Bullet);
    }
    void Update() override { flags |= ObjectFlag::Dead; }
    int16_t kind;
    int32_t range;
};

// Takes each change request off the map manager after the frame's updates and deletions, before it would run.
class ChangeCatcher : public GameObject
{
public:
    ChangeCatcher() : GameObject(1, 0) {}
    void Update() override
    {
        if (gMapManager.pending) {
            requests.push_back({gFrameCounter, gMapManager.nextLevel, gMapManager.nextPath, gMapManager.nextCamera,
                                gMapManager.transitionKind, gMapManager.movieId, nullptr});
            gMapManager.pending = 0;
        }
    }
    void OnCameraChange() override {}
    std::vector<RecordedMapRequest> requests;
};

inline std::vector<RecordedShot>& GrelWorld_Shots()
{
    static std::vector<RecordedShot> shots;
    return shots;
}

class GrelWorld : public HeroWorldTest
{
public:
    static constexpr int16_t kFloorY = 200;
    static constexpr int16_t kShotFrame = 3;

    void SetUp() override
    {
        HeroWorldTest::SetUp();
        for (int16_t slot = 0; slot <= 9; ++slot) {
            std::vector<GuardArtEvent> slotEvents;
            if (slot == 0) {
                // Entry 2 of the guard's window with the muzzle at (20, -30).
                slotEvents.push_back({GrelMotion::FireAhead, kShotFrame, {2u, uint32_t(20 & 0xFFFF) | (uint32_t(-30) << 16)}});
            }
            ASSERT_NE(GuardArt_MakeSlot(slot, slotEvents), nullptr);
        }
        GrelWorld_Shots().clear();
        gGrelLinks = GrelLinks{};
        gGrelLinks.makeBullet = [](Creature* shooter, int16_t kind, Fixed16 x, Fixed16 y, int32_t range,
                                   int32_t scale, int16_t) -> GameObject* {
            GrelWorld_Shots().push_back(
                {gFrameCounter, shooter, kind, x.raw(), y.raw(), range, scale, shooter->anim.frameIndex});
            return new FakeGuardBullet(kind, range, 1);
        };
        gGrelLinks.bulletKind = [](const GameObject* b) { return static_cast<const FakeGuardBullet*>(b)->kind; };
        gGrelLinks.bulletRange = [](const GameObject* b) { return static_cast<const FakeGuardBullet*>(b)->range; };
        gRandomIndex = 0;
        gGrelFollowerCount = 0;
        gMapManager.camera = 1;
        ASSERT_EQ(Music_Create(), 1);
        catcher = new ChangeCatcher;
        gUpdateLastObject = catcher;
    }
    void TearDown() override
    {
        gUpdateLastObject = nullptr;
        gGrelLinks = GrelLinks{};
        Music_Destroy();
        gPathData = nullptr;
        HeroWorldTest::TearDown();
    }
    // The path with a guard record and the others given, bound as current; a floor at kFloorY.
    void Bind(const GrelRecord& guard, int16_t guardX, std::vector<PathRecordDesc> others = {})
    {
        static constexpr PathLayout kLayout{750, 520, 8, 1024, 0, 0, 1};
        static constexpr PathInfo kInfo = PathInfo_FromLayout(kLayout);
        static constexpr CollisionInfo kLines = CollisionInfo_FromLayout(kLayout);
        PathDescription d;
        d.level = 1;
        d.path = 1;
        d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}};
        d.records.push_back(PathRecord_Of(MapRecordType::Grel,
                                          MapRect{guardX, int16_t(kFloorY - 10), int16_t(guardX + 20), kFloorY},
                                          guard));
        for (PathRecordDesc& r : others) {
            d.records.push_back(std::move(r));
        }
        std::string error;
        pathBytes_.emplace_back();
        paths_.emplace_back();
        ASSERT_TRUE(PathWriter_WriteData(d, kInfo, kLines, &pathBytes_.back(), &error)) << error;
        ASSERT_TRUE(paths_.back().Bind(&kInfo, 1, 1, 1, pathBytes_.back().data(), pathBytes_.back().size()));
        gPathData = &paths_.back();
        Lines({{0, kFloorY, 740, kFloorY}, {-5, 0, -5, kFloorY, 1}, {745, 0, 745, kFloorY, 2}});
    }
    MapRecord RecordOf(MapRecordType type) const
    {
        for (MapRecord r = gPathData->FirstRecordOfCell(0, 0); r; r = gPathData->NextRecord(r)) {
            if (r.type() == type) {
                return r;
            }
        }
        return MapRecord();
    }
    // The guard made from the path's guard record, as its camera's factory makes it.
    Grel* MakeGuard()
    {
        const MapRecord r = RecordOf(MapRecordType::Grel);
        return new Grel(r, gPathData->IdFromRecord(r));
    }
    Kiv* Hero(int16_t atX, bool facesLeft = false)
    {
        Kiv* hero = DropHero(kFixedOne, atX, kFloorY - 20, 40);
        if (facesLeft) {
            hero->anim.flags |= AnimFlag::FlipX;
        }
        return hero;
    }
    // Plays the script, tracing the guard (until it is gone) and the hero.
    GuardTrace RunBoth(Grel* grel, Kiv* hero, const std::string& script, int frames, HeroTrace* heroTrace = nullptr)
    {
        if (!script.empty()) {
            PadScript_Start(PadScript_Parse(script));
        }
        GuardTrace trace;
        for (int f = 0; f < frames; ++f) {
            Harness_StepFrames(1);
            if (!Harness_IsLive(grel)) {
                break;
            }
            trace.Record(grel, gFrameCounter);
            if (heroTrace) {
                heroTrace->Record(hero, gFrameCounter);
            }
        }
        return trace;
    }
    static bool Passed(const GuardTrace& t, int16_t brain)
    {
        const std::vector<int16_t> b = t.Brains();
        return std::find(b.begin(), b.end(), brain) != b.end();
    }
    static int16_t Mood() { return gMusicController ? gMusicController->mood : -1; }

    ChangeCatcher* catcher = nullptr;

private:
    std::list<std::vector<uint8_t>> pathBytes_;
    std::list<PathData> paths_;
};
