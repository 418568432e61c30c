// Water drips: the drops live in a 'Watr' block, each with its own quad over the drop image. Counts and
// splash lengths come from the record and are bounded here: no drops for a count of 0 or less, no running rate
// under 16 drops, and a splash countdown that starts at 0 or less frees the drop on its first update.
#include "effects/WaterDrip.h"

#include "PSXEmu/Arena.h"
#include "effects/EffectAnimation.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/SpriteAnim.h"
#include "engine/sound/Sound.h"
#include "engine/world/records/WaterDripRecord.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// The start sound plays once when an idle flow is switched on, the loop sounds for as long as
// loopVoices is held, and the stop sound follows the silenced loop at the end of the ramp down.
constexpr int16_t kStartSound = 94;
constexpr int16_t kLoopSound = 95;
constexpr int16_t kStopSound = 96;
constexpr int16_t kLayer = 39;

// Each call moves the shared table index on, so adding, dropping or reordering calls changes the
// values that later callers draw.
uint8_t NextRandom()
{
    return gRandomTable[gRandomIndex++];
}

} // namespace

// x and y stay in world units for the camera tests, while left, top, right and bottom are taken
// relative to the camera once, here. The drops work in those screen units throughout.
WaterDrip::WaterDrip(MapRecord record, MapRecordId id_) : AnimatedObject(0), recordId(id_)
{
    originalId = int32_t(id_);
    path = gMapManager.path;
    level = gMapManager.level;
    ResourceHandle art = AttachResource(ResourceType_Make("Anim"), 368);
    if (!art || !InitAnimation(104, 11, 7, art, 1, 1)) {
        ClearDrawableFlag();
        flags |= ObjectFlag::Dead;
        return;
    }
    anim.flags &= uint16_t(~AnimFlag::SemiTransparent);
    // Held for the splash effects: MoveDrops looks this resource up by its number 369 when a drop
    // lands.
    AttachResource(ResourceType_Make("Anim"), 369);

    const MapRect rect = record.rect();
    x = int32_t(uint32_t(int32_t(rect.left)) << 16);
    y = int32_t(uint32_t(int32_t(rect.top)) << 16);
    const int16_t camX = int16_t(gMapManager.cameraX / 65536), camY = int16_t(gMapManager.cameraY / 65536);
    left = int16_t(rect.left - camX);
    top = int16_t(rect.top - camY);
    right = int16_t(rect.right - camX);
    bottom = int16_t(rect.bottom - camY);
    const WaterDripRecord fields = RecordLayout_Read<WaterDripRecord>(record);
    count = std::clamp<int16_t>(fields.count, 0, kMaxDrops);
    switchId = fields.switchId;
    splashFrames = fields.splashFrames;
    runTime = fields.runTime;
    // Brings the record's drift to 16.16: a field of 256 becomes 65536, one screen unit per frame.
    drift = int32_t(fields.drift) * 256;
    // Half the width in 16.16, so left 20 and right 120 give a spread of 50.0 and a centre of
    // 70.0.
    spread = int32_t(uint32_t(int32_t(right - left) / 2) << 16);
    centreX = int32_t(uint32_t(int32_t(left)) << 16) + spread;
    anim.GetImageSize(&frameWidth, &frameHeight);

    if (count > 0) {
        block = ResourceHeap_AllocHigh(ResourceType_Make("Watr"), uint32_t(id_),
                                       uint32_t(count) * uint32_t(sizeof(WaterDrop)));
        if (!block) {
            flags |= ObjectFlag::Dead;
            return;
        }
        WaterDrop* drops = Drops();
        for (int16_t i = 0; i < count; ++i) {
            // The reset marks the slot free and must come before the quad setup, which it would
            // otherwise wipe.
            drops[i] = WaterDrop{};
            InitPolyTex4(&drops[i].quad);
            SetPrimSemiTrans(&drops[i].quad, 1);
            SetPrimRawTexture(&drops[i].quad, 1);
        }
    }
    // A saved value above 4 falls back to Check, which lets the switch decide on the first update.
    state = WaterState(record.state() <= 4 ? record.state() : 0);
    if (state == WaterState::Running) {
        // A flow restored as running gets its whole run time again, since the time already spent
        // is not saved.
        endFrame = gFrameCounter + runTime;
    }
    // Entry 1 of the drop palette is the transparent colour.
    const NativePixel clear = 0;
    LoadImage(VramRect{int16_t(anim.paletteSlot.x + 1), anim.paletteSlot.y, 1, 1}, &clear);
}

