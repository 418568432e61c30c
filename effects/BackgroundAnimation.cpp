// Background animation: the resource starts with the largest frame's width and height and the offset of the frame
// table to play; an offset outside the resource counts as a missing resource.
#include "effects/BackgroundAnimation.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/EventBoard.h"
#include "engine/world/records/BackgroundAnimationRecord.h"
#include "mechanisms/TrainDoor.h"

namespace {

constexpr int16_t kDepthLayers[3] = {1, 20, 39};

} // namespace

BackgroundAnimation::BackgroundAnimation(MapRecord record, MapRecordId id_) : AnimatedObject(0), recordId(id_)
{
    type = uint16_t(ObjectType::BackgroundAnimation);
    originalId = int32_t(id_);
    const BackgroundAnimationRecord fields = RecordLayout_Read<BackgroundAnimationRecord>(record);
    art = AttachResource(ResourceType_Make("Anim"), fields.animId);
    const ResourceHeader* header = art ? ResourceHeap_GetHeader(art) : nullptr;
    const uint32_t size = header && header->size >= kResourceHeaderSize ? header->size - kResourceHeaderSize : 0;
    ByteReader in(art ? ResourceHeap_Data(art) : nullptr, size);
    const int16_t width = in.S16();
    const int16_t height = in.S16();
    const uint32_t table = in.U32();
    if (!in.Ok() || table < 8 || table >= size) {
        ClearDrawableFlag();
        flags |= ObjectFlag::Dead;
        return;
    }
    const MapRect rect = record.rect();
    x = baseX = int32_t(uint32_t(int32_t(rect.left)) << 16);
    y = baseY = int32_t(uint32_t(int32_t(rect.top)) << 16);
    if (!InitAnimation(int32_t(table), width, height, art, 1, 1)) {
        ClearDrawableFlag();
        flags |= ObjectFlag::Dead;
        return;
    }
    if (fields.flags & 1) {
        anim.flags |= AnimFlag::SemiTransparent;
    } else {
        anim.flags &= uint16_t(~AnimFlag::SemiTransparent);
    }
    anim.flags |= AnimFlag::RawTexture;
    // A blend byte above 3 would spill into the texture page's colour bits.
    anim.blendMode = uint8_t(fields.blendMode & 3);
    anim.layer = fields.depth < 3 ? kDepthLayers[fields.depth] : 27;
}

BackgroundAnimation::~BackgroundAnimation()
{
    MapRecord_SetState(recordId, -1, 0, 0);
}

void BackgroundAnimation::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
        return;
    }
    x = baseX + gTweakX * 65536;
    y = baseY + gTweakY * 65536;
}
