// The spoken-code doors with the real hero walking into their rectangles: the security door greeted, saying its
// code and opening to the code said back (as a possessed Grel says it), refusing the hero's own word and a
// silence; the secret door opening to the Morbath words and raising its alarm switch at a hero word; the digits.
#include "engine/core/SpokenWord.h"
#include "engine/core/SwitchTable.h"
#include "engine/core/WordMemory.h"
#include "engine/input/PadInput.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/records/SecretDoorRecord.h"
#include "engine/world/records/SecurityDoorRecord.h"
#include "mechanisms/SecretDoor.h"
#include "mechanisms/SecurityDoor.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace speaker_door_test {

namespace {

constexpr int16_t kOpenSwitch = 74;
constexpr int16_t kAlarmSwitch = 75;
constexpr int16_t kFloor = 200;
// The doors place themselves at its middle: (280 + 360) / 2 = 320 and (150 + 200) / 2 = 175, the
// position the security door test expects.
constexpr MapRect kRect{280, 150, 360, kFloor};

// Zero counts as having no digits, which is why joining 57 with 0 gives 57 and not 570. A join
// shifts the first part by the digit count of the second: 57 * 10 + 8 = 578. The largest pair
// gives 65535 * 100000 + 65535, more than 32 bits can hold.
TEST(DigitsTest, CountJoinAndAt)
{
    EXPECT_EQ(Digits_Count(0), 0);
    EXPECT_EQ(Digits_Count(7), 1);
    EXPECT_EQ(Digits_Count(578), 3);
    EXPECT_EQ(Digits_Join(57, 8), 578u);
    EXPECT_EQ(Digits_Join(57, 0), 57u);
    EXPECT_EQ(Digits_Join(65535, 65535), 6553565535u) << "two five-digit parts do not wrap";
    EXPECT_EQ(Digits_At(578, 0, 0), 5);
    EXPECT_EQ(Digits_At(578, 1, 0), 7);
    EXPECT_EQ(Digits_At(578, 2, 3), 8);
    EXPECT_EQ(Digits_At(578, 3, 0), 0) << "past the last digit";
    EXPECT_EQ(Digits_At(0, 0, 0), 0);
}

class SpeakerDoorTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        ASSERT_NE(Mech_MakeAnim(6027, {{1512, 1}, {1528, 2}}), nullptr);
        // Say pushes through the global while the tests read lastWord through words_; both have to
        // be the same object.
        words_ = new WordMemory;
        gWordMemory = words_;
    }
    template <class Layout> void Place(MapRecordType type, const Layout& r)
    {
        placed_ = Level({{0, kFloor, 740, kFloor}}, {PathRecord_Of(type, kRect, r)});
    }
    // The hero walks from the left into the rectangle and stops there.
    Kiv* WalkIn()
    {
        Kiv* hero = DropHero(kFixedOne, 200, kFloor, 60);
        // Zeroed after the drop, so a 1 seen later in either switch was put there by the door.
        SwitchTable_Set(kOpenSwitch, 0);
        SwitchTable_Set(kAlarmSwitch, 0);
        PadScript_Start(PadScript_Parse("hold Right 30"));
        // Ends 20 units inside the left edge, at x 300, or after 80 frames if he never gets that
        // far; the range checks below then report it.
        for (int f = 0; f < 80 && hero->x < U(kRect.left + 20); ++f) {
            Harness_StepFrames(1);
        }
        // Replaces the hold, so he stops. The 20 frames after it also give the door time to notice
        // and greet him, and the tests count on finding it listening when this returns.
        PadScript_Start(PadScript_Parse("wait 1"));
        Harness_StepFrames(20);
        EXPECT_GE(hero->x, U(kRect.left));
        EXPECT_LE(hero->x, U(kRect.right));
        return hero;
    }
    // Steps until the predicate holds; the frame it held in, or -1.
    template <class F> int32_t Until(F done, int limit = 400)
    {
        // The predicate is tested before each step, so one that already holds returns the current
        // frame without moving time on. Results are frame numbers, and the tests subtract them to
        // measure delays exactly.
        for (int f = 0; f < limit; ++f) {
            if (done()) {
                return gFrameCounter;
            }
            Harness_StepFrames(1);
        }
        return -1;
    }
    static void Say(SpokenWord word) { gWordMemory->PushWord(uint8_t(word)); }
    WordMemory* words_ = nullptr;
    std::vector<PathRecordPlacement> placed_;
};

// The two parts join to 578, so the door speaks and expects three words, one each for 5, 7 and 8.
SecurityDoorRecord CodeDoor()
{
    SecurityDoorRecord r;
    r.switchId = kOpenSwitch;
    r.codeFirst = 57;
    r.codeSecond = 8;
    return r;
}

