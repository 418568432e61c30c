// The flying guard's motion table: each motion only picks the next animation from this frame's wanted direction
// (dirX, dirY) and the facing; the lever pull and the queued speech happen at their frames.
#include "creatures/flying_grel/FlyingGrel.h"

#include "creatures/grel/Grel.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/SpokenWord.h"
#include "engine/core/WordMemory.h"
#include "mechanisms/LeverBase.h"

#include <cstdlib>

namespace {

constexpr int32_t kTenth = 0x199A; // 0.1

using Motion = void (FlyingGrel::*)();
// Indexed by currentMotion, so the order has to follow the FlyingGrelMotion values.
// M_HoverToAscend and M_FlyToDescend each stand in two places and serve two motions.
const Motion kMotions[kFlyingGrelMotionCount] = {
    &FlyingGrel::M_Hover,         &FlyingGrel::M_Fly,           &FlyingGrel::M_Turn,
    &FlyingGrel::M_Descend,       &FlyingGrel::M_DescendTurn,   &FlyingGrel::M_Ascend,
    &FlyingGrel::M_AscendTurn,    &FlyingGrel::M_PullLever,     &FlyingGrel::M_Speak,
    &FlyingGrel::M_Still,         &FlyingGrel::M_FlyToHover,    &FlyingGrel::M_HoverToAscend,
    &FlyingGrel::M_FlyToDescend,  &FlyingGrel::M_AscendToFly,   &FlyingGrel::M_DescendToFly,
    &FlyingGrel::M_TurnToFly,     &FlyingGrel::M_HoverToFly,    &FlyingGrel::M_FlyToDescend,
    &FlyingGrel::M_DescendToHover, &FlyingGrel::M_BumpFloor,    &FlyingGrel::M_BumpCeiling,
    &FlyingGrel::M_AscendToHover, &FlyingGrel::M_AscendTurnB,   &FlyingGrel::M_DescendTurnB,
    &FlyingGrel::M_HoverToAscend, &FlyingGrel::M_TurnBackToFly,
};

// The word a possessed guard's speech puts into the word memory; 0 for none.
uint8_t WordOfSpeech(int16_t speech)
{
    switch (speech) {
    case 0: return uint8_t(SpokenWord::GrelHi);
    case 1: return uint8_t(SpokenWord::GrelHeel);
    case 2: return uint8_t(SpokenWord::GrelGetHim);
    case 3: return uint8_t(SpokenWord::GrelLaugh);
    case 5: return uint8_t(SpokenWord::GrelNonsense);
    case 6: return uint8_t(SpokenWord::GrelLookOut);
    case 7: return uint8_t(SpokenWord::GrelMoreNonsense);
    case 8: return uint8_t(SpokenWord::GrelHalt);
    default: return 0;
    }
}

} // namespace

// An index outside the table falls back to Hover. The lookup comes right after, so it relies on
// SetMotion having updated currentMotion by then.
void FlyingGrel::RunMotion()
{
    if (currentMotion < 0 || currentMotion >= kFlyingGrelMotionCount) {
        SetMotion(FlyingGrelMotion::Hover);
    }
    const Motion motion = kMotions[currentMotion];
    (this->*motion)();
}

bool FlyingGrel::AtEnd() const
{
    return (anim.state & AnimState::LastFrame) != 0;
}

// Toggles the mirroring, so a second call undoes the first; M_Turn uses that to try out the other
// side.
void FlyingGrel::Flip()
{
    anim.flags ^= AnimFlag::FlipX;
}

// Common exit of the motions that lead into level flight. A vertical wish comes before a
// horizontal one and drops the bob table; Fly fades out the offset that remains.
void FlyingGrel::AfterFlight()
{
    if (dirY < 0) {
        bobTable = nullptr;
        bobIndex = 0;
        SetMotion(FlyingGrelMotion::FlyToAscend);
    } else if (dirY > 0) {
        bobTable = nullptr;
        bobIndex = 0;
        SetMotion(FlyingGrelMotion::FlyToDescend);
    } else if (dirX == 0) {
        SetMotion(FlyingGrelMotion::FlyToHover);
    } else {
        SetMotion(IsHeadingForward() ? FlyingGrelMotion::Fly : FlyingGrelMotion::TurnToFly);
    }
}

// Restarts bob 2 whenever its table has run out, so hovering keeps swaying. Unlike M_Fly, it looks
// at the horizontal wish first.
void FlyingGrel::M_Hover()
{
    if (!bobTable) {
        StartBob(2);
    }
    if (dirX != 0) {
        if (!IsHeadingForward()) {
            SetMotion(FlyingGrelMotion::Turn);
        } else {
            StartBob(1);
            SetMotion(FlyingGrelMotion::HoverToFly);
        }
    } else if (dirY != 0) {
        SetMotion(dirY < 0 ? FlyingGrelMotion::HoverToAscend : FlyingGrelMotion::HoverToDescend);
    }
}

