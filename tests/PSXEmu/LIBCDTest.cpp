// Virtual disc: positions, data directories and the sector map, images found by name and drive letter, reads.
#include "POS/SYS.h"
#include "PSXEmu/LIBCD.h"

#include "platform/host/headless.h"
#include "tools/datakit/ResourceFileWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Exercises the virtual disc and the host file calls against real files in a temporary directory.
// A test writes its files under root, registers directories with CdSetDataDirs, opens an image by
// name, and then sets a location, starts a read and polls or waits for it. The open image, the
// directories and the headless host outlive a single test, so the fixture resets the first two and
// tests compare against what the host already holds. The position and name tests are pure
// calculations and need no fixture.
class LibCdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One host serves the whole run, so what it records, such as message boxes, carries over
        // from test to test.
        static HeadlessHost headless;
        host = &headless;
        Host_Set(host);
        // The process id and the test name keep runs side by side out of each other's files.
        root =
            std::filesystem::temp_directory_path() / ("kiv_h4cd_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    void TearDown() override
    {
        // The image is closed and the directories are forgotten before the tree they point into is
        // deleted.
        CdCloseImage();
        CdResetDataDirs();
        std::error_code ec;
        // The overload with an error code does not throw on a file system error, so a failed
        // cleanup does not fail the test.
        std::filesystem::remove_all(root, ec);
    }
    std::string Dir(const std::string& name)
    {
        std::filesystem::create_directories(root / name);
        return (root / name).string();
    }
    static std::vector<uint8_t> Sectors(int n)
    {
        std::vector<uint8_t> v(size_t(n) * kCdSectorSize);
        for (size_t i = 0; i < v.size(); ++i) {
            // Each sector has its own range of values: sector 1 holds 16 to 22 and sector 3 holds
            // 48 to 54, so data read from the wrong sector cannot match.
            v[i] = uint8_t(i / kCdSectorSize * 16 + i % 7);
        }
        return v;
    }

    HeadlessHost* host = nullptr;
    std::filesystem::path root;
};

TEST(LibCdPositionTest, SectorsAndPositionsConvertBothWays)
{
    struct Case
    {
        int32_t sector;
        uint8_t minute, second, inSecond;
    };
    // Positions count 75 sectors a second and start at minute 2. Sector 4574 is 60 seconds and 74
    // sectors, which gives 3:00:74.
    const Case cases[] = {{0, 2, 0, 0},      {74, 2, 0, 74},   {75, 2, 1, 0},
                          {4499, 2, 59, 74}, {4574, 3, 0, 74}, {9000, 4, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sector);
        CdPos p;
        CdSectorToPos(c.sector, &p);
        EXPECT_EQ(p.minute, c.minute);
        EXPECT_EQ(p.second, c.second);
        EXPECT_EQ(p.sector, c.inSecond);
        EXPECT_EQ(p.pad, 0);
        EXPECT_EQ(CdPosToSector(&p), c.sector);
    }
    const CdPos zero = {0, 0, 0, 0};
    EXPECT_EQ(CdPosToSector(&zero), 0); // a minute byte below 2 counts as 2
    CdPos f;
    // The position of a file is sector 0 whatever its name, since sectors are counted within the
    // opened image.
    CdFilePos(&f, "\\ANY.LVL;1");
    EXPECT_EQ(CdPosToSector(&f), 0);
}

TEST(LibCdNameTest, LowerNameAndChecksum)
{
    char out[66];
    CdLowerName(out, "ST.LVL;1", int(sizeof out));
    EXPECT_STREQ(out, "st.lvl");
    char small[5];
    // Four characters and the terminator fill the buffer, so the rest of the name is cut off.
    CdLowerName(small, "ABCDEFGH", int(sizeof small));
    EXPECT_STREQ(small, "abcd");
    // The Internet checksum of "ab" (0x6261) and of an odd length (last byte added alone).
    EXPECT_EQ(CdNameChecksum("ab", 2), uint16_t(~0x6261));
    EXPECT_EQ(CdNameChecksum("abc", 3), uint16_t(~(0x6261 + 0x63)));
    // The carry folds back in: 0xFFFF + 0x0001 = 0x10000 -> 0x0001.
    const uint8_t words[] = {0xFF, 0xFF, 0x01, 0x00};
    EXPECT_EQ(CdNameChecksum(words, 4), uint16_t(~0x0001));
}

