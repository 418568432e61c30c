// The crawling Grel's quick-save record: what it writes and leaves alone, the rebuild with the pressed button,
// the made guard and the pad relinked by their original ids, and the bad records a save file may hold.
#include "engine/state/SaveRecordFields.h"
#include "engine/world/records/CrawlingGrelButtonRecord.h"
#include "mechanisms/CrawlingGrelButton.h"
#include "tests/creatures/CrawlingGrelWorld.h"

namespace {

using M = CrawlingGrelMotion;
using B = CrawlingGrelBrain;
using SaveRecordFields::Get16;
using SaveRecordFields::Get32;
using SaveRecordFields::Put16;
using SaveRecordFields::Put32;

// Both tests take the same path: a crawler built from a path record is written to a byte buffer,
// flagged Dead and stepped out of the object list, then CrawlingGrel_Restore makes a new one from
// the bytes. The restore call hands back a size and no object, so Rebuilt has to find the result
// among the live objects. That works only if the old crawler has ended first.
class CrawlingGrelSaveTest : public CrawlingGrelWorld
{
protected:
    static CrawlingGrel* Rebuilt()
    {
        // Takes the first crawler not flagged Dead, so a second live one would make the result
        // depend on list order.
        for (GameObject* o : Harness_Objects()) {
            if (auto* c = dynamic_cast<CrawlingGrel*>(o); c && !o->Has(ObjectFlag::Dead)) {
                return c;
            }
        }
        return nullptr;
    }
};

TEST_F(CrawlingGrelSaveTest, ARoundTripKeepsItsStateAndRelinksWhatItHolds)
{
    std::vector<PathRecordDesc> others;
    others.push_back(PathRecord_Of(MapRecordType::CrawlingGrelButton, MapRect{300, 160, 320, 175},
                                   CrawlingGrelButtonRecord{}));
    others.push_back(Locker(500));
    BindCrawler(Fields(0, 1), 300, std::move(others));
    ASSERT_NE(CreatureKit_MakeSlotArt(1057, 0, {{0, 408, 1}, {0, 420, 2}}, 0x13, {}, 20, 12), nullptr);
    const MapRecord br = Find(MapRecordType::CrawlingGrelButton);
    auto* button = new CrawlingGrelButton(br, gPathData->IdFromRecord(br));
    const MapRecord lr = Find(MapRecordType::GrelLocker);
    auto* guard = new Grel(lr, gPathData->IdFromRecord(lr));
    Hero(100);
    CrawlingGrel* g = MakeCrawler();
    Harness_StepFrames(3);
    gControlledCharacter = g;
    g->OnPossessed();
    Harness_StepFrames(5);
    // The links are set by hand to cover the three outcomes: a target that survives the load, one
    // that is gone by then, and an id that never named an object.
    g->buttonId = button->id;
    g->createdId = guard->id;
    g->reservedId = 12345; // names nothing
    g->pendingSpeech = 7;
    g->speakCooldown = 4321;
    g->voicePitch = -45;
    g->reserved = 99;
    g->reservedCount = 3;
    // Half a unit in 16.16 fixed point.
    g->drag = 0x8000;
    g->anim.flags |= AnimFlag::FlipX;

    // The 0xAB fill makes bytes the writer skips recognisable; with a zero fill, a skipped byte
    // and a written 0 would look the same.
    std::vector<uint8_t> b(kCrawlingGrelSaveRecordSize, 0xAB);
    ASSERT_EQ(g->WriteSaveRecord(b.data()), kCrawlingGrelSaveRecordSize);
    EXPECT_EQ(Get16(b.data(), 0), uint16_t(ObjectType::CrawlingGrel));
    for (size_t untouched : {2u, 3u, 60u, 63u, 65u, 67u, 76u, 79u, 92u, 93u, 121u}) {
        EXPECT_EQ(b[untouched], 0xAB) << "byte " << untouched;
    }
    // Links are stored as the target's originalId, not the runtime id held in the field.
    EXPECT_EQ(Get32(b.data(), 108), button->originalId);
    EXPECT_EQ(Get32(b.data(), 112), -1) << "an id that names nothing is saved as none";
    EXPECT_EQ(Get32(b.data(), 116), guard->originalId);
    EXPECT_EQ(b[64], 1);
    EXPECT_EQ(Get32(b.data(), 72), B::Possessed);

    // Copied now because g must not be read once it is flagged Dead and the frame has stepped.
    struct
    {
        int32_t x, y, originalId;
        int16_t possessLevel, possessPath, possessCamera, chantLatch;
    } was{g->x, g->y, g->originalId, g->possessLevel, g->possessPath, g->possessCamera, g->chantLatch};
    const int32_t buttonOriginal = button->originalId;
    // Ending the controlled crawler passes the pad to the hero, so the later check on
    // gControlledCharacter shows that the restore took it back. The button is left alive so that
    // its link can still resolve.
    g->flags |= ObjectFlag::Dead;
    guard->flags |= ObjectFlag::Dead; // the made guard is gone by the load
    Harness_StepFrames(1);
    ASSERT_EQ(CrawlingGrel_Restore(b.data(), b.size()), kCrawlingGrelSaveRecordSize);
    CrawlingGrel* r = Rebuilt();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(gControlledCharacter, r);
    EXPECT_TRUE(r->creatureFlags & CreatureFlag::Possessed);
    EXPECT_EQ(r->buttonId, buttonOriginal) << "an original id until the first update";
    // Relinking happens in this update: the button's original id becomes its runtime id, and the
    // ended guard's id finds nothing and becomes -1.
    Harness_StepFrames(1);
    EXPECT_EQ(r->buttonId, button->id);
    EXPECT_EQ(r->createdId, -1);
    EXPECT_EQ(r->reservedId, -1);
    EXPECT_NE(r->floorLine, nullptr) << "the floor found again by its saved type";
    EXPECT_EQ(r->x, was.x);
    EXPECT_EQ(r->y, was.y);
    EXPECT_EQ(r->brain, B::Possessed);
    EXPECT_EQ(r->possessLevel, was.possessLevel);
    EXPECT_EQ(r->possessPath, was.possessPath);
    EXPECT_EQ(r->possessCamera, was.possessCamera);
    EXPECT_EQ(r->speakCooldown, 4321);
    EXPECT_EQ(r->voicePitch, -45);
    EXPECT_EQ(r->reserved, 99);
    EXPECT_EQ(r->reservedCount, 3);
    EXPECT_EQ(r->drag, 0x8000);
    EXPECT_EQ(r->chantLatch, was.chantLatch);
    EXPECT_TRUE(r->FacesLeft());
    EXPECT_EQ(r->originalId, was.originalId);
    EXPECT_EQ(r->fields.start, 0);
}

// Records a save file may hold: bad indices are clamped, a record id that names no crawler makes nothing, a
// short record makes nothing, positions far out are kept within reach.
TEST_F(CrawlingGrelSaveTest, BadRecordsAreRefusedOrClamped)
{
    BindCrawler(Fields(2, 1), 300);
    CrawlingGrel* g = MakeCrawler();
    Harness_StepFrames(2);
    // One valid record is the base for every case, so a case differs from it only by its own edit.
    std::vector<uint8_t> good(kCrawlingGrelSaveRecordSize, 0);
    ASSERT_EQ(g->WriteSaveRecord(good.data()), kCrawlingGrelSaveRecordSize);
    g->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);

