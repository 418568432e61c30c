// The grenade on a flat floor at y 200 between walls at x 20 and 720: the fuse in the hand, in flight and while
// sliding, the blast and what it hurts, the machine's grenade that rolls to rest and is taken, the creature's
// lobbed bomb, the deadly drop, the fall out of the level, and the record.
#include "engine/core/Math.h"
#include "engine/sound/SoundTables.h"
#include "hero/items/Grenade.h"
#include "mechanisms/Explosion.h"
#include "tests/harness/HeroRecorders.h"
#include "tests/hero/ItemsFixture.h"
#include "tests/harness/SaveBytes.h"

#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace grenade_test {

namespace {

// Drops, throws and lobs grenades in a small world and steps it until they explode, come to rest
// or leave, checking the fuse, the blast, the inventory count and the save record. The
// constructor's arguments choose the kind: a count of 0 gives an armed grenade, a count above 0
// one from the machine, and a 1 after the count a creature's lobbed one. The fixture's helpers
// step the frames and return how many they took. A grenade that goes takes its count off the
// shared inventory unless its used field is set, so tests set that field or empty the inventory
// before they end.
constexpr int16_t kGrenadeArea = 94;
constexpr int16_t kFloorY = 200;

// Something a blast can hurt and a thrown grenade can hit.
class Target : public Creature
{
public:
    // Scale and layer are the values Made gives the grenades, so both stand in the same plane.
    // Blasts are counted whatever the flag says; it is there for thrown grenades that should
    // strike the target.
    Target(int16_t atX, int16_t atY, bool hitByThrowables) : Creature(0)
    {
        type = uint16_t(ObjectType::Grel);
        InitAnimation(456, 15, 9, ResourceHeap_Find(ResourceType_Make("Anim"), 591, 0, 0), 1, 0);
        x = U(atX);
        y = U(atY);
        scale = 0x10000;
        layer = 1;
        if (hitByThrowables) {
            flags |= ObjectFlag::HitByThrowables;
        }
    }
    // Counts and does nothing else, so a target survives its blasts and stays readable until the
    // test marks it dead.
    int16_t TakeDamage(GameObject*) override
    {
        ++damage;
        return 1;
    }
    void OnThrowableHit(AnimatedObject*) override { ++hits; }
    int damage = 0;
    int hits = 0;
};

class GrenadeTest : public ItemsTest
{
protected:
    void SetUp() override
    {
        ItemsTest::SetUp();
        ASSERT_NE(Mech_MakeAnim(6005, {{1252, 1}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(301, {{51156, 14}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(372, {{14108, 12}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(349, {{9912, 4}}), nullptr);
        // Set after the base's set-up for each test; Throwables_CreateThrown is expected to make
        // grenades in this area.
        gMapManager.areaId = kGrenadeArea;
    }
    // Takes over a new grenade and returns it, so that it can wrap the constructor call. A failed
    // creation is reported with EXPECT, since ASSERT cannot be used in a function that returns a
    // value.
    static Grenade* Made(Grenade* g)
    {
        EXPECT_NE(Throwable_Made(g), nullptr);
        g->scale = 0x10000;
        g->layer = 1;
        return g;
    }
    // Steps until the grenade explodes (at most `most` frames); the frames stepped.
    static int UntilExploding(Grenade* g, int most)
    {
        int n = 0;
        // The state is read through the pointer after each step, so use this where the grenade
        // ends in a blast and not where it may be deleted first. A result equal to the limit can
        // also mean that it did not explode.
        while (n < most && g->state != GrenadeState::Exploding) {
            Harness_StepFrames(1);
            ++n;
        }
        return n;
    }
    int Ticks() const
    {
        const auto& row = kSoundEffectTable[SfxId::BombTick];
        // Counts the recorded notes that have the tick's program and note, since the last clearing
        // of the recorder.
        return sounds.CountNotes(row.program, row.note);
    }
    // Steps until the object is deleted; the frames stepped.
    static int UntilGone(int32_t id, int most)
    {
        int n = 0;
        // Looks the object up by its id, because a pointer to it could not be used once it is
        // deleted. A result equal to the limit means it may still be there, which is why callers
        // compare against less.
        while (n < most && gObjectIds->Find(id)) {
            Harness_StepFrames(1);
            ++n;
        }
        return n;
    }
};

TEST_F(GrenadeTest, FuseEndsOnItsNinetiethStepWhereverTheGrenadeIs)
{
    Floor(kFloorY);
    struct Case
    {
        const char* where;
        int32_t vx, vy; // the throw; no throw when both are 0
        int frames;     // updates until it explodes
    } cases[] = {
        {"in the hand", 0, 0, 90},
        // The update in which it comes down burns no fuse.
        {"thrown onto the floor", U(2), U(-3), 91},
        {"thrown high, exploding in the air", U(1), U(-60), 90},
    };
    for (const Case& c : cases) {
        // Ticks are counted from the recorder, so the calls of the case before have to go first.
        sounds.calls.clear();
        Grenade* g = Made(new Grenade(U(300), U(150), 0, 0, 0, nullptr));
        EXPECT_EQ(g->state, GrenadeState::Armed);
        EXPECT_EQ(g->fuse, 90);
        if (c.vx || c.vy) {
            g->Throw(c.vx, c.vy);
            EXPECT_EQ(g->state, GrenadeState::ArmedFlying);
        }
        const int frames = UntilExploding(g, 200);
        EXPECT_EQ(frames, c.frames) << c.where;
        EXPECT_EQ(g->fuse, 0) << c.where;
        // A tick at 80, 64, 48, 32, 16 and with the blast.
        EXPECT_EQ(Ticks(), 6) << c.where;
        EXPECT_FALSE(g->anim.flags & AnimFlag::Visible);
        GameObject* blast = gObjectIds->Find(g->explosionId);
        ASSERT_NE(blast, nullptr) << c.where;
        EXPECT_EQ(blast->type, uint16_t(ObjectType::Explosion));
        // The grenade waits for its blast, is spent, and goes the update after.
        const int32_t id = g->id;
        const int blastFrames = UntilGone(blast->id, 60);
        EXPECT_LT(blastFrames, 60);
        EXPECT_LE(UntilGone(id, 3), 2) << c.where;
        EXPECT_EQ(gObjectIds->Find(id), nullptr) << c.where;
        Harness_StepFrames(1);
    }
}

TEST_F(GrenadeTest, BlastHurtsWhatIsNearAndTheCountComesBack)
{
    Floor(kFloorY);
    // The hero carried three; one is in his hand and explodes at his feet.
    ThrowableInventory_Get()->Add(3);
    // The grenade in the hand is still one of the three, so 3 - 1 = 2 are left once it has gone.
    int carried = 2;
    // The targets stand 30 and 300 units from the blast at x 300.
    auto* near = new Target(330, kFloorY, false);
    auto* far = new Target(600, kFloorY, false);
    Grenade* g = Made(new Grenade(U(300), U(kFloorY - 1), 0, 0, 0, nullptr));
    // Without a throw it would stay in the hand; no speed lets it drop the one unit to the floor
    // at the same x.
    g->Throw(0, 0);
    UntilExploding(g, 200);
    const int32_t id = g->id;
    EXPECT_EQ(InventoryCount(), 3) << "counted until it goes";
    UntilGone(id, 80);
    EXPECT_GT(near->damage, 0);
    EXPECT_EQ(far->damage, 0);
    EXPECT_EQ(InventoryCount(), carried) << "the blown one is taken off";
    // The two left are taken off, so that no count is carried into another test.
    gThrowableInventory->Remove(int16_t(carried));
    near->flags |= ObjectFlag::Dead;
    far->flags |= ObjectFlag::Dead;
    Harness_StepFrames(2);
}

TEST_F(GrenadeTest, ArmedGrenadeBouncesOffWhatItHitsAndTellsIt)
{
    Floor(kFloorY);
    auto* target = new Target(340, kFloorY, true);
    Grenade* g = Made(new Grenade(U(300), U(kFloorY - 12), 0, 0, 0, nullptr));
    g->Throw(U(6), 0);
    for (int f = 0; f < 30 && target->hits == 0; ++f) {
        Harness_StepFrames(1);
    }
    // Five more frames would show a second hit if the grenade stayed in contact and reported it
    // again.
    Harness_StepFrames(5);
    EXPECT_EQ(target->hits, 1) << "one hit, then it bounces back";
    EXPECT_LT(g->vx, 0);
    EXPECT_LT(g->x >> 16, 332);
    EXPECT_NE(g->state, GrenadeState::Exploding) << "a hit does not set it off";
    // The blast has to be over before the target is removed, so the grenade is waited out first.
    UntilGone(g->id, 200);
    target->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
}

TEST_F(GrenadeTest, MachineGrenadeRollsToRestAndIsTakenWithItsCount)
{
    Floor(kFloorY);
    ThrowableInventory_Get()->Add(4);
    Grenade* g = Made(new Grenade(U(300), U(150), 4, 0, 0, nullptr));
    EXPECT_EQ(g->state, GrenadeState::Flying);
    // The speeds are 16.16 fixed point: 0.75 units a frame to the side and 3 downwards.
    g->Throw(0xC000, 0x30000);
    int frames = 0;
    while (g->state == GrenadeState::Flying && frames < 100) {
        Harness_StepFrames(1);
        ++frames;
    }
    ASSERT_EQ(g->state, GrenadeState::Rolling);
    EXPECT_TRUE(g->Has(ObjectFlag::HeroCanTake)) << "takeable while it rolls";
    int rolled = 0;
    while (g->state == GrenadeState::Rolling && rolled < 200) {
        Harness_StepFrames(1);
        ++rolled;
        // The take box goes with it.
        EXPECT_EQ(g->takeRect[0], g->x - Grid_BlockWidth(g->scale) / 2);
        EXPECT_EQ(g->takeRect[3], g->y);
    }
    ASSERT_EQ(g->state, GrenadeState::Resting);
    EXPECT_EQ(g->vx, 0);
    // Grid_SnapX works on whole units, so the fraction of x is cut off first and a difference of
    // up to one unit is accepted below.
    const int32_t line = Grid_SnapX(g->scale, g->x >> 16) * 0x10000;
    EXPECT_LE(std::abs(g->x - line), 0x10000) << "at a grid line";
    EXPECT_EQ(g->fuse, 90) << "it never burns";
    // More than twice the 90 of a fuse, so a burning one would have gone off.
    Harness_StepFrames(200);
    EXPECT_EQ(g->state, GrenadeState::Resting) << "it lies until it is taken";
    int carried = 0;
    // The inventory held these 4 from the start, and the count given out by the taking has to
    // match them while the inventory stays as it was.
    Take(g, &carried);
    EXPECT_EQ(carried, 4);
    Harness_StepFrames(1);
    EXPECT_EQ(InventoryCount(), 4) << "taking it takes nothing off";
    gThrowableInventory->Remove(4);
    Harness_StepFrames(1);
}

TEST_F(GrenadeTest, GrenadesThatLeaveTheWorldGiveTheirCountBackWithoutABlast)
{
    // The grenades start at (440, 120), inside this rectangle, whose bottom at 190 lies above the
    // floor at 200.
    PathRecordDesc drop = PathRecord_Plain(MapRecordType::DeadlyDrop, MapRect{400, 100, 500, 190});
    struct Case
    {
        const char* what;
        bool floor;
        bool armed;
    } cases[] = {{"into a deadly drop", true, false},
                 {"an armed one into a deadly drop", true, true},
                 {"out of a level without floor", false, false}};
    for (const Case& c : cases) {
        if (c.floor) {
            Floor(kFloorY, {drop});
        } else {
            Level({}, {});
        }
        // The two amounts make 6 and tell the kinds apart: an armed grenade takes off 1 and leaves
        // 5, a machine's grenade with a count of 5 leaves 1.
        ThrowableInventory_Get()->Add(1);
        ThrowableInventory_Get()->Add(5);
        Grenade* g = Made(new Grenade(U(440), U(120), c.armed ? 0 : 5, 0, 0, nullptr));
        g->Throw(0, 0);
        const int32_t id = g->id;
        // The armed one has to be gone before its fuse ends, as no explosion may be found
        // afterwards.
        EXPECT_LT(UntilGone(id, 400), 400) << c.what;
        EXPECT_EQ(Harness_ObjectsOfType(ObjectType::Explosion).size(), 0u) << c.what;
        EXPECT_EQ(InventoryCount(), c.armed ? 5 : 1) << c.what;
        gThrowableInventory->Remove(int16_t(InventoryCount()));
        Harness_StepFrames(1);
    }
}

TEST_F(GrenadeTest, LobbedGrenadeBlowsUpSmallAtItsFirstContactButNotOnItsThrower)
{
    struct Case
    {
        const char* what;
        bool targetInTheWay;
        bool targetIsThrower;
        int32_t vy;
    } cases[] = {{"on the floor", false, false, 0},
                 {"on a creature in its way", true, false, 0},
                 {"through its thrower onto the floor", true, true, 0}};
    for (const Case& c : cases) {
        Floor(kFloorY);
        Target* target = c.targetInTheWay ? new Target(300, 120, true) : nullptr;
        // It falls from y 60 straight down at x 300, so a target at y 120 is met before the floor
        // at 200.
        Grenade* g = Made(new Grenade(U(300), U(60), 0, 1, 0, c.targetIsThrower ? target : nullptr));
        EXPECT_EQ(g->state, GrenadeState::Inert);
        EXPECT_EQ(g->used, 1) << "never counted";
        Harness_StepFrames(5);
        EXPECT_EQ(g->y, U(60)) << "inert until thrown";
        g->Throw(0, c.vy);
        UntilExploding(g, 100);
        ASSERT_EQ(g->state, GrenadeState::Exploding) << c.what;
        const bool atTarget = c.targetInTheWay && !c.targetIsThrower;
        // A blast above y 180 happened at the target, one below it at the floor; with the target
        // as the thrower the grenade has to pass through to the floor.
        EXPECT_EQ(g->y < U(kFloorY - 20), atTarget) << c.what;
        auto* blast = static_cast<Explosion*>(gObjectIds->Find(g->explosionId));
        ASSERT_NE(blast, nullptr);
        EXPECT_NE(blast->small, 0) << c.what;
        if (target) {
            EXPECT_EQ(target->hits, 0) << "the touched object is not told";
        }
        UntilGone(g->id, 80);
        // With used set from the start nothing is taken off, and so no inventory comes into being.
        EXPECT_EQ(gThrowableInventory, nullptr);
        if (target) {
            target->flags |= ObjectFlag::Dead;
        }
        Harness_StepFrames(1);
    }
}

TEST_F(GrenadeTest, RecordRoundTripAndAnExplodingOneEndsAfterALoad)
{
    Floor(kFloorY);
    ThrowableInventory_Get()->Add(3);
    Grenade* g = Made(new Grenade(U(300), U(150), 3, 0, 0, nullptr));
    g->Throw(0xC000, 0x30000);
    // Long enough to land, roll out and rest, which the next line makes sure of.
    Harness_StepFrames(120);
    ASSERT_EQ(g->state, GrenadeState::Resting);
    uint8_t record[kGrenadeRecordSize] = {};
    ASSERT_EQ(g->WriteSaveRecord(record), kGrenadeRecordSize);
    EXPECT_EQ(LoadLE16(record), 65);
    EXPECT_EQ(LoadLE16(record + 32) & 8, 8) << "takeable";
    EXPECT_EQ(int16_t(LoadLE16(record + 40)), 0) << "the floor's line type";
    EXPECT_EQ(LoadLE16(record + 42), 3);
    EXPECT_EQ(LoadLE16(record + 44), GrenadeState::Resting);
    // Marked as used, so that removing the original leaves the 3 in the inventory for the restored
    // grenades.
    g->used = 1;
    g->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);

    ASSERT_EQ(Grenade_Restore(record, sizeof record), kGrenadeRecordSize);
    auto restored = Live<Grenade>(ObjectType::Grenade);
    ASSERT_EQ(restored.size(), 1u);
    Grenade* r = restored[0];
    EXPECT_EQ(r->x, int32_t(LoadLE32(record + 8)));
    EXPECT_EQ(r->state, GrenadeState::Resting);
    EXPECT_EQ(r->count, 3);
    EXPECT_TRUE(r->Has(ObjectFlag::HeroCanTake));
    // A restore does not bring the floor line back; the first update has to look it up, and the
    // second record is written after that.
    Harness_StepFrames(1);
    EXPECT_NE(r->floorLine, nullptr) << "the floor found again";
    uint8_t again[kGrenadeRecordSize] = {};
    r->WriteSaveRecord(again);
    // Both arrays began as zeros, so bytes the record leaves out compare equal. The x at byte 8
    // was compared above, before the update.
    for (size_t at = 16; at < kGrenadeRecordSize; ++at) {
        EXPECT_EQ(again[at], record[at]) << "byte " << at;
    }

    // An exploding one is saved without its blast: it is spent at once.
    StoreLE16(record + 44, uint16_t(GrenadeState::Exploding));
    ASSERT_EQ(Grenade_Restore(record, sizeof record), kGrenadeRecordSize);
    restored = Live<Grenade>(ObjectType::Grenade);
    ASSERT_EQ(restored.size(), 2u);
    // Two grenades are live now, and the order of the list is not relied on: the new one is the
    // one that is not r.
    Grenade* exploding = restored[0] == r ? restored[1] : restored[0];
    const int32_t id = exploding->id;
    EXPECT_LE(UntilGone(id, 4), 3);
    EXPECT_EQ(InventoryCount(), 0) << "it took its 3 off";
    // The exploding one already took the 3 off, so r must not take its own 3 off as well.
    r->used = 1;
    r->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);

    // Bad records make nothing.
    for (size_t size : {size_t(0), size_t(59)}) {
        // The full size comes back even when nothing is made, so the return value does not tell a
        // refused record; the empty list at the end does.
        EXPECT_EQ(Grenade_Restore(record, size), kGrenadeRecordSize);
    }
    // The length is right this time and the state is not, so this record is refused for its
    // content.
    StoreLE16(record + 44, 10);
    EXPECT_EQ(Grenade_Restore(record, sizeof record), kGrenadeRecordSize);
    EXPECT_TRUE(Live<Grenade>(ObjectType::Grenade).empty());
}

TEST_F(GrenadeTest, CreateThrownMakesGrenadesInGrenadeAreas)
{
    Floor(kFloorY);
    Throwable* item = Throwables_CreateThrown(U(100), U(100), 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->type, uint16_t(ObjectType::Grenade));
    EXPECT_EQ(static_cast<Grenade*>(item)->state, GrenadeState::Armed);
    EXPECT_EQ(static_cast<Grenade*>(item)->bare, 0);
    item->Consume();
    // The hero drops what he carries when hit: each fuse a little shorter.
    Grenade* dropped = Made(new Grenade(U(100), U(100), 0, 0, 0, nullptr));
    // By up to 15, as the random table says: from a fixed place in it, whatever earlier tests drew.
    const uint8_t randomBefore = gRandomIndex;
    gRandomIndex = 0;
    const int16_t fuseBefore = dropped->fuse;
    dropped->ShortenFuse();
    EXPECT_EQ(dropped->fuse, fuseBefore - gRandomTable[0] % 16);
    // Exactly one number is drawn. The saved index is put back next, so that later tests draw as
    // if this one had not run.
    EXPECT_EQ(gRandomIndex, 1);
    gRandomIndex = randomBefore;
    EXPECT_LE(dropped->fuse, 90);
    EXPECT_GE(dropped->fuse, 75);
    dropped->Consume();
    Harness_StepFrames(1);
}

} // namespace

// The record of a fixed state byte for byte as earlier builds wrote it; those bytes restored write themselves
// again (but the platform, which a restore leaves to the next update).
TEST_F(GrenadeTest, TheRecordKeepsItsBytesAndAnEarlierSaveLoads)
{
    Floor(kFloorY);
    const std::vector<SaveBytesCase> cases = {
        {0,
         "4100a5a50000ad0b6745230132547600bbdcfeff563402000080000003000500"
         "2300a5a561610000ffff0300020001002800a5a5000065000000eeff"},
        {3,
         "4100a5a50300ad0b97452301625476008bdcfeff863402003080000006000800"
         "1e00a5a564610000ffff0600050004002500a5a503006500fdffedff"},
    };
    Grenade* g = Made(new Grenade(U(300), U(150), 3, 0, 0, nullptr));
    // The seed moves the numbers and its lowest bit switches the two-way fields: 3 gives a count
    // of 3 + 3 = 6, a fuse of 40 - 3 = 37 and a rolling armed grenade that can be taken.
    SaveBytes_ExpectCases("grenade", g, kGrenadeRecordSize, cases, [](Grenade& k, int s, int32_t) {
        k.flags |= ObjectFlag::Drawable;
        k.flags = uint16_t(s & 1 ? k.flags | ObjectFlag::HeroCanTake : k.flags & ~ObjectFlag::HeroCanTake);
        k.anim.flags = uint16_t(s & 1 ? k.anim.flags | AnimFlag::Loop : k.anim.flags & ~AnimFlag::Loop);
        k.platformId = 0x6161 + s;
        k.count = int16_t(3 + s);
        k.state = int16_t(s & 1 ? GrenadeState::ArmedRolling : GrenadeState::Resting);
        k.bounceCount = int16_t(1 + s);
        k.fuse = int16_t(40 - s);
        k.previousX = 0x00650000 + s;
        // Negative, while previousX is positive, so both signs pass through the record.
        k.previousY = -0x00120000 - s;
        k.bare = int16_t(s & 1);
        k.hitFlag = int16_t(s & 1 ? 0 : 1);
        k.thrownByCreature = 0;
    });
    // Set before the reloads, so that the grenade takes no count off when it goes.
    g->used = 1;
    SaveBytes_ExpectReloads("grenade", ObjectType::Grenade, kGrenadeRecordSize, cases, Grenade_Restore,
                            {36, 37, 38, 39});
}

} // namespace grenade_test
