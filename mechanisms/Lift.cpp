// The lift: stop search and docking, the wheels and ropes that follow it, where it is made again, and its save.
#include "mechanisms/Lift.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/services/MechanismServices.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/PathData.h"
#include "engine/world/records/LiftStopRecord.h"
#include "mechanisms/MechanismSaveRecords.h"
#include "mechanisms/Rope.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Moves a platform between stop records and keeps its ropes, wheels and riders in step. Outside
// code sets a speed or asks for a halt; Update then looks for a stop under the platform, arrives,
// docks or rides on, and moves the platform. Stop records carry the result: state 3 marks the one
// that holds the lift, state 1 one it has left. Ropes are separate objects known by id, while the
// wheels are animations inside the lift. Lift_Restore builds a lift from its first record and then
// lays the saved state over it, so the constructor's own choices must come first.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint8_t kLiftTint[] = {6, 107, 107, 107, 255, 127, 127, 127};
// The stop flags a save keeps, by bit of the saved word (bit 0 is the moving flag).
constexpr uint16_t kSavedStopFlags[7] = {0,
                                         LiftStopFlag::AtTop,
                                         LiftStopFlag::AtMiddle,
                                         LiftStopFlag::AtBottom,
                                         LiftStopFlag::Docking,
                                         LiftStopFlag::Marked,
                                         LiftStopFlag::HaltAtMiddle};

bool LevelIn(int16_t level, std::initializer_list<int16_t> levels)
{
    return std::find(levels.begin(), levels.end(), level) != levels.end();
}

// These levels share one set of wheel art, and the same test picks the rope file on a restore and
// how often the wheel sounds.
bool LongWheelLevel(int16_t level)
{
    return LevelIn(level, {2, 3, 4, 7, 11});
}

// The id may outlive its rope, so the lookup can fail and the type is checked before the cast.
// Callers must expect null.
Rope* RopeById(int32_t id)
{
    GameObject* o = id != -1 && gObjectIds ? gObjectIds->Find(id) : nullptr;
    return o && o->type == uint16_t(ObjectType::Rope) ? static_cast<Rope*>(o) : nullptr;
}

// Takes away just these two marks; the record's other flag bits are kept.
void ClearMarks(MapRecord r)
{
    r.SetFlags(uint8_t(r.flags() & ~(MapRecordFlag::Created | MapRecordFlag::Done)));
}

MapRecordId IdOf(MapRecord r)
{
    return gPathData && r ? gPathData->IdFromRecord(r) : 0;
}

// The background's own position wins over the map manager's when there is one, so the lift is
// drawn against the picture on screen.
void CameraOrigin(int32_t* cx, int32_t* cy)
{
    *cx = gMapManager.cameraX;
    *cy = gMapManager.cameraY;
    if (gCameraBackground && gCameraBackground->cameraPosition) {
        *cx = gCameraBackground->cameraPosition[0];
        *cy = gCameraBackground->cameraPosition[1];
    }
}

} // namespace

LiftArt Lift_ArtForLevel(int16_t level)
{
    // The zero platform set tells the constructor that these levels have no lift, and it gives up.
    if (level == 15 || level == 16) {
        return {0, 0, 0, 0, 0, 0, 0};
    }
    if (LongWheelLevel(level)) {
        return {1312, 135, 17, 8664, 8700, 69, 34};
    }
    return {1936, 136, 31, 4760, 4784, 47, 24};
}

Lift* Lift_From(GameObject* object)
{
    // The type alone is not enough: test doubles of other classes share it.
    return object && object->type == uint16_t(ObjectType::Lift) ? dynamic_cast<Lift*>(object) : nullptr;
}