WaterDrip::~WaterDrip()
{
    if (block) {
        ResourceHeap_Release(block);
        block = nullptr;
    }
    SilenceSounds();
    // Only settled states are saved: a flow caught ramping up resumes at full strength, one caught
    // ramping down resumes idle.
    WaterState kept = state;
    if (kept == WaterState::Starting) {
        kept = WaterState::Running;
    } else if (kept == WaterState::Stopping) {
        kept = WaterState::Idle;
    }
    MapRecord_SetState(recordId, int32_t(kept), 0, finished ? 1 : 0);
}

WaterDrop* WaterDrip::Drops() const
{
    return block ? reinterpret_cast<WaterDrop*>(ResourceHeap_Data(block)) : nullptr;
}

// Takes the slot at freeHint or, if that is busy, walks downwards and wraps to the top. With 32
// slots and the hint still 0, the first drops land in slots 0, 31 and 30. The search ends only
// because activeDrops below count guarantees a free slot, so that counter must always match the
// active flags.
void WaterDrip::SpawnDrop()
{
    WaterDrop* drops = Drops();
    if (!drops || activeDrops >= count) {
        return;
    }
    int16_t i = std::clamp<int16_t>(freeHint, 0, int16_t(count - 1));
    while (drops[i].active) {
        i = i == 0 ? int16_t(count - 1) : int16_t(i - 1);
    }
    WaterDrop& d = drops[i];
    const int32_t angle = NextRandom();
    const int32_t f = int32_t(NextRandom()) * 256; // 16.16, below 1.0
    // Scatters the drop round the centre by a random angle and reach. A random 128 gives f = 0.5,
    // so a spread of 50.0 gives a reach of 25.0. The product needs 64 bits before the shift.
    const int32_t reach = int32_t(int64_t(f) * spread >> 16);
    d.x = centreX + int32_t(int64_t(Math_Cos(angle)) * (reach + 0x10000) >> 16);
    d.depth = int32_t(int64_t(Math_Sin(angle)) * reach >> 16);
    d.y = int32_t(uint32_t(int32_t(top)) << 16);
    d.vx = drift;
    d.vy = 0;
    d.vdepth = 0;
    d.phase = 0;
    d.countdown = 0;
    d.active = 1;
    ++activeDrops;
}

void WaterDrip::FreeDrop(int16_t index)
{
    WaterDrop* drops = Drops();
    // Refusing a slot that is already free keeps activeDrops from being counted down twice.
    if (!drops || index < 0 || index >= count || !drops[index].active) {
        return;
    }
    drops[index].active = 0;
    --activeDrops;
    freeHint = index;
}

void WaterDrip::SpawnUpTo(int16_t n)
{
    for (int16_t i = 0; i < n; ++i) {
        SpawnDrop();
    }
}

// Waits for a rate of 4. Flows under 80 drops never get there, as their running rate stays at 3 or
// less, so they have the loop only when Check starts it.
void WaterDrip::StartLoop(int16_t side)
{
    if (rate > 3 && loopVoices == 0) {
        loopVoices = Sfx_PlayAtSide(kLoopSound, 40, side, 0x10000);
    }
}

void WaterDrip::SilenceSounds()
{
    if (loopVoices) {
        Sound_StopVoices(loopVoices);
        // Zero means no loop is playing, and it is what allows StartLoop to begin a new one.
        loopVoices = 0;
    }
}

void WaterDrip::OnCameraChange()
{
    SilenceSounds();
    GameObject::OnCameraChange();
}

