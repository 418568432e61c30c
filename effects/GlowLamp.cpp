// Glow lamps: kinds 1 and 2 are the gold and green lamps, 4 and 5 the hub lights (kind 4 off stands 6 units
// further in its facing). Kind 3 has no art of its own and is made by no factory.
#include "effects/GlowLamp.h"

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CameraBackground.h"
#include "engine/world/records/GlowLampRecord.h"

// Draws lamps whose brightness follows one pulse schedule, held in the two globals below and
// shared by all of them. The first lamp made while the start is negative rolls a schedule, and
// whichever lamp first updates past its end rolls the next. Update turns the current frame into a
// grey level through GlowLevel, and Render hands that colour to the sprite through
// GlowSprite_Render. A camera change marks the lamp dead and resets the start, so the next lamp
// made begins a fresh schedule.
int32_t gGlowPulseStart = -1;
int32_t gGlowPulseEnd = 0;

namespace {

struct LampArt
{
    uint32_t animId;
    int32_t table;
    int16_t width;
    int16_t height;
};

constexpr LampArt kGold{6011, 356, 33, 15};
constexpr LampArt kGreen{6010, 112, 8, 6};
constexpr LampArt kHubOn{6031, 244, 16, 10};
constexpr LampArt kHubOnOther{6031, 256, 16, 10};
constexpr LampArt kHubOff{6032, 256, 16, 10};
constexpr LampArt kHubOffOther{6032, 244, 16, 10};

} // namespace

// Maps the frame to an angle from 0 to 128, half of a 256-unit turn, so the level climbs from base
// and falls back to it. With start 100, end 140, base 32 and amplitude 255, frame 110 gives angle
// 32 and level 212; frame 120 gives 287, cut to 255, so the pulse has a flat top. An empty span
// yields the base.
int16_t GlowLevel(int32_t frame, int32_t start, int32_t end, int32_t base, int32_t amplitude)
{
    const int32_t span = end - start;
    const int32_t angle = span > 0 ? int32_t(int64_t(128) * (frame - start) * 65536 / span) >> 16 : 0;
    const int32_t s = Math_SinFixed(angle * 65536);
    const int32_t level = base + int32_t(int64_t(amplitude) * (s < 0 ? -s : s) >> 16);
    return int16_t(level > 255 ? 255 : level);
}

void GlowSprite_Render(AnimatedObject* object, int16_t width, int16_t height, uint32_t* orderingTable)
{
    if (gFreezeCounter != 0 || !(object->anim.flags & AnimFlag::Visible)) {
        return;
    }
    object->anim.colour[0] = uint8_t(object->red);
    object->anim.colour[1] = uint8_t(object->green);
    object->anim.colour[2] = uint8_t(object->blue);
    object->anim.scale = object->scale;
    int32_t cameraX = gMapManager.cameraX;
    int32_t cameraY = gMapManager.cameraY;
    // The background's own camera position, when it has one, takes precedence over the map
    // manager's.
    if (gCameraBackground && gCameraBackground->cameraPosition) {
        cameraX = gCameraBackground->cameraPosition[0];
        cameraY = gCameraBackground->cameraPosition[1];
    }
    const int32_t sx = (object->x - cameraX) / 65536 - width / 2;
    const int32_t sy = (object->y - cameraY) / 65536 - height / 2;
    object->anim.Render(sx, sy, orderingTable, width, height);
    if (gCameraBackground) {
        const SpriteRect rect = object->anim.GetScreenRect();
        gCameraBackground->MarkDirty(rect.left, rect.top, rect.right, rect.bottom);
    }
}

GlowLamp::GlowLamp(MapRecord record, MapRecordId id_) : AnimatedObject(0), recordId(id_)
{
    originalId = int32_t(id_);
    const GlowLampRecord fields = RecordLayout_Read<GlowLampRecord>(record);
    switchId = fields.switchId;
    switchAtStart = int16_t(SwitchTable_Get(switchId) != 0);
    const bool on = switchAtStart != 0;
    LampArt art{};
    int16_t shift = 0;
    switch (fields.kind) {
    case 1:
        art = kGold;
        break;
    case 2:
        art = kGreen;
        break;
    case 4:
        art = on ? kHubOn : kHubOff;
        // The shift is applied in the facing direction below: mirrored lamps move left by it,
        // others right.
        shift = on ? 0 : 6;
        break;
    case 5:
        art = on ? kHubOnOther : kHubOffOther;
        break;
    default:
        break;
    }
    if (fields.kind == 1 || fields.kind == 2) {
        glowWidth = glowHeight = fields.glowSize;
    }
    // An unlisted kind leaves animId at 0, so nothing is attached and the lamp ends here, dead and
    // without touching the pulse schedule.
    ResourceHandle handle = art.animId ? AttachResource(ResourceType_Make("Anim"), art.animId) : nullptr;
    if (!handle || !InitAnimation(art.table, art.width, art.height, handle, 1, 1)) {
        ClearDrawableFlag();
        flags |= ObjectFlag::Dead;
        return;
    }
    const bool mirrored = fields.notMirrored == 0;
    if (mirrored) {
        anim.flags |= AnimFlag::FlipX;
    } else {
        anim.flags &= uint16_t(~AnimFlag::FlipX);
    }
    const MapRect rect = record.rect();
    x = int32_t(uint32_t(int32_t(mirrored ? rect.left - shift : rect.left + shift)) << 16);
    y = int32_t(uint32_t(int32_t(rect.top)) << 16);
    anim.state |= AnimState::FreeCorners;
    renderFlags &= int16_t(~kRenderTintByShadowZones);
    anim.flags |= AnimFlag::SemiTransparent;
    // A raw texture ignores the primitive's colour, so with this flag left on the pulse would not
    // show.
    anim.flags &= uint16_t(~AnimFlag::RawTexture);
    anim.layer = 17;
    anim.blendMode = 3;
    const uint16_t frames = anim.GetFrameCount();
    if (frames > 0) {
        // A random first frame keeps lamps with the same art from animating in step.
        anim.SetFrame(int16_t(Math_Random(0, int16_t(frames - 1))));
    }
    if (gGlowPulseStart < 0) {
        gGlowPulseStart = int32_t(gFrameCounter);
        gGlowPulseEnd = gGlowPulseStart + Math_Random(30, 45);
    }
}

GlowLamp::~GlowLamp()
{
    MapRecord_SetState(recordId, -1, 0, 0);
}

void GlowLamp::Update()
{
    const int32_t frame = int32_t(gFrameCounter);
    // The lamp that rolls the new schedule sets itself to 32 for the pause of 6 to 20 frames.
    // Lamps updated after it see a start still ahead and keep their level, which is also 32 if
    // they updated on the end frame, where the half sine is back at zero.
    if (frame > gGlowPulseEnd) {
        gGlowPulseStart = frame + Math_Random(6, 20);
        gGlowPulseEnd = gGlowPulseStart + Math_Random(30, 45);
        red = green = blue = 32;
        return;
    }
    if (frame < gGlowPulseStart) {
        return;
    }
    red = green = blue = GlowLevel(frame, gGlowPulseStart, gGlowPulseEnd, 32, 255);
}

void GlowLamp::Render(uint32_t* orderingTable)
{
    GlowSprite_Render(this, glowWidth, glowHeight, orderingTable);
}

void GlowLamp::OnCameraChange()
{
    flags |= ObjectFlag::Dead;
    gGlowPulseStart = -1;
}
