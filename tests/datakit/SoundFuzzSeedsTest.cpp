// The sound fuzz seeds: the checked-in corpus equals what the sound writer makes (KIV_UPDATE_SEEDS=1 rewrites it).
#include "tools/datakit/SoundWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/datakit/ResourceFileWriter.h"

namespace {

// Compares each generated seed with its stored file, byte for byte, for one fuzz target's corpus
// directory at a time. In update mode the file is first rewritten and then read back through the
// same comparison, so a rewrite is checked too.
void CheckCorpus(const char* target, const std::vector<SoundFuzzSeed>& seeds)
{
    const std::filesystem::path dir = std::filesystem::path(KIV_SOURCE_DIR) / "fuzz" / "corpus" / target;
    // Only the variable's presence counts: even a value of 0 turns rewriting on.
    const bool update = std::getenv("KIV_UPDATE_SEEDS") != nullptr;
    for (const SoundFuzzSeed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        EXPECT_LE(seed.bytes.size(), 4096u); // seeds stay tiny
        const std::filesystem::path file = dir / (seed.name + ".bin");
        if (update) {
            ASSERT_TRUE(DataKit_WriteFile(file, seed.bytes));
        }
        std::ifstream in(file, std::ios::binary);
        // A failed ASSERT leaves only this function, so the other corpus is still checked.
        ASSERT_TRUE(in) << file << " is missing; run with KIV_UPDATE_SEEDS=1";
        std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, seed.bytes) << file << " differs; run with KIV_UPDATE_SEEDS=1";
    }
}

TEST(SoundFuzzSeeds, CheckedInCorporaMatchTheWriter)
{
    CheckCorpus("fuzz_sound_bank", SoundFuzz_BankSeeds());
    CheckCorpus("fuzz_sequence", SoundFuzz_SequenceSeeds());
}

} // namespace
