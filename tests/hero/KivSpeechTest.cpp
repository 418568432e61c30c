// The hero's words with real workers: each button said standing and crouched (voice, word, gesture, noise),
// two buttons in one gesture, the slap that anger becomes and the touch of sympathy, heard and answered.
#include "engine/core/SpokenWord.h"
#include "engine/core/WordMemory.h"
#include "engine/sound/SoundTables.h"
#include "creatures/tessuk/Tessuk.h"
#include "engine/core/Engine.h"
#include "tests/hero/HeroFixture.h"

#include <algorithm>

namespace {

// A worker standing by for the hero's hands: where it stands, the motion it is in, and each hit it took
// with the hero's motion and frame at that moment.
class StandingWorker : public Creature
{
public:
    StandingWorker(int16_t atX, int16_t motion = 0) : Creature(0)
    {
        type = uint16_t(ObjectType::Tessuk);
        x = U(atX);
        y = U(200);
        currentMotion = motion;
        if (const Kiv* hero = Kiv_Get()) {
            layer = hero->layer; // the hero's searches look in his own layer
        }
    }
    ObjectBox GetBoundingBox(int16_t) const override
    {
        return ObjectBox{int16_t((x >> 16) - 10), int16_t((y >> 16) - 50), int16_t((x >> 16) + 10), int16_t(y >> 16)};
    }
    int16_t TakeDamage(GameObject* attacker) override
    {
        const auto* hero = dynamic_cast<Kiv*>(attacker);
        hits.push_back({hero ? hero->currentMotion : int16_t(-1), hero ? hero->anim.frameIndex : int16_t(-1)});
        return 1;
    }
    struct Hit
    {
        int16_t motion, frame;
    };
    std::vector<Hit> hits;
};

class KivSpeechTest : public HeroWorldTest
{
protected:
    void SetUp() override
    {
        HeroWorldTest::SetUp();
        Words();
    }
    void Words()
    {
        words = new WordMemory;
        gWordMemory = words;
    }
    void Fresh()
    {
        gPadInput.StopDemo();
        Engine_DeleteAllObjects();
        gHero = kNoHero;
        gControlledCharacter = nullptr;
        events = new EventRecorder;
        Words();
    }
    Kiv* Hero(int16_t atX)
    {
        Lines({{0, 200, 740, 200}});
        return DropHero(kFixedOne, atX, 170, 40);
    }
    // The pad bits held frame by frame: idle frames, then each entry for one frame, then quiet.
    HeroTrace Press(Kiv* hero, std::vector<uint32_t> held, int frames)
    {
        held.resize(size_t(frames), 0);
        PadScript_Start(held);
        HeroTrace trace;
        for (int f = 0; f < frames; ++f) {
            Harness_StepFrames(1);
            trace.Record(hero, gFrameCounter);
        }
        return trace;
    }
    static bool Passed(const HeroTrace& t, int16_t motion)
    {
        const std::vector<int16_t> m = t.Motions();
        return std::find(m.begin(), m.end(), motion) != m.end();
    }
    // How often a hero voice was heard.
    static int Heard(const SoundRecorder& s, int16_t voice)
    {
        struct Note
        {
            int16_t voice, program, note;
        };
        static constexpr Note kNotes[] = {{3, 24, 60},  {4, 24, 61},  {5, 24, 62},  {6, 24, 63},  {8, 24, 67},
                                          {17, 23, 60}, {19, 23, 69}, {20, 23, 70}, {25, 23, 66}, {27, 23, 63},
                                          {28, 23, 62}};
        if (voice == 26) {
            return s.CountSequence(SoundCallKind::Sequence, SeqId::StopIt);
        }
        for (const Note& n : kNotes) {
            if (n.voice == voice) {
                return s.CountNotes(n.program, n.note);
            }
        }
        return -1;
    }

