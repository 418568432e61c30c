// The seed corpora of the archive, loader, map, quick-save, palette, record, stream and sound fuzz targets are
// what the data kit writes; set KIV_UPDATE_SEEDS=1 to write them again into fuzz/corpus/.
#include "PSXEmu/ByteReader.h"
#include "tools/datakit/FuzzSeeds.h"
#include "tools/datakit/LvlArchiveWriter.h"
#include "tools/datakit/ResourceFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace fuzz_seeds_test {

namespace {

// Rebuilds seed inputs in memory and compares them byte for byte with the files under fuzz/corpus.
// Two functions here make archive directories and resource files, mostly by writing a good one and
// then overwriting single words; the other seeds come from FuzzSeeds_All. Each seed's name is its
// file name, and CheckCorpus compares a target's seeds or, when asked by the environment, writes
// them first. The builders must therefore give the same bytes on every run.
struct Seed
{
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Bytes(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = uint8_t(seed + i);
    }
    return v;
}

// Input of fuzz_lvl_directory: the archive's size in sectors, then the start of its directory.
std::vector<uint8_t> DirectorySeed(const std::vector<uint8_t>& archive, size_t entries, uint32_t sectors)
{
    // The directory is a 32-byte header and 24 bytes for each entry, so 3 entries take 104 bytes
    // and the seed 108. The archive must be at least that long.
    const size_t take = 32 + entries * 24;
    std::vector<uint8_t> out(4 + take);
    StoreLE32(out.data(), sectors);
    std::copy(archive.begin(), archive.begin() + std::ptrdiff_t(take), out.begin() + 4);
    return out;
}

std::vector<Seed> LvlDirectorySeeds()
{
    LvlArchiveWriter w;
    w.Add("KIVWALK.BAN", Bytes(3000, 1));
    w.Add("STP01C25.CAM", Bytes(100, 2));
    w.Add("LONGNAMEFILE.BND", Bytes(5000, 3));
    const std::vector<uint8_t> good = w.Bytes();
    const uint32_t sectors = uint32_t(good.size() / 2048);
    std::vector<Seed> seeds;
    seeds.push_back({"good", DirectorySeed(good, 3, sectors)});
    seeds.push_back({"empty", DirectorySeed(LvlArchiveWriter().Bytes(), 0, 5)});
    std::vector<uint8_t> bad = DirectorySeed(good, 3, sectors);
    // Offsets into the seed are 4 more than in the archive because the sector count comes first. A
    // count of 426 is one more than the directory can hold.
    StoreLE32(&bad[4 + 16], 426);
    seeds.push_back({"too_many_entries", bad});
    bad = DirectorySeed(good, 3, sectors);
    StoreLE32(&bad[4 + 0], 10236);
    seeds.push_back({"wrong_size", bad});
    bad = DirectorySeed(good, 3, sectors);
    StoreLE32(&bad[4 + 8], 0x65657246); // 'Free'
    seeds.push_back({"free_type", bad});
    bad = DirectorySeed(good, 3, 6);
    StoreLE32(&bad[4 + LvlArchiveWriter::EntryOffset(0) + 16], 0);
    StoreLE32(&bad[4 + LvlArchiveWriter::EntryOffset(1) + 16], 0xFFFFFFFF);
    seeds.push_back({"bad_entries", bad});
    LvlArchiveWriter full;
    for (uint32_t i = 0; i < LvlArchiveWriter::kMaxEntries; ++i) {
        full.Add(std::string("F").append(std::to_string(i)).append(".BAN"), Bytes(4, uint8_t(i)));
    }
    const std::vector<uint8_t> all = full.Bytes();
    // With 425 entries this seed has 4 + 32 + 425 * 24 = 10236 bytes, just under the 10240 its
    // corpus is allowed.
    seeds.push_back({"all_425_entries", DirectorySeed(all, LvlArchiveWriter::kMaxEntries, uint32_t(all.size() / 2048))});
    return seeds;
}

std::vector<Seed> ResourceFileSeeds()
{
    std::vector<Seed> seeds;
    ResourceFileWriter two;
    two.Add("Anim", 1, Bytes(100, 1)).Add("Palt", 2, Bytes(30, 2));
    seeds.push_back({"two_chunks", two.Bytes()});
    const std::vector<uint8_t> ended = two.Bytes();
    // Keeps just the two chunks: 16 + 100 = 116 bytes, then 16 + 30 = 46 rounded up to 48. What
    // the writer puts after them is cut off.
    seeds.push_back({"zero_padding", std::vector<uint8_t>(ended.begin(), ended.begin() + 116 + 48)});
    std::vector<uint8_t> bad = two.Bytes();
    // The second chunk starts at byte 116 with its size, which now reaches far beyond the data.
    StoreLE32(&bad[116], 7000);
    seeds.push_back({"chunk_past_block", bad});
    ResourceFileWriter tiny;
    for (uint32_t i = 0; i < 24; ++i) {
        tiny.Add("Tiny", i, {});
    }
    seeds.push_back({"many_tiny_chunks", tiny.Bytes()});
    ResourceFileWriter flagged;
    flagged.Add(0x6D696E41, 1, Bytes(20, 3), -5, 0x0003);
    seeds.push_back({"flags_and_negative_count", flagged.Bytes()});
    ResourceFileWriter many;
    for (uint32_t i = 0; i < 400; ++i) {
        many.Add("Tiny", i, {});
    }
    seeds.push_back({"more_chunks_than_handles", many.Bytes()});
    return seeds;
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& p)
{
    // A file that can't be opened reads as no bytes, so a missing seed file shows up as a mismatch
    // in CheckCorpus.
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A template because FuzzSeeds_All brings its own seed type; S needs only a name and bytes. Files
// in the directory that no seed names are not looked at.
template <class S> void CheckCorpus(const std::string& target, const std::vector<S>& seeds, size_t limit = 1024)
{
    const std::filesystem::path dir = std::filesystem::path(KIV_SOURCE_DIR) / "fuzz" / "corpus" / target;
    const bool update = std::getenv("KIV_UPDATE_SEEDS") != nullptr;
    for (const S& s : seeds) {
        SCOPED_TRACE(target + "/" + s.name);
        EXPECT_LT(s.bytes.size(), limit);
        if (update) {
            // A failed write leaves this function only, so the corpora of later calls are still
            // checked.
            ASSERT_TRUE(DataKit_WriteFile(dir / s.name, s.bytes));
        }
        EXPECT_EQ(ReadAll(dir / s.name), s.bytes) << "run with KIV_UPDATE_SEEDS=1 to rewrite the corpus";
    }
}

TEST(FuzzSeedsTest, CorporaAreWhatTheDataKitWrites)
{
    // A whole directory and more chunks than the heap has handles take more than the other seeds.
    CheckCorpus("fuzz_lvl_directory", LvlDirectorySeeds(), 10240);
    // The 400 empty chunks alone take 400 * 16 = 6400 bytes of headers.
    CheckCorpus("fuzz_resource_file", ResourceFileSeeds(), 8192);
    for (const FuzzCorpus& c : FuzzSeeds_All()) {
        EXPECT_FALSE(c.seeds.empty()) << c.target;
        // Stream images take whole sectors.
        CheckCorpus(c.target, c.seeds, 20000);
    }
}

} // namespace

} // namespace fuzz_seeds_test
