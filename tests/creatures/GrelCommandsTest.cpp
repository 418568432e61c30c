// Guards under a commander's words: who answers a call, the answer delays of several followers, what each word
// makes a follower do, and the ends of following.
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/SpokenWord.h"
#include "engine/core/WordMemory.h"
#include "engine/world/Grid.h"
#include "mechanisms/LeverBase.h"
#include "tests/creatures/GrelWorld.h"
#include "tests/engine/WorldKit.h"
#include "tests/harness/HeroFakes.h"

#include <memory>

namespace {

// The steered commander: a creature of the commander's type that is drawn and faces as told.
class FakeCommander : public Creature
{
public:
    FakeCommander(int32_t atX, int32_t atY, bool facesLeft) : Creature(0)
    {
        type = uint16_t(ObjectType::Morbath);
        x = atX;
        y = atY;
        health = kFixedOne;
        currentMotion = 0;
        if (facesLeft) {
            anim.flags |= AnimFlag::FlipX;
        }
    }
};

class CommandLever : public LeverBase
{
public:
    CommandLever(int32_t atX, int32_t atY)
    {
        type = uint16_t(ObjectType::Lever);
        x = atX;
        y = atY;
        layer = 1;
    }
    void Update() override {}
    int16_t Pull(int16_t fromLeft) override
    {
        sides.push_back(fromLeft);
        return 1;
    }
    std::vector<int16_t> sides;
};

class GrelCommandsTest : public GrelWorld
{
protected:
    void SetUp() override
    {
        GrelWorld::SetUp();
        links_ = std::make_unique<FakeKivLinks>();
        before_ = gWordMemory;
        gWordMemory = new WordMemory;
        gGrelAnswerIndex = 0;
        GrelRecord f;
        f.startKind = 5;
        Bind(f, 600);
    }
    void TearDown() override
    {
        gControlledCharacter = gHero;
        gWordMemory = before_;
        links_.reset();
        GrelWorld::TearDown();
    }
    // A guard on the floor at x with the given start kind (0 patrols and listens for a commander).
    Grel* Guard(int16_t atX, bool facesLeft, uint8_t startKind = 0)
    {
        GrelRecord f;
        f.startKind = startKind;
        f.facing = facesLeft ? 0 : 1;
        f.pauseLeftMin = f.pauseRightMin = 200;
        f.pauseLeftMax = f.pauseRightMax = 200;
        records_.push_back(GuardKit_Record(f, atX, int16_t(kFloorY - 5)));
        std::vector<uint8_t>& bytes = records_.back();
        return new Grel(MapRecord(bytes.data(), uint32_t(bytes.size())), MapRecordId_Make(1, 1, 0x40));
    }
    FakeCommander* Commander(int16_t atX, bool facesLeft)
    {
        auto* c = new FakeCommander(U(atX), U(kFloorY), facesLeft);
        gControlledCharacter = c;
        return c;
    }
    // A guard already following the commander, standing.
    Grel* Follower(int16_t atX, bool facesLeft, const Creature* commander)
    {
        Grel* g = Guard(atX, facesLeft, 5);
        Harness_StepFrames(2);
        g->brain = GrelBrain::FollowCommander;
        g->brainSubState = 1;
        g->commanderId = commander->id;
        g->commandFlags = 0x1;
        g->wordCounter = gWordMemory->ringPos;
        ++gGrelFollowerCount;
        return g;
    }
    static void Say(SpokenWord w) { gWordMemory->PushWord(uint8_t(w)); }

