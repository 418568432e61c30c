// Quick save and load through the map manager's change, bad blocks refused, and the save-file helpers.
#include "engine/state/QuikSave.h"
#include "creatures/grel/Grel.h"
#include "engine/core/Creature.h"
#include "engine/state/SaveFile.h"
#include "frontend/PauseMenu.h"
#include "mechanisms/Door.h"
#include "tests/engine/MapFixture.h"
#include "tests/harness/GuardKit.h"
#include "tools/datakit/SaveBlockWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

namespace {

// The restore table is indexed by object type, so the test object borrows a number that has an
// entry there.
constexpr uint16_t kSaverType = uint16_t(ObjectType::ThrowableInventory);

// An object that saves an 8-byte record (type, 0, value) and is rebuilt from it.
class Saver : public GameObject
{
public:
    explicit Saver(int32_t value_) : GameObject(1, 0), value(value_) { type = kSaverType; }
    int32_t WriteSaveRecord(uint8_t* buffer) override
    {
        // The type word comes first because it selects the restore function on loading. The
        // returned 8 is the record's length, which puts the next record right behind it.
        StoreLE16(buffer, kSaverType);
        StoreLE16(buffer + 2, 0);
        StoreLE32(buffer + 4, uint32_t(value));
        return 8;
    }
    int32_t value;
};

// Returns the bytes used, or 0 with nothing made when fewer than 8 are left. The new object is not
// handed back; the tests find it through the live objects.
int32_t RestoreSaver(const uint8_t* record, size_t size)
{
    if (size < 8) {
        return 0;
    }
    new Saver(int32_t(LoadLE32(record + 4)));
    return 8;
}

// A record far too large for the block.
class Hog : public GameObject
{
public:
    Hog() : GameObject(1, 0) {}
    int32_t WriteSaveRecord(uint8_t* buffer) override
    {
        // One such record would still fit: the records start at byte 1372 of 8192, which leaves
        // 6820. Two need 10000. The bytes are written without asking for the room, so the caller's
        // buffer must have 5000 to spare.
        std::memset(buffer, 0x11, 5000);
        return 5000;
    }
};

// Stands for an object that outlives camera changes and loads: it is marked persistent, its camera
// change handler does nothing, and it adds no record to the block.
class Keeper : public GameObject
{
public:
    Keeper() : GameObject(1, 0) { flags |= ObjectFlag::Persistent; }
    void OnCameraChange() override {}
};

class QuikSaveTest : public MapFixture
{
protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        // The 8 is the record size and must agree with what Saver writes and RestoreSaver returns.
        gQuikSaveRestoreTable[kSaverType] = {&RestoreSaver, 8};
        std::memset(gQuikSaveBlock, 0, sizeof gQuikSaveBlock);
    }
    void TearDown() override
    {
        gQuikSaveRestoreTable[kSaverType] = {};
        MapFixture::TearDown();
    }
    void Describe(std::vector<PathDescription>* mi, std::vector<PathDescription>* ne) override
    {
        // The base class describes the paths first, since the guard is added to one of them. Index
        // 1 is path 2, the one the tests start in, and cell 0,0 is the one RecordOfType searches.
        MapFixture::Describe(mi, ne);
        PathRecordDesc grel = PathRecord_Plain(MapRecordType::Grel, MapRect{200, 100, 220, 200});
        grel.cellX = 0;
        grel.cellY = 0;
        (*mi)[1].records.push_back(grel);
    }
    // Gives the place in the object list, which the load test uses to tell which of two objects
    // was made first. The -1 for an absent object would compare as earlier than any other, so
    // callers should know that the object is listed.
    static int IndexOf(const GameObject* o)
    {
        for (int16_t i = 0; i < gObjectList->count; ++i) {
            if (gObjectList->items[i] == o) {
                return i;
            }
        }
        return -1;
    }
    // Looks in cell 0,0 only and gives a null record when the type is not there.
    static MapRecord RecordOfType(MapRecordType type)
    {
        for (MapRecord r = gPathData->FirstRecordOfCell(0, 0); r; r = gPathData->NextRecord(r)) {
            if (r.type() == type) {
                return r;
            }
        }
        return nullptr;
    }
};