Lift::Lift(MapRecord stop, MapRecordId recordId_)
{
    type = uint16_t(ObjectType::Lift);
    originalId = int32_t(recordId_);
    flags |= ObjectFlag::UpdateEnabled;
    // State 3 marks this stop as held by the lift, the same mark that HoldAt gives later.
    stop.SetState(3);
    currentStopId = int32_t(IdOf(stop));
    const LiftStopRecord r = RecordLayout_Read<LiftStopRecord>(stop);
    if (r.scale == 0) {
        scale = kFixedOne;
        layer = 1;
    } else {
        scale = kFixedOne / 2;
        layer = 0;
    }
    const LiftArt art = Lift_ArtForLevel(gMapManager.level);
    Init(art.platformSet, art.platformWidth, art.platformHeight, ResourceHeap_Find(kAnim, 1032, 1, 0), stop, 0,
         recordId_);
    // A stop at the very edge of the coordinate range would overflow the ride's 16.16 sums.
    constexpr int16_t kFarthest = 16000;
    const MapRect at = stop.rect();
    // With all sides within 16000, even two such values added make 32000, which still fits the
    // 32767 of a signed 16.16 number.
    const bool tooFar = std::abs(at.left) > kFarthest || std::abs(at.top) > kFarthest ||
                        std::abs(at.right) > kFarthest || std::abs(at.bottom) > kFarthest;
    if (Has(ObjectFlag::Dead) || art.platformSet == 0 || tooFar) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    SetTintForLevel(kLiftTint, gMapManager.level);
    // The platform and its line move onto the grid together.
    CheckCameraEdge(1);
    SyncLine();
    anim.flags |= AnimFlag::SemiTransparent;

    if (!lowerWheel.Init(art.lowerWheelSet, this, art.wheelWidth, art.wheelHeight,
                         ResourceHeap_Find(kAnim, 1001, 1, 0), 1)) {
        // Dead as well as failed: a half-made lift must leave the lists it joined.
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    lowerWheelReady_ = true;
    lowerWheel.layer = scale == kFixedOne ? 25 : 6;
    lowerWheel.scale = scale;
    lowerWheel.colour[0] = uint8_t(red);
    lowerWheel.colour[1] = uint8_t(green);
    lowerWheel.colour[2] = uint8_t(blue);
    // The wheel stays hidden and still until the first TurnWheels makes it visible.
    lowerWheel.flags &= uint16_t(~(AnimFlag::Animate | AnimFlag::Visible));

    heroAnims = ResourceHeap_Find(kAnim, 53, 1, 0);
    moving = 0;
    stopFlags &= uint16_t(~(LiftStopFlag::AtTop | LiftStopFlag::AtMiddle | LiftStopFlag::AtBottom |
                            LiftStopFlag::HasUpperWheel | LiftStopFlag::Docking));
    vx = vy = 0;
    stopKind = LiftStopKind::None;

    // Both ropes start with no length, 25 scaled units below the platform's y. PlaceRopes
    // stretches them, and skips one that could not be made.
    const int16_t ropeY = int16_t(Whole(y + Math_FixedMul(25 * kFixedOne, scale)));
    if (auto* right = new (std::nothrow) Rope(int16_t(Whole(x + Math_FixedMul(13 * kFixedOne, scale))), ropeY,
                                              ropeY, scale)) {
        rightRopeId = right->id;
    }
    if (auto* left = new (std::nothrow) Rope(int16_t(Whole(x - Math_FixedMul(10 * kFixedOne, scale))), ropeY, ropeY,
                                             scale)) {
        leftRopeId = left->id;
    }
    // This order matters: the search copies the lower wheel's layer and sets HasUpperWheel, which
    // was cleared above, and PlaceRopes needs that flag and wheelY for the top of the ropes.
    FindUpperWheel();
    PlaceRopes();

    liftId = uint16_t(uint8_t(r.liftId));
    stopKind = LiftStopKind(r.stopKind);
    switch (stopKind) {
    case LiftStopKind::Top:
        stopFlags |= LiftStopFlag::AtTop;
        break;
    case LiftStopKind::Bottom:
        stopFlags |= LiftStopFlag::AtBottom;
        break;
    case LiftStopKind::Middle:
        stopFlags |= LiftStopFlag::AtMiddle;
        break;
    default:
        break;
    }
    stopFlags &= uint16_t(~LiftStopFlag::HaltAtMiddle);
    stopFlags |= LiftStopFlag::Marked;
}

// Goes up the column of camera cells from the platform's line to row 0 and takes the first fitting
// wheel record. With no path data, no line or a cell size of 0 it leaves the lift without an upper
// wheel; the size test also guards the divisions.
void Lift::FindUpperWheel()
{
    if (!gPathData || !gPathData->pathInfo || !line) {
        return;
    }
    const PathInfo& info = *gPathData->pathInfo;
    if (info.cameraWidth <= 0 || info.cameraHeight <= 0) {
        return;
    }
    const int32_t half = Grid_BlockWidth(scale) / 2 / kFixedOne;
    const int32_t cellX = Whole(x) / info.cameraWidth;
    for (int32_t cellY = LineY() / info.cameraHeight; cellY >= 0; --cellY) {
        for (MapRecord r = gPathData->FirstRecordOfCell(cellX, cellY); r; r = gPathData->NextRecord(r)) {
            const int32_t left = r.rect().left;
            // The wheel must hang over the line, at least half a grid block in from both ends.
            // With a half block of 12 and a line from 100 to 150, a left edge from 112 to 138 is
            // taken.
            if (r.type() != MapRecordType::LiftWheel || left < line->x1 + half || left > line->x2 - half) {
                continue;
            }
            const LiftArt art = Lift_ArtForLevel(gMapManager.level);
            // Across, the wheel follows the platform rather than its record, so that it stays in
            // line with the ropes; the record gives just the height.
            wheelX = int16_t(Whole(x + Math_FixedMul(3 * kFixedOne / 2, scale)));
            wheelY = r.rect().top;
            if (upperWheel.Init(art.upperWheelSet, this, art.wheelWidth, art.wheelHeight,
                                ResourceHeap_Find(kAnim, 1001, 1, 0), 1)) {
                upperWheelReady_ = true;
                upperWheel.layer = lowerWheel.layer;
                upperWheel.scale = scale;
                upperWheel.colour[0] = uint8_t(red);
                upperWheel.colour[1] = uint8_t(green);
                upperWheel.colour[2] = uint8_t(blue);
                upperWheel.flags &= uint16_t(~AnimFlag::Animate);
            }
            // Set even if the animation failed, because the ropes still end at this height.
            // Whether the wheel can be drawn is kept apart in upperWheelReady_.
            stopFlags |= LiftStopFlag::HasUpperWheel;
            return;
        }
    }
}

Lift::~Lift()
{
    // The ropes are objects of their own, so they are marked dead here and not deleted.
    for (int32_t ropeId : {rightRopeId, leftRopeId}) {
        if (Rope* rope = RopeById(ropeId)) {
            rope->flags |= ObjectFlag::Dead;
        }
    }
    MapRecord_SetState(recordId, -1, 0, 0);
    // StopUnder searches the path data that is current now, so it is asked just while the map is
    // still on the lift's own level and path.
    if (level == gMapManager.level && path == gMapManager.path) {
        if (MapRecord under = StopUnder()) {
            ClearMarks(under);
        }
    }
    if (lowerWheelReady_) {
        lowerWheel.Release();
    }
    if (upperWheelReady_) {
        upperWheel.Release();
    }
    if (heroAnims) {
        ResourceHeap_Release(heroAnims);
        heroAnims = nullptr;
    }
}

// The height of the platform's collision line in whole units. The sum is made in 64 bits and
// clamped, since y plus the offset could leave the 32-bit range.
int32_t Lift::LineY() const
{
    return Whole(int32_t(std::clamp<int64_t>(int64_t(y) + int64_t(lineOffsets[2]) * kFixedOne, INT32_MIN, INT32_MAX)));
}

MapRecord Lift::StopUnder() const
{
    if (!gPathData) {
        return nullptr;
    }
    // Held inside 16.16 range: a record far down the path must not overflow the search box.
    const int64_t top64 = std::clamp<int64_t>(int64_t(LineY()) * kFixedOne, INT32_MIN, INT32_MAX);
    const int64_t bottom64 = std::clamp<int64_t>(top64 + Math_FixedMul(30 * kFixedOne, scale), INT32_MIN, INT32_MAX);
    const int32_t top = int32_t(top64);
    const int32_t bottom = int32_t(bottom64);
    // Searches a vertical line through x, from the platform down 30 scaled units: 30 at full
    // scale, 15 at half. Records of other types can lie there too, so the search goes on until a
    // stop turns up.
    for (MapRecord r = gPathData->FindRecordAt(nullptr, Fx16(x), Fx16(top), Fx16(x), Fx16(bottom)); r;
         r = gPathData->FindRecordAt(r, Fx16(x), Fx16(top), Fx16(x), Fx16(bottom))) {
        if (r.type() == MapRecordType::LiftStop) {
            return r;
        }
    }
    return nullptr;
}

// Speeds come in at full scale, so 4 units become 2 on a half-size lift. A speed of zero does not
// clear the moving bit: Update has to run on to find the stop and dock.
void Lift::SetVelocity(int32_t toVx, int32_t toVy, int32_t)
{
    vx = Math_FixedMul(toVx, scale);
    vy = Math_FixedMul(toVy, scale);
    if (Whole(toVx) != 0 || Whole(toVy) != 0) {
        moving |= 1;
    }
}

void Lift::RequestStop()
{
    // Just a request: it takes effect when a middle stop comes into range, and is cleared there.
    stopFlags |= LiftStopFlag::HaltAtMiddle;
}

void Lift::PlayStopSound()
{
    Sfx_Play(SfxId::LiftStop, 0, kFixedOne);
    Sfx_PlayPitched(SfxId::LiftStop, 80, -2000, kFixedOne);
}

void Lift::HoldAt(MapRecord stop)
{
    stop.SetState(3);
    currentStopId = int32_t(IdOf(stop));
    // The record also receives the lift's id, so a stop that holds the lift names it.
    stop.SetU16(16, liftId);
}

// Puts the platform's line exactly on the top of the stop: with a top of 200 and a line offset of
// -10, y becomes 210. alreadyThere must be read before the caller sets the stop's flag, or the
// snap and the sound would be left out on the first arrival.
void Lift::ArriveAtStop(int16_t alreadyThere, MapRecord stop)
{
    if (!alreadyThere) {
        y = (stop.rect().top - lineOffsets[2]) * kFixedOne;
        PlayStopSound();
    }
    moving &= uint16_t(~1u);
    HoldAt(stop);
    EventBoard_Post(Event::Noise, this);
    EventBoard_Post(Event::SuspiciousNoise, this);
    vy = 0;
}

void Lift::Update()
{
    const int32_t s2 = Math_FixedMul(2 * kFixedOne, scale);
    if (moving & 1) {
        if (stopFlags & LiftStopFlag::Docking) {
            const int32_t d = dockTarget - y;
            // Docking moves 2 scaled units a frame and snaps when less than that is left: from 5
            // units away it goes to 3, then 1, then onto the target. Without the snap it could
            // swing around the target.
            if (std::abs(d) < s2) {
                y = dockTarget;
                vy = 0;
                moving &= uint16_t(~1u);
                stopFlags &= uint16_t(~LiftStopFlag::Docking);
                PlayStopSound();
                EventBoard_Post(Event::Noise, this);
                EventBoard_Post(Event::SuspiciousNoise, this);
            } else {
                vy = d > 0 ? s2 : -s2;
            }
        } else {
            // The kind is found afresh each frame from the stop below, so it falls back to None as
            // soon as the platform has left one.
            stopKind = LiftStopKind::None;
            MapRecord stop = StopUnder();
            MapRect rect{};
            if (stop) {
                const LiftStopRecord r = RecordLayout_Read<LiftStopRecord>(stop);
                rect = stop.rect();
                stopKind = LiftStopKind(r.stopKind);
                // PassThrough and Marked mirror the record of the stop underneath; the other flags
                // are kept.
                stopFlags = uint16_t((stopFlags & ~(LiftStopFlag::PassThrough | LiftStopFlag::Marked)) |
                                     ((r.passThrough & 1) ? LiftStopFlag::PassThrough : 0) |
                                     (r.homeStop ? LiftStopFlag::Marked : 0));
                stop.SetState(uint8_t(stop.state() | 1));
                ClearMarks(stop);
                dockTarget = (rect.top - lineOffsets[2]) * kFixedOne;
            } else {
                // This target is not used for docking: with no stop the kind is None, and that
                // case does not look at the range.
                dockTarget = 0;
                stopFlags &= uint16_t(~LiftStopFlag::Marked);
            }
            const int32_t d = dockTarget - y;
            const int32_t low = -Math_FixedMul(25 * kFixedOne, scale);
            const int32_t high = Math_FixedMul(30 * kFixedOne, scale);
            // At full scale the target may be less than 25 units above or less than 30 below; at
            // half scale the limits are 12.5 and 15.
            const bool inRange = low < d && d < high;
            const int32_t lineY = LineY() * kFixedOne;
            // Shared by the top and bottom stops, with three outcomes. A lift that reaches the
            // stop this frame is snapped and held; one at rest in range starts docking; else it is
            // leaving or still on its way, and the stop is let go. Both kinds come from a record,
            // so stop is not null here.
            const auto endStop = [&](bool arriving, uint16_t bit) {
                if (arriving) {
                    ArriveAtStop(Flag(bit), stop);
                    stopFlags |= bit;
                } else if (vy == 0 && inRange) {
                    stopFlags |= LiftStopFlag::Docking;
                    moving |= 1;
                    HoldAt(stop);
                    stopFlags |= bit;
                } else {
                    stop.SetState(1);
                    stopFlags &= uint16_t(~bit);
                    currentStopId = -1;
                }
            };
            switch (stopKind) {
            case LiftStopKind::Top:
                // Tests the place the line would have after this frame's move: at 203 with a speed
                // of -4 it would be at 199, past a top of 200, so the lift arrives now and does
                // not overshoot.
                endStop(vy < 0 && lineY + vy <= rect.top * kFixedOne, LiftStopFlag::AtTop);
                break;
            case LiftStopKind::Bottom:
                endStop(vy > 0 && lineY + vy >= rect.top * kFixedOne, LiftStopFlag::AtBottom);
                break;
            case LiftStopKind::Middle:
                // A middle stop ends the ride on a request or at zero speed. A lift passing with
                // speed and no request is noted as being here but keeps moving.
                if (inRange) {
                    if (stopFlags & LiftStopFlag::HaltAtMiddle) {
                        ArriveAtStop(Flag(LiftStopFlag::AtMiddle), stop);
                        stopFlags &= uint16_t(~LiftStopFlag::HaltAtMiddle);
                    }
                    if (vy == 0) {
                        stopFlags |= LiftStopFlag::Docking;
                        moving |= 1;
                    }
                    HoldAt(stop);
                    stopFlags |= LiftStopFlag::AtMiddle;
                } else {
                    stop.SetState(1);
                    currentStopId = -1;
                }
                break;
            // An inert stop changes neither the lift's stop flags nor its hold on a record.
            case LiftStopKind::Inert:
                break;
            default:
                stopKind = LiftStopKind::None;
                if (stop) {
                    stop.SetState(1);
                    currentStopId = -1;
                }
                stopFlags &= uint16_t(~(LiftStopFlag::AtTop | LiftStopFlag::AtMiddle | LiftStopFlag::AtBottom));
                break;
            }
        }
        // Also runs on the frame of arrival. vy is zero by then, so the snapped y stays as it is.
        x += vx;
        y += vy;
        SyncLine();
        CarryRiders(vx);
    }
    // Done at rest as well, since this is where the wheels are stopped once vy is zero.
    PlaceRopes();
    TurnWheels();
    const bool away = level != gMapManager.level || path != gMapManager.path;
    // A lift with riders stays, so the platform does not vanish under them; it goes in the first
    // later update that finds it empty and the reason still true.
    if ((away || EventBoard_Get(Event::Reset)) && riderCount <= 0) {
        flags |= ObjectFlag::Dead;
    }
}

void Lift::PlaceRopes()
{
    Rope* left = RopeById(leftRopeId);
    Rope* right = RopeById(rightRopeId);
    const int32_t drop = Math_FixedMul(25 * kFixedOne, scale);
    const int16_t bottom = int16_t(LineY() + Whole(drop));
    const int16_t top = int16_t(wheelY - Whole(Math_FixedMul(19 * kFixedOne, scale)));
    for (Rope* rope : {left, right}) {
        if (!rope) {
            continue;
        }
        rope->bottom = bottom;
        // Without an upper wheel there is no height to hang from, and the rope keeps the top it
        // was made with.
        if (stopFlags & LiftStopFlag::HasUpperWheel) {
            rope->top = top;
        }
    }
    // Either rope can give the segment height. With neither it is 0, and the return avoids a
    // division by zero.
    const int32_t length = left ? left->segmentHeight : right ? right->segmentHeight : 0;
    if (length <= 0) {
        return;
    }
    // The pattern shifts by one and a half times the ride, wrapped to one segment. At full scale,
    // y 102 and a segment of 15, 153 % 15 gives 3: the left rope is set 18 lower and the right one
    // 12, so they run in opposite directions.
    const int32_t phase = Whole(Math_FixedMul(y, Math_FixedMul(3 * kFixedOne / 2, scale))) % length;
    if (left) {
        left->y = Whole(y + drop + (length + phase) * kFixedOne) * kFixedOne;
    }
    if (right) {
        right->y = Whole(y + drop + (length - phase) * kFixedOne) * kFixedOne;
    }
}

void Lift::TurnWheels()
{
    if (!lowerWheelReady_) {
        return;
    }
    lowerWheel.flags |= AnimFlag::Visible;
    const bool turning = vy != 0;
    // The upper wheel may be missing while the lower one works, so it is tested by itself. A
    // stopped wheel loses just Animate and stays visible.
    for (SpriteAnim* wheel : {&lowerWheel, &upperWheel}) {
        if (wheel == &upperWheel && !upperWheelReady_) {
            continue;
        }
        if (!turning) {
            wheel->flags &= uint16_t(~AnimFlag::Animate);
            continue;
        }
        wheel->flags |= AnimFlag::Animate | AnimFlag::Loop;
        // Going up, the platform's wheel turns backwards and the top one forwards; going down the other way.
        const bool backwards = (wheel == &lowerWheel) == (vy < 0);
        if (backwards) {
            wheel->state |= AnimState::Reverse;
        } else {
            wheel->state &= uint16_t(~AnimState::Reverse);
        }
    }
    // The lower wheel alone sets the sound, on its frame 1. Outside the long-wheel levels the
    // sound is held to odd game frames.
    if ((lowerWheel.flags & AnimFlag::Animate) && lowerWheel.frameIndex == 1 &&
        (LongWheelLevel(gMapManager.level) || (gFrameCounter & 1))) {
        Sfx_Play(SfxId::LiftWheel, 0, kFixedOne);
    }
}

void Lift::Render(uint32_t* orderingTable)
{
    int32_t cameraX = 0, cameraY = 0;
    CameraOrigin(&cameraX, &cameraY);
    // Just the horizontal place is tested here, against a width of 640; it also decides whether
    // the upper wheel gets its turn.
    if (level != gMapManager.level || path != gMapManager.path || x < cameraX || x > cameraX + 640 * kFixedOne) {
        return;
    }
    const auto drawLowerWheel = [&] {
        if (!lowerWheelReady_) {
            return;
        }
        // The shading works on copies, so that a shadow zone does not darken the lift's own tint
        // further each frame.
        int16_t r = red, g = green, b = blue;
        const ObjectBox box = GetBoundingBox(1);
        if (gMechanismServices.applyShadowZones) {
            gMechanismServices.applyShadowZones(Fx16(x).ToWhole(), Units((box.top + box.bottom) / 2), layer, &r, &g,
                                                &b);
        }
        lowerWheel.colour[0] = uint8_t(r);
        lowerWheel.colour[1] = uint8_t(g);
        lowerWheel.colour[2] = uint8_t(b);
        lowerWheel.scale = scale;
        lowerWheel.Render(Whole(x - cameraX), Whole(y - cameraY), orderingTable, 0, 0);
        if (gCameraBackground) {
            const SpriteRect rect = lowerWheel.GetScreenRect();
            gCameraBackground->MarkDirty(rect.left, rect.top, rect.right, rect.bottom);
        }
    };
    // On level 2 the lower wheel is drawn after the platform, on other levels before it.
    if (gMapManager.level != 2) {
        drawLowerWheel();
    }
    AnimatedObject::Render(orderingTable);
    if (gMapManager.level == 2) {
        drawLowerWheel();
    }
    const int32_t wx = wheelX * kFixedOne, wy = wheelY * kFixedOne;
    // The upper wheel can be screens above the platform, so it has its own test against the
    // visible area.
    if (upperWheelReady_ && wx >= cameraX && wx < cameraX + kCameraViewWidth * kFixedOne && wy >= cameraY &&
        wy < cameraY + 240 * kFixedOne) {
        int16_t r = red, g = green, b = blue;
        if (gMechanismServices.applyShadowZones) {
            gMechanismServices.applyShadowZones(Units(wheelX), Units(wheelY), layer, &r, &g, &b);
        }
        upperWheel.colour[0] = uint8_t(r);
        upperWheel.colour[1] = uint8_t(g);
        upperWheel.colour[2] = uint8_t(b);
        upperWheel.flags |= AnimFlag::Visible;
        upperWheel.Render(Whole(wx - cameraX), Whole(wy - cameraY), orderingTable, 0, 0);
        if (gCameraBackground) {
            const SpriteRect rect = upperWheel.GetScreenRect();
            gCameraBackground->MarkDirty(rect.left, rect.top, rect.right, rect.bottom);
        }
    }
}

void Lift::OnCameraChange()
{
    if (const auto* h = dynamic_cast<const AnimatedObject*>(Hero_Object())) {
        // The hero's lift animations are held while he is within 375 units across, given back when
        // he is farther off, and fetched again when he returns. Clearing the pointer keeps the
        // destructor from releasing them twice.
        if (std::abs(h->x - x) > 375 * kFixedOne) {
            if (heroAnims) {
                ResourceHeap_Release(heroAnims);
                heroAnims = nullptr;
            }
        } else if (!heroAnims) {
            heroAnims = ResourceHeap_Find(kAnim, 53, 1, 0);
        }
    }
    // A lift still carried by a rider waits for him to step off (the update ends it then).
    if ((gMapManager.nextLevel != gMapManager.level || gMapManager.nextPath != gMapManager.path) && riderCount <= 0) {
        flags |= ObjectFlag::Dead;
    }
}

// Fills the whole record with zeros first, so bytes the layout does not write have a fixed value.
// The speed is not saved.
int32_t Lift::WriteSaveRecord(uint8_t* b)
{
    std::fill_n(b, kLiftRecordSize, uint8_t(0));
    LiftSaveRecord r;
    r.type = uint16_t(ObjectType::Lift);
    r.x = x;
    r.y = y;
    r.recordId = int32_t(recordId);
    r.stopId = currentStopId;
    r.dockTarget = dockTarget;
    r.stopKind = int16_t(stopKind);
    // Bit 0 is the moving bit, and bits 1 to 6 follow the table: a lift docking at the bottom
    // while moving saves 1 + 8 + 16 = 25.
    uint16_t bits = moving & 1;
    for (int i = 1; i < 7; ++i) {
        if (stopFlags & kSavedStopFlags[i]) {
            bits |= uint16_t(1u << i);
        }
    }
    r.bits = bits;
    SaveLayout_Write(r, b);
    return kLiftRecordSize;
}

namespace {

bool IsLiftStop(MapRecord r)
{
    return r && r.type() == MapRecordType::LiftStop;
}

const char* LiftBundleFor(int16_t level)
{
    switch (level) {
    case 1:
        return "MILIFT.BND";
    case 2:
        return "NELIFT.BND";
    case 3:
    case 11:
        return "PVLIFT.BND";
    case 4:
    case 7:
        return "SVLIFT.BND";
    case 5:
    case 12:
        return "FDLIFT.BND";
    case 6:
    case 13:
        return "BALIFT.BND";
    case 9:
    case 10:
        return "BRLIFT.BND";
    default:
        return "BWLIFT.BND";
    }
}

// Loads the file if the resource is not in the heap yet, so a restore does not load it a second
// time.
void EnsureLoaded(uint32_t id, const char* file)
{
    if (ResourceHeap_Find(kAnim, id, 0, 0)) {
        return;
    }
    ResourceHeap_LoadFile(file, nullptr);
}

} // namespace

// The same size is returned when a record is refused, so the caller can step to the next one in
// either case.
int32_t Lift_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kLiftRecordSize)) {
        return kLiftRecordSize;
    }
    const LiftSaveRecord s = SaveLayout_Read<LiftSaveRecord>(b);
    if (s.type != uint16_t(ObjectType::Lift) || !gPathData) {
        return kLiftRecordSize;
    }
    const int32_t savedX = s.x, savedY = s.y;
    const auto madeFrom = MapRecordId(uint32_t(s.recordId));
    const int32_t stopId = s.stopId;
    const int32_t target = s.dockTarget;
    const int16_t kind = s.stopKind;
    const uint16_t bits = s.bits;
    MapRecord from = gPathData->RecordFromId(madeFrom);
    MapRecord saved = stopId == -1 ? MapRecord() : gPathData->RecordFromId(MapRecordId(stopId));
    constexpr int32_t kReach = 16384 * 65536;
    // The save is checked before anything is built: both ids must lead to lift stops, the kind
    // must be 0 to 4, no bit above 6 may be set, and positions must stay inside half the 16.16
    // range. A stop id of -1 is allowed and means a lift between stops.
    const bool good = IsLiftStop(from) && (stopId == -1 || IsLiftStop(saved)) && kind >= 0 && kind <= 4 &&
                      (bits & 0xFF80) == 0 && savedX > -kReach && savedX < kReach && savedY > -kReach &&
                      savedY < kReach && target > -kReach && target < kReach;
    if (!good) {
        return kLiftRecordSize;
    }
    const int16_t level = gMapManager.level;
    // These come before the constructor, which looks up its animations in the heap and would
    // otherwise not find them.
    EnsureLoaded(53, "KIVLIFT.BAN");
    EnsureLoaded(1000, LongWheelLevel(level) ? "CINROPE.BAN" : "ROPES.BAN");
    EnsureLoaded(1032, LiftBundleFor(level));
    auto* lift = new (std::nothrow) Lift(from, madeFrom);
    if (!lift || lift->Has(ObjectFlag::Dead)) {
        return kLiftRecordSize;
    }
    lift->x = savedX;
    lift->y = savedY;
    // The constructor placed the line at the first stop, so it must follow the saved position
    // before the ropes are placed from it.
    lift->SyncLine();
    lift->currentStopId = stopId;
    lift->dockTarget = target;
    lift->stopKind = LiftStopKind(kind);
    lift->moving = uint16_t(bits & 1);
    // Keeps the two flags that the save does not hold; the constructor's stop flags are dropped,
    // and the saved ones take their place.
    lift->stopFlags &= uint16_t(LiftStopFlag::HasUpperWheel | LiftStopFlag::PassThrough);
    for (int i = 1; i < 7; ++i) {
        if (bits & (1u << i)) {
            lift->stopFlags |= kSavedStopFlags[i];
        }
    }
    lift->PlaceRopes();
    // The constructor marked its own record as holding the lift. If the save names another stop
    // the mark moves there; with -1 it is just taken away.
    if (stopId != int32_t(madeFrom)) {
        from.SetState(1);
        if (saved) {
            saved.SetState(3);
        }
    }
    return kLiftRecordSize;
}

// Any object may be passed: null or something that is not a lift is ignored.
void Lift_SetVelocityOf(GameObject* object, int32_t toVx, int32_t toVy, int32_t unused)
{
    if (Lift* lift = Lift_From(object)) {
        lift->SetVelocity(toVx, toVy, unused);
    }
}

// 1 asks for the top stop and 2 for the bottom one, without a test of the moving bit here. Other
// values ask for any stop and need a lift that has come to rest.
int16_t Lift_AtStopOf(GameObject* object, int16_t which)
{
    const Lift* lift = Lift_From(object);
    if (!lift) {
        return 0;
    }
    switch (which) {
    case 1:
        return lift->IsAtTopStop();
    case 2:
        return lift->IsAtBottomStop();
    default:
        return lift->IsAtStop() && !(lift->moving & 1);
    }
}