// Climbing and sinking take precedence here, so a reversal of direction is handled only in level
// flight.
void FlyingGrel::M_Fly()
{
    if (dirY < 0) {
        SetMotion(FlyingGrelMotion::FlyToAscend);
    } else if (dirY > 0) {
        SetMotion(FlyingGrelMotion::FlyToDescend);
    } else if (dirX == 0) {
        SetMotion(FlyingGrelMotion::FlyToHover);
    } else if (!IsHeadingForward()) {
        StartBob(3);
        SetMotion(FlyingGrelMotion::TurnToFly);
    }
}

void FlyingGrel::M_Turn()
{
    // A wish to move sideways cuts the turn short at this frame. Flipping first lets
    // IsHeadingForward judge the new side. A guard facing right that wants left flips, finds it
    // matches, flips back and plays TurnBackToFly, which flips it left at its end. One that wants
    // right again stays flipped and TurnToFly brings it back.
    if (anim.frameIndex == 4 && dirX != 0) {
        Flip();
        if (dirY != 0) {
            bobTable = nullptr;
            bobIndex = 0;
            SetMotion(dirY < 0 ? FlyingGrelMotion::FlyToAscend : FlyingGrelMotion::FlyToDescend);
        } else if (IsHeadingForward()) {
            Flip();
            SetMotion(FlyingGrelMotion::TurnBackToFly);
        } else {
            SetMotion(FlyingGrelMotion::TurnToFly);
        }
        return;
    }
    // With no sideways wish at frame 4 the turn plays out, and the facing changes on its last
    // frame.
    if (AtEnd()) {
        Flip();
        SetMotion(dirY < 0 ? FlyingGrelMotion::HoverToAscend
                           : dirY > 0 ? FlyingGrelMotion::HoverToDescend : FlyingGrelMotion::Hover);
    }
}

// Reversing comes first; otherwise sinking lasts as long as dirY stays positive, and then dirX
// decides between flying level and hovering.
void FlyingGrel::M_Descend()
{
    if (dirX != 0 && !IsHeadingForward()) {
        SetMotion(FlyingGrelMotion::DescendTurn);
    } else if (dirY <= 0) {
        SetMotion(dirX != 0 ? FlyingGrelMotion::DescendToFly : FlyingGrelMotion::DescendToHover);
    }
}

void FlyingGrel::M_DescendTurn()
{
    if (!AtEnd()) {
        return;
    }
    // The new facing must be in place before the heading test. If the wish has swung back during
    // the turn, another turn starts.
    Flip();
    if (dirX == 0 || IsHeadingForward()) {
        SetMotion(dirY > 0 ? FlyingGrelMotion::Descend
                           : dirX != 0 ? FlyingGrelMotion::DescendToFly : FlyingGrelMotion::DescendToHover);
    } else {
        SetMotion(FlyingGrelMotion::DescendTurn);
    }
}

void FlyingGrel::M_Ascend()
{
    if (dirX != 0 && !IsHeadingForward()) {
        SetMotion(FlyingGrelMotion::AscendTurn);
    } else if (dirY >= 0) {
        SetMotion(dirX != 0 ? FlyingGrelMotion::AscendToFly : FlyingGrelMotion::AscendToHover);
    }
}

// Same order as M_DescendTurn with the vertical sign reversed: finish, flip, then judge the
// heading.
void FlyingGrel::M_AscendTurn()
{
    if (!AtEnd()) {
        return;
    }
    Flip();
    if (dirX == 0 || IsHeadingForward()) {
        SetMotion(dirY < 0 ? FlyingGrelMotion::Ascend
                           : dirX != 0 ? FlyingGrelMotion::AscendToFly : FlyingGrelMotion::AscendToHover);
    } else {
        SetMotion(FlyingGrelMotion::AscendTurn);
    }
}

// Pulls on the first frame and clears leverId so that a later step cannot pull again. A lever that
// is dead or no longer found is skipped while the animation plays on. Pull gets 1 when the lever
// stands to the right of the guard.
void FlyingGrel::M_PullLever()
{
    if (anim.frameIndex <= 0 && leverId != -1) {
        GameObject* o = gObjectIds ? gObjectIds->Find(leverId) : nullptr;
        if (auto* lever = dynamic_cast<LeverBase*>(o); lever && !lever->Has(ObjectFlag::Dead)) {
            lever->Pull(x < lever->x ? 1 : 0);
        }
        leverId = -1;
    }
    if (AtEnd()) {
        SetMotion(FlyingGrelMotion::Hover);
    }
}