TEST_F(SpeakerDoorTest, TheSecurityDoorSaysItsCodeAndOpensToItSaidBack)
{
    Place(MapRecordType::SecurityDoor, CodeDoor());
    auto* door = new SecurityDoor(Record(placed_, 0), Id(placed_, 0));
    EXPECT_FALSE(door->anim.flags & AnimFlag::Visible) << "dark until somebody comes";
    EXPECT_EQ(door->x, U(320));
    EXPECT_EQ(door->y, U(175));
    Kiv* hero = WalkIn();
    EXPECT_TRUE(door->anim.flags & AnimFlag::Visible);
    EXPECT_EQ(door->state, SecurityDoorState::Listen) << "greeted him and listens";

    Say(SpokenWord::GrelHi);
    std::vector<int32_t> said;
    for (int f = 0; f < 200 && door->state != SecurityDoorState::AwaitAnswer; ++f) {
        const SecurityDoorState before = door->state;
        Harness_StepFrames(1);
        // Notes the frame in which each digit ends: 5 and 7 lead into DigitPause, 8 into
        // AwaitAnswer. Comparing with the state before the step keeps the frames spent waiting in
        // a pause from being counted.
        if (before != door->state &&
            (door->state == SecurityDoorState::DigitPause || door->state == SecurityDoorState::AwaitAnswer)) {
            said.push_back(gFrameCounter);
        }
    }
    ASSERT_EQ(said.size(), 3u) << "578: three digits";
    // 30 frames of pause run out on frame 31, and the next digit takes one more: 32.
    EXPECT_EQ(said[1] - said[0], 32) << "a pause of 30 frames (passed the frame after) and the next digit";
    EXPECT_EQ(said[2] - said[1], 32);
    EXPECT_EQ(door->codeWordCount, 3);
    EXPECT_EQ(door->codeWords[0], uint8_t(SpokenWord::GrelNonsense));
    EXPECT_EQ(door->codeWords[1], uint8_t(SpokenWord::GrelMoreNonsense));
    EXPECT_EQ(door->codeWords[2], uint8_t(SpokenWord::GrelLaugh));

    Harness_StepFrames(5);
    Say(SpokenWord::GrelNonsense);
    Harness_StepFrames(8);
    Say(SpokenWord::GrelMoreNonsense);
    Harness_StepFrames(8);
    Say(SpokenWord::GrelLaugh);
    const int32_t answered = gFrameCounter;
    const int32_t opened = Until([] { return SwitchTable_Get(kOpenSwitch) == 1; });
    EXPECT_EQ(opened, answered + 1 + 16) << "matched the frame after, accepted when 15 frames have passed";
    EXPECT_EQ(door->state, SecurityDoorState::Opened);
    EXPECT_FALSE(door->anim.flags & AnimFlag::Visible);
    Remove(hero);

    // The opened state has to outlive the object: the door is removed first, then a second one is
    // built from the same record and must start out opened.
    door->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    EXPECT_EQ(Record(placed_, 0).state(), 2) << "remembered opened";
    auto* again = new SecurityDoor(Record(placed_, 0), Id(placed_, 0));
    EXPECT_EQ(again->state, SecurityDoorState::Opened) << "made again opened, and silent";
    EXPECT_EQ(again->opened, 1);
}

TEST_F(SpeakerDoorTest, TheSecurityDoorRefusesTheHerosWordAndSilence)
{
    Place(MapRecordType::SecurityDoor, CodeDoor());
    auto* door = new SecurityDoor(Record(placed_, 0), Id(placed_, 0));
    Kiv* hero = WalkIn();
    ASSERT_EQ(door->state, SecurityDoorState::Listen);
    // The word comes from the real hero through the pad here, not through Say, so the path from
    // button to word memory is covered too.
    PadScript_Start({PadBit::Word1});
    const int32_t wrong = Until([&] { return door->state == SecurityDoorState::Wrong; }, 20);
    ASSERT_GE(wrong, 0) << "his word is no greeting";
    EXPECT_EQ(words_->lastWord, int16_t(SpokenWord::KivHello)) << "the word he said";
    const int32_t idle = Until([&] { return door->state == SecurityDoorState::Idle; });
    EXPECT_EQ(idle, wrong + 16 + 16) << "the alarm tone, then the low tone";
    EXPECT_EQ(SwitchTable_Get(kOpenSwitch), 0);
    const int32_t greetsAgain = Until([&] { return door->state == SecurityDoorState::Listen; });
    // A refusal costs the hero a 90-frame wait before the next greeting. Giving up on silence does
    // not: further down, two frames in Idle are enough to be listening again.
    EXPECT_EQ(greetsAgain, idle + 91 + 1) << "after 90 frames it greets him again";

    const int32_t gaveUp = Until([&] { return door->state != SecurityDoorState::Listen; });
    EXPECT_EQ(gaveUp, greetsAgain + 151) << "nothing said for 150 frames";
    EXPECT_EQ(door->state, SecurityDoorState::Idle);
    Harness_StepFrames(2);
    EXPECT_EQ(door->state, SecurityDoorState::Listen) << "still there: greeted at once";
    Remove(hero);
}

