/*
 * Shakes the picture and drops rocks for as long as the shared gRockFallActive is set, which a
 * record, a switch or RockFallController_StartNow can do. Update steps the shake index and the
 * rock timer, and Render turns the index into a drawing offset. A camera change within the path
 * keeps the object but clears Configured, so Configure must run again for each camera; until then
 * the shake goes on, but no rock falls and the switch is not read.
 */
#include "mechanisms/RockFallController.h"

#include "PSXEmu/Arena.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/records/RockFallControllerRecord.h"
#include "mechanisms/Explosion.h"
#include "mechanisms/FallingRock.h"

#include <cstring>
#include <new>

RockFallController* gRockFallController = nullptr;

RockFallController::RockFallController() : GameObject(1, 0)
{
    type = uint16_t(ObjectType::RockFallController);
    // A second controller marks itself dead and leaves the pointer alone; the destructor compares
    // the pointer with itself, so removing the spare does not unhook the real one.
    if (gRockFallController) {
        flags |= ObjectFlag::Dead;
        return;
    }
    gRockFallController = this;
    flags |= ObjectFlag::UpdateEnabled;
    gRockFallActive = 0;
    prims_ = Arena_As<TPagePrim>(Arena_Alloc(uint32_t(2 * sizeof(TPagePrim)), 16));
    if (prims_) {
        std::memset(prims_, 0, 2 * sizeof(TPagePrim));
    }
    onDrawList_ = gDrawList && gDrawList->Push(this);
    if (onDrawList_) {
        flags |= ObjectFlag::Drawable;
    }
}

RockFallController::~RockFallController()
{
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
    Arena_Free(Arena_AddrOf(prims_));
    if (gRockFallController == this) {
        gRockFallController = nullptr;
    }
}

void RockFallController::Configure(MapRecord record)
{
    const RockFallControllerRecord r = RecordLayout_Read<RockFallControllerRecord>(record);
    const MapRect rect = record.rect();
    lineLeft = rect.left;
    lineTop = rect.top;
    lineWidth = int16_t(rect.right - rect.left);
    lineHeight = int16_t(rect.bottom - rect.top);
    scale = r.halfScale ? 0x8000 : 0x10000;
    // The flags are built afresh, so nothing of the last camera's record stays behind.
    controllerFlags = uint16_t((r.dropRocks & 1) ? Flag::DropsRocks : 0) |
                      uint16_t((r.rightToLeft & 1) ? Flag::RightToLeft : 0) | Flag::Configured;
    wait = r.firstWait;
    interval = r.interval;
    const int32_t block = Grid_BlockWidth(scale) / kFixedOne;
    // The record counts in grid blocks: were a block 25 units wide, a spacing of 2 would be 50
    // units.
    startOffset = int16_t(r.startOffset * block);
    spacing = int16_t(r.spacing * block);
    switchId = r.switchId;
    // Only a fall that is not running takes the record's start value, so a new camera cannot stop
    // one under way.
    if (gRockFallActive == 0) {
        gRockFallActive = r.startActive;
    }
    rockIndex = 0;
}

void RockFallController_StartNow()
{
    gRockFallActive = 1;
}

void RockFallController::DropRock()
{
    // In 32 bits: a line from a damaged record may reach past the 16-bit range.
    const int32_t left = lineLeft, right = int32_t(lineLeft) + lineWidth;
    int32_t x = 0;
    if (!(controllerFlags & Flag::RightToLeft)) {
        // With left 100, width 100, offset 10 and spacing 40, rocks fall at 110, 150 and 190; the
        // next would be at 230, past the end, so it starts over at 110. From right to left the
        // same line gives 190, 150, 110 and then 190 again.
        x = left + startOffset + int32_t(spacing) * rockIndex;
        if (x >= right) {
            x = left + startOffset;
            rockIndex = 0;
        }
    } else {
        x = right - startOffset - int32_t(spacing) * rockIndex;
        if (x <= left) {
            x = right - startOffset;
            rockIndex = 0;
        }
    }
    FallingRock::FallingRockAt(int16_t(x), lineTop, scale < kFixedOne, 0, 0, 1, 0);
    ++rockIndex;
    wait = interval;
    // The explosion lands between the line's left end and the new rock, 20 to 230 units below the
    // line.
    if (gMapManager.level == 1 && Math_Random(1, 5) < 4) {
        const int16_t ex = int16_t(Math_Random(int16_t(left), int16_t(x)));
        const int16_t ey = int16_t(Math_Random(int16_t(lineTop + 20), int16_t(lineTop + 230)));
        new (std::nothrow)
            Explosion(int32_t(uint32_t(int32_t(ex)) << 16), int32_t(uint32_t(int32_t(ey)) << 16), scale, 0);
    }
}

void RockFallController::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (gRockFallActive) {
        // The index swings from 0 up to 7 and back, the step turning round at both ends, which
        // keeps it inside the eight offsets.
        shakeIndex = int16_t(shakeIndex + shakeStep);
        if (shakeIndex >= 7 || shakeIndex <= 0) {
            shakeStep = int16_t(-shakeStep);
        }
        if ((controllerFlags & Flag::Configured) && (controllerFlags & Flag::DropsRocks)) {
            // The drop comes on the update after the wait has reached 0, so an interval of 10 puts
            // 11 updates between rocks.
            if (wait > 0) {
                --wait;
                return;
            }
            DropRock();
        }
        return;
    }
    // The switch can only start the fall; turning it off again does not end it here.
    if ((controllerFlags & Flag::Configured) && switchId != 0 && SwitchTable_Get(switchId) != 0) {
        gRockFallActive = 1;
    }
}

void RockFallController::Render(uint32_t* orderingTable)
{
    if (!gRockFallActive || !prims_ || !orderingTable) {
        return;
    }
    const size_t i = size_t(shakeIndex < 0 ? 0 : shakeIndex > 7 ? 7 : shakeIndex);
    const int16_t xy[2] = {RockShakeOffsets[i].dx, RockShakeOffsets[i].dy};
    // One primitive for each display buffer, so the one being written is not the one queued for
    // the other buffer.
    TPagePrim* prim = &prims_[gDisplayBuffers.currentBuffer & 1];
    SetDrawOffsetPrim(prim, xy);
    AddPrimToList(orderingTable, prim);
}

void RockFallController::OnCameraChange()
{
    if (gMapManager.nextLevel == gMapManager.level && gMapManager.nextPath == gMapManager.path) {
        controllerFlags &= uint16_t(~Flag::Configured);
    } else {
        flags |= ObjectFlag::Dead;
    }
}
