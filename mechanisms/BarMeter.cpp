// The bar meter: the shared activation count, the segment steps, the countdown start and the shaded bar.
#include "mechanisms/BarMeter.h"

#include "PSXEmu/Arena.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "engine/world/records/BarMeterRecord.h"
#include "mechanisms/CollapseCountdown.h"
#include "mechanisms/RescueTally.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int16_t kTextLayer = 22;
constexpr int16_t kBarLayer = 23;
constexpr int32_t kTextSlots = 5;

// The top of the bar: an arc over 21 points, one more than the segments.
constexpr BarCorner kOutline[kBarSegments + 1] = {
    {0, 9},  {2, 7},  {4, 5},  {6, 4},  {8, 3},  {10, 2}, {13, 1}, {15, 1}, {17, 0}, {20, 0}, {22, 0},
    {25, 0}, {27, 1}, {29, 1}, {32, 2}, {34, 3}, {36, 4}, {38, 5}, {40, 7}, {42, 9}, {44, 11},
};

// Scales x by 40/23, which takes a width of 368 units to 640 pixels. Multiplying before dividing
// keeps the precision: 10 units give 400 / 23 = 17.
int16_t ToPixels(int32_t units)
{
    return int16_t(units * 40 / 23);
}

} // namespace

// Four activations at 5 segments and five at 4 fill the 20 exactly. Other counts round up by one
// so that the last activation always reaches the end: 3 gives 20 / 3 + 1 = 7, and 21 is cut to 20
// by the callers.
int16_t BarMeter_SegmentsPerActivation(int16_t activationsNeeded)
{
    if (activationsNeeded == 4) {
        return 5;
    }
    if (activationsNeeded == 5) {
        return 4;
    }
    return int16_t(kBarSegments / (activationsNeeded > 0 ? activationsNeeded : 1) + 1);
}

void BarMeter_SegmentCorners(int16_t segment, BarCorner out[4])
{
    // The clamp keeps i + 1 inside the outline: segment 19 uses points 19 and 20, the last of the
    // 21.
    const int16_t i = segment < 0 ? int16_t(0) : segment >= kBarSegments ? int16_t(kBarSegments - 1) : segment;
    out[0] = {kOutline[i].x, int16_t(kOutline[i].y - 20)};
    out[1] = {kOutline[i + 1].x, int16_t(kOutline[i + 1].y - 20)};
    // The bottom edge is straight and shifted right. Segment 0 ends at x 4, where segment 1
    // begins, so neighbours meet without a gap.
    out[2] = {int16_t(2 * i + 2), -5};
    out[3] = {int16_t(2 * i + 4), -5};
}

BarMeter::BarMeter(MapRecord record, MapRecordId recordId_) : GameObject(1, 0), recordId(recordId_)
{
    type = uint16_t(ObjectType::BarMeter);
    flags |= ObjectFlag::UpdateEnabled;
    sheet.Load(2);
    font.Init(kTextSlots, kLcdPalette, &sheet);
    // Room for two sets of quads, one for each display buffer; Render picks the set by the current
    // buffer.
    quads_ = Arena_As<PolyG4>(Arena_Alloc(uint32_t(2 * kBarSegments * sizeof(PolyG4)), 16));
    if (quads_) {
        std::memset(static_cast<void*>(quads_), 0, 2 * kBarSegments * sizeof(PolyG4));
        for (int q = 0; q < 2 * kBarSegments; ++q) {
            InitPolyGouraud4(&quads_[q]);
            SetPrimSemiTrans(&quads_[q], 0);
        }
    }
    // Remembers whether the push worked, so the destructor takes the meter off the list only if it
    // is on it.
    onDrawList_ = gDrawList && gDrawList->Push(this);
    if (onDrawList_) {
        flags |= ObjectFlag::Drawable;
    }
    const BarMeterRecord f = record ? RecordLayout_Read<BarMeterRecord>(record) : BarMeterRecord{};
    if (record) {
        const MapRect r = record.rect();
        recordLeft = r.left;
        recordTop = r.top;
        screenX = int16_t(r.left - gMapManager.cameraX / kFixedOne);
        screenY = int16_t(r.top - gMapManager.cameraY / kFixedOne);
    }
    switchId = f.switchId;
    activationsNeeded = f.activationsNeeded;
    countdownSeconds = f.countdownSeconds;
    drainMode = f.drainMode;
    segmentsPerActivation = BarMeter_SegmentsPerActivation(activationsNeeded);
    stepTimer = kBarStepFrames;
    // Update compares against this state, so a switch already on when the meter is made is not
    // counted again.
    switchWhenMade = SwitchTable_Get(switchId);
    // The count is the place's own: one left from another level or path (whose meter was not on screen when he
    // left it) starts again here rather than filling this meter and starting its collapse at once.
    if (gBarMeterLevel != gMapManager.level || gBarMeterPath != gMapManager.path) {
        // A negative level means no place has been noted yet, and the count is then left as it
        // stands.
        if (gBarMeterLevel >= 0) {
            gBarMeterCount = 0;
            gBarMeterDone = 0;
        }
        gBarMeterLevel = gMapManager.level;
        gBarMeterPath = gMapManager.path;
    }
    if (drainMode) {
        litSegments = switchWhenMade ? int16_t(0) : kBarSegments;
    } else {
        // Earlier activations show at once instead of stepping up again: a count of 2 at 5
        // segments each starts with 10 lit.
        const int32_t lit = int32_t(uint8_t(gBarMeterCount)) * segmentsPerActivation;
        litSegments = int16_t(lit > kBarSegments ? kBarSegments : lit);
    }
}

