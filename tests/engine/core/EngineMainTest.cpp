// Engine start-up and teardown: the lists and services it makes, and a failed allocation stopping it.
#include "engine/core/Engine.h"
#include "engine/render/CameraBackground.h"
#include "engine/world/MapManager.h"
#include "frontend/CheatWatcher.h"
#include "platform/faults.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

// Boots the whole engine through the harness, checks the lists, the starting place and the service
// objects, runs a few frames and then checks that shutdown clears the global pointers again.
TEST(EngineMainTest, StartupMakesListsServicesAndTheFirstPlace)
{
    ASSERT_TRUE(Harness_Boot(HarnessBoot::Full));
    EXPECT_NE(Harness_Host(), nullptr);
    ASSERT_NE(gObjectList, nullptr);
    EXPECT_EQ(gObjectList->capacity, 50);
    EXPECT_EQ(gDrawList->capacity, 30);
    EXPECT_EQ(gOverlayDrawList->capacity, 4);
    EXPECT_EQ(gAnimationList->capacity, 30);
    EXPECT_EQ(gCreatureList->capacity, 20);
    EXPECT_EQ(gPlatformList->capacity, 20);
    EXPECT_EQ(gShadowZoneList->capacity, 4);
    EXPECT_EQ(gMapManager.level, 0);
    EXPECT_EQ(gMapManager.path, 1);
    EXPECT_EQ(gMapManager.camera, 25);
    EXPECT_EQ(gMapManager.pending, 0);

    // The count is asserted rather than expected because the next line reads element 0, which an
    // empty result would not have.
    ASSERT_EQ(Harness_ObjectsOfType(ObjectType::CameraBackground).size(), 1u);
    EXPECT_EQ(Harness_ObjectsOfType(ObjectType::CameraBackground)[0], gCameraBackground);
    ASSERT_EQ(Harness_ObjectsOfType(ObjectType::WordMemory).size(), 1u);
    EXPECT_EQ(Harness_ObjectsOfType(ObjectType::WordMemory)[0], reinterpret_cast<GameObject*>(gWordMemory));
    EXPECT_EQ(Harness_ObjectsOfType(ObjectType::DevOverlay).size(), 1u);
    ASSERT_NE(gCheatWatcher, nullptr);
    EXPECT_TRUE(Harness_IsLive(gCheatWatcher));
    // Everything alive at this point belongs to the engine itself and must carry the Persistent
    // flag. An object added to the start-up without it fails here, with its type printed.
    for (GameObject* o : Harness_Objects()) {
        EXPECT_TRUE(o->Has(ObjectFlag::Persistent)) << o->type;
    }

    EXPECT_EQ(Harness_StepFrames(3), 3);
    // The counter equals the number of frames stepped, so start-up itself must not advance it.
    EXPECT_EQ(gFrameCounter, 3);
    // The resource loader, camera background, word memory, developer overlay, button-sequence watcher and music
    // controller.
    EXPECT_EQ(Harness_Objects().size(), 6u);

    Harness_Shutdown();
    EXPECT_EQ(gObjectList, nullptr);
    EXPECT_EQ(gDrawList, nullptr);
    EXPECT_EQ(gCreatureList, nullptr);
    EXPECT_EQ(gWordMemory, nullptr);
    EXPECT_EQ(gCheatWatcher, nullptr);
    EXPECT_EQ(gCameraBackground, nullptr);
}

// Each failing allocation stops the start-up with everything made so far taken down again.
struct FailureCase
{
    // Also used as the suffix of the generated test's name, so it must be unique and made of
    // letters and digits only, as GoogleTest requires.
    const char* name;
    const char* point;
    // Number of allocations at this point that still succeed before the failing one: with 3, the
    // fourth fails.
    int skip;
    // False where the start-up is expected to carry on despite the failure.
    bool stops;
};

class EngineStartupFailureTest : public testing::TestWithParam<FailureCase>
{
};

TEST_P(EngineStartupFailureTest, FailedAllocationStopsTheStart)
{
    const FailureCase& c = GetParam();
    // The fault is armed before anything is allocated, since the skip count is relative to the
    // first allocation of the start-up.
    Fault_Arm(c.point, 0, 1, c.skip);
    if (!c.stops) {
        // A start that gets through leaves a running engine behind, so this branch has to shut it
        // down itself. In the failing branch below, nothing but Engine_Main does the clearing up.
        EXPECT_TRUE(Engine_Startup());
        Fault_DisarmAll();
        Harness_Shutdown();
        return;
    }
    // The return value 1 reports the failed start. The null checks that follow hold only if
    // Engine_Main has already taken down whatever was made before the failing allocation.
    EXPECT_EQ(Engine_Main(), 1);
    // Disarmed before the checks, so that the fault cannot reach into a later test of the same
    // process.
    Fault_DisarmAll();
    EXPECT_EQ(gObjectList, nullptr);
    EXPECT_EQ(gDrawList, nullptr);
    EXPECT_EQ(gCreatureList, nullptr);
    EXPECT_EQ(gWordMemory, nullptr);
    EXPECT_EQ(gCheatWatcher, nullptr);
    EXPECT_EQ(gCameraBackground, nullptr);
    // The id table is still used here, after the teardown, so unlike the lists above it must
    // outlive a failed start.
    EXPECT_EQ(gObjectIds->Find(0), nullptr) << "no object of the failed start is left behind";
}

// List storage is allocated in start-up order: 4 engine lists, the resource loader's resource slots, queue and
// chunk list, then platforms, the spare list, shadow zones and creatures. Services: camera background, word memory,
// button-sequence watcher.
INSTANTIATE_TEST_SUITE_P(EngineMainTest, EngineStartupFailureTest,
                         testing::Values(FailureCase{"ObjectList", "PtrArray.Alloc", 0, true},
                                         FailureCase{"DrawList", "PtrArray.Alloc", 1, true},
                                         FailureCase{"OverlayDrawList", "PtrArray.Alloc", 2, true},
                                         FailureCase{"AnimationList", "PtrArray.Alloc", 3, true},
                                         FailureCase{"LoaderQueue", "PtrArray.Alloc", 5, true},
                                         FailureCase{"LoaderChunks", "PtrArray.Alloc", 6, true},
                                         FailureCase{"PlatformList", "PtrArray.Alloc", 7, true},
                                         FailureCase{"SpareListIsNeverUsed", "PtrArray.Alloc", 8, false},
                                         FailureCase{"ShadowZoneList", "PtrArray.Alloc", 9, true},
                                         FailureCase{"CreatureList", "PtrArray.Alloc", 10, true},
                                         FailureCase{"CameraBackground", "Engine.NewService", 0, true},
                                         FailureCase{"WordMemory", "Engine.NewService", 1, true},
                                         FailureCase{"CheatWatcher", "Engine.NewService", 2, true}),
                         [](const testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

} // namespace
