// Birds: the scatter by distance and noise, the one take-off sound, waiting birds speeding up, birds made by
// code, flying to a point, circling and the pulse stepped once a frame, and the ambience's owner.
#include "effects/Bird.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Creature.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/world/MapManager.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

// Drives birds through scatter, take-off, flight and circling, and checks their fields together
// with the globals they share: the flock, the ambience, the take-off sound and the pulse. Map
// birds join the flock and react to noise or Bird_ScatterAll, while birds from BirdAtPoint stay
// outside it and take commands. Some tests step whole frames, in which a bird can be deleted, so
// they ask Harness_IsLive before using the pointer; others call Update directly to control the
// exact count. Walker is a bare creature that gives the noise test a character to measure distance
// from.
class Walker : public Creature
{
public:
    explicit Walker(int32_t atX) : Creature(0) { x = atX; }
    void OnCameraChange() override {}
};

class BirdTest : public testing::Test, public EffectsFixture
{
protected:
    void SetUp() override
    {
        Start(Layout::L555);
        ASSERT_NE(PutBirdArt(), nullptr);
        // These globals outlive a test, so they are reset for the counts and sound checks to start
        // from a known state.
        gBirdAmbiencePlaying = 0;
        gBirdTakeOffSoundPlayed = 0;
    }
    void TearDown() override
    {
        gControlledCharacter = nullptr;
        Stop();
    }
    static ResourceHandle PutBirdArt()
    {
        // Perched (5580) and flying (5516) sets of 'Anim' 60, eight frames each.
        ResourceHandle h = PutAnim(60, 5580, 8, 4, std::vector<uint16_t>(8, 0x7FFF), 1, {5516});
        // A handle without data also becomes null, so the single check in SetUp covers both
        // failures.
        return h && ResourceHeap_Data(h) ? h : nullptr;
    }
    Bird* MapBird(int32_t atX)
    {
        // Uses the perched set and 'Anim' id that PutBirdArt stored. The position is set
        // afterwards, in 16.16 fixed point.
        auto* b = new Bird(5580, 41, 20, 60, MapRecordId(0), 0x10000);
        b->x = atX;
        b->y = 100 * 65536;
        return b;
    }
};

TEST_F(BirdTest, ANoiseScattersByTheCharactersDistance)
{
    auto* walker = new Walker(100 * 65536);
    gControlledCharacter = walker;
    struct Case
    {
        int32_t distance; // whole units from the character
        int minWait, maxWait; // frames until the bird moves; -1: it stays
    } cases[] = {{40, 3, 3}, {50, 3, 3}, {80, 12, 21}, {100, 12, 21}, {101, -1, -1}};
    // The distances sit on the edges of the bands: up to 50 the bird moves after exactly 3 frames,
    // up to 100 after 12 to 21, and at 101 it does not react.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance);
        Bird* bird = MapBird((100 + c.distance) * 65536);
        Step(1);
        EventBoard_Post(Event::Noise, EventSender());
        const int32_t startX = bird->x;
        int moved = -1;
        // Thirty frames outlast the longest wait of 21. The bird is checked again after Step,
        // which may have deleted it.
        for (int frame = 1; frame <= 30 && Harness_IsLive(bird); ++frame) {
            Step(1);
            if (Harness_IsLive(bird) && bird->x != startX && moved < 0) {
                moved = frame;
            }
        }
        if (c.minWait < 0) {
            EXPECT_EQ(bird->state, BirdState::Perched);
        } else {
            EXPECT_GE(moved, c.minWait);
            EXPECT_LE(moved, c.maxWait);
        }
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::Bird)) {
            // Each distance needs a fresh bird, so old ones leave the object list before they are
            // destroyed.
            gObjectList->Remove(o);
            o->Destroy(1);
        }
    }
    gControlledCharacter = nullptr;
}