TEST_F(QuikSaveTest, SaveThenLoadRestoresSwitchesGlobalsRecordsAndObjects)
{
    // The guard's first animation, as its bundle leaves it resident.
    ASSERT_NE(GuardArt_MakeSlot(0), nullptr);
    gMapManager.Init(1, 2, 1, 0, 0, 0);
    ASSERT_EQ(Live<Door>().size(), 1u);
    ASSERT_EQ(Live<Grel>().size(), 1u);
    auto* keeper = new Keeper;
    new Saver(42);
    SwitchTable_Set(10, 7);
    gTessuksRescued = 5;
    gFrameCounter = 1234;
    // Read before the save, since this is the value the block must carry.
    const int32_t savedNextId = gNextObjectId;
    ASSERT_TRUE(QuikSave_WriteBlock(gQuikSaveBlock));

    // Layout: next id, place, switches, the guard's and the saver's records, the terminator, then the class 1
    // and 2 words.
    EXPECT_EQ(int32_t(LoadLE32(gQuikSaveBlock + 512)), savedNextId);
    // The place begins at 516, with level, path and camera as 16-bit words at 4, 6 and 8 bytes
    // into it.
    EXPECT_EQ(LoadLE16(gQuikSaveBlock + 516 + 4), 1);
    EXPECT_EQ(LoadLE16(gQuikSaveBlock + 516 + 6), 2);
    EXPECT_EQ(LoadLE16(gQuikSaveBlock + 516 + 8), 1);
    // Switches take one byte each, so switch 10 is at 1116 + 10. The 256 of them end at 1372,
    // where the object records start.
    EXPECT_EQ(gQuikSaveBlock[1116 + 10], 7);
    EXPECT_EQ(LoadLE16(gQuikSaveBlock + 1372), uint16_t(ObjectType::Grel));
    EXPECT_EQ(LoadLE16(gQuikSaveBlock + 1372 + kGrelSaveRecordSize), kSaverType);
    // The saver's 8 bytes follow the guard's record, so the zero word that ends the list is at
    // 1372 + 8 plus the guard's size. The door and the keeper leave no record in between.
    EXPECT_EQ(LoadLE32(gQuikSaveBlock + 1380 + kGrelSaveRecordSize), 0u);
    // Camera name "MIP02C01" in double-byte characters: 'M' is 0x82 0x6C.
    EXPECT_EQ(gQuikSaveBlock[32], 0x82);
    EXPECT_EQ(gQuikSaveBlock[33], 0x6C);

    // Change the world: another camera, switches and counts changed, the saver gone.
    SwitchTable_Set(10, 0);
    gTessuksRescued = 0;
    for (Saver* s : Live<Saver>()) {
        s->flags |= ObjectFlag::Dead;
    }
    // The request is only noted here; EndOfFrame carries out the change.
    ASSERT_EQ(gMapManager.RequestCameraChange(EdgeDirection::Right, nullptr, -1), 1);
    EndOfFrame();
    ASSERT_EQ(gMapManager.camera, 2);

    // Loading works in two steps. This call checks the block, drops the objects that are not
    // persistent, sets the counters and asks for a map change; the saved objects come back when
    // EndOfFrame runs that change.
    ASSERT_TRUE(QuikSave_ReadBlock(gQuikSaveBlock));
    // Only persistent objects are left until the change.
    for (GameObject* o : Live<GameObject>()) {
        EXPECT_TRUE(o->Has(ObjectFlag::Persistent)) << o->type;
    }
    EXPECT_TRUE(Live<Keeper>().size() == 1 && Live<Keeper>()[0] == keeper);
    // Most objects have just been removed, so an update pass that is under way must not go on
    // through the list.
    EXPECT_EQ(gStopUpdatePass, 1);
    EXPECT_EQ(gMapManager.pending, 2);
    EXPECT_EQ(gTessuksRescued, 5);
    EXPECT_EQ(gFrameCounter, 1234);

    // Forgets the steps of the earlier change, so that the trace holds those of the load alone.
    MapCall_ClearTrace();
    EndOfFrame();
    EXPECT_EQ(gMapManager.camera, 1);
    EXPECT_EQ(SwitchTable_Get(10), 7);
    const std::vector<std::string>& trace = Trace();
    // Clearing the switches is left out of this change, since it would wipe the loaded ones.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "clear-switches"), 0);
    // The saved objects must be back before the camera creates its own. If "restore" were missing,
    // find would give the end of the trace and the comparison would fail.
    auto restoreAt = std::find(trace.begin(), trace.end(), "restore");
    auto createAt = std::find(trace.begin(), trace.end(), "create");
    EXPECT_LT(restoreAt, createAt);

    ASSERT_EQ(Live<Saver>().size(), 1u);
    EXPECT_EQ(Live<Saver>()[0]->value, 42);
    // The door (class 1) was saved with its marks clear, so its camera made it again, after the saved objects.
    ASSERT_EQ(Live<Door>().size(), 1u);
    EXPECT_LT(IndexOf(Live<Saver>()[0]), IndexOf(Live<Door>()[0]));
    // The guard (class 2) kept its marks: it comes back only from the record of its own that it wrote.
    EXPECT_EQ(Live<Grel>().size(), 1u);
    EXPECT_TRUE(RecordOfType(MapRecordType::Grel).Has(MapRecordFlag::Created));
    // An empty text means that the heap check found nothing wrong.
    EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
}