TEST_F(SpeakerDoorTest, AnAnswerThatStopsHalfWayFailsWhenTheMemoryGoesQuiet)
{
    Place(MapRecordType::SecurityDoor, CodeDoor());
    auto* door = new SecurityDoor(Record(placed_, 0), Id(placed_, 0));
    Kiv* hero = WalkIn();
    Say(SpokenWord::GrelHi);
    Until([&] { return door->state == SecurityDoorState::AwaitAnswer; });
    // Only the 5 of 578 is said. A correct but short answer is not refused at once; the door stays
    // in CheckAnswer until the word memory falls back to -1.
    Say(SpokenWord::GrelNonsense);
    Harness_StepFrames(5);
    EXPECT_EQ(door->state, SecurityDoorState::CheckAnswer) << "waiting for the rest";
    const int32_t wrong = Until([&] { return door->state == SecurityDoorState::Wrong; });
    EXPECT_GE(wrong, 0);
    EXPECT_EQ(words_->lastWord, -1) << "the memory went quiet";
    // Longer than the two refusal tones together (16 + 16 = 32 frames), so the switch is checked
    // after the refusal has run its course.
    Harness_StepFrames(40);
    EXPECT_EQ(SwitchTable_Get(kOpenSwitch), 0);
    Remove(hero);
}

SecretDoorRecord Secret()
{
    SecretDoorRecord r;
    r.scale = 1;
    r.answerSwitchId = kOpenSwitch;
    r.alarmSwitchId = kAlarmSwitch;
    return r;
}

TEST_F(SpeakerDoorTest, TheSecretDoorOpensToTheMorbathWords)
{
    Place(MapRecordType::SecretDoor, Secret());
    auto* door = new SecretDoor(Record(placed_, 0), Id(placed_, 0));
    EXPECT_EQ(door->scale, kFixedOne) << "1 is full scale for this door";
    Kiv* hero = WalkIn();
    EXPECT_EQ(door->state, SecretDoorState::Listen1);
    Say(SpokenWord::MorbathHey);
    // The second word is held back until the door has moved on to Listen2, since each of the two
    // words is heard in its own state.
    Until([&] { return door->state == SecretDoorState::Listen2; });
    Say(SpokenWord::MorbathDoIt);
    // A pushed word is read in the next frame, so the 30-frame timer is counted from there and the
    // switch changes 31 frames after the push.
    const int32_t heard = gFrameCounter + 1;
    const int32_t opened = Until([] { return SwitchTable_Get(kOpenSwitch) == 1; });
    EXPECT_EQ(opened, heard + 30) << "toggled in the frame its timer names";
    EXPECT_EQ(door->state, SecretDoorState::Done);
    EXPECT_EQ(SwitchTable_Get(kAlarmSwitch), 0);
    Remove(hero);
    // Done lasts while the hero stands in the rectangle; his removal is what lets the door return
    // to Idle.
    Until([&] { return door->state == SecretDoorState::Idle; }, 30);
    EXPECT_EQ(door->state, SecretDoorState::Idle) << "he left: ready again";
}

TEST_F(SpeakerDoorTest, TheSecretDoorRaisesItsAlarmAtAHeroWordAndRefusesOtherCreaturesWords)
{
    Place(MapRecordType::SecretDoor, Secret());
    auto* door = new SecretDoor(Record(placed_, 0), Id(placed_, 0));
    Kiv* hero = WalkIn();
    ASSERT_EQ(door->state, SecretDoorState::Listen1);
    PadScript_Start({PadBit::Word1});
    const int32_t heard = Until([&] { return door->state == SecretDoorState::Alarm; }, 20);
    ASSERT_GE(heard, 0);
    const int32_t alarm = Until([] { return SwitchTable_Get(kAlarmSwitch) == 1; });
    EXPECT_EQ(alarm, heard + 30);
    EXPECT_EQ(SwitchTable_Get(kOpenSwitch), 0);

    // The hero has not left, so the door goes back to listening by itself after the alarm, and the
    // same door can serve for the second half of the test.
    Until([&] { return door->state == SecretDoorState::Listen1; });
    Say(SpokenWord::MorbathHey);
    Until([&] { return door->state == SecretDoorState::Listen2; });
    // The first word was right, so this shows that a wrong second word is refused too, within one
    // frame and without opening the door.
    Say(SpokenWord::SkellionHowdy);
    Harness_StepFrames(1);
    EXPECT_EQ(door->state, SecretDoorState::Refuse) << "a word above the Morbath's only refuses";
    Harness_StepFrames(20);
    EXPECT_EQ(SwitchTable_Get(kOpenSwitch), 0);
    Remove(hero);
}

} // namespace

} // namespace speaker_door_test