TEST_F(BirdTest, OnlyTheFirstBirdPlaysTheTakeOffSoundAndWaitingBirdsSpeedUp)
{
    Bird* a = MapBird(100 * 65536);
    Bird* b = MapBird(150 * 65536);
    EXPECT_EQ(gBirdFlock->count, 2);
    EXPECT_EQ(gBirdAmbiencePlaying, 1) << "the ambience starts with the first bird";
    Bird_ScatterAll(0);
    EXPECT_EQ(gBirdAmbiencePlaying, 0) << "a scatter stops it";
    const int32_t vx = b->vx;
    EXPECT_LE(a->flapCounter, -10);
    EXPECT_GE(a->flapCounter, -19);
    // Replaces the random wait of 10 to 19 frames, so the six updates below take b past its
    // take-off; a is not updated at all.
    b->flapCounter = -5;
    b->Update();
    EXPECT_EQ(gBirdAmbiencePlaying, 1) << "until the next bird update";
    // The product needs 64 bits: times 67502, a speed of only half a unit (32768) already exceeds
    // 32 bits signed.
    EXPECT_EQ(b->vx, int32_t(int64_t(vx) * 67502 / 65536)) << "3 % faster while it waits";
    for (int i = 0; i < 5; ++i) {
        b->Update();
    }
    EXPECT_EQ(gBirdTakeOffSoundPlayed, 13) << "the first bird to take off marks the scatter's sound as played";
    Engine_DeleteAllObjects();
    EXPECT_EQ(gBirdFlock->count, 0);
    EXPECT_EQ(gBirdAmbiencePlaying, 0) << "a destructor stops the ambience";
}

TEST_F(BirdTest, BirdsMadeByCodeFlyToCircleAndPulse)
{
    Bird* free = Bird::BirdAtPoint(5580, 41, 20, 60, 100 * 65536, 100 * 65536, 0x10000);
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->state, BirdState::FlyingOff);
    EXPECT_EQ(free->outsideFlock, 1);
    // No map bird has been made in this test, so the flock itself may not exist.
    EXPECT_EQ(gBirdFlock ? gBirdFlock->count : 0, 0);
    free->Update();
    EXPECT_NE(free->x, 100 * 65536) << "it flies at once";
    EXPECT_EQ(gBirdTakeOffSoundPlayed, 0) << "without the take-off sound";

    free->FlyTo(200 * 65536, 50 * 65536);
    int frames = 0;
    // The bird is deleted once its flight ends, and the cap of 100 stops the loop if that never
    // happens.
    while (Harness_IsLive(free) && frames < 100) {
        Step(1);
        ++frames;
    }
    EXPECT_EQ(frames, 49) << "dead in the update 47 frames after the command, deleted that frame";

    Bird* c = Bird::BirdAtPoint(5580, 41, 20, 60, 100 * 65536, 100 * 65536, 0x10000);
    c->Circle(150 * 65536, 100 * 65536, 0);
    c->Update();
    // One update turns the bird by 4 from its start angle of 0. The path is an ellipse, reaching
    // 30 units sideways and 35 up and down.
    EXPECT_EQ(c->circleAngle, 4);
    EXPECT_EQ(c->x, 150 * 65536 + Math_Cos(4) * 30);
    EXPECT_EQ(c->y, 100 * 65536 + Math_Sin(4) * 35);

    Bird* p1 = Bird::BirdAtPoint(5580, 41, 20, 60, 0, 0, 0x10000);
    Bird* p2 = Bird::BirdAtPoint(5580, 41, 20, 60, 0, 0, 0x10000);
    p1->CirclePulsing(150 * 65536, 100 * 65536, 0);
    p2->CirclePulsing(150 * 65536, 100 * 65536, 64);
    gBirdPulseRadius = 30;
    gBirdPulseStep = -1;
    // Matches none of the frame numbers used below, so the first update steps the radius from 30
    // to 29.
    gBirdPulseFrame = -1;
    std::vector<int> radii;
    for (int f = 0; f < 62; ++f) {
        // Both birds update under the same frame number, and only the first of them steps the
        // shared radius. It falls to 0 at f = 29, climbs back to 30 at f = 59 and then turns
        // again, a cycle of 60 frames.
        gFrameCounter = 1000 + f;
        p1->Update();
        p2->Update();
        radii.push_back(gBirdPulseRadius);
    }
    EXPECT_EQ(radii[0], 29);
    EXPECT_EQ(radii[29], 0);
    EXPECT_EQ(radii[30], 1);
    EXPECT_EQ(radii[59], 30);
    EXPECT_EQ(radii[60], 29) << "stepped once a frame however many birds circle";
}

} // namespace
