// Switch flares: half scale always; the green light keeps its colour in shadow zones.
#include "mechanisms/SwitchFlare.h"

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/records/SwitchFlareRecord.h"

#include <algorithm>

SwitchFlare::SwitchFlare(MapRecord record, MapRecordId id_) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::None);
    flags |= ObjectFlag::UpdateEnabled;
    recordId = int32_t(id_);
    originalId = recordId;
    path = gMapManager.path;
    level = gMapManager.level;
    const SwitchFlareRecord fields = RecordLayout_Read<SwitchFlareRecord>(record);
    switchId = fields.switchId;
    const MapRect rect = record.rect();
    // Placed 12 right of and 15 below the box's corner. The clamp keeps the value within 16 bits,
    // so the shift cannot lose its sign.
    x = int32_t(uint32_t(std::clamp<int32_t>(rect.left + 12, -30000, 30000)) << 16);
    y = int32_t(uint32_t(std::clamp<int32_t>(rect.top + 15, -30000, 30000)) << 16);
    scale = kFixedOne / 2;
    ResourceHandle art = AttachResource(ResourceType_Make("Anim"), 312);
    // Without its art the flare is taken out of drawing at once, as a Dead object may still be
    // around when the frame is drawn.
    if (!art || !InitAnimation(1632, 39, 21, art, 1, 1)) {
        ClearDrawableFlag();
        flags |= ObjectFlag::Dead;
        return;
    }
    anim.flags |= AnimFlag::SemiTransparent;
    anim.layer = 17;
    if (fields.kind == 1) {
        anim.blendMode = 1;
        // The raw texture flag has to go, or the green set below would not tint the picture.
        anim.flags &= uint16_t(~AnimFlag::RawTexture);
        red = 0;
        green = 255;
        blue = 32;
        renderFlags &= int16_t(~kRenderTintByShadowZones);
    } else {
        renderFlags |= kRenderTintByShadowZones;
    }
    const uint16_t frames = anim.GetFrameCount();
    if (frames > 0) {
        // A random first frame keeps neighbouring flares from flickering in step. The count is
        // tested first because the last index would be -1 for an empty animation.
        anim.SetFrame(int16_t(Math_Random(0, int16_t(frames - 1))));
    }
    // Set here too, so the flare is right before its first Update.
    shown = int16_t(SwitchTable_Get(switchId) != 0);
    if (shown) {
        anim.flags |= AnimFlag::Visible;
    } else {
        anim.flags &= uint16_t(~AnimFlag::Visible);
    }
}

SwitchFlare::~SwitchFlare()
{
    MapRecord_SetState(MapRecordId(recordId), -1, 0, 0);
}

void SwitchFlare::Update()
{
    shown = int16_t(SwitchTable_Get(switchId) != 0);
    if (shown) {
        anim.flags |= AnimFlag::Visible;
    } else {
        anim.flags &= uint16_t(~AnimFlag::Visible);
    }
    // Place alone decides removal: a dark flare lives on while its point is in the camera.
    if (!gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        flags |= ObjectFlag::Dead;
    }
}
