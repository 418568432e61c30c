// Logic gates: the five kinds, written every frame, and when a gate goes away.
#include "engine/core/LogicGate.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// A map record of the gate: 16-byte header, then a, b, output, kind, c, d, e, f.
std::array<uint8_t, 32> GateRecord(uint16_t kind, std::array<int16_t, 6> in, int16_t out)
{
    std::array<uint8_t, 32> r{};
    const int16_t words[8] = {in[0], in[1], out, int16_t(kind), in[2], in[3], in[4], in[5]};
    for (int i = 0; i < 8; ++i) {
        // Word i starts at byte 16 + 2 * i, low byte first. An output of 20 is word 2, so byte 20
        // holds 20 and byte 21 holds 0.
        r[16 + 2 * i] = uint8_t(words[i]);
        r[17 + 2 * i] = uint8_t(uint16_t(words[i]) >> 8);
    }
    return r;
}

// The switches are global, so they are zeroed after each boot; a value left by an earlier test
// could feed a gate's inputs or pass for its output.
class LogicGateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly));
        std::memset(gSwitches, 0, sizeof gSwitches);
    }
    void TearDown() override { Harness_Shutdown(); }
};

TEST_F(LogicGateTest, KindsCombineTheirInputs)
{
    // Inputs a..f are switches 10..15; the output is 20.
    struct Case
    {
        const char* name;
        uint16_t kind;
        // Any value but 0 counts as on, negative ones included. Kinds 0 to 3 write exactly 1 or 0,
        // so b = 3 still gives 1, while the copying kind passes -5 through unchanged.
        std::array<int8_t, 6> values;
        int32_t output;
    } cases[] = {
        {"all six", 0, {1, 1, 1, 1, 1, 1}, 1},         {"all six, f off", 0, {1, 1, 1, 1, 1, 0}, 0},
        {"a and not b", 1, {-1, 0, 0, 0, 0, 0}, 1},    {"a and not b, b on", 1, {1, 2, 0, 0, 0, 0}, 0},
        {"a or b", 2, {0, 3, 0, 0, 0, 0}, 1},          {"a or b, both off", 2, {0, 0, 1, 1, 1, 1}, 0},
        {"a or not b", 3, {0, 0, 0, 0, 0, 0}, 1},      {"a or not b, b on", 3, {0, 1, 0, 0, 0, 0}, 0},
        {"other: copy e", 9, {0, 0, 0, 0, -5, 0}, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 6; ++i) {
            SwitchTable_Set(int16_t(10 + i), c.values[i]);
        }
        // No case expects 77, so a gate that wrote nothing would be noticed even where the result
        // is 0.
        SwitchTable_Set(20, 77);
        const auto record = GateRecord(c.kind, {10, 11, 12, 13, 14, 15}, 20);
        LogicGate gate(record.data(), record.size(), 1234);
        gate.Update();
        EXPECT_EQ(SwitchTable_Get(20), c.output);
        // The gate is a local variable but has joined the object list. It must leave before its
        // scope ends, or the list would keep a pointer to it and the shutdown would try to delete
        // it.
        gObjectList->Remove(&gate);
    }
}

TEST_F(LogicGateTest, OutputIsWrittenEveryFrameAndFixedSwitchesWork)
{
    // a = switch 1 (always on), b = switch 0 (always off): a and not b holds.
    const auto record = GateRecord(1, {1, 0, 0, 0, 0, 0}, 30);
    // Made with new because the engine's list deletes it. Switch 1 reads as on although SetUp has
    // zeroed the whole table.
    auto* gate = new LogicGate(record.data(), record.size(), 5);
    EXPECT_EQ(gate->inputA, 1);
    EXPECT_EQ(gate->output, 30);
    EXPECT_EQ(gate->recordId, 5);
    Harness_StepFrames(1);
    EXPECT_EQ(SwitchTable_Get(30), 1);
    // The inputs stay the same, so only a gate that writes each frame, not just on a change,
    // brings the 1 back.
    SwitchTable_Set(30, 0);
    Harness_StepFrames(1);
    EXPECT_EQ(SwitchTable_Get(30), 1);
}

TEST_F(LogicGateTest, ResetEventRemovesTheGate)
{
    const auto record = GateRecord(2, {10, 11, 0, 0, 0, 0}, 31);
    auto* gate = new LogicGate(record.data(), record.size(), 5);
    auto* keeper = new RecordingObject(nullptr, "keeper");
    // Posted before the step, the event reaches the gate within that one frame. The keeper lives
    // through the same frame, so the event does not clear the list as a whole.
    EventBoard_Post(Event::Reset, keeper);
    Harness_StepFrames(1);
    EXPECT_FALSE(Harness_IsLive(gate));
    EXPECT_TRUE(Harness_IsLive(keeper));
}

TEST_F(LogicGateTest, ShortRecordMakesAFailedGate)
{
    const auto record = GateRecord(0, {10, 11, 12, 13, 14, 15}, 20);
    // Two bytes short of the full 32, which cuts off the last input, f.
    auto* gate = new LogicGate(record.data(), 30, 5);
    EXPECT_TRUE(gate->Has(ObjectFlag::ConstructionFailed));
    EXPECT_TRUE(gate->Has(ObjectFlag::Dead));
    SwitchTable_Set(20, 9);
    Harness_StepFrames(1);
    EXPECT_FALSE(Harness_IsLive(gate));
    // The failed gate is deleted without ever writing: with all inputs at 0, an update would have
    // replaced the 9 with 0.
    EXPECT_EQ(SwitchTable_Get(20), 9);
}

TEST_F(LogicGateTest, SurvivesLevelAndPathChangesWithinItsArea)
{
    gMapManager.Init(2, 1, 1, 0, 0, 0);
    const auto record = GateRecord(2, {10, 11, 0, 0, 0, 0}, 31);
    auto* gate = new LogicGate(record.data(), record.size(), 5);
    // Another path of the same level lies in the same area.
    gMapManager.RequestChange(2, 3, 1, 0, 0, 0);
    // A base object would be marked dead here, since the path changes from 1 to 3; the gate has a
    // wider rule of its own.
    gate->OnCameraChange();
    EXPECT_FALSE(gate->Has(ObjectFlag::Dead));
}

} // namespace
