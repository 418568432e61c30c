// Colour flicker: saved and given colour on odd and even frames.
#include "effects/ColourFlicker.h"

#include "engine/core/AnimatedObject.h"
#include "engine/core/Engine.h"

namespace {

// Switches a target's tint between its saved colour and a given one by the parity of the frame
// counter. The target is held by object id and looked up again at each use, so the update, the
// camera change and the destructor all cope with one that is no longer found. The constructor
// saves the colour before an update can overwrite it; the destructor writes it back and sets blend
// mode 0.
AnimatedObject* Animated(int32_t id)
{
    GameObject* o = id >= 0 && gObjectIds ? gObjectIds->Find(id) : nullptr;
    return o && o->Has(ObjectFlag::Animated) ? static_cast<AnimatedObject*>(o) : nullptr;
}

} // namespace

ColourFlicker::ColourFlicker(GameObject* target_, int32_t frames, int16_t red_, int16_t green_, int16_t blue_)
    : GameObject(1, 0), red(red_), green(green_), blue(blue_)
{
    type = uint16_t(ObjectType::ColourFlicker);
    flags |= ObjectFlag::UpdateEnabled;
    auto* t = target_ && target_->Has(ObjectFlag::Animated) ? static_cast<AnimatedObject*>(target_) : nullptr;
    if (!t) {
        return;
    }
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* other = static_cast<GameObject*>(gObjectList->items[i]);
        if (other != this && other->type == uint16_t(ObjectType::ColourFlicker) &&
            static_cast<ColourFlicker*>(other)->target == t->id) {
            return; // dies in its first update, leaving the first one running
        }
    }
    // Set only past the duplicate check: a second flicker could save the first one's colour as the
    // original. With target still -1, its destructor restores nothing.
    target = t->id;
    savedRed = t->red;
    savedGreen = t->green;
    savedBlue = t->blue;
    endFrame = gFrameCounter + frames;
    t->anim.blendMode = 1;
}

ColourFlicker::~ColourFlicker()
{
    if (AnimatedObject* t = Animated(target)) {
        t->anim.blendMode = 0;
        t->red = savedRed;
        t->green = savedGreen;
        t->blue = savedBlue;
    }
}

void ColourFlicker::Update()
{
    AnimatedObject* t = Animated(target);
    if (!t) {
        flags |= ObjectFlag::Dead;
        return;
    }
    const bool odd = (gFrameCounter & 1) != 0;
    t->red = odd ? savedRed : red;
    t->green = odd ? savedGreen : green;
    t->blue = odd ? savedBlue : blue;
    // With 8 frames from frame 100, endFrame is 108 and the flicker dies in the update at frame
    // 109.
    if (gFrameCounter > endFrame) {
        flags |= ObjectFlag::Dead;
    }
}

void ColourFlicker::OnCameraChange()
{
    if (!Animated(target)) {
        flags |= ObjectFlag::Dead;
    }
}