    struct Case
    {
        const char* name;
        void (*edit)(std::vector<uint8_t>&);
        // The length passed to the restore; the buffer itself keeps its full size, even in the
        // case that claims 100.
        size_t size;
        bool made;
    } cases[] = {
        {"bad brain and motions",
         [](std::vector<uint8_t>& b) {
             // Offset 72 holds the brain, as the round trip reads it back.
             Put32(b.data(), 72, 99);
             Put16(b.data(), 40, 300);
             Put16(b.data(), 52, -4);
             Put16(b.data(), 54, 77);
             Put16(b.data(), 42, 999);
             Put16(b.data(), 58, 36);
         },
         128, true},
        {"far out and huge",
         [](std::vector<uint8_t>& b) {
             Put32(b.data(), 8, 0x7FFFFFFF);
             Put32(b.data(), 12, int32_t(0x80000000));
             Put32(b.data(), 16, 0x7FFFFFFF);
             Put32(b.data(), 28, 0x7FFFFFFF);
         },
         128, true},
        {"not a crawler's record", [](std::vector<uint8_t>& b) { Put32(b.data(), 68, 0x12345); }, 128, false},
        {"short", [](std::vector<uint8_t>&) {}, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy, so edits don't pile up from case to case.
        std::vector<uint8_t> b = good;
        c.edit(b);
        // The full record size comes back even when nothing is made, so the return value can't
        // tell a refusal from a success.
        EXPECT_EQ(CrawlingGrel_Restore(b.data(), c.size), kCrawlingGrelSaveRecordSize);
        CrawlingGrel* r = Rebuilt();
        EXPECT_EQ(r != nullptr, c.made);
        if (r) {
            EXPECT_GE(r->brain, 0);
            EXPECT_LT(r->brain, B::Count);
            EXPECT_GE(r->currentMotion, 0);
            EXPECT_LT(r->currentMotion, M::Count);
            // 0x30000000 is 12288 units in 16.16; the edited x of 0x7FFFFFFF is just under 32768,
            // so it has to be pulled in.
            EXPECT_LE(r->x, 0x30000000);
            EXPECT_GE(r->y, -0x30000000);
            EXPECT_LE(r->scale, U(2));
            // Runs the clamped values through real updates, then ends the crawler so the next case
            // can't find it.
            Harness_StepFrames(3);
            r->flags |= ObjectFlag::Dead;
            Harness_StepFrames(1);
        }
    }
}

} // namespace
