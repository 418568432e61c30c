// The climbable web: found on its track line, cut to the camera, pulsing while nobody climbs.
#include "mechanisms/ClimbableWeb.h"

#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/render/SpriteCopy.h"
#include "engine/services/MechanismServices.h"
#include "engine/sound/Sound.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/records/ClimbableWebRecord.h"
#include "mechanisms/Rope.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// Draws a vertical thread as a column of sprite copies that share one animation, and bends it
// around a climber. The constructor finds the track line, cuts it to the camera's height and
// allocates enough copies to cover the rest. SetClimberPosition starts a short timer; while it
// runs, SegmentX shifts the copies sideways and the pulse is held at the top. Update counts that
// timer down and otherwise moves the pulse, and Render places, shades and clips the copies from
// the bottom up.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kWebSet = 148;
constexpr int32_t kPulseSet = 1632;
constexpr int32_t kReducedScale = 45875; // 0.7
constexpr int16_t kScreenHeight = 240;

} // namespace

ClimbableWeb::ClimbableWeb(MapRecord record, MapRecordId recordId_) : AnimatedObject(0)
{
    const ClimbableWebRecord r = RecordLayout_Read<ClimbableWebRecord>(record);
    type = uint16_t(ObjectType::ClimbableWeb);
    originalId = int32_t(recordId_);
    recordId = recordId_;
    flags |= ObjectFlag::UpdateEnabled;
    const bool reduced = r.reduced != 0;
    scale = reduced ? kReducedScale : kFixedOne;
    segmentHeight = reduced ? 7 : 15;
    layer = reduced ? 0 : 1;
    pulseStep = reduced ? 1 : 2;
    // On failure segments stays null and pulseReady_ false, which is what Render and the
    // destructor test before they touch either.
    if (!InitAnimation(kWebSet, 5, 16, ResourceHeap_Find(kAnim, 2034, 1, 0), 1, 1)) {
        return;
    }
    anim.layer = reduced ? 5 : 24;
    anim.scale = scale;
    red = green = blue = reduced ? 50 : 10;
    if (reduced) {
        blue = 200;
    }
    const MapRect rect = record.rect();
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // The ray runs diagonally, 20 units right and down from the record's corner, so it crosses a
    // vertical track line that passes near that corner.
    if (!gCollisionLines || !gCollisionLines->Raycast(Fx16(Units(rect.left)), Fx16(Units(rect.top)),
                                                      Fx16(Units(rect.left + 20)), Fx16(Units(rect.top + 20)), &line,
                                                      &hx, &hy, LineType_Mask(uint32_t(LineType::Track)))) {
        flags |= ObjectFlag::Dead;
        return;
    }
    // A line stored bottom-up is read top-down, so that the count cannot wrap.
    const int16_t lineTop = std::min(line->y1, line->y2), lineBottom = std::max(line->y1, line->y2);
    const int32_t cameraTop = gMapManager.cameraY >> 16;
    x = line->x1 * 65536;
    // From here on top and bottom are the visible part of the line, not its full length; the
    // climber clamp, the pulse and the bounding box all work within this cut.
    top = int16_t(std::max<int32_t>(lineTop, cameraTop));
    bottom = int16_t(std::min<int32_t>(lineBottom, cameraTop + kScreenHeight));
    y = bottom * 65536;
    // Whole segments plus one: from top 100 to bottom 200 with height 15 this is 115 / 15 = 7
    // copies, at 200, 185 and so on up to 110. A line that lies wholly outside the camera's height
    // can give 0 or less.
    const int32_t count = (bottom + segmentHeight - top) / segmentHeight;
    if (count <= 0) {
        flags |= ObjectFlag::Dead;
        return;
    }
    segmentCount = uint16_t(count);
    segments = new (std::nothrow) SpriteCopy[segmentCount];
    if (segments) {
        for (uint16_t i = 0; i < segmentCount; ++i) {
            segments[i].source = &anim;
            segments[i].layer = anim.layer;
            segments[i].scale = scale;
            segments[i].flags = SpriteCopyFlag::Drawn;
        }
    }
    anim.flags &= uint16_t(~(AnimFlag::SemiTransparent | AnimFlag::RawTexture));
    climberY = top;
    pulseY = top;
    pulseWait = int16_t(Math_Random(0, 10));
    if (!pulse.Init(kPulseSet, this, 39, 21, ResourceHeap_Find(kAnim, 312, 0, 0), 1)) {
        // Dead as well as failed: a half-made web must leave the lists it joined.
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    // Set only after Init succeeds, so that the destructor does not release a pulse that was never
    // set up.
    pulseReady_ = true;
    pulse.colour[0] = pulse.colour[1] = pulse.colour[2] = 100;
    pulse.layer = anim.layer;
    pulse.scale = 19660; // 0.3
    pulse.blendMode = 1;
    pulse.flags |= AnimFlag::SemiTransparent;
}

ClimbableWeb::~ClimbableWeb()
{
    delete[] segments;
    segments = nullptr;
    if (pulseReady_) {
        pulse.Release();
    }
    MapRecord_SetState(recordId, -1, 0, 0);
}

ObjectBox ClimbableWeb::GetBoundingBox(int16_t) const
{
    const int16_t wx = int16_t(x >> 16);
    return {int16_t(wx - 2), top, int16_t(wx + 2), bottom};
}

// Must be called again while the climber moves: each call restarts the wobble at 7, and without
// one Update runs it down to 0 and the thread hangs straight.
void ClimbableWeb::SetClimberPosition(int16_t atY)
{
    climberTimer = 7;
    climberY = std::min(std::max(atY, top), bottom);
}

int32_t ClimbableWeb::SegmentX(int32_t c) const
{
    if (climberTimer == 0) {
        return x;
    }
    const int32_t amplitude = kWebWobble[climberTimer & 7];
    // The sine's angle grows from 0 at the climber to 128 at the web's end, so the bend follows
    // the climber's height. The comparison with top prevents a division by zero: the highest copy
    // may lie above top while climberY equals it.
    if (c < climberY && climberY != top) {
        return x + Math_SinFixed(int32_t(int64_t(128 * 65536) * (climberY - c) / (climberY - top))) * amplitude;
    }
    // The lower part bends the opposite way, hence the minus. With the climber at the very bottom
    // the divisor would be zero, so that case falls through to the straight x.
    if (c >= climberY && climberY != bottom) {
        return x - Math_SinFixed(int32_t(int64_t(128 * 65536) * (bottom - c) / (bottom - climberY))) * amplitude;
    }
    return x;
}

void ClimbableWeb::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    // Returning here keeps climberY for SegmentX during the wobble; it goes back to top only in an
    // update that starts with the timer at 0.
    if (climberTimer >= 1) {
        --climberTimer;
        pulseY = top;
        return;
    }
    // This wait is not reloaded, so it delays just the first run of the pulse; later runs start
    // again as soon as the pulse passes bottom.
    if (pulseWait > 0) {
        --pulseWait;
    } else {
        pulseY = int16_t(pulseY + pulseStep);
        if (pulseY > bottom) {
            pulseY = top;
            // Two separate statements fix the order of the random draws; as arguments of one call
            // they could be evaluated either way round.
            const int sound = Math_Random(103, 104), volume = Math_Random(40, 80); // in this order
            Sfx_Play(int16_t(sound), int16_t(volume), 0x10000);
        }
    }
    climberY = top;
}

