// Switch table: fixed switches 0 and 1, signed reads, wrapping operations, and ids outside the table.
#include "engine/core/SwitchTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the switch table through its functions and by looking at the raw bytes of gSwitches. A
// switch is stored as an unsigned byte but read back as a signed one, so 255 reads as -1. Switches
// 0 and 1 read fixed values whatever is stored, and ids outside the table read 0. The table is
// global and is not restored between tests, so each test first sets the switches it relies on.
TEST(SwitchTableTest, SwitchesZeroAndOneReadFixedValues)
{
    SwitchTable_Set(0, 1);
    SwitchTable_Set(1, 0);
    EXPECT_EQ(SwitchTable_Get(0), 0);
    EXPECT_EQ(SwitchTable_Get(1), 1);
    EXPECT_EQ(gSwitches[0], 1); // stored all the same (it shows in save blocks)
    EXPECT_EQ(gSwitches[1], 0);
    SwitchTable_Operate(1, int16_t(SwitchOp::On));
    SwitchTable_Operate(0, int16_t(SwitchOp::Toggle));
    EXPECT_EQ(gSwitches[1], 0);
    EXPECT_EQ(gSwitches[0], 1);
}

TEST(SwitchTableTest, OperationsWrapAtEightBits)
{
    // The steps build on each other. From 0, Decrement stores 255, which reads -1; Toggle turns
    // any non-zero value into 0, and 0 into 1.
    struct Step
    {
        SwitchOp op;
        int32_t reads;
        uint8_t stored;
    } steps[] = {
        {SwitchOp::Decrement, -1, 255}, {SwitchOp::Toggle, 0, 0}, {SwitchOp::Toggle, 1, 1}, {SwitchOp::Increment, 2, 2},
        {SwitchOp::Toggle, 0, 0},       {SwitchOp::On, 1, 1},     {SwitchOp::Off, 0, 0},    {SwitchOp::Increment, 1, 1},
    };
    gSwitches[5] = 0; // the switch as a fresh table has it
    for (const Step& s : steps) {
        SCOPED_TRACE(int(s.op));
        SwitchTable_Operate(5, int16_t(s.op));
        EXPECT_EQ(SwitchTable_Get(5), s.reads);
        EXPECT_EQ(gSwitches[5], s.stored);
    }
    // 127 + 1 stores 128, which reads -128. Adding 0x101 then adds 1, giving 129 or -127, and
    // 0x1FF keeps only 0xFF.
    SwitchTable_Set(6, 127);
    SwitchTable_Operate(6, int16_t(SwitchOp::Increment));
    EXPECT_EQ(SwitchTable_Get(6), -128);
    SwitchTable_Add(6, 0x101); // only the low byte counts
    EXPECT_EQ(SwitchTable_Get(6), -127);
    SwitchTable_Set(7, 0x1FF);
    EXPECT_EQ(SwitchTable_Get(7), -1);
}

TEST(SwitchTableTest, UnknownOpsChangeNothing)
{
    SwitchTable_Set(9, 3);
    SwitchTable_Operate(9, 5);
    SwitchTable_Operate(9, -1);
    EXPECT_EQ(SwitchTable_Get(9), 3);
}

TEST(SwitchTableTest, ClearRange)
{
    std::memset(gSwitches, 7, sizeof gSwitches);
    // A first id above the last clears nothing.
    SwitchTable_ClearRange(10, 9);
    EXPECT_EQ(gSwitches[9], 7);
    EXPECT_EQ(gSwitches[10], 7);
    // Both ends are included, so 255 is cleared too.
    SwitchTable_ClearRange(2, 255);
    EXPECT_EQ(gSwitches[0], 7);
    EXPECT_EQ(gSwitches[1], 7);
    for (int i = 2; i < 256; ++i) {
        ASSERT_EQ(gSwitches[i], 0) << i;
    }
    std::memset(gSwitches, 7, sizeof gSwitches);
    SwitchTable_ClearRange(250, 4000); // stops at the end of the table
    EXPECT_EQ(gSwitches[249], 7);
    EXPECT_EQ(gSwitches[255], 0);
}

TEST(SwitchTableTest, IdsOutsideTheTableReadZeroAndIgnoreWrites)
{
    std::memset(gSwitches, 0x11, sizeof gSwitches);
    // A copy of the whole table shows stray writes anywhere: cut to a byte, 256 and -256 would
    // both hit switch 0.
    uint8_t before[kSwitchCount];
    std::memcpy(before, gSwitches, sizeof before);
    for (int16_t id : {int16_t(256), int16_t(300), int16_t(-1), int16_t(-256), int16_t(32767)}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(SwitchTable_Get(id), 0);
        SwitchTable_Set(id, 5);
        SwitchTable_Add(id, 1);
        SwitchTable_Operate(id, int16_t(SwitchOp::Toggle));
        EXPECT_EQ(SwitchTable_Get(id), 0);
    }
    EXPECT_EQ(std::memcmp(before, gSwitches, sizeof before), 0);
}

} // namespace
