// The bomb blast, frame by frame: rectangles on frames 0-3, debris and flashes on 3, 4 and 7, the mirrored
// copy on 3; dead when the animation ends.
#include "mechanisms/BombExplosion.h"

#include "effects/DebrisBurst.h"
#include "effects/EffectAnimation.h"
#include "effects/ScreenFlash.h"
#include "effects/ScreenShake.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "mechanisms/Explosion.h"

#include <new>

// Plays a bomb blast whose damage, flashes and debris are tied to the pictures of its own
// animation. The constructor sets up the drawing, shakes the screen, does the first small damage
// and starts the sound; Update then widens the damage rectangle picture by picture. Two scales are
// kept apart: sourceScale sizes the damage, the enlarged scale sizes the drawing. This toggle is
// shared by all blasts and switches between two sounds.
int16_t gBombSoundToggle = 0;

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kDrawnScale = 0x2C000; // 2.75
constexpr int32_t kCopyScale = 0xB333;   // 0.7

void Flash(int16_t blendMode)
{
    new (std::nothrow) ScreenFlash(39, 255, 255, 255, 1, blendMode, 1);
}

} // namespace

BombExplosion::BombExplosion(int32_t x_, int32_t y_, int32_t scale_) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::BombExplosion);
    flags |= ObjectFlag::UpdateEnabled;
    x = x_;
    y = y_;
    sourceScale = scale_;
    // If the animation cannot be set up the blast stops here, without shake, damage or sound.
    if (!InitAnimation(kBombBlastArt.frameTable, kBombBlastArt.width, kBombBlastArt.height,
                       AttachResource(kAnim, kBombBlastArt.animId), 1, 1)) {
        return;
    }
    // Only the drawing is enlarged; Hurt goes on using sourceScale.
    scale = Math_FixedMul(sourceScale, kDrawnScale);
    renderFlags &= ~kRenderTintByShadowZones;
    anim.flags |= AnimFlag::RawTexture;
    anim.blendMode = 1;
    anim.state &= uint16_t(~AnimState::LastFrame);
    anim.layer = sourceScale == kFixedOne ? 36 : 17;

    new (std::nothrow) ScreenShake(1, 0);
    new (std::nothrow) DebrisBurst(x, y, 35, sourceScale, DebrisKind::Debris, 13);
    Hurt(10, 10);
    gBombSoundToggle = int16_t((gBombSoundToggle + 1) % 2);
    Sound_PlaySequence(int16_t(SeqId::GrelBomb + gBombSoundToggle), 1, 1);
}

// Takes half sizes around the blast's centre and scales them: 113 by 50 at half scale reaches 56
// and 25 units each way, fractions dropped.
void BombExplosion::Hurt(int16_t halfWidth, int16_t halfHeight)
{
    auto s = [this](int32_t v) { return int16_t(Math_FixedMul(v * kFixedOne, sourceScale) / kFixedOne); };
    Blast_DamageCreaturesInRect(this, BlastBox{s(-halfWidth), s(-halfHeight), s(halfWidth), s(halfHeight)});
}

void BombExplosion::Debris()
{
    new (std::nothrow) DebrisBurst(x, y, 20, scale, DebrisKind::OrangeSparks, 13);
}

// Adds a flipped copy at 0.7 of the drawn size, 1.925 at full scale. Without the art there is
// simply no copy.
void BombExplosion::MirroredCopy()
{
    ResourceHandle handle = ResourceHeap_Find(kAnim, kBombBlastArt.animId, 1, 0);
    if (!handle) {
        return;
    }
    auto* copy = new (std::nothrow) EffectAnimation(x, y, kBombBlastArt.frameTable, kBombBlastArt.width,
                                                    kBombBlastArt.height, handle);
    if (!copy || copy->Has(ObjectFlag::ConstructionFailed)) {
        return;
    }
    copy->anim.flags |= AnimFlag::FlipX;
    copy->renderFlags &= ~kRenderTintByShadowZones;
    copy->anim.blendMode = 1;
    copy->scale = Math_FixedMul(scale, kCopyScale);
}

// The events are renewed on each update while the blast lasts. The steps follow the picture shown,
// not a count of updates, so pictures 5 and 6 add nothing.
void BombExplosion::Update()
{
    EventBoard_Post(Event::ShotOrExplosion, this);
    EventBoard_Post(Event::Scare, this);
    EventBoard_Post(Event::SuspiciousNoise, this);
    switch (anim.frameIndex) {
    case 0:
        Hurt(30, 20);
        break;
    case 1:
        Hurt(50, 30);
        break;
    case 2:
        Hurt(80, 40);
        break;
    case 3:
        Debris();
        Flash(3);
        Hurt(113, 50);
        MirroredCopy();
        break;
    case 4:
        Flash(1);
        break;
    case 7:
        Debris();
        Flash(3);
        break;
    default:
        break;
    }
    if (anim.flags & AnimFlag::Ended) {
        flags |= ObjectFlag::Dead;
    }
}