void WaterDrip::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    // Counts updates in a row with the record's corner out of view. Past 90 the flow and its drops
    // freeze until the corner is seen again, but endFrame is an absolute frame, so a timed run can
    // expire meanwhile.
    framesOutside = gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0) ? 0 : framesOutside + 1;
    if (framesOutside > 90) {
        return;
    }
    const int16_t side = gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y));
    const bool on = SwitchTable_Get(switchId) != 0;
    // The peak of both ramps: 128 drops give 4, reached in about 16 frames at one step every
    // fourth frame. Under 32 drops it is 0 and the ramps end at once.
    const int16_t fullRate = int16_t(count / 32);
    switch (state) {
    // The first decision after creation: a switch that is already on gives a full flow, with no
    // start sound and no ramp.
    case WaterState::Check:
        landings = 0;
        if (on) {
            state = WaterState::Running;
            endFrame = gFrameCounter + runTime;
            loopVoices = Sfx_PlayAtSide(kLoopSound, 40, side, 0x10000);
        } else {
            state = WaterState::Idle;
        }
        break;
    case WaterState::Starting:
        if (gFrameCounter % 4 == 0) {
            ++rate;
        }
        StartLoop(side);
        if (rate >= fullRate) {
            state = WaterState::Running;
            endFrame = gFrameCounter + runTime;
        } else if (rate > 0) {
            SpawnUpTo(rate);
        }
        break;
    case WaterState::Running: {
        // Under 16 drops there is no running rate: such a flow only ramps.
        const int16_t modulus = int16_t(count / 16);
        // For 128 drops the modulus is 8, so 0 to 7 drops are added per frame, scattered about the
        // ramp's peak of 4.
        rate = modulus > 0 ? int16_t(NextRandom() % modulus) : 0;
        StartLoop(side);
        SpawnUpTo(rate);
        // Switching off leaves finished unset, so the flow can start again, while running out of
        // time sets it for good. Both reset rate to the peak so that the ramp down does not start
        // from the last random value.
        if (!on) {
            state = WaterState::Stopping;
            rate = fullRate;
        } else if (runTime != 0 && gFrameCounter >= endFrame) {
            finished = true;
            rate = fullRate;
            state = WaterState::Stopping;
        }
        break;
    }
    // The switch is not consulted during the ramp down; turning it back on takes effect once Idle
    // is reached.
    case WaterState::Stopping:
        if (gFrameCounter % 4 == 0) {
            --rate;
        }
        if (rate <= 0) {
            SilenceSounds();
            Sfx_PlayAtSide(kStopSound, 40, side, 0x10000);
            state = WaterState::Idle;
        } else {
            SpawnUpTo(rate);
        }
        break;
    case WaterState::Idle:
        if (finished) {
            // The object outlives its flow until the last drop has splashed and been freed.
            if (activeDrops == 0) {
                flags |= ObjectFlag::Dead;
            }
        } else if (on) {
            rate = 0;
            state = WaterState::Starting;
            Sfx_PlayAtSide(kStartSound, 40, side, 0x10000);
        }
        break;
    }
    // Runs in every state, so drops already in the air finish their fall after the flow has
    // stopped.
    MoveDrops();
}

void WaterDrip::MoveDrops()
{
    WaterDrop* drops = Drops();
    if (!drops) {
        return;
    }
    const int32_t bottomY = int32_t(uint32_t(int32_t(bottom)) << 16);
    for (int16_t i = 0; i < count; ++i) {
        WaterDrop& d = drops[i];
        if (!d.active) {
            continue;
        }
        d.x += d.vx;
        d.y += d.vy;
        d.depth += d.vdepth;
        // Gravity of half a unit per frame, added after the move: a new drop moves 0, then 0.5,
        // then 1.0 units.
        d.vy += 0x8000;
        --d.countdown;
        if (d.phase != 0) {
            d.vdepth -= d.vdepth >> 3;
            d.vx -= d.vx >> 3;
            if (d.countdown <= 0) {
                FreeDrop(i);
            }
            continue;
        }
        // Sideways speed loses an eighth each frame, so drift is only a starting push, given again
        // on landing.
        d.vx -= d.vx >> 3;
        // Whole units are compared: with bottom at 200 a drop at 200.9 still falls and one at
        // 201.0 lands.
        if (d.y / 65536 <= bottom) {
            continue;
        }
        const uint8_t r = NextRandom();
        const int32_t r1 = int32_t(NextRandom()) - 128;
        const int32_t r2 = int32_t(NextRandom()) - 128;
        // One value in 32 makes a big splash, thrown sideways at up to 4 units per frame instead
        // of 2. It keeps half of the landing speed where a small one keeps a quarter: 8.0 down
        // becomes 4.0 or 2.0 up.
        if (r % 32 == 0) {
            d.vx = r1 * 2048 + drift;
            d.vy = -d.vy / 2;
            d.vdepth = r2 * 2048;
            d.phase = 2;
            d.countdown = 15;
        } else {
            d.vx = r1 * 1024 + drift;
            d.vy = -d.vy / 4;
            d.vdepth = r2 * 1024;
            d.phase = 1;
            d.countdown = splashFrames;
        }
        d.y = bottomY;
        const int16_t before = landings++;
        // Every fourth landing adds a splash effect, starting with the first. Landings out of view
        // are counted but show none.
        if (before % 4 == 0 && framesOutside == 0) {
            ResourceHandle splash = ResourceHeap_Find(ResourceType_Make("Anim"), 369, 0, 0);
            const int32_t wx = gMapManager.cameraX / 65536 + d.x / 65536;
            // Adding the camera position turns screen units back into world units. The low bits of
            // r shift the effect by -2 to 1; a big splash has them at zero, so it always gets -2.
            const int32_t wy = gMapManager.cameraY / 65536 + d.y / 65536 + (r & 3) - 2;
            new (std::nothrow) EffectAnimation(wx * 65536, wy * 65536, 332, 17, 7, splash);
        }
    }
}