    WordMemory* words = nullptr;
};

struct WordCase
{
    uint32_t button;
    int16_t voice;
    SpokenWord word;
    int16_t standing, crouched;
};
const WordCase kWordCases[] = {
    {PadBit::Word2, 4, SpokenWord::KivFollowMe, KivMotion::Speak1, KivMotion::CrouchSpeak1},
    {PadBit::Word3, 6, SpokenWord::KivWait, KivMotion::Speak2, KivMotion::CrouchSpeak2},
    {PadBit::Word1, 3, SpokenWord::KivHello, KivMotion::Speak3, KivMotion::CrouchSpeak1},
    {PadBit::Word4, 25, SpokenWord::KivWork, KivMotion::Speak4, KivMotion::CrouchSpeak2},
    {PadBit::Word6, 17, SpokenWord::KivAllOfYou, KivMotion::Speak3, KivMotion::CrouchSpeak2},
    {PadBit::Word5, 5, SpokenWord::KivAnger, KivMotion::Speak2, KivMotion::CrouchSpeak1},
    {PadBit::Word8, 26, SpokenWord::KivStopIt, KivMotion::Speak1, KivMotion::CrouchSpeak2},
    {PadBit::Word7, 28, SpokenWord::KivSympathy, KivMotion::Speak4, KivMotion::CrouchSpeak1},
};

TEST_F(KivSpeechTest, EveryWordStandingAndCrouched)
{
    for (const WordCase& c : kWordCases) {
        for (bool crouched : {false, true}) {
            const std::string name = std::to_string(int(c.word)) + (crouched ? " crouched" : " standing");
            Fresh();
            Kiv* hero = Hero(100);
            std::vector<uint32_t> held;
            if (crouched) {
                held.assign(12, PadBit::Down);
                held.resize(24, 0);
            }
            held.push_back(c.button);
            SoundRecorder heard;
            const int32_t posBefore = words->ringPos;
            const HeroTrace trace = Press(hero, held, 60);
            EXPECT_TRUE(Passed(trace, crouched ? c.crouched : c.standing)) << name;
            if (!crouched) {
                EXPECT_TRUE(Passed(trace, KivMotion::SpeakStart)) << name;
                EXPECT_EQ(trace.rows.back().motion, KivMotion::Idle) << name;
            } else {
                EXPECT_EQ(trace.rows.back().motion, KivMotion::Crouch) << name;
            }
            EXPECT_EQ(words->lastWord, int16_t(c.word)) << name;
            EXPECT_NE(words->ringPos, posBefore) << name;
            EXPECT_EQ(Heard(heard, c.voice), 1) << name;
            EXPECT_GE(events->Count(Event::LoudNoise, hero), 1) << name;
        }
    }
}

// Two buttons in one gesture: the earlier row is said, the other is lost; a word pressed during a gesture is
// said when it ends.
TEST_F(KivSpeechTest, TwoWordsInOneGestureAndAWordDuringOne)
{
    Kiv* hero = Hero(100);
    SoundRecorder heard;
    Press(hero, {PadBit::Word1 | PadBit::Word2}, 40);
    EXPECT_EQ(words->lastWord, int16_t(SpokenWord::KivFollowMe));
    EXPECT_EQ(Heard(heard, 4), 1);
    EXPECT_EQ(Heard(heard, 3), 0) << "hello is lost";

    SoundRecorder again;
    std::vector<uint32_t> held = {PadBit::Word3};
    held.resize(10, 0);
    held.push_back(PadBit::Word4); // inside the wait gesture
    const HeroTrace trace = Press(hero, held, 60);
    EXPECT_EQ(Heard(again, 6), 1);
    EXPECT_EQ(Heard(again, 25), 1);
    EXPECT_EQ(words->lastWord, int16_t(SpokenWord::KivWork));
    const std::vector<int16_t> m = trace.Motions();
    const auto wait = std::find(m.begin(), m.end(), KivMotion::Speak2);
    ASSERT_NE(wait, m.end());
    EXPECT_NE(std::find(wait, m.end(), KivMotion::Speak4), m.end()) << "work after wait";
}

// Anger next to a worker slaps it at frame 5; two blocks away the slap is played and hits nothing; a worker
// that is knocked down is passed over for the next one there. Neither is a word.
TEST_F(KivSpeechTest, TheSlap)
{
    struct Case
    {
        const char* name;
        int16_t blocks; // from him to the worker
        bool firstKnockedDown;
        int hitsOnFirst, hitsOnSecond;
    };
    const Case cases[] = {
        {"one block", 1, false, 1, 0},
        {"two blocks", 2, false, 0, 0},
        {"the knocked-down one passed over", 1, true, 0, 1},
    };
    for (const Case& c : cases) {
        Fresh();
        Kiv* hero = Hero(150);
        const int16_t at = int16_t((hero->x >> 16) + c.blocks * 25);
        auto* first = new StandingWorker(at, c.firstKnockedDown ? int16_t(TessukMotion::KnockedDown) : int16_t(0));
        auto* second = c.firstKnockedDown ? new StandingWorker(at) : nullptr;
        SoundRecorder heard;
        const HeroTrace trace = Press(hero, {PadBit::Word5}, 40);
        EXPECT_TRUE(Passed(trace, KivMotion::Slap)) << c.name;
        EXPECT_FALSE(Passed(trace, KivMotion::Speak2)) << c.name;
        EXPECT_EQ(words->lastWord, -1) << c.name << ": a slap is not a word";
        EXPECT_EQ(Heard(heard, 5), 0) << c.name;
        EXPECT_EQ(int(first->hits.size()), c.hitsOnFirst) << c.name;
        if (second) {
            EXPECT_EQ(int(second->hits.size()), c.hitsOnSecond) << c.name;
        }
        for (StandingWorker* w : std::vector<StandingWorker*>{first, second}) {
            for (const StandingWorker::Hit& h : w ? w->hits : std::vector<StandingWorker::Hit>{}) {
                EXPECT_EQ(h.motion, KivMotion::Slap) << c.name;
                EXPECT_EQ(h.frame, 5) << c.name;
            }
        }
        EXPECT_EQ(trace.rows.back().motion, KivMotion::Idle) << c.name;
    }
    // Anger with nobody in front is a word.
    Fresh();
    Kiv* hero = Hero(100);
    SoundRecorder heard;
    const HeroTrace trace = Press(hero, {PadBit::Word5}, 40);
    EXPECT_TRUE(Passed(trace, KivMotion::Speak2));
    EXPECT_EQ(words->lastWord, int16_t(SpokenWord::KivAnger));
    EXPECT_EQ(Heard(heard, 5), 1);
}

// Sympathy next to a worker: the word is pushed without its voice, the touch reaches the worker at frame 4
// and the comforting voice plays; with nobody there it is said as a word.
TEST_F(KivSpeechTest, Sympathy)
{
    for (bool near : {true, false}) {
        Fresh();
        Kiv* hero = Hero(150);
        auto* worker = new StandingWorker(int16_t((hero->x >> 16) + (near ? 25 : 100)));
        SoundRecorder heard;
        const HeroTrace trace = Press(hero, {PadBit::Word7}, 50);
        EXPECT_EQ(words->lastWord, int16_t(SpokenWord::KivSympathy)) << near;
        EXPECT_EQ(Passed(trace, KivMotion::Sympathize), near);
        EXPECT_EQ(Passed(trace, KivMotion::SympathizeEnd), near);
        EXPECT_EQ(Heard(heard, 28), near ? 0 : 1);
        EXPECT_EQ(Heard(heard, 27), near ? 1 : 0);
        ASSERT_EQ(worker->hits.size(), near ? 1u : 0u);
        if (near) {
            EXPECT_EQ(worker->hits[0].motion, KivMotion::Sympathize);
            EXPECT_EQ(worker->hits[0].frame, 4);
        }
        EXPECT_EQ(trace.rows.back().motion, KivMotion::Idle) << near;
    }
}

} // namespace
