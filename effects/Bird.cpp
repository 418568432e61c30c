// Birds: perching, the scatter, the take-off, flying to a point, circling, and the pigeon ambience.
#include "effects/Bird.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/sound/Sound.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"

#include <new>

// Steps each bird by its state once per update. Map birds sit in the shared flock list until a
// noise makes one of them call Bird_ScatterAll, which starts the countdown to take-off for the
// listed birds; birds made by code skip the list and begin in flight. The birds share one ambience
// flag, one take-off sound flag and one pulsing radius, so a change made by one affects the
// others. Update turns the ambience on again after a destroyed bird or a scatter has stopped it.
PtrArray* gBirdFlock = nullptr;
int16_t gBirdAmbiencePlaying = 0;
int32_t gBirdTakeOffSoundPlayed = 0;
int16_t gBirdPulseRadius = 30;
int16_t gBirdPulseStep = -1;
int32_t gBirdPulseFrame = 0;

namespace {

constexpr int16_t kFlyingSet = 5516;

void StartAmbience()
{
    if (!gBirdAmbiencePlaying) {
        Sound_PlaySequence(SeqId::Pigeons, 0, 1);
        gBirdAmbiencePlaying = 1;
    }
}

void StopAmbience()
{
    if (gBirdAmbiencePlaying) {
        Sound_StopSequence(SeqId::Pigeons);
        gBirdAmbiencePlaying = 0;
    }
}

uint8_t NextRandom()
{
    return gRandomTable[gRandomIndex++];
}

} // namespace

void Bird_InitFlock()
{
    if (!gBirdFlock) {
        gBirdFlock = new (std::nothrow) PtrArray(3);
    }
}

void Bird_FreeFlock()
{
    delete gBirdFlock;
    gBirdFlock = nullptr;
}

Bird::Bird(int16_t frameTable, int16_t width, int16_t height, int16_t animId, int32_t scale_, bool mapBird)
    : AnimatedObject(0)
{
    type = uint16_t(ObjectType::Bird);
    flags |= ObjectFlag::UpdateEnabled;
    ResourceHandle art = ResourceHeap_Find(kResourceTypeAnim, uint32_t(animId), 0, 0);
    if (!InitAnimation(frameTable, width, height, art, 1, 1)) {
        return;
    }
    anim.flags &= uint16_t(~AnimFlag::SemiTransparent);
    if (mapBird) {
        Bird_InitFlock();
        // Remembers whether the push succeeded, so that the destructor removes only a bird that
        // got in.
        inFlock_ = gBirdFlock && gBirdFlock->Push(this);
    }
    scale = scale_;
    anim.scale = scale_;
    anim.layer = scale_ == 0x10000 ? 27 : 8;
    if (mapBird) {
        layer = scale_ == 0x10000 ? 1 : 0;
    }
    // A byte of 0 to 255 gives 0 to 21, so the speed runs from -11 to 10 pixels per update in
    // 16.16; byte 60 gives -6.
    vx = (NextRandom() / 12 - 11) * 65536;
    if (vx < 0) {
        anim.flags |= AnimFlag::FlipX;
    }
    vy = (-4 - (NextRandom() & 3)) * 65536;
    anim.SetFrame(int16_t(NextRandom() & (mapBird ? 7 : 6)));
    StartAmbience();
}

Bird::Bird(int16_t frameTable, int16_t width, int16_t height, int16_t animId, MapRecordId id_, int32_t scale_)
    : Bird(frameTable, width, height, animId, scale_, true)
{
    recordId = int32_t(id_);
    originalId = recordId;
    state = BirdState::Perched;
}

Bird* Bird::BirdAtPoint(int16_t frameTable, int16_t width, int16_t height, int16_t animId, int32_t atX, int32_t atY,
                        int32_t scale_)
{
    auto* bird = new (std::nothrow) Bird(frameTable, width, height, animId, scale_, false);
    if (!bird) {
        return nullptr;
    }
    bird->state = BirdState::FlyingOff;
    // The first update raises this to 1, past the 0 at which the flying set and the take-off sound
    // start, so the bird keeps its given frames and moves at once.
    bird->flapCounter = 0;
    bird->outsideFlock = 1;
    bird->x = bird->previousX = atX;
    bird->y = bird->previousY = atY;
    return bird;
}

Bird::~Bird()
{
    if (inFlock_ && gBirdFlock) {
        gBirdFlock->Remove(this);
    }
    if (recordId != 0) {
        MapRecord_SetState(MapRecordId(recordId), -1, 0, 0);
    }
    StopAmbience();
}

void Bird::FlyOff(int16_t immediately)
{
    if (state == BirdState::FlyingOff) {
        return;
    }
    state = BirdState::FlyingOff;
    // Update counts up to 0 for the take-off: -1 gets there on the next update, while a random
    // byte of 47 gives -17 and takes 17 updates.
    flapCounter = immediately ? int16_t(-1) : int16_t(-10 - NextRandom() % 10);
}

