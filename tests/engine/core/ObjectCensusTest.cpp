// The census of a run: objects counted once each by type, whether they went or still live, and every update and
// draw of the frame loop; nothing counted while it is off.
#include "engine/core/GameObject.h"
#include "engine/core/ObjectCensus.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ObjectCensusTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly));
        ObjectCensus_Reset();
        ObjectCensus_Enable(true);
    }
    void TearDown() override
    {
        Harness_Shutdown();
        ObjectCensus_Enable(false);
        ObjectCensus_Reset();
    }

    RecordingObject* Make(uint16_t type, bool drawable)
    {
        auto* object = new RecordingObject(&log, "o", drawable);
        object->type = type;
        return object;
    }

    std::vector<std::string> log;
};

TEST_F(ObjectCensusTest, CountsMadeUpdatedAndDrawnByType)
{
    RecordingObject* shown = Make(33, true);
    RecordingObject* hidden = Make(33, false);
    RecordingObject* brief = Make(3, true); // a number the enum does not name
    hidden->updateDelay = 2;
    Harness_StepFrames(2);
    brief->flags |= ObjectFlag::Dead;
    Harness_StepFrames(3);
    EXPECT_FALSE(Harness_IsLive(brief));
    const ObjectCensusCount doors = ObjectCensus_Count(33);
    EXPECT_EQ(doors.constructed, 2u);
    EXPECT_EQ(doors.updated, 5u + 3u);
    EXPECT_EQ(doors.drawn, 5u);
    const ObjectCensusCount gone = ObjectCensus_Count(3);
    EXPECT_EQ(gone.constructed, 1u);
    EXPECT_EQ(gone.updated, 2u);
    EXPECT_EQ(gone.drawn, 2u);
    EXPECT_EQ(ObjectCensus_Count(91).constructed, 0u);
    EXPECT_EQ(ObjectCensus_Text(), "type 3 constructed 1 updated 2 drawn 2\n"
                                   "type 33 Door constructed 2 updated 8 drawn 5\n"
                                   "class RecordingObject type 33 constructed 3\n");
    (void)shown;

    // Off, nothing more is counted.
    ObjectCensus_Enable(false);
    Make(33, true);
    Harness_StepFrames(1);
    ObjectCensus_Enable(true);
    EXPECT_EQ(ObjectCensus_Count(33).updated, 8u);
}

} // namespace
