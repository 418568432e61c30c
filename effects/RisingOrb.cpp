// The dying hero's orbs.
#include "effects/RisingOrb.h"

#include "effects/Bird.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/sound/Sound.h"

namespace {

constexpr uint32_t kOrbAnimId = 349;
constexpr int32_t kRisingSet = 9940;
constexpr int32_t kBurstSet = 9912;

} // namespace

RisingOrb::RisingOrb(int32_t x_, int32_t y_, int32_t burstFrame_, int16_t withSound_, int32_t scale_)
    : AnimatedObject(0)
{
    type = uint16_t(ObjectType::RisingOrb);
    flags |= ObjectFlag::UpdateEnabled;
    x = x_;
    y = y_;
    scale = scale_;
    burstFrame = burstFrame_;
    withSound = withSound_;
    // A random starting angle keeps orbs made together from swaying in step.
    wobbleAngle = gRandomTable[gRandomIndex++];
    renderFlags &= int16_t(~kRenderTintByShadowZones);
    ResourceHandle art = ResourceHeap_Find(kResourceTypeAnim, kOrbAnimId, 0, 0);
    // With a palette of its own: without one the orb would draw through whatever colour table sits in slot 0.
    if (!InitAnimation(kRisingSet, 122, 43, art, 1, 1)) {
        flags |= ObjectFlag::Dead;
        return;
    }
    anim.blendMode = 1;
    anim.flags |= AnimFlag::SemiTransparent;
    anim.scale = scale;
    // Orbs above half scale go to layer 39, smaller ones to 17.
    anim.layer = scale > 0x8000 ? 39 : 17;
}

void RisingOrb::Update()
{
    // The burst starts on the frame after burstFrame. The else keeps the last-frame test out of
    // this same update, so it waits for at least one more.
    if (state == 0 && gFrameCounter > burstFrame) {
        anim.SetAnimation(kBurstSet, nullptr);
        state = 1;
    } else if (state == 1 && (anim.state & AnimState::LastFrame)) {
        // The bird starts 15 units above the orb and is shifted 8 units away from the side it
        // faces. With no bird the orb still ends and sounds.
        if (Bird* bird = Bird::BirdAtPoint(5516, 41, 20, 60, x, y - 15 * 65536, scale)) {
            bird->x += bird->FacesLeft() ? 8 * 65536 : -8 * 65536;
            bird->scale = scale;
            bird->anim.scale = scale;
        }
        flags |= ObjectFlag::Dead;
        if (withSound) {
            Sfx_Play(15, 0, 0x10000);
        }
    }
    // The cosine drives the sideways speed, not the position: at most 2 units an update, one sway
    // in about 51 updates as the byte angle wraps. The climb goes on during the burst.
    x += Math_FixedMul(Math_Cos(wobbleAngle), 2 * 65536);
    y -= 2 * 65536;
    wobbleAngle = uint8_t(wobbleAngle + 5);
}
