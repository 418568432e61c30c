// Fault points fail exactly the armed calls.
#include "platform/faults.h"

#include <gtest/gtest.h>

// Arming takes the result, the number of failures and the calls let through first: here call 1
// passes, 2 and 3 fail, 4 passes.
TEST(FaultsTest, FailsTheNthCallForCountCalls)
{
    Fault_Arm("X::Call", -5, 2, 1);
    int32_t r = 0;
    EXPECT_FALSE(Fault_Hit("X::Call", &r));
    EXPECT_TRUE(Fault_Hit("X::Call", &r));
    EXPECT_EQ(r, -5);
    EXPECT_TRUE(Fault_Hit("X::Call"));
    EXPECT_FALSE(Fault_Hit("X::Call"));
    EXPECT_EQ(Fault_Calls("X::Call"), 4);
    EXPECT_FALSE(Fault_Hit("Y::Other"));
    // A count of -1 outlasts all five calls until disarmed.
    Fault_Arm("X::Call", 1, -1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Fault_Hit("X::Call"));
    }
    Fault_DisarmAll();
    EXPECT_FALSE(Fault_Hit("X::Call"));
}
