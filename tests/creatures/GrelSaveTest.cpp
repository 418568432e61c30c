// The guard's quick-save record: written over a patterned buffer it leaves its unwritten bytes alone; read back
// it rebuilds the same guard; damaged indices and a record of another path are survived.
#include "tests/creatures/GrelWorld.h"

#include <cstring>

namespace {

// Checks that a guard survives being written to its save record and rebuilt from it. A guard is
// set up with distinctive field values, written to a byte buffer and removed from the world, and
// Grel_Restore then makes a new one from the bytes. The old guard has to go before the restore,
// because the new one is found by searching the live objects for its type. Some cases edit the
// bytes in between, to see which values are replaced and when no guard is made.
class GrelSaveTest : public GrelWorld
{
protected:
    // The frames run before the fields are set, so no update can change the values between here
    // and the save. Most values differ from one another, so two fields swapped in the record would
    // show up.
    Grel* Saved()
    {
        GrelRecord f;
        f.startKind = 0;
        f.facing = 0;
        Bind(f, 250);
        Grel* g = MakeGuard();
        Harness_StepFrames(3);
        g->brain = GrelBrain::Listen;
        g->brainSubState = 124;
        g->brainTimer = 777;
        g->motionTimer = 555;
        g->patrolLeft = 40;
        g->patrolRight = 330;
        g->possessLevel = 3;
        g->possessPath = 4;
        g->possessCamera = 5;
        g->burstFrame = 1234;
        g->fallOverFrame = 1200;
        g->shotCount = 2;
        g->sawGrel = 1;
        g->keepInView = 1;
        g->scriptRow = 6;
        g->scriptStep = 2;
        g->scriptNext = 9;
        g->followIdleCount = 17;
        g->commandFlags = 0xB;
        g->reserved[0] = 11;
        g->reserved[3] = 44;
        g->deathMotion = GrelMotion::Shot;
        g->nextMotion = GrelMotion::Walk;
        g->voicePitch = -45;
        g->health = 0x8000;
        return g;
    }
    // The flag alone does not remove the guard; the next frame does. The pointer must not be used
    // afterwards.
    static void Forget(Grel* g)
    {
        g->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
    // Gives the first live guard, or null when there is none, so a guard left over from an earlier
    // step would be mistaken for a restored one.
    static Grel* Restored()
    {
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::Grel)) {
            return static_cast<Grel*>(o);
        }
        return nullptr;
    }
};

