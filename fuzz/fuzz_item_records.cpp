// Fuzz target: the carried items' quick-save records. Byte 0 picks the restore (bone, rock, meat, the
// inventory or the grenade) and whether the record's type is put right, the rest is the record. Whatever is made runs a
// few frames over a floor and a wall, writes its record again and meets a camera change before everything is deleted.
#include "engine/core/Engine.h"
#include "engine/world/CollisionLines.h"
#include "fuzz/ObjectFuzz.h"
#include "hero/items/Bone.h"
#include "hero/items/Grenade.h"
#include "hero/items/Meat.h"
#include "hero/items/Rock.h"
#include "hero/items/ThrowableInventory.h"
#include "hero/items/ThrowableSave.h"
#include "tools/datakit/ByteWriter.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// An 'Anim' with one frame at the set offset: a 16 x 20 box above the point.
void MakeArt(uint32_t id, uint32_t set)
{
    ByteWriter w;
    w.Zeros(28);
    w.U32(16);
    for (int c = 0; c < 16; ++c) {
        w.U16(uint32_t(c * 0x0421));
    }
    w.Zeros(set - w.Bytes().size());
    w.U16(1).U16(1).U16(0).U16(0);
    const size_t table = w.Bytes().size();
    w.Zeros(4);
    w.AlignTo(4);
    const uint32_t frameAt = uint32_t(w.Bytes().size());
    w.U32(frameAt + 8 + 12).S16(3).S16(0);
    w.S16(-8).S16(-20).S16(-8).S16(-20).S16(8).S16(0);
    w.U32(28).U8(16).U8(20).U8(4).U8(0);
    w.Zeros(size_t(8) * 20);
    std::memcpy(&w.Bytes()[table], &frameAt, 4);
    FuzzResources_Add(ResourceType_Make("Anim"), id, w.Bytes().data(), w.Bytes().size());
}

constexpr PathLayout kLayout{750, 520, 2, 16, 0, 0, 4};
constexpr PathInfo kInfo = PathInfo_FromLayout(kLayout);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp();
    (void)ready;
    if (size < 1) {
        return 0;
    }
    FuzzResources_Reset([] {
        MakeArt(591, 456);
        MakeArt(350, 488);
        MakeArt(2023, 488);
        MakeArt(6005, 1252);
        MakeArt(301, 51156);
        MakeArt(372, 14108);
    });
    ByteWriter lines;
    lines.S16(0).S16(200).S16(740).S16(200).U8(0).U8(0).S16(-1).S16(-1).Zeros(4).U16(0);
    lines.S16(700).S16(0).S16(700).S16(200).U8(2).U8(0).S16(-1).S16(-1).Zeros(4).U16(0);
    CollisionInfo info{};
    info.create = &CollisionLines_Create;
    info.lineCount = 2;
    std::unique_ptr<CollisionLines> table(CollisionLines_Create(&info, lines.Bytes().data(), lines.Bytes().size()));
    gMapManager.level = 1;
    gMapManager.path = 1;
    gMapManager.areaId = 4;
    gMapManager.pathInfo = &kInfo;

    // The restore reads only the record it is given; copy it so that reads past it are caught.
    std::vector<uint8_t> record(data + 1, data + size);
    static constexpr ObjectType kTypes[5] = {ObjectType::Bone, ObjectType::Rock, ObjectType::Meat,
                                             ObjectType::ThrowableInventory, ObjectType::Grenade};
    // An even choice keeps the type right, so that the checks after it are reached.
    if ((data[0] / 5) % 2 == 0 && record.size() >= SaveLayout_Size<ThrowableSaveStart>()) {
        ThrowableSaveStart start = SaveLayout_Read<ThrowableSaveStart>(record.data());
        start.head.type = uint16_t(kTypes[data[0] % 5]);
        SaveLayout_Write(start, record.data());
    }
    switch (data[0] % 5) {
    case 0: Bone_Restore(record.data(), record.size()); break;
    case 1: Rock_Restore(record.data(), record.size()); break;
    case 2: Meat_Restore(record.data(), record.size()); break;
    case 4: Grenade_Restore(record.data(), record.size()); break;
    default: ThrowableInventory_Restore(record.data(), record.size()); break;
    }
    std::vector<uint8_t> out(64, 0);
    for (int frame = 0; frame < 8; ++frame) {
        for (int16_t i = 0; i < gObjectList->count; ++i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            if (o && !o->Has(ObjectFlag::Dead) && (o->flags & ObjectFlag::UpdateEnabled)) {
                o->Update();
                o->WriteSaveRecord(out.data());
            }
        }
        ++gFrameCounter;
    }
    gMapManager.nextLevel = 1;
    gMapManager.nextPath = 2;
    for (int16_t i = 0; i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o && !o->Has(ObjectFlag::Dead)) {
            o->OnCameraChange();
        }
    }
    FuzzObjects_DeleteAll();
    gMapManager.pathInfo = nullptr;
    gCollisionLines = nullptr;
    return 0;
}
