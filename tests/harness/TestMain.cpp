// Main of the test programs: the game's tables go into the engine before any test runs, as in the program.
#include "game/GameInstall.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    Game_Install();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