void ClimbableWeb::Render(uint32_t* orderingTable)
{
    const int32_t cameraX = gMapManager.cameraX >> 16, cameraY = gMapManager.cameraY >> 16;
    if (level != gMapManager.level || path != gMapManager.path || !orderingTable) {
        return;
    }
    if (climberTimer == 0 && pulseWait == 0 && pulseReady_) {
        pulse.Render((x >> 16) - cameraX, pulseY - cameraY, orderingTable, 0, 0);
        const SpriteRect rect = pulse.GetScreenRect();
        if (gCameraBackground) {
            gCameraBackground->MarkDirty(rect.left, rect.top, rect.right, rect.bottom);
        }
    }
    if (!segments) {
        return;
    }
    const int16_t screenTop = int16_t(std::max<int32_t>(0, top - cameraY));
    const int16_t screenBottom = int16_t(std::min<int32_t>(kScreenHeight, bottom - cameraY));
    anim.Render(640, 240, nullptr, 0, 0);
    uint16_t n = 0;
    // The n test protects the array: in the 100 to 200 example c = 95 would still pass the height
    // test, but there is no eighth copy.
    for (int32_t c = bottom; c > top - segmentHeight && n < segmentCount; c -= segmentHeight, ++n) {
        const int32_t sx = SegmentX(c);
        // Reloaded from the base colour for each copy, because the shadow call takes pointers and
        // may change the values.
        int16_t r = red, g = green, b = blue;
        if (gMechanismServices.applyShadowZones) {
            gMechanismServices.applyShadowZones(Fx16(sx).ToWhole(), Units(c), layer, &r, &g, &b);
        }
        SpriteCopy& s = segments[n];
        s.red = uint8_t(r);
        s.green = uint8_t(g);
        s.blue = uint8_t(b);
        s.Render((sx >> 16) - cameraX, c - cameraY, orderingTable, 0, 0);
        const SpriteRect rect = s.GetScreenRect();
        if (gCameraBackground) {
            gCameraBackground->MarkDirty(rect.left, rect.top, rect.right, rect.bottom);
        }
        // The column is stepped in whole segments, so its top copy need not end level with the
        // web; the quad is cut to the visible span after Render has placed it.
        Rope_ClipQuad(s.Prim(gDisplayBuffers.currentBuffer), screenTop, screenBottom);
    }
}