BarMeter::~BarMeter()
{
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
    MapRecord_SetState(recordId, -1, 0, 0);
    font.Release();
    sheet.Free();
    if (quads_) {
        Arena_Free(Arena_AddrOf(quads_));
    }
}

// True once in kBarStepFrames calls. Callers test it last in their conditions, so the timer runs
// only while a segment is due to change.
bool BarMeter::Step()
{
    if (--stepTimer > 0) {
        return false;
    }
    stepTimer = kBarStepFrames;
    return true;
}

void BarMeter::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
        gBarMeterCount = 0;
    }
    if (EventBoard_Get(Event::ResetCountdowns)) {
        gBarMeterDone = 0;
    }
    const int16_t on = SwitchTable_Get(switchId);
    if (drainMode) {
        // A draining meter never starts the countdown; it only puts out one segment per step while
        // its switch is on.
        gBarMeterDone = 0;
        if (on && litSegments > 0 && Step()) {
            --litSegments;
        }
        return;
    }
    // Counts one activation per meter object, and only when the switch was off at its making and
    // is on now.
    if (switchWhenMade == 0 && on && !counted) {
        gBarMeterCount = int16_t(uint8_t(gBarMeterCount + 1));
        counted = 1;
        switchWhenMade = 1;
    }
    const int32_t target = int32_t(segmentsPerActivation) * uint8_t(gBarMeterCount);
    if (litSegments < target && litSegments < kBarSegments && Step()) {
        ++litSegments;
    }
    if (uint8_t(gBarMeterCount) < activationsNeeded) {
        gBarMeterDone = 0;
    } else if (!gBarMeterDone) {
        // Set before the start so that the countdown begins once, not every frame. It begins when
        // the count is reached, without waiting for the bar to fill; 60 seconds become 1800
        // frames.
        gBarMeterDone = 1;
        CollapseCountdown_Start(int32_t(countdownSeconds) * 30);
    }
}

void BarMeter::OnCameraChange()
{
    GameObject::OnCameraChange();
    flags |= ObjectFlag::Dead;
    // Moving to another camera of the same path keeps the count, so a meter made there carries on
    // from it.
    if (gMapManager.nextLevel != gMapManager.level || gMapManager.nextPath != gMapManager.path) {
        gBarMeterCount = 0;
    }
}

void BarMeter::Render(uint32_t* orderingTable)
{
    if (!orderingTable) {
        return;
    }
    if (quads_) {
        PolyG4* set = quads_ + (gDisplayBuffers.currentBuffer & 1) * kBarSegments;
        const int16_t lit = litSegments > kBarSegments ? kBarSegments : litSegments;
        for (int16_t i = 0; i < lit; ++i) {
            BarCorner c[4];
            BarMeter_SegmentCorners(i, c);
            PolyG4& q = set[i];
            // Colour runs from green to red. Red climbs by 12 a segment up to segment 9 while
            // green stays at 127; from segment 10 red stays at 127 and green falls from 120 to 0
            // at the far right edge.
            const uint8_t leftRed = i < 10 ? uint8_t(12 * i) : 127, rightRed = i < 10 ? uint8_t(12 * i + 12) : 127;
            const uint8_t leftGreen = i < 10 ? 127 : uint8_t((240 - 12 * i) & 0xFF);
            const uint8_t rightGreen = i < 10 ? 127 : uint8_t((228 - 12 * i) & 0xFF);
            for (int k = 0; k < 4; ++k) {
                const bool left = k == 0 || k == 2;
                q.v[k].p.x = ToPixels(screenX + c[k].x);
                q.v[k].p.y = int16_t(screenY + c[k].y);
                q.v[k].c.r = left ? leftRed : rightRed;
                q.v[k].c.g = left ? leftGreen : rightGreen;
                q.v[k].c.b = 0;
            }
            AddPrimToList(orderingTable + kBarLayer, &q);
        }
    }
    if (gBarMeterDone) {
        int32_t frames = gCollapseFramesLeft;
        // Held between 0 and 16200 frames, 9:00, so the minutes stay one digit. 2730 frames print
        // as 1:31.
        frames = frames < 0 ? 0 : frames > 9 * 1800 ? 9 * 1800 : frames;
        char text[8];
        std::snprintf(text, sizeof text, "%01d:%02d", int(frames / 1800), int(frames / 30 % 60));
        font.DrawText(orderingTable, text, screenX + 1, screenY - 5, 0, 0, 0, kTextLayer, 127, 127, 127, 0,
                      kFixedOne, 640, Lcd_Jitter());
    }
    if (gCameraBackground) {
        // The marked area reaches past the bar and the text on both sides, and its x values are
        // scaled to pixels as the quads' are.
        gCameraBackground->MarkDirty(ToPixels(screenX - 10), int16_t(screenY - 30), ToPixels(screenX + 100),
                                     screenY);
    }
}