TEST_F(GrelSaveTest, RoundTripKeepsTheGuardAndLeavesUnwrittenBytes)
{
    Grel* g = Saved();
    // The fill makes skipped bytes visible: any byte the writer leaves alone still reads 0xA5.
    std::vector<uint8_t> b(kGrelSaveRecordSize, 0xA5);
    ASSERT_EQ(g->WriteSaveRecord(b.data()), kGrelSaveRecordSize);
    for (size_t at : {2, 3, 60, 61, 62, 63, 132, 133, 134, 135}) {
        EXPECT_EQ(b[at], 0xA5) << at;
    }
    EXPECT_EQ(LoadLE16(b.data()), uint16_t(ObjectType::Grel));
    // The four flags 0xB move up to 0x16, and the fill's own low bit, set in 0xA5, makes it 0x17.
    EXPECT_EQ(LoadLE16(b.data() + 162), uint16_t(1 | (0xB << 1))) << "flags shifted up, bit 0 as found";
    EXPECT_EQ(int32_t(LoadLE32(b.data() + 128)), GrelBrain::Listen);
    // Copied out while the guard still exists, since the comparisons come after its removal. The
    // initialisers match the members by position, so both lists must keep the same order.
    struct
    {
        int32_t x, y, health, brainTimer, motionTimer, patrolLeft, patrolRight, recordId;
        int16_t currentMotion, nextMotion, brain, brainSubState, voicePitch;
        bool facesLeft;
        bool FacesLeft() const { return facesLeft; }
    } before{g->x,          g->y,          g->health,       g->brainTimer, g->motionTimer,
             g->patrolLeft, g->patrolRight, g->recordId,     g->currentMotion, g->nextMotion,
             g->brain,      g->brainSubState, g->voicePitch, g->FacesLeft()};
    Forget(g);
    ASSERT_EQ(Grel_Restore(b.data(), b.size()), kGrelSaveRecordSize);
    Grel* r = Restored();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->x, before.x);
    EXPECT_EQ(r->y, before.y);
    EXPECT_EQ(r->FacesLeft(), before.FacesLeft());
    EXPECT_EQ(r->currentMotion, before.currentMotion);
    EXPECT_EQ(r->nextMotion, before.nextMotion);
    EXPECT_EQ(r->health, before.health);
    EXPECT_EQ(r->brain, before.brain);
    EXPECT_EQ(r->brainSubState, before.brainSubState);
    EXPECT_EQ(r->brainTimer, before.brainTimer);
    EXPECT_EQ(r->motionTimer, before.motionTimer);
    EXPECT_EQ(r->voicePitch, before.voicePitch);
    EXPECT_EQ(r->patrolLeft, before.patrolLeft);
    EXPECT_EQ(r->patrolRight, before.patrolRight);
    EXPECT_EQ(r->possessLevel, 3);
    EXPECT_EQ(r->possessPath, 4);
    EXPECT_EQ(r->possessCamera, 5);
    EXPECT_EQ(r->burstFrame, 1234);
    EXPECT_EQ(r->fallOverFrame, 1200);
    EXPECT_EQ(r->shotCount, 2);
    EXPECT_EQ(r->sawGrel, 1);
    EXPECT_EQ(r->keepInView, 1);
    EXPECT_EQ(r->scriptRow, 6);
    EXPECT_EQ(r->scriptStep, 2);
    EXPECT_EQ(r->scriptNext, 9);
    EXPECT_EQ(r->followIdleCount, 17);
    EXPECT_EQ(r->commandFlags & 0xF, 0xB);
    EXPECT_EQ(r->reserved[0], 11);
    EXPECT_EQ(r->reserved[3], 44);
    EXPECT_EQ(r->deathMotion, GrelMotion::Shot);
    EXPECT_EQ(r->recordId, before.recordId);
    EXPECT_FALSE(gControlledCharacter == r);
    // The first update finds its floor again by the saved line type.
    Harness_StepFrames(1);
    EXPECT_NE(r->floorLine, nullptr);
    EXPECT_FALSE(r->creatureFlags & CreatureFlag::JustRestored);
}

// Indices outside the tables become standing and watching; a record id of another path rebuilds nothing.
TEST_F(GrelSaveTest, DamagedRecordsAreSurvived)
{
    Grel* g = Saved();
    std::vector<uint8_t> b(kGrelSaveRecordSize, 0);
    ASSERT_EQ(g->WriteSaveRecord(b.data()), kGrelSaveRecordSize);
    Forget(g);
    // The damage goes into a copy, as the later cases need the intact record.
    std::vector<uint8_t> bad = b;
    StoreLE16(bad.data() + 38, 500);
    StoreLE16(bad.data() + 52, -7);
    StoreLE32(bad.data() + 128, 99);
    StoreLE16(bad.data() + 40, 30000);
    ASSERT_EQ(Grel_Restore(bad.data(), bad.size()), kGrelSaveRecordSize);
    Grel* r = Restored();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->currentMotion, GrelMotion::Idle);
    EXPECT_EQ(r->brain, GrelBrain::Patrol);
    // The saved frame must also fit the motion that replaced the damaged one, or it would index
    // past that motion's frames.
    EXPECT_LT(r->anim.frameIndex, kGrelMotions[GrelMotion::Idle].frames);
    Harness_StepFrames(2);
    // Without this the null checks below would find this guard.
    Forget(r);

    std::vector<uint8_t> elsewhere = b;
    StoreLE32(elsewhere.data() + 92, uint32_t(MapRecordId_Make(1, 2, 0x40)));
    elsewhere[64] = 1;
    // The full size comes back even when no guard is made, so the result alone does not tell
    // whether one was.
    ASSERT_EQ(Grel_Restore(elsewhere.data(), elsewhere.size()), kGrelSaveRecordSize);
    EXPECT_EQ(Restored(), nullptr);
    EXPECT_EQ(dynamic_cast<Grel*>(gControlledCharacter), nullptr) << "the pad is not given to a guard not made";
    // The bytes are intact here, so only the short length of 100 prevents the rebuild.
    EXPECT_EQ(Grel_Restore(b.data(), 100), kGrelSaveRecordSize);
    EXPECT_EQ(Restored(), nullptr);
}

} // namespace
