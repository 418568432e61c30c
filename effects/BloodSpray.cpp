// Blood sprays: drop speeds from a private random index, the stand-still first update, gravity and drag, and
// the thinning out.
#include "effects/BloodSpray.h"

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/resources/ResourceHeap.h"

#include <algorithm>
#include <new>

namespace {

// Throws a burst of drops that live as sprites in one heap block instead of as separate objects.
// The constructor allocates the block and gives each drop its start and random speed, Update moves
// them in screen space and lowers dropCount, and Render queues those left for the current display
// buffer and marks the area they cover as dirty. The block's layout follows from initialDropCount,
// which must stay unchanged while dropCount falls.
constexpr uint32_t kBlud = ResourceType_Make("Blud");

} // namespace

BloodSpray::BloodSpray(int32_t x_, int32_t y_, int32_t vx_, int32_t vy_, int32_t scale_, int16_t count)
    : AnimatedObject(0)
{
    type = uint16_t(ObjectType::None);
    flags |= ObjectFlag::UpdateEnabled;
    x = x_ - 12 * 65536;
    y = y_ - 12 * 65536;
    scale = scale_;
    screenStartX = int16_t((x - gMapManager.cameraX) / 65536);
    screenStartY = int16_t((y - gMapManager.cameraY) / 65536);
    // A negative count becomes 0, so that the unsigned block size cannot wrap to a huge request.
    dropCount = initialDropCount = std::max<int16_t>(count, 0);
    // The private index leaves the shared gRandomIndex where it is; sprays made on the same frame
    // draw the same bytes.
    randomIndex = uint8_t(gFrameCounter);
    ResourceHandle art = ResourceHeap_Find(kResourceTypeAnim, 366, 0, 0);
    if (art) {
        block = ResourceHeap_AllocHigh(kBlud, 0,
                                       uint32_t(dropCount) * kBloodDropBytes + uint32_t(2 * sizeof(TPagePrim)));
    }
    if (!art || !block) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        ClearDrawableFlag();
        return;
    }
    if (!InitAnimation(308, 11, 7, art, 1, 1)) {
        return;
    }
    // The sprites read each frame from video memory, put there from the first one on.
    anim.state |= AnimState::DecodeToVram;
    anim.SetFrame(0);
    anim.Step();
    anim.flags |= AnimFlag::SemiTransparent | AnimFlag::RawTexture;
    anim.blendMode = 0;
    anim.layer = scale_ == 0x10000 ? 36 : 17;
    colourMode = int16_t((anim.flags & AnimFlag::Pixels16) ? 2 : (anim.flags & AnimFlag::Pixels8) ? 1 : 0);
    red = green = blue = 127;
    Drop* drops = Drops();
    for (int16_t i = 0; i < dropCount; ++i) {
        Drop& d = *new (&drops[i]) Drop{};
        for (SpriteP& s : d.sprite) {
            InitSprite(&s);
            SetPrimSemiTrans(&s, 1);
            SetPrimRawTexture(&s, 1);
        }
        d.x = screenStartX * 65536;
        d.y = screenStartY * 65536;
        // A byte becomes -8 to 7, so the spread is -10.4 to 9.1 pixels per update before scaling;
        // byte 200 adds 5.2.
        const int32_t b1 = gRandomTable[randomIndex++];
        const int32_t b2 = gRandomTable[randomIndex++];
        // scale × (v + 1.3 × (b / 16 − 8))
        d.vx = Math_FixedMul(scale, vx_ + 85197 * (b1 / 16 - 8));
        d.vy = Math_FixedMul(scale, vy_ + 85197 * (b2 / 16 - 8));
    }
    TPagePrim* modes = Modes();
    for (int b = 0; b < 2; ++b) {
        new (&modes[b]) TPagePrim{};
    }
}

BloodSpray::~BloodSpray()
{
    if (block) {
        ResourceHeap_Release(block);
        block = nullptr;
    }
}

