// The developer's keys on a steered guard: free movement carries it through the air by the pad instead of its
// brain and motions, and the creature debug line prints its brain's state every frame.
#include "PSXEmu/LIBGPU.h"
#include "engine/core/ControlledCharacter.h"
#include "frontend/DevOverlay.h"
#include "tests/creatures/GrelWorld.h"

#include <cstring>
#include <set>

namespace {

class GrelDeveloperTest : public GrelWorld
{
protected:
    void TearDown() override
    {
        gKivFreeMove = 0;
        gCreatureDebugLines = 0;
        DbgTextReset();
        GrelWorld::TearDown();
    }
};

TEST_F(GrelDeveloperTest, FreeMoveCarriesTheSteeredGuardAndTheDebugLinePrintsItsBrain)
{
    GrelRecord f;
    f.startKind = 5;
    f.facing = 1;
    Bind(f, 150);
    Kiv* hero = Hero(40);
    Grel* g = MakeGuard();
    Harness_StepFrames(2);
    static constexpr PathInfo kInfo = PathInfo_FromLayout(PathLayout{750, 520, 8, 1024, 0, 0, 1});
    const PathInfo* const info = gMapManager.pathInfo;
    gMapManager.pathInfo = &kInfo;
    gControlledCharacter = g;
    gKivFreeMove = 1;
    const int32_t x0 = g->x, y0 = g->y;
    const int16_t motion = g->currentMotion;
    // The steps it takes a frame, from the trace of a run.
    auto steps = [](const GuardTrace& t, int32_t fromX) {
        std::set<int32_t> out;
        for (const GuardTraceRow& r : t.rows) {
            out.insert(r.x - fromX);
            fromX = r.x;
        }
        return out;
    };
    const GuardTrace walk = RunBoth(g, hero, "hold Right+Up 10", 12);
    EXPECT_EQ(steps(walk, x0), (std::set<int32_t>{0, U(4)})) << "4 units a frame";
    EXPECT_EQ(g->x - x0, -(g->y - y0)) << "as far up as right";
    EXPECT_GT(g->x - x0, U(30));
    EXPECT_EQ(g->currentMotion, motion) << "no motion ran";
    EXPECT_EQ(g->lastFloorY, g->y);
    const int32_t x1 = g->x;
    const GuardTrace run = RunBoth(g, hero, "hold Left+Run 5", 7);
    EXPECT_EQ(steps(run, x1), (std::set<int32_t>{0, U(-8)})) << "8 units a frame running";
    // Held against the path's top edge.
    RunBoth(g, hero, "hold Up 60", 60);
    EXPECT_EQ(g->y, 0);
    gMapManager.pathInfo = info;
    gKivFreeMove = 0;
    gControlledCharacter = hero;
    DbgTextReset();
    ASSERT_EQ(DbgTextOpen(0, 0, 40, 20, 0, 1000), 0);
    Harness_StepFrames(1);
    auto printed = [] {
        return std::strstr(gDbgTextStreams[0].writing, "Grel ") || std::strstr(gDbgTextStreams[0].published, "Grel ");
    };
    EXPECT_FALSE(printed()) << "nothing without the switch";
    gCreatureDebugLines = 1;
    Harness_StepFrames(1);
    EXPECT_TRUE(printed());
}

} // namespace