void WaterDrip::Render(uint32_t* orderingTable)
{
    WaterDrop* drops = Drops();
    if (!drops || !gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        return;
    }
    const int depthCode = (anim.flags & AnimFlag::Pixels16) ? 2 : (anim.flags & AnimFlag::Pixels8) ? 1 : 0;
    // Converts the image's offset in its 64-wide page to texels: x = 80 lies 16 in, which is 64,
    // 32 or 16 texels at depth codes 0, 1 and 2.
    const int uLeft = (anim.vramRect.x % 64) * (depthCode == 0 ? 4 : depthCode == 1 ? 2 : 1);
    const int vTop = anim.vramRect.y & 0xFF;
    const ArenaAddr runs = anim.CurrentRuns();
    const ClutWord clut = MakeClut(anim.paletteSlot.x, anim.paletteSlot.y);
    const TPageWord page = MakeTPage(depthCode, 3, anim.vramRect.x, anim.vramRect.y);
    // The bounds start inside out, so the first drop sets every edge, and with no drop drawn left
    // stays above right and nothing is marked.
    int16_t dirtyLeft = 32767, dirtyRight = -32768, dirtyTop = 32767, dirtyBottom = -32768;
    for (int16_t i = 0; i < count; ++i) {
        WaterDrop& d = drops[i];
        if (!d.active) {
            continue;
        }
        const int32_t sx = d.x / 65536;
        // Half the depth is added to the height, which spreads the drops over a floor seen at a
        // slant.
        const int32_t sy = (d.y + d.depth / 2) / 65536;
        int32_t h = frameHeight;
        if (d.phase != 2) {
            // Speed stretches the drop: a frame height of 8 at speed 4.0 gives 8 * 4 * 3 / 4 - 1 =
            // 23. A slow drop keeps the frame height, and so does a big splash.
            const int32_t stretched = int32_t(int64_t(frameHeight) * std::abs(d.vy) * 3 / 4 >> 16) - 1;
            h = std::max<int32_t>(frameHeight, stretched);
        }
        if (d.phase == 0 && sy + h > bottom) {
            h = bottom - sy;
        }
        // Only the horizontal position is scaled, so that 368 units span 640 pixels; the drop's
        // width is already in pixels.
        const int32_t px = sx * 40 / 23;
        const int16_t xs[2] = {int16_t(px), int16_t(px + frameWidth - 1)};
        const int16_t ys[2] = {int16_t(sy), int16_t(sy + h)};
        PolyFT4& q = d.quad;
        for (int k = 0; k < 4; ++k) {
            // Bit 0 of k picks the right edge and bit 1 the bottom, giving the order top left, top
            // right, bottom left, bottom right.
            q.p[k].x = xs[k & 1];
            q.p[k].y = ys[k >> 1];
            q.p[k].u = uint8_t(uLeft + ((k & 1) ? frameWidth - 1 : 0));
            q.p[k].v = uint8_t(vTop + ((k >> 1) ? frameHeight - 1 : 0));
        }
        q.p[0].extra = clut;
        q.p[1].extra = page;
        // The 32-bit address of the image's runs is split over the last two vertices, low half
        // first.
        q.p[2].extra = uint16_t(runs & 0xFFFF);
        q.p[3].extra = uint16_t(runs >> 16);
        if (orderingTable) {
            AddPrimToList(orderingTable + kLayer, &q);
        }
        dirtyLeft = std::min<int16_t>(dirtyLeft, xs[0]);
        dirtyRight = std::max<int16_t>(dirtyRight, xs[1]);
        dirtyTop = std::min<int16_t>(dirtyTop, int16_t(sy));
        dirtyBottom = std::max<int16_t>(dirtyBottom, int16_t(sy + h));
    }
    if (gCameraBackground && dirtyLeft <= dirtyRight) {
        gCameraBackground->MarkDirty(int16_t(dirtyLeft - 6), int16_t(dirtyTop - 6), int16_t(dirtyRight + 6),
                                     int16_t(dirtyBottom + 6));
    }
}
