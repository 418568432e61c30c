/*
 * Keeps one brightness value swinging between 40 and 128 and uses it as the grey tint of an
 * animated sprite. Construction first marks dead any glow at exactly the same position, then
 * attaches the art. Update moves the brightness, and Render copies it into the tint before the
 * base class draws.
 */
#include "effects/PulsingGlow.h"

#include "engine/core/Engine.h"
#include "engine/core/ObjectType.h"
#include "engine/resources/ResourceHeap.h"

PulsingGlow::PulsingGlow(int32_t x_, int32_t y_, int32_t animSet, int16_t oneShot_) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::PulsingGlow);
    flags |= ObjectFlag::UpdateEnabled;
    oneShot = oneShot_;
    x = x_;
    y = y_;
    red = green = blue = 128;
    renderFlags &= int16_t(~kRenderTintByShadowZones);
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* other = static_cast<GameObject*>(gObjectList->items[i]);
        auto* glow = other && other != this && other->type == uint16_t(ObjectType::PulsingGlow)
                         ? static_cast<PulsingGlow*>(other)
                         : nullptr;
        // Compares the full 16.16 values, so glows a fraction apart both stay. The older one is
        // just marked here, which leaves the list unchanged during the scan.
        if (glow && glow->x == x && glow->y == y) {
            other->flags |= ObjectFlag::Dead;
        }
    }
    ResourceHandle art = AttachResource(ResourceType_Make("Anim"), kPulsingGlowAnimId);
    if (!art) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        ClearDrawableFlag();
        return;
    }
    InitAnimation(animSet, 150, 65, art, 1, 1);
}

void PulsingGlow::Update()
{
    brightness = int16_t(brightness + step);
    if (brightness >= 128) {
        brightness = 128;
        step = -8;
    } else if (brightness < 40) {
        // A falling 40 steps to 32 and lands here.
        if (oneShot) {
            flags |= ObjectFlag::Dead;
            return;
        }
        brightness = 48; // and up again, as it came down from the top
        step = 8;
    }
}

void PulsingGlow::Render(uint32_t* orderingTable)
{
    red = green = blue = brightness;
    AnimatedObject::Render(orderingTable);
}
