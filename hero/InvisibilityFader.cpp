// The invisibility fader: colours of a palette stepped down to black and back, one 5-bit step at a time.
#include "hero/InvisibilityFader.h"

#include "effects/ColourFlicker.h"
#include "engine/core/AnimatedObject.h"
#include "engine/core/Creature.h"
#include "engine/core/EventBoard.h"

#include <new>

namespace {

// Fades an object's palette to black and back with a small state machine stepped by Update. The
// public calls only pick a state; palette and target change in later updates. Start leads through
// one of the two darkening states to Idle, where the fader waits; Brighten leads through Restore
// to Done, which ends it. savedColours stays as downloaded while colours is stepped and uploaded,
// so the way back always has its goal. The target is kept by id, and the fader dies once it is
// gone.
constexpr uint16_t kSemiTransparentBit = 0x8000;
constexpr uint16_t kSavedSemiTransparent = 1;
constexpr uint16_t kSavedRawTexture = 2;
constexpr uint16_t kDarkenAtOnce = 4;

// One step of each 5-bit component of colour toward the same component of goal; true when any moved.
bool StepToward(uint16_t* colour, uint16_t goal)
{
    bool changed = false;
    uint16_t c = *colour;
    // The three components sit at bits 0, 5 and 10; bit 15 is never touched here. A component at
    // 31 needs 31 calls to reach 0, and one that has arrived waits for the others.
    for (int shift = 0; shift <= 10; shift += 5) {
        const int have = (c >> shift) & 31;
        const int want = (goal >> shift) & 31;
        if (have != want) {
            const int next = have < want ? have + 1 : have - 1;
            c = uint16_t((c & ~(31u << shift)) | (uint32_t(next) << shift));
            changed = true;
        }
    }
    *colour = c;
    return changed;
}

} // namespace

InvisibilityFader::InvisibilityFader(AnimatedObject* target) : GameObject(1, 0)
{
    type = uint16_t(ObjectType::InvisibilityFader);
    flags |= ObjectFlag::UpdateEnabled;
    // Without a target targetId stays -1, so the first Update marks the fader dead.
    if (!target) {
        return;
    }
    targetId = target->id;
    slot = target->anim.paletteSlot;
    if (slot.size > 0) {
        savedColours = new (std::nothrow) uint16_t[size_t(slot.size)];
        colours = new (std::nothrow) uint16_t[size_t(slot.size)];
        if (savedColours && colours) {
            VramRect work{};
            // These colours are what Restore puts back, so the fader must be made while the
            // palette still has its proper colours.
            Palette_Download(slot, savedColours, &work);
            for (int16_t i = 0; i < slot.size; ++i) {
                colours[i] = savedColours[i];
            }
            // The count is set only when both buffers exist. At 0 the colour loops and Upload do
            // nothing, but the target's flags and blend mode are still changed and restored.
            colourCount = slot.size;
        }
    }
    if (target->anim.flags & AnimFlag::SemiTransparent) {
        savedFlags |= kSavedSemiTransparent;
    }
    if (target->anim.flags & AnimFlag::RawTexture) {
        savedFlags |= kSavedRawTexture;
    }
    savedBlendMode = target->anim.blendMode;
}

InvisibilityFader::~InvisibilityFader()
{
    delete[] savedColours;
    delete[] colours;
}

void InvisibilityFader::FadeOut()
{
    updateDelay = 1;
    state = InvisibilityFaderState::Start;
}

int16_t InvisibilityFader::DarkenAtOnce()
{
    // Both ways of darkening pass through Start; this bit tells it which one to take, and it is
    // cleared once the colours are black.
    savedFlags |= kDarkenAtOnce;
    updateDelay = 1;
    state = InvisibilityFaderState::Start;
    return 1;
}

void InvisibilityFader::FadeBack()
{
    // Brightening starts from the colours as they are now, so a fade that is only half done turns
    // round without a jump.
    state = InvisibilityFaderState::Brighten;
}

void InvisibilityFader::RestoreNow()
{
    updateDelay = 1;
    state = InvisibilityFaderState::Restore;
}

AnimatedObject* InvisibilityFader::Target() const
{
    // The cast is made only for a live animated object. Looking it up on each call keeps the fader
    // from holding a pointer to a target that has been deleted.
    GameObject* o = targetId >= 0 && gObjectIds ? gObjectIds->Find(targetId) : nullptr;
    return o && o->Has(ObjectFlag::Animated) && !o->Has(ObjectFlag::Dead) ? static_cast<AnimatedObject*>(o)
                                                                           : nullptr;
}

void InvisibilityFader::Upload()
{
    // A palette moved or resized under the fader is left alone.
    AnimatedObject* target = Target();
    if (colourCount > 0 && target && target->anim.paletteSlot.x == slot.x && target->anim.paletteSlot.y == slot.y &&
        target->anim.paletteSlot.size == slot.size) {
        VramRect work{};
        Palette_Upload(slot, colours, &work);
    }
}