TEST_F(QuikSaveTest, NextIdAfterALoadNeverNamesALiveObject)
{
    gMapManager.Init(1, 2, 1, 0, 0, 0);
    ASSERT_TRUE(QuikSave_WriteBlock(gQuikSaveBlock));
    auto* late = new Keeper; // persistent, made after the save: its id is at or above the saved next id
    ASSERT_GE(late->id, int32_t(LoadLE32(gQuikSaveBlock + 512)));
    ASSERT_TRUE(QuikSave_ReadBlock(gQuikSaveBlock));
    // Taking the saved next id as it stands would not do: it is no higher than the id of the late
    // object, so an object made after the load could be given that same id.
    EXPECT_GT(gNextObjectId, late->id);
    EndOfFrame();
    for (GameObject* o : Live<GameObject>()) {
        if (o != late) {
            EXPECT_NE(o->id, late->id);
        }
    }
}

TEST_F(QuikSaveTest, WorldTooLargeForTheBlockKeepsThePreviousSave)
{
    gMapManager.Init(1, 2, 1, 0, 0, 0);
    ASSERT_TRUE(QuikSave_WriteBlock(gQuikSaveBlock));
    std::array<uint8_t, kQuikSaveBlockSize> before;
    std::memcpy(before.data(), gQuikSaveBlock, before.size());
    new Hog;
    new Hog;
    // Byte 1116 + 10 of the block would now be 99, so even a save that gave up halfway would show
    // in the comparison.
    SwitchTable_Set(10, 99);
    EXPECT_FALSE(QuikSave_WriteBlock(gQuikSaveBlock));
    EXPECT_EQ(std::memcmp(before.data(), gQuikSaveBlock, before.size()), 0);
}

TEST_F(QuikSaveTest, SaveRedrawsTheWholeFrameAndADeadHeroSavesNothing)
{
    gMapManager.Init(1, 2, 1, 0, 0, 0);
    ASSERT_NE(gCameraBackground, nullptr);
    // Starts with no dirty tile in any set, so those found later were marked by the save.
    for (int set = 0; set < kCameraSetCount; ++set) {
        gCameraBackground->ClearSet(set);
    }
    ASSERT_TRUE(QuikSave_Save());
    for (int set = 0; set < kCameraSetCount; ++set) {
        for (int y = 0; y < 240; y += kCameraTileHeight) {
            for (int x = 0; x < 640; x += kCameraTileWidth) {
                // The rotating sets only: the forced and the layer sets are left as they were.
                ASSERT_EQ(gCameraBackground->IsTileDirty(set, x, y) != 0, set < 3) << set << " " << x << "," << y;
            }
        }
    }

    // A bare creature is enough as the hero here, because the save is refused or allowed by its
    // health.
    class Hero : public Creature
    {
    public:
        Hero() : Creature(0) {}
    };
    auto* hero = new Hero;
    // The step through GameObject picks the address of that base first, and the second cast then
    // keeps it unchanged.
    gHero = reinterpret_cast<Kiv*>(static_cast<GameObject*>(hero));
    std::array<uint8_t, kQuikSaveBlockSize> before;
    std::memcpy(before.data(), gQuikSaveBlock, before.size());
    // Health 0 refuses the save and leaves the old block whole; health 1 is already enough to
    // allow it.
    hero->health = 0;
    SwitchTable_Set(10, 99);
    EXPECT_FALSE(QuikSave_WriteBlock(gQuikSaveBlock));
    EXPECT_EQ(std::memcmp(before.data(), gQuikSaveBlock, before.size()), 0);
    hero->health = 1;
    EXPECT_TRUE(QuikSave_WriteBlock(gQuikSaveBlock));
    gHero = kNoHero;
}