TEST_F(LibCdTest, DataDirectoriesAreCheckedScannedAndEndInABackslash)
{
    const std::string a = Dir("a");
    DataKit_WriteFile(root / "a" / "ONE.BIN", std::vector<uint8_t>(2049));
    DataKit_WriteFile(root / "a" / "two.bin", std::vector<uint8_t>(10));
    std::filesystem::create_directories(root / "a" / "sub");
    ASSERT_EQ(CdSetDataDirs(a.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(std::string(gCdDataDir1), a + "\\");
    // The subdirectory is not counted, only the two files are.
    ASSERT_EQ(gCdSectorMapCount, 2);
    EXPECT_EQ(gCdSectorMapSectors, 3); // 2,049 bytes take two sectors
    for (int i = 0; i < gCdSectorMapCount; ++i) {
        const CdFileEntry& e = gCdSectorMap[i];
        SCOPED_TRACE(e.name);
        // The order of a directory scan is not fixed, so either name is accepted in either place.
        // The names are stored in lower case, and the checksum is taken over that form.
        EXPECT_TRUE(std::string(e.name) == "one.bin" || std::string(e.name) == "two.bin");
        EXPECT_EQ(e.checksum, CdNameChecksum(e.name, int(std::strlen(e.name))));
    }

    const std::string d127(127, 'x');
    const std::string d128(128, 'y');
    EXPECT_EQ(CdSetDataDirs(nullptr, d127.c_str(), nullptr), 0);
    EXPECT_EQ(std::string(gCdDataDir2), d127 + "\\"); // 127 characters, the backslash and the terminator fit
    // The arguments are handled in order and the result names the one that failed. The first
    // directory is already stored by then and stays, while the refused second one keeps its
    // earlier value.
    EXPECT_EQ(CdSetDataDirs(".", d128.c_str(), "."), -2);
    EXPECT_EQ(std::string(gCdDataDir1), ".\\");
    EXPECT_EQ(std::string(gCdDataDir2), d127 + "\\");
    EXPECT_EQ(CdSetDataDirs(d128.c_str(), nullptr, nullptr), -1);
    EXPECT_EQ(CdSetDataDirs(nullptr, nullptr, d128.c_str()), -3);
}

TEST_F(LibCdTest, ImagesAreFoundInTheDataDirectoriesAndOnTheDriveLetters)
{
    const std::string first = Dir("first"), second = Dir("second");
    DataKit_WriteFile(root / "second" / "st.lvl", Sectors(3));
    ASSERT_EQ(CdSetDataDirs(first.c_str(), second.c_str(), second.c_str()), 0);
    EXPECT_EQ(CdOpenImage("\\ST.LVL;1", 1), 1);
    EXPECT_EQ(CdImageSectors(), 3);
    // The same name again (any case) keeps the image.
    std::filesystem::remove(root / "second" / "st.lvl");
    EXPECT_EQ(CdOpenImage("\\st.lvl;1", 1), 1);
    EXPECT_EQ(CdOpenImage("\\NONE.LVL;1", 1), 0);
    EXPECT_EQ(CdReadWait(1, nullptr), -1); // nothing open after a failed search

    // The disc sits in the third CD-ROM drive: found through the letters, then straight away.
    const std::string d = Dir("d"), e = Dir("e"), f = Dir("f");
    host->SetDrive('D', 5, d);
    host->SetDrive('E', 5, e);
    host->SetDrive('F', 5, f);
    DataKit_WriteFile(root / "f" / "mi.lvl", Sectors(2));
    CdSetDriveLetters("DEF");
    // Both paths name drive D, which lacks the image, so the search has to go through the letters
    // up to F. It then rewrites the letter of the second directory and leaves the third at D.
    ASSERT_EQ(CdSetDataDirs(first.c_str(), "D:\\", "D:\\"), 0);
    EXPECT_EQ(CdOpenImage("\\MI.LVL;1", 1), 1);
    EXPECT_EQ(gCdDataDir2[0], 'F');
    EXPECT_EQ(gCdDataDir3[0], 'D');
    // Without this close the next call would keep the open image by its name and never search
    // again.
    CdCloseImage();
    host->SetDrive('E', 1, "");
    EXPECT_EQ(CdOpenImage("\\MI.LVL;1", 1), 1);
}

TEST_F(LibCdTest, ResettingTheDirectoriesClosesTheImageFoundInThem)
{
    const std::string first = Dir("first"), second = Dir("second");
    DataKit_WriteFile(root / "first" / "mi.lvl", Sectors(3));
    DataKit_WriteFile(root / "second" / "mi.lvl", Sectors(5));
    ASSERT_EQ(CdSetDataDirs(first.c_str(), first.c_str(), first.c_str()), 0);
    ASSERT_EQ(CdOpenImage("\\MI.LVL;1", 1), 1);
    EXPECT_EQ(CdImageSectors(), 3);
    // Opening a name that is already open keeps the image, so the reset has to close it; otherwise
    // the second open would still report the 3 sectors of the old file.
    CdResetDataDirs();
    EXPECT_EQ(CdReadWait(1, nullptr), -1) << "nothing open after the reset";
    ASSERT_EQ(CdSetDataDirs(second.c_str(), second.c_str(), second.c_str()), 0);
    ASSERT_EQ(CdOpenImage("\\MI.LVL;1", 1), 1);
    EXPECT_EQ(CdImageSectors(), 5) << "the image of the new directories, not the one of the same name before";
}

TEST_F(LibCdTest, SectorReadsWithAndWithoutTheReaderPath)
{
    const std::string a = Dir("a");
    const std::vector<uint8_t> bytes = Sectors(4);
    // Three whole sectors and 100 bytes of a fourth, so the second read of two sectors runs past
    // the end of the file.
    std::vector<uint8_t> shortFile(bytes.begin(), bytes.begin() + 3 * kCdSectorSize + 100);
    DataKit_WriteFile(root / "a" / "img.bin", shortFile);
    ASSERT_EQ(CdSetDataDirs(a.c_str(), a.c_str(), a.c_str()), 0);
    ASSERT_EQ(SYS_StartReader(), 0);
    for (int sync = 0; sync <= 1; ++sync) {
        SCOPED_TRACE(sync ? "sync" : "async");
        // The image is closed before the read mode changes, so each pass opens it afresh in its
        // own mode.
        CdCloseImage();
        CdSetSyncRead(sync);
        ASSERT_EQ(CdOpenImage("IMG.BIN", 0), 1);
        CdPos pos;
        EXPECT_EQ(CdCommand(kCdSetLocation, CdSectorToPos(1, &pos), nullptr), 1);
        std::vector<uint8_t> buf(2 * kCdSectorSize, 0xEE);
        ASSERT_EQ(CdReadSectors(2, buf.data(), 128), 1);
        if (!sync) {
            // An argument of 1 polls and returns 1 while the read is pending; 0, used further
            // down, waits for the end. In sync mode the read is already done at the first poll.
            EXPECT_EQ(CdReadWait(1, nullptr), 1); // pending at the first poll
        }
        EXPECT_EQ(CdReadWait(1, nullptr), 0);
        EXPECT_EQ(0, std::memcmp(buf.data(), bytes.data() + kCdSectorSize, buf.size()));
        EXPECT_EQ(CdImageStatus(), 0);
        // The current sector moved on by two; another command than set-location leaves it.
        EXPECT_EQ(CdCommand(1, &pos, nullptr), 0);
        // The location is not set again: the first read covered sectors 1 and 2, so this one
        // starts at 3. The buffer still holds the earlier data, none of it zero, which is what
        // makes the zero at byte 100 meaningful.
        ASSERT_EQ(CdReadSectors(2, buf.data(), 128), 1);
        EXPECT_EQ(CdReadWait(0, nullptr), 0);
        EXPECT_EQ(CdImageStatus(), -1); // the file ends 100 bytes into sector 3
        EXPECT_EQ(0, std::memcmp(buf.data(), bytes.data() + 3 * kCdSectorSize, 100));
        EXPECT_EQ(buf[100], 0); // nothing stale is left past a short read
        EXPECT_EQ(CdReadSectors(0, buf.data(), 128), 0);
    }
}

TEST_F(LibCdTest, HostFileCalls)
{
    const std::string path = (root / "data.bin").string();
    const int h = PCcreateFile(path.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(PCwriteFile(h, "abcdef", 6), 6);
    EXPECT_EQ(PCcloseFile(h), 0);
    const int r = PCopen(path.c_str(), 0, 0);
    ASSERT_GE(r, 0);
    EXPECT_EQ(PCseekFile(r, 2, 0), 2);
    char got[4] = {};
    EXPECT_EQ(PCreadFile(r, got, 3), 3);
    EXPECT_STREQ(got, "cde");
    // Origin 3 is not a valid one, so the seek is refused; origin 0 above counts from the start of
    // the file.
    EXPECT_EQ(PCseekFile(r, 0, 3), -1);
    EXPECT_EQ(PCcloseFile(r), 0);
    EXPECT_EQ(PCopen(path.c_str(), 3, 0), -1);
    // The .sav ending matters: for other names a failed open brings up the error box and the
    // locate dialog.
    EXPECT_EQ(PCopen((root / "missing.sav").string().c_str(), 0, 0), -1);

    DataKit_WriteFile(root / "a.sav", std::vector<uint8_t>(8));
    SaveFileInfo info;
    ASSERT_NE(SaveFileFindFirst((root.string() + "/*.sav").c_str(), &info), nullptr);
    EXPECT_STREQ(info.name, "a.sav");
    EXPECT_EQ(info.size, 8u);
    // Running out of matches also ends the search and sets its handle to -1.
    EXPECT_EQ(SaveFileFindNext(&info), nullptr);
    EXPECT_EQ(info.search, -1);
    EXPECT_EQ(SaveFileRemove((root / "a.sav").string().c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(root / "a.sav"));
}

// A host file that cannot be opened is looked for by the player: the error box, then the locate dialog, whose
// choice is opened in its own directory; a refused dialog fails the open, and missing saves are not asked for.
TEST_F(LibCdTest, AMissingHostFileIsLookedForThroughTheErrorBoxAndTheLocateDialog)
{
    // Opening the chosen file changes the working directory of the whole process, so the old one
    // is kept to be put back.
    const std::filesystem::path home = std::filesystem::current_path();
    const size_t boxesBefore = host->MessageBoxes().size();
    const std::string missing = (root / "gone.dat").string();

    // An empty choice stands for a dialog the player cancels.
    host->QueueFileChoice(std::nullopt);
    EXPECT_EQ(PCopen(missing.c_str(), 0, 0), -1);
    std::vector<HeadlessMessageBox> boxes = host->MessageBoxes();
    ASSERT_EQ(boxes.size(), boxesBefore + 1);
    EXPECT_EQ(boxes.back().caption, "Error");
    EXPECT_EQ(boxes.back().text, "PCopen() failed opening\n" + missing + "\nPlease locate the file");

    Dir("sub");
    DataKit_WriteFile(root / "sub" / "stand-in.dat", {'k', 'i', 'v'});
    host->QueueFileChoice((root / "sub" / "stand-in.dat").string());
    const int h = PCopen(missing.c_str(), 0, 0);
    const std::filesystem::path now = std::filesystem::current_path();
    // Restored before the assertion, which would leave the test at once on failure, with the
    // process still inside the tree that TearDown deletes.
    std::filesystem::current_path(home);
    ASSERT_GE(h, 0);
    char got[4] = {};
    EXPECT_EQ(PCreadFile(h, got, 3), 3);
    EXPECT_STREQ(got, "kiv");
    EXPECT_EQ(PCcloseFile(h), 0);
    EXPECT_EQ(now, root / "sub") << "the chosen file's directory becomes the working one";
    EXPECT_EQ(host->MessageBoxes().size(), boxesBefore + 2);

    // Both spellings are tried because the check for a save's ending ignores case.
    for (const char* save : {"gone.sav", "GONE.SAV"}) {
        EXPECT_EQ(PCopen((root / save).string().c_str(), 0, 0), -1);
    }
    EXPECT_EQ(host->MessageBoxes().size(), boxesBefore + 2) << "no box for a missing save";
}

} // namespace