void InvisibilityFader::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    AnimatedObject* target = Target();
    if (!target) {
        flags |= ObjectFlag::Dead;
        return;
    }
    switch (state) {
    case InvisibilityFaderState::Idle:
        target->anim.blendMode = 1;
        break;
    case InvisibilityFaderState::Start:
        for (int16_t i = kFirstDarkened; i < colourCount; ++i) {
            colours[i] |= kSemiTransparentBit;
        }
        if (target->Has(ObjectFlag::IsCreature)) {
            // A creature counts as invisible from the start of the fade, not from its end, and
            // stays so until Restore.
            static_cast<Creature*>(target)->creatureFlags |= CreatureFlag::Invisible;
        }
        target->anim.blendMode = 1;
        target->anim.flags = uint16_t((target->anim.flags | AnimFlag::SemiTransparent) & ~AnimFlag::RawTexture);
        updateDelay = 1;
        state = (savedFlags & kDarkenAtOnce) ? InvisibilityFaderState::DarkenAtOnce : InvisibilityFaderState::Darken;
        break;
    case InvisibilityFaderState::Darken:
        Darken(target);
        break;
    case InvisibilityFaderState::DarkenAtOnce:
        for (int16_t i = kFirstDarkened; i < colourCount; ++i) {
            // Clears the three components and keeps bit 15, so these entries end at 0x8000, where
            // Darken ends at 0.
            colours[i] &= kSemiTransparentBit;
        }
        Upload();
        savedFlags &= uint16_t(~kDarkenAtOnce);
        updateDelay = 1;
        state = InvisibilityFaderState::Idle;
        break;
    case InvisibilityFaderState::Brighten:
        Brighten(target);
        break;
    case InvisibilityFaderState::Restore:
        Restore(target);
        break;
    default:
        // Done has no case of its own and arrives here, as does an unknown state.
        flags |= ObjectFlag::Dead;
        break;
    }
}

void InvisibilityFader::Darken(AnimatedObject* target)
{
    (void)target;
    bool changed = false;
    for (int16_t i = kFirstDarkened; i < colourCount; ++i) {
        const uint16_t before = colours[i];
        // The goal is black with the colour's own bit 15, so that bit survives the steps until the
        // entry turns from 0x8000 to 0.
        StepToward(&colours[i], uint16_t(colours[i] & kSemiTransparentBit));
        if (colours[i] == kSemiTransparentBit) {
            colours[i] = 0;
        }
        // Compared with the old value instead of using StepToward's result: an entry that was
        // black from the start does not step, but its change from 0x8000 to 0 must still be
        // uploaded.
        changed = changed || colours[i] != before;
    }
    if (changed) {
        Upload();
        updateDelay = 1;
    } else {
        state = InvisibilityFaderState::Idle;
    }
}

void InvisibilityFader::Brighten(AnimatedObject* target)
{
    bool changed = false;
    for (int16_t i = 1; i < colourCount; ++i) {
        // The call stands before the "or" so that each entry is stepped even after one has
        // changed. Bit 15 is not brought back by these steps; Restore does that by copying the
        // whole saved values.
        changed = StepToward(&colours[i], savedColours[i]) || changed;
    }
    if (changed) {
        Upload();
        target->anim.blendMode = 1;
        updateDelay = 5;
    } else {
        state = InvisibilityFaderState::Restore;
    }
}

void InvisibilityFader::Restore(AnimatedObject* target)
{
    if (colourCount > 0) {
        for (int16_t i = 0; i < colourCount; ++i) {
            colours[i] = savedColours[i];
        }
        Upload();
    }
    // Only these two flags return to their saved state; whatever else changed in the target's
    // flags meanwhile is kept.
    const uint16_t kept = uint16_t(((savedFlags & kSavedSemiTransparent) ? AnimFlag::SemiTransparent : 0) |
                                   ((savedFlags & kSavedRawTexture) ? AnimFlag::RawTexture : 0));
    target->anim.flags =
        uint16_t((target->anim.flags & ~(AnimFlag::SemiTransparent | AnimFlag::RawTexture)) | kept);
    target->anim.blendMode = savedBlendMode;
    if (target->Has(ObjectFlag::IsCreature)) {
        static_cast<Creature*>(target)->creatureFlags &= uint16_t(~CreatureFlag::Invisible);
    }
    updateDelay = 1;
    new (std::nothrow) ColourFlicker(target, 16, 255, 128, 128);
    // The next Update finds Done and marks the fader dead.
    state = InvisibilityFaderState::Done;
}

int32_t InvisibilityFader_MakeDarkened(AnimatedObject* target)
{
    auto* fader = new (std::nothrow) InvisibilityFader(target);
    if (!fader) {
        return -1;
    }
    fader->DarkenAtOnce();
    return fader->id;
}

void InvisibilityFader_FadeBack(GameObject* fader)
{
    // The type is checked before the cast because callers pass any object found by id, null
    // included.
    if (fader && fader->type == uint16_t(ObjectType::InvisibilityFader)) {
        static_cast<InvisibilityFader*>(fader)->FadeBack();
    }
}

void InvisibilityFader_RestoreNow(GameObject* fader)
{
    if (fader && fader->type == uint16_t(ObjectType::InvisibilityFader)) {
        static_cast<InvisibilityFader*>(fader)->RestoreNow();
    }
}
