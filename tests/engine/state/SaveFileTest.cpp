// Named save files: which names may be written, the old file kept when a write fails, and the restart snapshot
// check.
#include "engine/state/SaveFile.h"

#include "engine/state/QuikSave.h"
#include "hero/Kiv.h"
#include "platform/faults.h"
#include "platform/host/headless.h"
#include "tools/datakit/SaveBlockWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Each test runs in a scratch folder of its own, with the working directory moved into its saves
// subfolder, so the files that named saves produce can be inspected and removed afterwards.
// UseBlock fills the global gQuikSaveBlock, SaveFile_SaveNamed puts that block on disk, and Bytes
// reads the file back for comparison. The global block outlives a test, so a test that saves must
// call UseBlock first. The snapshot test leaves the disk alone and builds its block by hand.
class SaveFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static HeadlessHost host;
        // A host that is already set stays in place. The fallback is static because its address
        // must remain valid after SetUp returns.
        if (!Host_Get()) {
            Host_Set(&host);
        }
        // The process id keeps test programs running at the same time out of each other's folders.
        root = std::filesystem::temp_directory_path() / ("kiv_savefile_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        dir = root / "saves";
        std::filesystem::create_directories(dir);
        oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override
    {
        // An ASSERT can leave a test while a fault is still armed, and the next test would then
        // fail for no reason of its own.
        Fault_DisarmAll();
        // Leave the folder before deleting it, since some systems refuse to remove a current
        // directory. The error_code overload keeps a failed cleanup from throwing.
        std::filesystem::current_path(oldCwd);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void UseBlock(int16_t camera)
    {
        SaveBlockDesc desc;
        desc.camera = camera;
        const std::vector<uint8_t> block = SaveBlockWriter_Write(desc);
        std::memcpy(gQuikSaveBlock, block.data(), kQuikSaveBlockSize);
    }
    std::vector<uint8_t> Bytes(const std::string& name) const
    {
        // A missing file gives an empty vector, not an error, so callers that compare contents
        // must check the size once.
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path root, dir, oldCwd;
};

TEST_F(SaveFileTest, OnlyPlainNamesInsideTheSaveDirectoryAreWritten)
{
    UseBlock(1);
    struct Case
    {
        std::string name;
        bool valid;
    };
    // The length limit lies between the 20 letters ending in t and the 21 ending in u. Device
    // names are refused in either case and also when a space follows, but CONSOLE merely begins
    // like one. The "\x81" literal is split because b and e would otherwise be read as further hex
    // digits.
    const Case cases[] = {
        {"Mein Spiel", true},
        {"a-b_c 9", true},
        {"Los! ~2", true},
        {"abcdefghijklmnopqrst", true},
        {"..", false},
        {"../up", false},
        {"a/b", false},
        {"a\\b", false},
        {"c:x", false},
        {"x.y", false},
        {std::string(300, 'a'), false},
        {"abcdefghijklmnopqrstu", false},
        {"", false},
        {"tab\there", false},
        {std::string("bell\x07"), false},
        {"line\nbreak", false},
        {"CON", false},
        {"nul", false},
        {"Com1", false},
        {"LPT9 x", false},
        {"CONSOLE", true},
        {"\x81" "ber", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SaveFile_IsValidName(c.name.c_str()), c.valid);
        // Saving must refuse by itself what the check refuses, without relying on the caller to
        // ask first.
        EXPECT_EQ(SaveFile_SaveNamed(c.name.c_str()), c.valid);
    }
    // Nothing was written anywhere but as <name>.sav in the save directory.
    size_t inside = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(e.path().extension(), ".sav") << e.path();
        ++inside;
    }
    // Five names in the table are valid. Every entry counts, so a leftover temporary file would
    // show up here as well.
    EXPECT_EQ(inside, 5u);
    size_t beside = 0;
    for (const auto& e : std::filesystem::directory_iterator(root)) {
        (void)e;
        ++beside;
    }
    EXPECT_EQ(beside, 1u) << "only the save directory itself";
}

TEST_F(SaveFileTest, AWriteThatFailsLeavesTheOldSaveWhole)
{
    UseBlock(1);
    ASSERT_TRUE(SaveFile_SaveNamed("alt"));
    const std::vector<uint8_t> before = Bytes("alt.sav");
    ASSERT_EQ(before.size(), kQuikSaveBlockSize);

    // A different camera makes the new block differ from the saved one; with equal blocks, an
    // overwritten file would go unnoticed.
    UseBlock(2);
    struct Fault
    {
        const char* point;
    };
    for (const Fault f : {Fault{"SaveFile.Write"}, Fault{"fopen"}}) {
        SCOPED_TRACE(f.point);
        Fault_Arm(f.point, 28 /* no space left */);
        EXPECT_FALSE(SaveFile_SaveNamed("alt"));
        // Disarmed before the checks, so that they see the real disk and the next round has just
        // its own fault armed.
        Fault_DisarmAll();
        EXPECT_EQ(Bytes("alt.sav"), before);
        EXPECT_FALSE(std::filesystem::exists(dir / kSaveTempName));
    }
    // Once there is room again the new block replaces the old one.
    ASSERT_TRUE(SaveFile_SaveNamed("alt"));
    EXPECT_EQ(std::memcmp(Bytes("alt.sav").data(), gQuikSaveBlock, kQuikSaveBlockSize), 0);
}

TEST_F(SaveFileTest, ListedNamesAreDeletedOnlyInsideTheSaveDirectory)
{
    UseBlock(1);
    ASSERT_TRUE(SaveFile_SaveNamed("weg"));
    // A real file at the place "../keep" would lead to, so the refusal can't be explained by a
    // missing file. The temporary stream closes at the end of this statement.
    std::ofstream(root / "keep.sav") << "x";
    EXPECT_FALSE(SaveFile_DeleteNamed("../keep"));
    EXPECT_FALSE(SaveFile_DeleteNamed(".."));
    EXPECT_TRUE(std::filesystem::exists(root / "keep.sav"));
    EXPECT_TRUE(SaveFile_Exists("weg"));
    EXPECT_TRUE(SaveFile_DeleteNamed("weg"));
    EXPECT_FALSE(SaveFile_Exists("weg"));
}

TEST_F(SaveFileTest, ASnapshotNeedsAPlaceAndAHeroRecord)
{
    std::vector<uint8_t> block(kQuikSaveBlockSize, 0);
    EXPECT_FALSE(SaveFile_CheckSnapshot(block.data())) << "before the first continue point";
    // Writes just the three place words and leaves the hero's type alone, so place and hero can be
    // spoiled separately.
    const auto place = [&](int16_t level, int16_t path, int16_t camera) {
        StoreLE16(block.data() + kSnapshotWorldOffset + 4, uint16_t(level));
        StoreLE16(block.data() + kSnapshotWorldOffset + 6, uint16_t(path));
        StoreLE16(block.data() + kSnapshotWorldOffset + 8, uint16_t(camera));
    };
    StoreLE16(block.data() + kSnapshotHeroOffset, uint16_t(ObjectType::Kiv));
    place(1, 1, 4);
    EXPECT_TRUE(SaveFile_CheckSnapshot(block.data()));
    // The first four cases each change one value of the accepted 1, 1, 4. Level -1 is stored as
    // 0xFFFF.
    for (const auto& [level, path, camera] : {std::tuple{1, 0, 4}, std::tuple{1, 1, 0}, std::tuple{99, 1, 4},
                                              std::tuple{1, 1, 100}, std::tuple{-1, 1, 1}}) {
        place(int16_t(level), int16_t(path), int16_t(camera));
        EXPECT_FALSE(SaveFile_CheckSnapshot(block.data())) << level << "," << path << "," << camera;
    }
    // With a good place restored, the hero's type is the one remaining reason to refuse.
    place(1, 1, 4);
    StoreLE16(block.data() + kSnapshotHeroOffset, uint16_t(ObjectType::Grel));
    EXPECT_FALSE(SaveFile_CheckSnapshot(block.data()));
}

} // namespace
