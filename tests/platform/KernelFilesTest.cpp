// Path translation, case-insensitive lookup, listings, drives and code pages of the kernel stand-in.
#include "PlatformFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

// Its own namespace: the test programs compile their files in batches.
namespace kernel_files_test {

namespace fs = std::filesystem;

namespace {

// Creates the missing parent directories first, as an ofstream does not. Binary mode keeps the
// size equal to the text's length, and the stream is closed on return.
void WriteFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Reads from the current position until fread gives nothing more, and leaves closing the file to
// the caller.
std::string ReadAll(FILE* f)
{
    std::string s;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        s.append(buf, n);
    }
    return s;
}

// Builds a small directory tree for each test and maps the drives C and D onto parts of it. Names
// on disk have mixed case, so a test that spells them otherwise shows the lookup at work.
class KernelFilesTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so the host is ready while drives
        // are set.
        PlatformTest::SetUp();
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kiv_files_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        WriteFile(root / "c" / "Data" / "ST.LVL", "level");
        WriteFile(root / "c" / "Data" / "Sub" / "x.dat", "x");
        WriteFile(root / "c" / "kiv2.ini", "ini");
        WriteFile(root / "c" / "\xC3\x84rger.sav", "umlaut"); // "Ärger.sav" in UTF-8
        WriteFile(root / "c" / "one.SAV", "1");
        WriteFile(root / "cd" / "MOVIES" / "Intro.QVV", "movie");
        // Lies beside the two drive roots. A path that climbed out of a drive would find a real
        // file here, so its refusal cannot be put down to a missing target.
        WriteFile(root / "outside.txt", "secret");
        host.SetDrive('C', DRIVE_FIXED, (root / "c").string());
        host.SetDrive('D', DRIVE_CDROM, (root / "cd").string());
        host.SetDrive('E', DRIVE_NO_ROOT_DIR, "");
        // The current directory belongs to the whole process, so it is kept for TearDown to
        // restore. The tests' relative paths start from C's root.
        oldCwd = fs::current_path();
        fs::current_path(root / "c");
    }
    void TearDown() override
    {
        // Step out of the tree before removing it, so the process is not left in a directory that
        // no longer exists.
        fs::current_path(oldCwd);
        fs::remove_all(root);
        PlatformTest::TearDown();
    }

    // Joins the parts as they stand, without any case matching, so rel must be spelled as on disk.
    std::string Host(const std::string& rel) const { return (root / rel).string(); }

    fs::path root;
    fs::path oldCwd;
};

struct PathCase
{
    const char* path;
    bool forCreate;
    const char* hostRel; // relative to the temporary root; null when the path must not resolve
};

TEST_F(KernelFilesTest, TranslatesPathsCaseInsensitivelyAndNeverClimbsAboveARoot)
{
    // With forCreate only the last part may be missing: "new.sav" in the existing Data resolves,
    // but in "nodir" it does not. A drive letter without a backslash, as in "C:..", is relative to
    // the current directory, which is C's root here, so a single ".." already leaves the drive.
    const PathCase cases[] = {
        {"C:\\data\\st.lvl", false, "c/Data/ST.LVL"},
        {"c:/DATA/St.Lvl", false, "c/Data/ST.LVL"},
        {"C:\\Data\\\\sub\\.\\X.DAT", false, "c/Data/Sub/x.dat"},
        {"C:\\data\\sub\\..\\st.lvl", false, "c/Data/ST.LVL"},
        {"C:\\", false, "c"},
        {"D:\\movies\\intro.qvv", false, "cd/MOVIES/Intro.QVV"},
        {"d:MOVIES\\INTRO.qvv", false, "cd/MOVIES/Intro.QVV"},
        {"C:\\data\\new.sav", true, "c/Data/new.sav"},
        {"\x8Erger.sav", false, "c/\xC3\x84rger.sav"}, // CP850 0x8E is "Ä"
        {"\x84RGER.SAV", false, "c/\xC3\x84rger.sav"}, // and 0x84 "ä" matches it too
        {"KIV2.INI", false, "c/kiv2.ini"},
        // Missing things.
        {"C:\\data\\missing.lvl", false, nullptr},
        {"C:\\nodir\\new.sav", true, nullptr},
        {"E:\\anything", false, nullptr},
        {"Q:\\anything", false, nullptr},
        {"", false, nullptr},
        // ".." that would leave a drive's root.
        {"C:\\..\\outside.txt", false, nullptr},
        {"C:\\data\\..\\..\\outside.txt", false, nullptr},
        {"D:\\movies\\..\\..\\..\\outside.txt", false, nullptr},
        {"C:..\\outside.txt", false, nullptr},
        {"\\..\\tmp", false, nullptr},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        std::string out;
        bool ok = Kernel_TranslatePath(c.path, c.forCreate, &out);
        // A null hostRel expects a refusal, and there is then no path to compare.
        if (!c.hostRel) {
            EXPECT_FALSE(ok) << out;
            continue;
        }
        ASSERT_TRUE(ok);
        std::error_code ec;
        // A file yet to be created cannot be compared by identity, so the normalized paths are
        // compared. For existing files equivalent asks whether both names lead to the same file,
        // whatever their spelling.
        if (c.forCreate) {
            EXPECT_EQ(fs::weakly_canonical(out), fs::weakly_canonical(Host(c.hostRel)));
        } else {
            EXPECT_TRUE(fs::equivalent(out, Host(c.hostRel), ec)) << out;
        }
    }
}

