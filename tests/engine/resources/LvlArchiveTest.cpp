// Level archives from the data kit: opening, directory look-ups, file reads, and refusal of bad directories.
#include "engine/resources/LvlArchive.h"

#include "PSXEmu/ByteReader.h"
#include "tests/engine/ArchiveFixture.h"

#include <cstring>

// Its own namespace: the test programs compile their files in batches.
namespace lvl_archive_test {

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");

class LvlArchiveTest : public ArchiveFixture
{
protected:
    // The file order fixes the sector numbers used below: the directory fills sectors 0 to 4,
    // KIVWALK.BAN takes 5 and 6, the 100-byte file takes 7, and STP01C25.CAM takes 8 to 10. The
    // archive is therefore 11 sectors long.
    std::vector<uint8_t> Archive()
    {
        LvlArchiveWriter w;
        ResourceFileWriter a;
        a.Add(kAnim, 1, Payload(3000, 1));
        w.Add("KIVWALK.BAN", a.Bytes());
        w.Add("LONGNAMEFILE.BND", Payload(100, 2)); // stored as its first 12 characters
        w.Add("STP01C25.CAM", Payload(5000, 3));
        return w.Bytes();
    }
};

TEST_F(LvlArchiveTest, OpensFindsAndReadsFiles)
{
    Write("st.lvl", Archive());
    LvlArchive archive;
    // The file was written as st.lvl, so the look-up has to cope with the leading backslash, the
    // upper case and the ;1 version suffix of a disc path.
    ASSERT_EQ(archive.Open("\\ST.LVL;1"), 1);
    ASSERT_NE(archive.directory, nullptr);
    const ResourceHeader* h = ResourceHeap_GetHeader(archive.directory);
    EXPECT_EQ(h->refCount, 1);
    EXPECT_EQ(h->type, LvlArchiveWriter::DirectoryType());
    // The directory is the only block in the heap, so the used count must equal its size exactly.
    // Close has to bring it back to 0.
    EXPECT_EQ(gResourceHeapUsed, h->size);

    LvlFileEntry e;
    ASSERT_TRUE(archive.Find("STP01C25.CAM", &e));
    // 5 directory sectors, 2 for KIVWALK.BAN and 1 for the 100-byte file come first, which gives
    // sector 8.
    EXPECT_EQ(e.sector, 5u + 2 + 1);
    EXPECT_EQ(e.sectorCount, 3u);
    EXPECT_EQ(e.byteSize, 5000u);
    EXPECT_EQ(archive.GetFileSector("KIVWALK.BAN"), 5);
    // 0 can stand for "not found" because the directory itself occupies sector 0, so no file
    // starts there.
    EXPECT_EQ(archive.GetFileSector("NOTHERE.BAN"), 0);

    struct Case
    {
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"KIVWALK.BAN", true},       {"kivwalk.ban", false}, // case-sensitive
        {"LONGNAMEFILE", true},                              // the 12 stored characters
        {"LONGNAMEFILE.BND", true},                          // a longer name matches its first 12
        {"LONGNAMEFILX.BND", false}, {"KIVWALK", false},     {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(archive.Find(c.name, nullptr), c.found);
    }

    // Sized in whole sectors: 5000 bytes take 3 sectors, or 6144 bytes.
    std::vector<uint8_t> buffer(3 * 2048);
    ASSERT_EQ(archive.ReadFileByName("STP01C25.CAM", buffer.data()), 1);
    // The last byte of the file: 3 + 4999 * 3 = 15000, whose low 8 bits are 152.
    EXPECT_EQ(buffer[4999], uint8_t(3 + 4999 * 3));
    EXPECT_EQ(buffer[5000], 0);
    EXPECT_EQ(archive.ReadFile(nullptr, buffer.data()), 0);
    EXPECT_EQ(archive.ReadFile(&e, nullptr), 0);
    EXPECT_EQ(archive.ReadFileByName("NOTHERE.BAN", buffer.data()), 0);

    archive.Close();
    EXPECT_EQ(archive.directory, nullptr);
    EXPECT_EQ(gResourceHeapUsed, 0u);
    archive.Close(); // a closed archive is left as it is
    EXPECT_EQ(gResourceHeapUsed, 0u);
}

TEST_F(LvlArchiveTest, EmptyDirectoryFindsNothing)
{
    Write("e.lvl", LvlArchiveWriter().Bytes());
    LvlArchive archive;
    ASSERT_EQ(archive.Open("E.LVL"), 1);
    // An empty name would equal an all-zero entry, so this look-up must stop at the count of 0.
    EXPECT_FALSE(archive.Find("", nullptr));
    EXPECT_FALSE(archive.Find("KIVWALK.BAN", nullptr));
    archive.Close();
}

TEST_F(LvlArchiveTest, MissingArchiveOrFullHeapFailsWithoutLosingSpace)
{
    LvlArchive archive;
    EXPECT_EQ(archive.Open("\\NONE.LVL;1"), 0);
    EXPECT_EQ(archive.directory, nullptr);
    EXPECT_EQ(gResourceHeapUsed, 0u);

    Write("st.lvl", Archive());
    // Leaves about 5000 bytes free, less than the 10,240 the directory needs, so the next Open
    // finds the archive but cannot get its block.
    ResourceHandle hog = ResourceHeap_Alloc(kAnim, 1, kResourceHeapSize - 16 - 5000);
    ASSERT_NE(hog, nullptr);
    const uint32_t used = gResourceHeapUsed;
    EXPECT_EQ(archive.Open("\\ST.LVL;1"), 0);
    EXPECT_EQ(gResourceHeapUsed, used);
    ResourceHeap_Release(hog);
    // The same object opens after two failures, so a failed Open needs no Close.
    EXPECT_EQ(archive.Open("\\ST.LVL;1"), 1);
    archive.Close();
}

// A directory whose header or count the heap cannot take is refused with an error, and the heap loses nothing.
TEST_F(LvlArchiveTest, BadDirectoriesAreRefused)
{
    struct Case
    {
        const char* name;
        size_t at;
        uint32_t value;
        bool truncate;
    };
    // Each case overwrites one 32-bit field of the directory: size at offset 0, flags at 4, type
    // at 8, entry count at 16. The two truncated cases store the proper size of 10,240, so the
    // shortened file is their only damage.
    const Case cases[] = {
        {"size field not 10,240", 0, 10236, false},     {"size field huge", 0, 0x7FFFFFF0, false},
        {"type Free", 8, kResourceTypeFree, false},     {"type Pend", 8, kResourceTypePend, false},
        {"header-only flag", 4, 0x00020000, false},     {"426 entries", 16, 426, false},
        {"shorter than the directory", 0, 10240, true}, {"directory cut inside its last sector", 0, 10240, true},
    };
    Write("good.lvl", Archive());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = Archive();
        StoreLE32(&bytes[c.at], c.value);
        if (c.truncate) {
            // The case name selects the cut: 9000 bytes end 808 bytes into the fifth directory
            // sector, while 4 * 2048 drops that sector entirely. Renaming the case would change
            // which cut it gets.
            bytes.resize(std::strstr(c.name, "last sector") ? 9000 : 4 * 2048);
        }
        Write("bad.lvl", bytes);
        LvlArchive archive;
        ASSERT_EQ(archive.Open("GOOD.LVL"), 1);
        archive.Close();
        const int errors = Resource_ErrorCount();
        EXPECT_EQ(archive.Open("BAD.LVL"), 0);
        EXPECT_EQ(Resource_ErrorCount(), errors + 1);
        EXPECT_EQ(archive.directory, nullptr);
        EXPECT_EQ(gResourceHeapUsed, 0u);
        EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
    }
}

