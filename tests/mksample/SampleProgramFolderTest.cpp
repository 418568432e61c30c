// The folder a run test on the sample world works in: one folder straight in the temporary directory, also for a
// parametrised test whose name holds a '/', so that removing it leaves nothing behind.
#include "tests/harness/SampleProgramTest.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class SampleProgramFolderTest : public SampleProgramTest, public ::testing::WithParamInterface<int>
{
protected:
    SampleProgramFolderTest() : SampleProgramTest("folder") {}
};

TEST_P(SampleProgramFolderTest, IsOneFolderInTheTemporaryDirectory)
{
    EXPECT_EQ(dir_.parent_path(), std::filesystem::temp_directory_path());
    EXPECT_TRUE(std::filesystem::is_directory(dir_));
}

INSTANTIATE_TEST_SUITE_P(Each, SampleProgramFolderTest, ::testing::Values(0));

} // namespace