TEST_F(KernelFilesTest, RelativeDotDotFollowsTheCurrentDirectory)
{
    // One level below the root, ".." stays within the drive and is allowed, while the same step
    // from the root is refused in the table above.
    fs::current_path(root / "c" / "Data");
    std::string out;
    ASSERT_TRUE(Kernel_TranslatePath("..\\KIV2.ini", false, &out));
    EXPECT_TRUE(fs::equivalent(out, Host("c/kiv2.ini")));
}

TEST_F(KernelFilesTest, OpensReadsWritesAndRemovesThroughWindowsPaths)
{
    FILE* f = kiv_fopen("C:\\DATA\\st.lvl", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "level");
    std::fclose(f);

    f = kiv_fopen("save1.sav", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("abc", f);
    std::fclose(f);
    // Checked through the host's file system with exact case: a new file takes the spelling it was
    // given, in the directory set by SetUp.
    EXPECT_TRUE(fs::exists(root / "c" / "save1.sav"));
    EXPECT_EQ(kiv_access("SAVE1.SAV", 0), 0);
    // Mode 6 asks for reading and writing, mode 0 above only whether the file exists.
    EXPECT_EQ(kiv_access("SAVE1.SAV", 6), 0);
    EXPECT_EQ(kiv_remove("Save1.Sav"), 0);
    EXPECT_EQ(kiv_access("save1.sav", 0), -1);
    EXPECT_FALSE(DeleteFileA("save1.sav"));

    EXPECT_EQ(kiv_fopen("E:\\x", "rb"), nullptr);
    EXPECT_EQ(kiv_fopen("C:\\data\\missing", "rb"), nullptr);
    // errno is that of the open just above, which found the drive but not the file.
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(KernelFilesTest, FopenFaultPointFailsTheArmedCall)
{
    // The two ones let one call pass and then fail one. The first open works, the second fails
    // with EACCES, and the third works again.
    Fault_Arm("fopen", EACCES, 1, 1);
    FILE* first = kiv_fopen("kiv2.ini", "rb");
    ASSERT_NE(first, nullptr);
    std::fclose(first);
    EXPECT_EQ(kiv_fopen("kiv2.ini", "rb"), nullptr);
    EXPECT_EQ(errno, EACCES);
    FILE* third = kiv_fopen("kiv2.ini", "rb");
    ASSERT_NE(third, nullptr);
    std::fclose(third);
}

TEST_F(KernelFilesTest, ListsWithWildcardsIgnoringCase)
{
    kiv_finddata_t d;
    std::vector<std::string> names;
    intptr_t h = kiv_findfirst("*.sav", &d);
    ASSERT_NE(h, -1);
    // kiv_findfirst has already filled in the first entry, so the body runs before kiv_findnext is
    // asked for another.
    do {
        names.push_back(d.name);
        EXPECT_EQ(d.attrib & KIV_A_SUBDIR, 0u);
    } while (kiv_findnext(h, &d) == 0);
    EXPECT_EQ(kiv_findclose(h), 0);
    // Sorting makes the check independent of the listing's order. Strings compare as unsigned
    // bytes, so 0x8E comes after the letter o. The name is in CP850, not in the UTF-8 it has on
    // disk.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one.SAV", "\x8Erger.sav"}));

    // "%s\\*.*" of a data directory: "." and ".." first, directories marked, sizes and times set.
    names.clear();
    h = kiv_findfirst("C:\\data\\*.*", &d);
    ASSERT_NE(h, -1);
    bool sawSub = false;
    do {
        names.push_back(d.name);
        if (std::string(d.name) == "Sub") {
            sawSub = (d.attrib & KIV_A_SUBDIR) != 0;
        }
        if (std::string(d.name) == "ST.LVL") {
            // The file holds the five bytes of "level".
            EXPECT_EQ(d.size, 5u);
            EXPECT_GT(d.time_write, 0);
        }
    } while (kiv_findnext(h, &d) == 0);
    kiv_findclose(h);
    // Not sorted this time: the order of the listing is part of what is checked.
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "ST.LVL", "Sub"}));
    EXPECT_TRUE(sawSub);

    // A drive's root has no "." and "..".
    h = kiv_findfirst("D:\\*.*", &d);
    ASSERT_NE(h, -1);
    EXPECT_STREQ(d.name, "MOVIES");
    // MOVIES is the only entry, so the search ends at once.
    EXPECT_EQ(kiv_findnext(h, &d), -1);
    kiv_findclose(h);

    // A relative directory is no root, however short its name.
    h = kiv_findfirst("data\\*.lvl", &d);
    ASSERT_NE(h, -1);
    EXPECT_STREQ(d.name, "ST.LVL");
    kiv_findclose(h);

    // Three ways to find nothing: no name matches, the directory is missing, or the drive has no
    // root.
    EXPECT_EQ(kiv_findfirst("*.none", &d), -1);
    EXPECT_EQ(kiv_findfirst("C:\\nodir\\*.*", &d), -1);
    EXPECT_EQ(kiv_findfirst("E:\\*.*", &d), -1);
}