TEST_F(LvlArchiveTest, EntriesThatCannotBeReadAreRefusedOnUse)
{
    struct Case
    {
        const char* name;
        uint32_t sector;
        uint32_t count;
    };
    // With 11 sectors in the archive, 7 sectors from sector 5 would end one past the last. The
    // huge sector number gives a byte offset that does not fit in 32 bits.
    const Case cases[] = {
        {"no sectors", 5, 0},
        {"larger than the heap", 5, 2501},
        {"past the end of the archive", 5, 7},
        {"huge sector", 0xFFFFFFF0u, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = Archive();
        // Entry 0 is KIVWALK.BAN. Its sector number follows the 12 name characters, and its sector
        // count comes 4 bytes later.
        StoreLE32(&bytes[LvlArchiveWriter::EntryOffset(0) + 12], c.sector);
        StoreLE32(&bytes[LvlArchiveWriter::EntryOffset(0) + 16], c.count);
        Write("st.lvl", bytes);
        CdCloseImage();
        LvlArchive archive;
        // Open and Find still succeed with a bad entry; the range is judged only by CheckEntry and
        // ReadFile, so one damaged entry does not block the rest of the archive.
        ASSERT_EQ(archive.Open("ST.LVL"), 1);
        LvlFileEntry e;
        ASSERT_TRUE(archive.Find("KIVWALK.BAN", &e));
        EXPECT_NE(archive.CheckEntry(e), nullptr);
        std::vector<uint8_t> buffer(8 * 2048);
        const int errors = Resource_ErrorCount();
        const int32_t damaged = gLvlArchiveDamagedFiles;
        EXPECT_EQ(archive.ReadFile(&e, buffer.data()), 0);
        EXPECT_EQ(Resource_ErrorCount(), errors + 1);
        EXPECT_EQ(gLvlArchiveDamagedFiles, damaged + 1);
        // rfind with position 0 tests for a prefix: the message must begin with the entry name and
        // the archive's file name, and the reason after it is free to vary.
        EXPECT_EQ(std::string(Resource_LastError()).rfind("KIVWALK.BAN in st.lvl: ", 0), 0u) << Resource_LastError();
        archive.Close();
    }
}

} // namespace

} // namespace lvl_archive_test
