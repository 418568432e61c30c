// Twinkling star: blend 0 at 0.4 scale, never animated.
#include "effects/TwinkleStar.h"

#include "effects/GlowLamp.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"

TwinkleStar::TwinkleStar(MapRecord record, MapRecordId id_) : AnimatedObject(0), recordId(id_)
{
    originalId = int32_t(id_);
    twinkleStart = int32_t(gFrameCounter) + Math_Random(2, 8);
    twinkleEnd = twinkleStart + Math_Random(4, 8);
    baseLevel = Math_Random(96, 128);
    amplitude = Math_Random(190, 255);
    const MapRect rect = record.rect();
    x = int32_t(uint32_t(int32_t(rect.left)) << 16);
    y = int32_t(uint32_t(int32_t(rect.top)) << 16);
    ResourceHandle handle = AttachResource(ResourceType_Make("Anim"), 1039);
    if (!handle || !InitAnimation(772, 19, 12, handle, 1, 1)) {
        ClearDrawableFlag();
        flags |= ObjectFlag::Dead;
        return;
    }
    anim.state |= AnimState::FreeCorners;
    renderFlags &= int16_t(~kRenderTintByShadowZones);
    anim.flags |= AnimFlag::SemiTransparent;
    // Without raw texture the colours set in Update tint the sprite, and without animation it
    // stays on the frame chosen below.
    anim.flags &= uint16_t(~(AnimFlag::RawTexture | AnimFlag::Animate));
    anim.layer = 17;
    anim.blendMode = 0;
    if (anim.GetFrameCount() > 1) {
        anim.SetFrame(1);
    }
    scale = 0x6666;
}

TwinkleStar::~TwinkleStar()
{
    MapRecord_SetState(recordId, -1, 0, 0);
}

void TwinkleStar::Update()
{
    const int32_t frame = int32_t(gFrameCounter);
    // The end frame itself still glows. One frame later a new window is drawn: at frame 101, draws
    // of 4 and 6 give 105 to 111, and the star rests at level 96 through frame 104. Later
    // amplitudes come from a lower range than the first, while baseLevel is kept for life.
    if (frame > twinkleEnd) {
        twinkleStart = frame + Math_Random(2, 8);
        twinkleEnd = twinkleStart + Math_Random(4, 8);
        amplitude = Math_Random(150, 180);
        red = green = blue = 96;
        return;
    }
    // Before the window opens the colours are left as they were, so the resting level set above
    // holds.
    if (frame < twinkleStart) {
        return;
    }
    red = green = blue = GlowLevel(frame, twinkleStart, twinkleEnd, baseLevel, amplitude);
}

void TwinkleStar::Render(uint32_t* orderingTable)
{
    GlowSprite_Render(this, 0, 0, orderingTable);
}