// The queued speech starts from frame 1. Clearing SpeechPending first makes it sound once and lets
// ReadPossessedInput accept the next. The word memory is fed only under direct control.
void FlyingGrel::M_Speak()
{
    if (anim.frameIndex >= 1 && (flightFlags & FlightFlag::SpeechPending)) {
        flightFlags &= uint16_t(~FlightFlag::SpeechPending);
        if (brain == FlyingGrelBrain::Controlled && gWordMemory) {
            if (const uint8_t word = WordOfSpeech(speechIndex)) {
                gWordMemory->PushWord(word);
            }
        }
        Grel_PlaySpeech(speechIndex, 0, speechPitch, this);
        EventBoard_Post(Event::LoudNoise, this);
    }
    if (AtEnd()) {
        SetMotion(FlyingGrelMotion::Hover);
    }
}

void FlyingGrel::M_FlyToHover()
{
    if (AtEnd()) {
        SetMotion(FlyingGrelMotion::Hover);
    }
}

void FlyingGrel::M_HoverToAscend()
{
    if (!AtEnd()) {
        return;
    }
    // A sideways wish goes on to Ascend without a look at dirY; if the climb is no longer wanted,
    // M_Ascend leads over to level flight on its next run.
    if (dirX != 0) {
        SetMotion(IsHeadingForward() ? FlyingGrelMotion::Ascend : FlyingGrelMotion::AscendTurn);
    } else {
        SetMotion(dirY < 0 ? FlyingGrelMotion::Ascend : FlyingGrelMotion::AscendToHover);
    }
}

// Mirror of M_HoverToAscend for sinking, used for entry from hovering as well as from flight.
void FlyingGrel::M_FlyToDescend()
{
    if (!AtEnd()) {
        return;
    }
    if (dirX != 0) {
        SetMotion(IsHeadingForward() ? FlyingGrelMotion::Descend : FlyingGrelMotion::DescendTurn);
    } else {
        SetMotion(dirY > 0 ? FlyingGrelMotion::Descend : FlyingGrelMotion::DescendToHover);
    }
}

// Leaves dirX unread, since M_Fly sorts out a stop or a reversal on its next run.
void FlyingGrel::M_AscendToFly()
{
    if (AtEnd()) {
        SetMotion(dirY <= 0 ? FlyingGrelMotion::Fly : FlyingGrelMotion::FlyToDescend);
    }
}

void FlyingGrel::M_DescendToFly()
{
    if (AtEnd()) {
        AfterFlight();
    }
}

// The flip has to precede AfterFlight, which picks Fly or another turn by the facing.
void FlyingGrel::M_TurnToFly()
{
    if (AtEnd()) {
        Flip();
        AfterFlight();
    }
}

void FlyingGrel::M_HoverToFly()
{
    if (AtEnd()) {
        AfterFlight();
    }
}

void FlyingGrel::M_DescendToHover()
{
    if (AtEnd()) {
        SetMotion(dirY < 0 ? FlyingGrelMotion::HoverToAscend : FlyingGrelMotion::Hover);
    }
}

// Holds the pose for as long as the guard pushes down without steering sideways, whatever the
// animation frame. The 0.1 threshold matches the one with which the flight code enters it.
void FlyingGrel::M_BumpFloor()
{
    if (std::abs(dirX) > kTenth || dirY < kTenth) {
        SetMotion(FlyingGrelMotion::DescendToHover);
    }
}

// Same rule for pushing up; it leaves straight for Hover, with no transition motion.
void FlyingGrel::M_BumpCeiling()
{
    if (std::abs(dirX) > kTenth || dirY > -kTenth) {
        SetMotion(FlyingGrelMotion::Hover);
    }
}

void FlyingGrel::M_AscendToHover()
{
    if (AtEnd()) {
        SetMotion(dirY > 0 ? FlyingGrelMotion::HoverToDescend : FlyingGrelMotion::Hover);
    }
}

// Goes on climbing without reading the direction, and M_Ascend corrects the course on its next
// run.
void FlyingGrel::M_AscendTurnB()
{
    if (AtEnd()) {
        Flip();
        SetMotion(FlyingGrelMotion::Ascend);
    }
}

void FlyingGrel::M_DescendTurnB()
{
    if (AtEnd()) {
        Flip();
        SetMotion(FlyingGrelMotion::Descend);
    }
}

// Second half of the early exit from M_Turn, which had restored the old facing; this flip makes
// the new one final.
void FlyingGrel::M_TurnBackToFly()
{
    if (AtEnd()) {
        Flip();
        AfterFlight();
    }
}
