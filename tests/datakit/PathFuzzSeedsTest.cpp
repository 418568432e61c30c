// The 'Path' fuzz seeds: written by the path writer, good ones pass the checks and damaged ones do not, and
// the checked-in corpus equals what the writer makes (KIV_UPDATE_SEEDS=1 rewrites it).
#include "tools/datakit/PathFuzzSeeds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"
#include "tools/datakit/ResourceFileWriter.h"

namespace {

TEST(PathFuzzSeeds, GoodSeedsPassTheChecksAndDamagedOnesAreRefused)
{
    for (const PathFuzzSeed& seed : PathFuzz_Seeds()) {
        SCOPED_TRACE(seed.name);
        ASSERT_GE(seed.bytes.size(), 2u);
        EXPECT_LE(seed.bytes.size(), 2048u); // seeds stay tiny
        PathInfo info;
        CollisionInfo lines;
        PathFuzz_Row(seed.bytes[0], &info, &lines);
        std::vector<uint8_t> data(seed.bytes.begin() + 1, seed.bytes.end());
        const bool records = PathData_Validate(&info, data.data(), data.size(), nullptr);
        CollisionLines table(&lines, data.data(), data.size());
        EXPECT_EQ(records && !table.Failed(), seed.valid);
    }
}

TEST(PathFuzzSeeds, CheckedInCorpusMatchesTheWriter)
{
    const std::filesystem::path dir = std::filesystem::path(KIV_SOURCE_DIR) / "fuzz" / "corpus" / "fuzz_path";
    const bool update = std::getenv("KIV_UPDATE_SEEDS") != nullptr;
    for (const PathFuzzSeed& seed : PathFuzz_Seeds()) {
        SCOPED_TRACE(seed.name);
        const std::filesystem::path file = dir / (seed.name + ".bin");
        if (update) {
            ASSERT_TRUE(DataKit_WriteFile(file, seed.bytes));
        }
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file << " is missing; run with KIV_UPDATE_SEEDS=1";
        std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, seed.bytes) << file << " differs; run with KIV_UPDATE_SEEDS=1";
    }
}

} // namespace