TEST_F(QuikSaveTest, BadBlocksAreRefusedWithNothingLost)
{
    gMapManager.Init(1, 2, 1, 0, 0, 0);
    new Saver(5);
    SwitchTable_Set(10, 7);
    const size_t liveBefore = Live<GameObject>().size();
    // Type word and six bytes make the 8 that the restore table gives for this type: a zero word,
    // then the value 1 with its low byte first.
    const auto saver = SaveBlockWriter_Record(kSaverType, {0, 0, 1, 0, 0, 0});
    struct Case
    {
        const char* name;
        SaveBlockDesc desc;
    };
    std::vector<Case> cases;
    // Each case changes one thing in a fresh copy of this good block. The last check of the test
    // accepts the block unchanged, so a refusal can only come from that one change.
    auto base = [&] {
        SaveBlockDesc d;
        d.level = 1;
        d.path = 2;
        d.camera = 1;
        d.objects = {saver};
        return d;
    };
    {
        Case c{"level outside the table", base()};
        c.desc.level = 40;
        cases.push_back(c);
    }
    {
        Case c{"path outside the level", base()};
        c.desc.path = 13;
        cases.push_back(c);
    }
    {
        Case c{"camera out of range", base()};
        c.desc.camera = 120;
        cases.push_back(c);
    }
    {
        Case c{"rescue counter index 21", base()};
        c.desc.rescueIndex = 21;
        cases.push_back(c);
    }
    {
        Case c{"object type past the table", base()};
        c.desc.objects.push_back(SaveBlockWriter_Record(200, {1, 2}));
        cases.push_back(c);
    }
    {
        Case c{"object type without restore", base()};
        // Door has a type number but no entry to restore it, so its record could not be rebuilt
        // and its length is not known either.
        c.desc.objects.push_back(SaveBlockWriter_Record(uint16_t(ObjectType::Door), {1, 2}));
        cases.push_back(c);
    }
    {
        Case c{"no terminator", base()};
        c.desc.terminate = false;
        cases.push_back(c);
    }
    {
        Case c{"records run past the block", base()};
        // 1000 records of 8 bytes take 8000, but only 6820 are left after byte 1372.
        c.desc.objects.assign(1000, saver);
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> block = SaveBlockWriter_Write(c.desc);
        // CheckBlock gives null for a good block and something else for a bad one. ReadBlock must
        // refuse before it touches the world, which is why the objects, the switch and the pending
        // change are compared after every case.
        EXPECT_NE(QuikSave_CheckBlock(block.data()), nullptr);
        EXPECT_FALSE(QuikSave_ReadBlock(block.data()));
        EXPECT_EQ(Live<GameObject>().size(), liveBefore);
        EXPECT_EQ(SwitchTable_Get(10), 7);
        EXPECT_EQ(gMapManager.pending, 0);
        EXPECT_FALSE(SaveFile_AcceptBlock(block.data(), block.size()));
    }
    // A good block of the same kind passes.
    EXPECT_EQ(QuikSave_CheckBlock(SaveBlockWriter_Write(base()).data()), nullptr);
}

