// The gas clock: start and stop switches, the running time shared by the clocks of a path, the tick, the gas
// dissolve at the end and the repeated hit that follows it.
#include "mechanisms/GasCountdown.h"

#include "effects/Alarm.h"
#include "effects/ScreenDissolve.h"
#include "engine/core/Creature.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CameraBackground.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/Game.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "engine/world/records/GasCountdownRecord.h"
#include "hero/Kiv.h"
#include "mechanisms/RescueTally.h"

#include <cstdio>
#include <new>

namespace {

constexpr int16_t kTextLayer = 22;
constexpr int16_t kOverlayLayer = 39;
constexpr int32_t kGlyphs = 5;

// Scales horizontal units by 40/23, so 368 units become 640 pixels. The product is formed in 32
// bits before the result is narrowed.
int16_t ToPixels(int32_t units)
{
    return int16_t(units * 40 / 23);
}

void StartAlarm(uint16_t duration)
{
    Alarm::AlarmTimed(duration, 0, 0, kOverlayLayer);
}

} // namespace

GasCountdown::GasCountdown(MapRecord record, MapRecordId recordId_) : GameObject(1, 0), recordId(recordId_)
{
    type = uint16_t(ObjectType::GasCountdown);
    flags |= ObjectFlag::UpdateEnabled;
    sheet.Load(2);
    font.Init(kGlyphs, kLcdPalette, &sheet);
    // The result of the push is kept so that the destructor takes the clock off the draw list only
    // if it was put there.
    onDrawList_ = gDrawList && gDrawList->Push(this);
    if (onDrawList_) {
        flags |= ObjectFlag::Drawable;
    }
    if (record) {
        const MapRect r = record.rect();
        screenX = int16_t(r.left - gMapManager.cameraX / kFixedOne);
        screenY = int16_t(r.top - gMapManager.cameraY / kFixedOne);
        const GasCountdownRecord f = RecordLayout_Read<GasCountdownRecord>(record);
        startSwitch = f.startSwitch;
        duration = f.duration;
        stopSwitch = f.stopSwitch;
    }
    gGasReleased = 0;
    // A non-zero start frame means that a countdown is already under way, so this clock joins it
    // at the current time and starts its own alarm. Otherwise it shows the full duration, which is
    // in frames at 30 to the second: 3600 gives 120.
    if (gGasStartFrame) {
        secondsLeft = RunningSeconds();
        StartAlarm(duration);
    } else {
        secondsLeft = int16_t(duration / 30);
    }
}

GasCountdown::~GasCountdown()
{
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
    font.Release();
    sheet.Free();
    MapRecord_SetState(recordId, -1, 0, 0);
}

// Works from the shared start frame, not from a count of its own. With a duration of 900, 100
// elapsed frames give 800 / 30 = 26. Zero covers both sides of the end: 915 elapsed frames still
// give 0, and -1 first appears at 930. Elapsed time is narrowed to 16 signed bits, so it must stay
// within 32767 frames.
int16_t GasCountdown::RunningSeconds() const
{
    return int16_t((int32_t(duration) - int16_t(gFrameCounter - gGasStartFrame)) / 30);
}

void GasCountdown::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    bool running = false;
    // The reset clears the shared state, but the start test below still runs in this same update,
    // so a start switch that is still on begins a fresh countdown at once.
    if (EventBoard_Get(Event::ResetCountdowns)) {
        gGasStartFrame = 0;
        gGasReleased = 0;
    } else {
        running = gGasStartFrame != 0;
    }
    if (!running) {
        if (SwitchTable_Get(startSwitch) && !SwitchTable_Get(stopSwitch)) {
            gGasStartFrame = gFrameCounter;
            StartAlarm(duration);
        } else {
            secondsLeft = int16_t(duration / 30);
        }
    }
    if (gGasStartFrame) {
        if (SwitchTable_Get(stopSwitch)) {
            gGasStartFrame = 0;
            return; // the time shown stays
        }
        if (EventBoard_Get(Event::HeroPlacing)) {
            // Moving the start along with the frame counter keeps their difference, and so the
            // time left, unchanged.
            ++gGasStartFrame; // the clock stands while the hero is placed
        }
        const int16_t seconds = RunningSeconds();
        // The tick sounds only when the displayed second changes, and not once the time has gone
        // below zero.
        if (seconds != secondsLeft && seconds >= 0) {
            Sfx_PlayPitched(SfxId::CountdownTick, 55, -1000, kFixedOne);
        }
        secondsLeft = seconds;
    }
    if (secondsLeft < 0) {
        // Reached 90 frames after the end, and then on every update, because the time is worked
        // out anew from the start frame.
        if (secondsLeft <= -3) {
            if (Kiv* hero = Kiv_Get()) {
                hero->TakeDamage(this);
            }
            for (int16_t i = 0; gCreatureList && i < gCreatureList->count; ++i) {
                auto* c = static_cast<Creature*>(gCreatureList->items[i]);
                if (!c) {
                    break;
                }
                if (c->type == uint16_t(ObjectType::Tessuk)) {
                    c->TakeDamage(this);
                }
            }
        }
        // Clamping affects only the stored value; the next update recomputes the negative time, so
        // the test for -3 goes on working.
        secondsLeft = 0;
    }
    // The flag is shared, so one clock's release keeps the others from starting a second dissolve.
    // It is set even when a dissolve is already running.
    if (!gGasReleased && secondsLeft <= 0) {
        gGasReleased = 1;
        if (gScreenDissolveCount == 0) {
            new (std::nothrow) ScreenDissolve(kOverlayLayer, 2);
        }
    }
}

void GasCountdown::Render(uint32_t* orderingTable)
{
    if (!orderingTable) {
        return;
    }
    // The constructor can store a negative time when it joins a countdown past its end, so the
    // value is clamped here too. 95 seconds print as "01:35".
    const int seconds = secondsLeft < 0 ? 0 : secondsLeft;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    const int16_t width = font.TextWidth(text);
    // The font has room for the five glyphs of "mm:ss" from its first slot on.
    font.DrawText(orderingTable, text, screenX, screenY, 0, 0, 0, kTextLayer, 127, 127, 127, 0, kFixedOne,
                  screenX + width, 0);
    if (gCameraBackground) {
        // Only the horizontal values need converting to pixels; the y values are passed as they
        // are, covering 16 lines.
        gCameraBackground->MarkDirty(ToPixels(screenX), screenY, ToPixels(screenX + width), int16_t(screenY + 16));
    }
}

void GasCountdown::OnCameraChange()
{
    flags |= ObjectFlag::Dead;
    if (gMapManager.nextLevel != gMapManager.level || gMapManager.nextPath != gMapManager.path) {
        // Within one path the start frame is left alone, which is what lets the next camera's
        // clock pick up the countdown in its constructor.
        gGasStartFrame = 0;
    }
}