    WordMemory* before_ = nullptr;
    std::list<std::vector<uint8_t>> records_;
    std::unique_ptr<FakeKivLinks> links_;
};

// Two guards side by side hear "hey": the one facing the commander answers, the other goes on guarding; a
// guard the commander neither faces nor stands by does not answer.
TEST_F(GrelCommandsTest, HeyIsAnsweredByTheGuardFacingTheCommander)
{
    Commander(100, false);
    Grel* facing = Guard(300, true);
    Grel* away = Guard(304, false);
    Harness_StepFrames(3);
    Say(SpokenWord::MorbathHey);
    Harness_StepFrames(2);
    EXPECT_EQ(facing->brain, GrelBrain::FollowCommander);
    EXPECT_EQ(away->brain, GrelBrain::Patrol);
    EXPECT_EQ(gGrelFollowerCount, 1);

    Commander(100, true); // faces away now, and stands far
    Grel* unseen = Guard(350, true);
    Harness_StepFrames(3);
    Say(SpokenWord::MorbathHey);
    Harness_StepFrames(2);
    ASSERT_TRUE(Harness_IsLive(unseen));
    EXPECT_EQ(unseen->brain, GrelBrain::Patrol);
}

// Every follower answers "all of you"; with three the scripts start 0, 6 and 10 frames after the word, in the
// order the guards run; a lone live follower answers at once however high the stale count is.
TEST_F(GrelCommandsTest, AnswerDelaysTakeTurnsAmongLiveFollowers)
{
    const Creature* c = Commander(100, false);
    std::vector<Grel*> gs = {Follower(110, true, c), Follower(115, true, c), Follower(120, true, c)};
    const int32_t wordAt = gFrameCounter;
    Say(SpokenWord::MorbathAllOfYou);
    Harness_StepFrames(1);
    const int32_t answeredAt = gs[0]->brainTimer; // the first answers at once
    const int16_t expected[3] = {0, 6, 10};
    for (size_t i = 0; i < gs.size(); ++i) {
        EXPECT_EQ(gs[i]->brainSubState, 4) << i;
        EXPECT_EQ(gs[i]->scriptRow, 0);
        EXPECT_EQ(gs[i]->brainTimer - answeredAt, expected[i]) << i;
        EXPECT_TRUE(gs[i]->commandFlags & 0x4) << "addressed as one of all";
    }
    gs[1]->flags |= ObjectFlag::Dead;
    gs[2]->flags |= ObjectFlag::Dead;
    Harness_StepFrames(30);
    gGrelFollowerCount = 5;
    gs[0]->brainSubState = 1;
    const int32_t before = gFrameCounter;
    Say(SpokenWord::MorbathLaugh);
    Harness_StepFrames(1);
    EXPECT_EQ(gs[0]->scriptRow, 6);
    EXPECT_EQ(gs[0]->brainTimer - before, answeredAt - wordAt) << "no delay";
}

// What each word makes a lone follower standing 0.9 blocks before the commander do.
TEST_F(GrelCommandsTest, EachWordToAFollower)
{
    struct Case
    {
        SpokenWord word;
        int16_t subState;
        int16_t scriptRow; // -1: no script
        int16_t scriptNext;
        bool following;
    } cases[] = {
        {SpokenWord::MorbathHey, 4, 0, 1, true},
        {SpokenWord::MorbathStayHere, 4, 2, 1, false},
        {SpokenWord::MorbathComeHere, 3, -1, -1, true},
        {SpokenWord::MorbathKillThem, 8, -1, -1, true},
        {SpokenWord::MorbathLaugh, 4, 6, 1, true},
        {SpokenWord::MorbathDoIt, 4, 7, 9, true},
    };
    for (const Case& k : cases) {
        // Guards stand on the block grid: the one at 112 is 22 units (0.9 blocks) from the commander.
        const Creature* c = Commander(90, false);
        Grel* g = Follower(112, true, c);
        Say(k.word);
        Harness_StepFrames(1);
        EXPECT_EQ(g->brainSubState, k.subState) << int(k.word);
        if (k.scriptRow >= 0) {
            EXPECT_EQ(g->scriptRow, k.scriptRow) << int(k.word);
            EXPECT_EQ(g->scriptNext, k.scriptNext) << int(k.word);
        }
        EXPECT_EQ((g->commandFlags & 0x1) != 0, k.following) << int(k.word);
        g->flags |= ObjectFlag::Dead;
        const_cast<Creature*>(c)->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
        gGrelFollowerCount = 0;
    }
}

// "Kill them" fires 10 frames after the word and then laughs; "come here" from afar walks the follower to
// within one block of the commander; "do it" by a lever pulls it; "do it" with nothing to do fidgets and goes
// back to patrolling one follower fewer.
TEST_F(GrelCommandsTest, CommandsCarriedOut)
{
    const int32_t block = Grid_BlockWidth(kFixedOne);
    {
        const Creature* c = Commander(100, false);
        Grel* g = Follower(120, true, c);
        Say(SpokenWord::MorbathKillThem);
        const GuardTrace t = RunBoth(g, nullptr, "", 60);
        const int fire = t.First(GrelMotion::FireAhead);
        ASSERT_GE(fire, 0);
        EXPECT_EQ(fire, 10) << "fires 10 frames after the word";
        EXPECT_NE(t.First(GrelMotion::SayLaugh, size_t(fire)), -1);
        g->flags |= ObjectFlag::Dead;
        const_cast<Creature*>(c)->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
    {
        const Creature* c = Commander(100, false);
        Grel* g = Follower(300, true, c);
        g->commandFlags = 0;
        Say(SpokenWord::MorbathComeHere);
        const GuardTrace t = RunBoth(g, nullptr, "", 200);
        EXPECT_NE(t.First(GrelMotion::Run), -1) << "from afar it runs";
        // It looks at the distance only on its step frames, so it may stop a little past one block.
        EXPECT_LT(std::abs(g->x - c->x), 3 * block) << "and comes up to the commander";
        g->flags |= ObjectFlag::Dead;
        const_cast<Creature*>(c)->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
    {
        const Creature* c = Commander(100, false);
        Grel* g = Follower(120, true, c);
        auto* lever = new CommandLever(g->x - block, g->y - U(5));
        Say(SpokenWord::MorbathDoIt);
        const GuardTrace t = RunBoth(g, nullptr, "", 60);
        EXPECT_NE(t.First(GrelMotion::PullLever), -1);
        ASSERT_EQ(lever->sides.size(), 1u);
        EXPECT_EQ(lever->sides[0], 0) << "it stands right of the lever";
        lever->flags |= ObjectFlag::Dead;
        g->flags |= ObjectFlag::Dead;
        const_cast<Creature*>(c)->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
    {
        gGrelFollowerCount = 0;
        const Creature* c = Commander(100, false);
        Grel* g = Follower(120, true, c);
        Say(SpokenWord::MorbathDoIt);
        const GuardTrace t = RunBoth(g, nullptr, "", 80);
        EXPECT_NE(t.First(GrelMotion::Fidget), -1);
        EXPECT_EQ(g->brain, GrelBrain::Patrol);
        EXPECT_EQ(gGrelFollowerCount, 0);
    }
}

// Following ends when the commander is gone (a laugh, a patrol pause, one follower fewer) or after 451 frames
// left standing.
TEST_F(GrelCommandsTest, FollowingEnds)
{
    Creature* c = Commander(100, false);
    Grel* g = Follower(120, true, c);
    c->flags &= uint16_t(~ObjectFlag::Drawable);
    Harness_StepFrames(1);
    EXPECT_EQ(g->brain, GrelBrain::PatrolPause);
    EXPECT_EQ(gGrelFollowerCount, 0);
    EXPECT_TRUE(g->nextMotion == GrelMotion::SayLaugh || g->currentMotion == GrelMotion::SayLaugh);

    c->flags |= ObjectFlag::Drawable;
    Grel* idle = Follower(124, true, c);
    // Kept standing: the idle motion never fidgets here.
    int frames = 0;
    while (idle->brain == GrelBrain::FollowCommander && frames < 600) {
        idle->motionTimer = gFrameCounter + 1000;
        Harness_StepFrames(1);
        ++frames;
    }
    EXPECT_EQ(idle->brain, GrelBrain::PatrolPause);
    EXPECT_EQ(frames, 451);
}

} // namespace