TEST_F(KernelFilesTest, ListingFaultPointFails)
{
    // Without counts the fault hits the next call only; the same search then succeeds.
    Fault_Arm("_findfirst", 0);
    kiv_finddata_t d;
    EXPECT_EQ(kiv_findfirst("*.*", &d), -1);
    intptr_t h = kiv_findfirst("*.*", &d);
    EXPECT_NE(h, -1);
    kiv_findclose(h);
}

TEST_F(KernelFilesTest, DriveTypesComeFromTheDriveTable)
{
    // Only a letter and a colon, with or without a backslash, name a drive, in either case.
    // "D:\\movies" exists but is no root, and Z is not in the table.
    EXPECT_EQ(GetDriveTypeA("C:\\"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA("d:\\"), DRIVE_CDROM);
    EXPECT_EQ(GetDriveTypeA("D:"), DRIVE_CDROM);
    EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(GetDriveTypeA("Z:\\"), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(GetDriveTypeA("D:\\movies"), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(GetDriveTypeA("1:\\"), DRIVE_NO_ROOT_DIR);
}

TEST_F(KernelFilesTest, CurrentDirectoryIsAWindowsPathBelowC)
{
    char buf[512];
    ASSERT_NE(kiv_getcwd(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "C:\\");
    // The directory is found whatever the case, and kiv_getcwd reports the names as they are on
    // disk.
    ASSERT_EQ(kiv_chdir("C:\\DATA\\sub"), 0);
    ASSERT_NE(kiv_getcwd(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "C:\\Data\\Sub");
    // The path needs 11 characters and a terminator, so four bytes cannot hold it.
    EXPECT_EQ(kiv_getcwd(buf, 4), nullptr);
    EXPECT_EQ(kiv_chdir("C:\\nodir"), -1);
}

TEST(CodePageTest, EveryCp850ByteRoundTripsThroughUtf8)
{
    // Starts at 1 because a zero byte would end the string and leave nothing to convert.
    for (int c = 1; c < 256; ++c) {
        SCOPED_TRACE(c);
        char in[2] = {char(c), 0};
        std::string utf8 = Kernel_Cp850ToUtf8(in);
        EXPECT_EQ(Kernel_Utf8ToCp850(utf8.c_str()), std::string(in));
    }
    EXPECT_EQ(Kernel_Cp850ToUtf8("\x81\x94\xE1"), "\xC3\xBC\xC3\xB6\xC3\x9F"); // ü ö ß
    // The three bytes of the euro sign give one question mark and the stray 0xFF another.
    EXPECT_EQ(Kernel_Utf8ToCp850("\xE2\x82\xAC\xFF"), "??");                   // € has no CP850 byte; bad UTF-8
}

} // namespace

} // namespace kernel_files_test