TEST_F(QuikSaveTest, ShortOrMisnamedSaveFilesAreRefused)
{
    gMapManager.Init(1, 2, 1, 0, 0, 0);
    ASSERT_TRUE(QuikSave_WriteBlock(gQuikSaveBlock));
    ASSERT_TRUE(SaveFile_SaveNamed("Schnell eins"));
    std::array<uint8_t, kQuikSaveBlockSize> saved;
    std::memcpy(saved.data(), gQuikSaveBlock, saved.size());

    {
        // The braces close the stream, and so flush its 100 bytes to disk, before the load below
        // opens the file.
        std::ofstream shortFile("h11short.sav", std::ios::binary);
        shortFile.write(reinterpret_cast<const char*>(saved.data()), 100);
    }
    // Marks the start of the block, so that a refused load which had copied anything over it would
    // be noticed. The good load at the end must also replace these 16 bytes.
    std::memset(gQuikSaveBlock, 0x5A, 16);
    EXPECT_FALSE(SaveFile_LoadNamed("h11short"));
    EXPECT_EQ(gQuikSaveBlock[0], 0x5A);
    // Path separators, a colon and a dot are refused, and so are the 21 letters of the last name
    // for their length. A space is allowed, as the name saved above shows.
    for (const char* bad : {"../Schnell eins", "a/b", "c:x", "", "x.y", "abcdefghijklmnopqrstu"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(SaveFile_IsValidName(bad));
        EXPECT_FALSE(SaveFile_LoadNamed(bad));
    }
    EXPECT_TRUE(SaveFile_LoadNamed("Schnell eins"));
    EXPECT_EQ(std::memcmp(saved.data(), gQuikSaveBlock, saved.size()), 0);
    // A level-skip file carries the same block as its 'NxtP' resource.
    const std::vector<uint8_t> file = SaveBlockWriter_NxtPFile(std::vector<uint8_t>(saved.begin(), saved.end()));
    // 16 bytes stand before the block and 16 after it, so the block itself is taken from offset
    // 16. Its size has to match exactly; one byte less is refused.
    EXPECT_EQ(file.size(), 16u + kQuikSaveBlockSize + 16u);
    EXPECT_TRUE(SaveFile_AcceptBlock(file.data() + 16, kQuikSaveBlockSize));
    EXPECT_FALSE(SaveFile_AcceptBlock(file.data() + 16, kQuikSaveBlockSize - 1));
    std::remove("h11short.sav");
    std::remove("Schnell eins.sav");
}

TEST(SaveTitleTest, DoubleByteTexts)
{
    gFrameCounter = 0;
    gPlayStartFrame = 0;
    uint8_t time[18] = {};
    SaveTitle_WritePlayTime(time);
    // In Shift-JIS 0x82 0x4F is the zero, 0x81 0x46 the colon and 0x81 0x40 a blank, so this reads
    // 000:00 and three blanks. The comparison covers 14 bytes: the six characters and the first
    // blank.
    const uint8_t zero[18] = {0x82, 0x4F, 0x82, 0x4F, 0x82, 0x4F, 0x81, 0x46, 0x82,
                              0x4F, 0x82, 0x4F, 0x81, 0x40, 0x81, 0x40, 0x81, 0x40};
    EXPECT_EQ(std::memcmp(time, zero, 14), 0);

    // 1800 frames make a minute, so 61 minutes are 109800 frames. The 5 on top are less than a
    // minute and are dropped.
    gFrameCounter = 1800 * 61 + 5; // 1 hour 1 minute
    char text[16];
    SaveTitle_FormatPlayTime(text, sizeof text);
    EXPECT_STREQ(text, "001:01");

    // Letters and digits count up from the first of their kind: M is 0x60 + 12 = 0x6C, and 9 is
    // 0x4F + 9 = 0x58. The hyphen turns into a blank, so it is the one text here that does not
    // come back as it went in.
    struct Case
    {
        const char* in;
        std::vector<uint8_t> out;
    } cases[] = {
        {"MI", {0x82, 0x6C, 0x82, 0x68}},
        {"a9", {0x82, 0x81, 0x82, 0x58}},
        {":\"", {0x81, 0x46, 0x81, 0x67}},
        {"-", {0x81, 0x40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::vector<uint8_t> got(c.out.size());
        // The length is given in characters here but in bytes for the way back. The 7 there leaves
        // the last byte of the buffer for the terminator.
        SaveTitle_ToConsoleText(c.in, got.data(), got.size() / 2);
        EXPECT_EQ(got, c.out);
        char back[8];
        SaveTitle_FromConsoleText(got.data(), got.size(), back, 7);
        EXPECT_STREQ(back, std::string(c.in) == "-" ? " " : c.in);
    }
}

TEST(SaveBlockVerifyTest, SumOfTheWordsFrom516AgainstTheWordAt512)
{
    std::vector<uint8_t> block(kQuikSaveBlockSize, 0);
    EXPECT_TRUE(SaveBlock_Verify(block.data()));
    // Byte 516 is the first one summed, and 8191 is the high byte of the last word, so both ends
    // of the range count. 3 + 0x01000000 is the 0x01000003 stored below.
    block[516] = 3;
    block[8191] = 1; // last word: 0x01000000
    EXPECT_FALSE(SaveBlock_Verify(block.data()));
    StoreLE32(block.data() + 512, 0x01000003);
    EXPECT_TRUE(SaveBlock_Verify(block.data()));
}

TEST(SaveIconsTest, ThePauseMenuReservesTheIconAreaOnceAndFreeGivesItBack)
{
    ASSERT_TRUE(Arena_Init());
    Vram_Reset();
    // Takes the left 640 columns over the full height, so the icon area has to find room beside
    // them.
    Vram_Reserve(0, 0, 639, 271);
    Vram_Reserve(0, 272, 639, 511);
    Palette_InitArea(0, 240, 640, 32);
    const int32_t slots = gVramSlots.count;
    // Making the menu is what reserves the icon area; the test does not call SaveIcons_Alloc
    // before this.
    auto* menu = new PauseMenu;
    ASSERT_NE(gSaveIcons.prims, nullptr);
    const VramSlotRect rect = gSaveIcons.rect;
    EXPECT_EQ(rect.unitWidth, 12);
    EXPECT_EQ(rect.height, 256);
    ASSERT_EQ(gVramSlots.count, slots + 1);
    for (int32_t i = 0; i < slots; ++i) {
        EXPECT_FALSE(Vram_Overlaps(rect, gVramSlots.rects[i])) << i;
    }
    const PaletteSlot palette = gSaveIcons.palette;
    EXPECT_EQ(palette.size, 256);
    const TPageWord page = MakeTPage(0, 0, rect.x, rect.y);
    for (const TPagePrim& p : gSaveIcons.prims->pages) {
        EXPECT_EQ(p.tpage, page);
    }
    for (int i = 0; i < 2 * kSaveIconEntries; ++i) {
        SCOPED_TRACE(i);
        const SpriteP& sprite = gSaveIcons.prims->sprites[i];
        // Sprites come in pairs that share an icon row and a palette part. Sprites 6 and 7 both
        // have i / 2 = 3, so they lie 48 lines down and use the colours from 48 on.
        EXPECT_EQ(sprite.clut, MakeClut(palette.x + 16 * (i / 2), palette.y)); // a pair to each 16 colours
        EXPECT_EQ(sprite.v, uint8_t(rect.y + 16 * (i / 2)));
        EXPECT_EQ(sprite.w, 16);
        EXPECT_EQ(sprite.h, 16);
        EXPECT_EQ(sprite.c.r, 128);
        EXPECT_EQ(sprite.c.b, 128);
    }
    SaveIcons_Alloc();
    EXPECT_EQ(gVramSlots.count, slots + 1) << "reserved once";

    SaveIcons_Free();
    EXPECT_EQ(gSaveIcons.prims, nullptr);
    EXPECT_EQ(gVramSlots.count, slots);
    PaletteSlot again;
    // Getting the same place for another 256 colours shows that the free gave back the palette
    // too, not just the picture area.
    ASSERT_EQ(Palette_Alloc(&again, 256), 1);
    EXPECT_EQ(again.x, palette.x);
    EXPECT_EQ(again.y, palette.y);
    SaveIcons_Free(); // nothing left to give back
    EXPECT_EQ(gVramSlots.count, slots);
    menu->Destroy(1);
}

} // namespace