BloodSpray::Drop* BloodSpray::Drops() const
{
    return block ? reinterpret_cast<Drop*>(ResourceHeap_Data(block)) : nullptr;
}

TPagePrim* BloodSpray::Modes() const
{
    return block ? reinterpret_cast<TPagePrim*>(ResourceHeap_Data(block) + size_t(initialDropCount) * kBloodDropBytes)
                 : nullptr;
}

void BloodSpray::Update()
{
    if (age > 0) {
        // With 25 drops, the seventh update leaves 15, the eighth 5, and the ninth ends the spray.
        if (age > 5) {
            dropCount = int16_t(dropCount - 10);
        }
        if (dropCount <= 0) {
            dropCount = 0;
            flags |= ObjectFlag::Dead;
            return;
        }
        Drop* drops = Drops();
        for (int16_t i = 0; drops && i < dropCount; ++i) {
            Drop& d = drops[i];
            d.vy += 117965; // 1.8
            // 0xE666 is 0.9, applied after gravity: a drop from rest falls 1.62, then about 3.08
            // pixels, and nears 16.2 per update.
            d.vx = Math_FixedMul(d.vx, 0xE666);
            d.vy = Math_FixedMul(d.vy, 0xE666);
            d.x += d.vx;
            d.y += d.vy;
        }
    }
    ++age;
}

void BloodSpray::Render(uint32_t* orderingTable)
{
    Drop* drops = Drops();
    if (!drops || !orderingTable || dropCount <= 0 || !anim.resource ||
        !gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        return;
    }
    int16_t w = 0, h = 0;
    anim.GetImageSize(&w, &h);
    // vramRect.x counts 16-bit units and a texture page is 64 of them wide: x 330 lies 10 into its
    // page, so u is 40, 20 or 10 for 4, 8 or 16-bit pixels.
    const uint8_t u = uint8_t((anim.vramRect.x % 64) * (colourMode == 0 ? 4 : colourMode == 1 ? 2 : 1));
    const uint8_t v = uint8_t(anim.vramRect.y & 0xFF);
    const uint16_t clut = MakeClut(anim.paletteSlot.x, anim.paletteSlot.y);
    const int buffer = gDisplayBuffers.currentBuffer & 1;
    int16_t left = 32767, top = 32767, right = -32768, bottom = -32768;
    for (int16_t i = 0; i < dropCount; ++i) {
        Drop& d = drops[i];
        SpriteP& s = d.sprite[buffer];
        s.c.r = s.c.g = s.c.b = 127;
        // Stretches x by 40/23 for the 640-wide display, adding 11 to round: 100 gives 4011 / 23 =
        // 174.
        s.x = int16_t((d.x / 65536 * 40 + 11) / 23);
        s.y = int16_t(d.y / 65536);
        s.u = u;
        s.v = v;
        s.clut = clut;
        s.w = int16_t(std::max(w - 1, 0));
        s.h = int16_t(std::max(h - 1, 0));
        AddPrimToList(orderingTable + anim.layer, &s);
        left = std::min(left, s.x);
        right = std::max(right, s.x);
        top = std::min(top, s.y);
        bottom = std::max(bottom, s.y);
    }
    // The sprites carry no texture page, so this mode has to be drawn before them; it is added
    // last because a later entry goes in front at its layer.
    TPagePrim& mode = Modes()[buffer];
    SetTPagePrim(&mode, 0, 0, MakeTPage(colourMode, 0, anim.vramRect.x, anim.vramRect.y));
    AddPrimToList(orderingTable + anim.layer, &mode);
    // Drop positions are top-left corners, and the margin of 12 covers the 11 by 7 frame.
    if (gCameraBackground) {
        gCameraBackground->MarkDirty(int16_t(left - 12), int16_t(top - 12), int16_t(right + 12),
                                     int16_t(bottom + 12));
    }
}
