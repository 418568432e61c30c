/*
 * Drips pebbles from a ledge as pure decoration, using a fixed pool of sprites made in the
 * constructor. Each Update starts at most one idle pebble when the drop timer is due, then moves
 * those in flight and tests the falling ones against the floor lines; Render draws whatever is not
 * idle. A pebble goes from Idle to Falling to Bounced and back to Idle, so the pool is reused
 * without allocation. A camera change only marks the object dead; the destructor does the
 * clean-up.
 */
#include "mechanisms/FallingPebbles.h"

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/records/HoistRecord.h"

FallingPebbles::FallingPebbles(MapRecord record, MapRecordId recordId_) : GameObject(1, 0)
{
    flags |= ObjectFlag::UpdateEnabled;
    recordId = int32_t(recordId_);
    level = gMapManager.level;
    path = gMapManager.path;
    const MapRect rect = record.rect();
    pointX = int16_t((int32_t(rect.left) + int32_t(rect.right)) / 2);
    pointY = rect.top;
    scale = RecordLayout_Read<HoistRecord>(record).layer != 0 ? 0x8000 : 0x10000;
    nextDrop = 0;
    ResourceHandle art = ResourceHeap_Find(kResourceTypeAnim, 357, 0, 0);
    for (Pebble& p : pebbles) {
        p.ready = art && p.anim.Init(PebbleFrameTables[0], this, 7, 4, art, 1);
        if (!p.ready) {
            // One failed sprite condemns the whole object. The ready flag tells the destructor
            // which sprites it has to release.
            flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
            continue;
        }
        p.anim.colour[0] = p.anim.colour[1] = p.anim.colour[2] = 255;
        p.anim.flags |= AnimFlag::SemiTransparent | AnimFlag::Visible;
        p.anim.blendMode = 0;
        p.anim.layer = scale == 0x10000 ? 25 : 6;
        p.anim.scale = scale;
    }
    onDrawList_ = gDrawList && gDrawList->Push(this);
    if (onDrawList_) {
        flags |= ObjectFlag::Drawable;
    }
}

FallingPebbles::~FallingPebbles()
{
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
    for (Pebble& p : pebbles) {
        if (p.ready) {
            p.anim.Release();
        }
    }
    MapRecord_SetState(MapRecordId(recordId), -1, 0, 0);
}

void FallingPebbles::Update()
{
    const bool half = scale != 0x10000;
    if (gFrameCounter >= nextDrop) {
        for (Pebble& p : pebbles) {
            if (p.state != PebbleState::Idle) {
                continue;
            }
            p.x = int32_t(uint32_t(pointX + (half ? Math_Random(-4, 4) : Math_Random(-8, 8))) << 16);
            p.y = int32_t(uint32_t(pointY + Math_Random(-4, 4)) << 16);
            p.vy = 0;
            p.state = PebbleState::Falling;
            const int32_t k = Math_Random(0, 3) & 3;
            p.anim.SetAnimation(PebbleFrameTables[size_t(k)], nullptr);
            // The same k picks art and wait: k = 2 gives table 192 and a wait drawn from 30 to 60
            // frames. With no pebble idle the timer stays due, so the next one freed drops on the
            // following Update.
            nextDrop = gFrameCounter + Math_Random(PebbleIntervals[size_t(k)], int16_t(2 * PebbleIntervals[size_t(k)]));
            break;
        }
    }
    const uint32_t mask = half ? kLineMaskBgFloor : kLineMaskFloor;
    for (Pebble& p : pebbles) {
        if (p.state == PebbleState::Idle) {
            continue;
        }
        // Gravity adds 0.6 a frame until the speed reaches about 10 units. Only from then on is
        // the camera tested, so a slow pebble is not retired even when out of view.
        if (p.vy > 0x9FFFF) {
            if (!gMapManager.IsPointInCamera(level, path, Fx16(p.x), Fx16(p.y), 0)) {
                p.state = PebbleState::Idle;
                continue;
            }
        } else {
            p.vy += 39321;
        }
        const int32_t oldY = p.y;
        p.y += p.vy;
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        // Only a pebble that has not bounced meets the floor; a bounced one falls through it. The
        // bounce keeps 0.3 of the speed: 10 down becomes 3 up.
        if (p.state == PebbleState::Falling && gCollisionLines &&
            gCollisionLines->Raycast(Fx16(p.x), Fx16(oldY), Fx16(p.x), Fx16(oldY + p.vy), &line, &hx, &hy, mask)) {
            p.y = hy.raw();
            p.vy = -Math_FixedMul(p.vy, 19660);
            p.state = PebbleState::Bounced;
        }
    }
}

void FallingPebbles::Render(uint32_t* orderingTable)
{
    for (Pebble& p : pebbles) {
        if (p.state == PebbleState::Idle || !p.ready) {
            continue;
        }
        p.anim.Render((p.x - gMapManager.cameraX) / 65536, (p.y - gMapManager.cameraY) / 65536, orderingTable, 0, 0);
        if (gCameraBackground) {
            const SpriteRect rect = p.anim.GetScreenRect();
            gCameraBackground->MarkDirty(rect.left, rect.top, rect.right, rect.bottom);
        }
    }
}

void FallingPebbles::OnCameraChange()
{
    flags |= ObjectFlag::Dead;
}