void Bird_ScatterAll(int16_t immediately)
{
    for (int16_t i = 0; gBirdFlock && i < gBirdFlock->count && gBirdFlock->items[i]; ++i) {
        static_cast<Bird*>(gBirdFlock->items[i])->FlyOff(immediately);
    }
    // Cleared so that the first bird to take off plays the sound for the whole flock.
    gBirdTakeOffSoundPlayed = 0;
    StopAmbience();
}

void Bird::FlyTo(int32_t toX, int32_t toY)
{
    targetX = toX;
    targetY = toY;
    state = BirdState::FlyingTo;
    flyToEndFrame = gFrameCounter + 47;
}

void Bird::Circle(int32_t centreX, int32_t centreY, uint8_t startAngle)
{
    targetX = centreX;
    targetY = centreY;
    circleAngle = startAngle;
    state = BirdState::Circling;
}

void Bird::CirclePulsing(int32_t centreX, int32_t centreY, uint8_t startAngle)
{
    Circle(centreX, centreY, startAngle);
    state = BirdState::CirclingPulsing;
}

void Bird::CircleStep(int32_t radiusX)
{
    circleAngle = uint8_t(circleAngle + 4);
    previousX = x;
    previousY = y;
    // The product is 64-bit: radius 30 at full scale is already 1,966,080 before the cosine
    // multiplies it.
    x = targetX + int32_t(int64_t(Math_Cos(circleAngle)) * radiusX * scale / 65536);
    y = targetY + int32_t(int64_t(Math_Sin(circleAngle)) * 35 * scale / 65536);
}

void Bird::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    StartAmbience();
    switch (state) {
    case BirdState::Perched:
        if (EventBoard_Get(Event::LoudNoise)) {
            Bird_ScatterAll(0);
        } else if (EventBoard_Get(Event::Noise) && gControlledCharacter &&
                   gControlledCharacter->Has(ObjectFlag::Animated)) {
            const auto* character = static_cast<const AnimatedObject*>(gControlledCharacter);
            const int32_t block = Grid_BlockWidth(scale);
            if (IsWithinX(block * 2, character)) {
                Bird_ScatterAll(1);
            }
            // A character within two blocks passes this test too, but FlyOff ignores birds already
            // leaving, so the immediate start stands.
            if (IsWithinX(block * 4, character)) {
                Bird_ScatterAll(0);
            }
        }
        break;
    case BirdState::FlyingOff: {
        ++flapCounter;
        if (flapCounter == 0) {
            anim.SetAnimation(kFlyingSet, nullptr);
            if (gBirdTakeOffSoundPlayed == 0) {
                gBirdTakeOffSoundPlayed = 13;
                Sfx_Play(13, 0, 0x10000);
            }
        }
        if (flapCounter > 0) {
            x += vx;
            y += vy;
        }
        // Speed grows by 3% per update, even during the countdown: after 17 waiting updates the
        // bird leaves about 1.65 times faster.
        vx = int32_t(int64_t(vx) * 67502 / 65536);
        vy = int32_t(int64_t(vy) * 67502 / 65536);
        const uint8_t r = NextRandom();
        // The bird turns back at a count of 18 to 25; at 22, with a second draw of 5, the counter
        // restarts at 22 + 5 - 25 = 2.
        if (flapCounter >= 25 - (r & 7)) {
            flapCounter = int16_t(flapCounter + (NextRandom() & 7) - 25);
            vx = -vx;
        }
        if (vx < 0) {
            anim.flags |= AnimFlag::FlipX;
        } else {
            anim.flags &= uint16_t(~AnimFlag::FlipX);
        }
        break;
    }
    case BirdState::FlyingTo: {
        if (gFrameCounter > flyToEndFrame) {
            flags |= ObjectFlag::Dead;
        }
        const int32_t aimX = FacesLeft() ? targetX + 4 * 65536 : targetX - 4 * 65536;
        // Covering an eighth of the remaining way per update slows the bird as it nears: 80 pixels
        // off, it moves 10, then 8.75.
        vx = (aimX - x) / 8;
        vy = (targetY - y) / 8;
        x += vx;
        y += vy;
        return;
    }
    case BirdState::Circling:
        CircleStep(30);
        return;
    case BirdState::CirclingPulsing:
        // Several birds can share this radius, so the frame check steps it once per frame however
        // many circle.
        if (gBirdPulseFrame != gFrameCounter) {
            gBirdPulseFrame = gFrameCounter;
            gBirdPulseRadius = int16_t(gBirdPulseRadius + gBirdPulseStep);
            if (gBirdPulseRadius <= 0) {
                gBirdPulseStep = 1;
            } else if (gBirdPulseRadius >= 30) {
                gBirdPulseStep = -1;
            }
        }
        CircleStep(gBirdPulseRadius);
        return;
    }
    // Only perched birds and those flying off get here; the guided ones return earlier and may
    // leave the view without dying.
    if (!gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        flags |= ObjectFlag::Dead;
    }
}
