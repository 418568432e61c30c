/*
 * Plays a looping scene of a worker whose animation drives the shocks, the cries and the wall.
 * Update steps a slow glow cycle, checks the release switch, runs the effects tied to certain
 * animation frames and checks the kill switch last. Glow feeds the colour of the flashes, so the
 * same shock looks brighter or darker over time. Releasing changes only the body animation, while
 * killing hides the tears and the wall, marks the record and lets the dying animation run out
 * before the object goes. Render draws the tears and the wall itself and leaves the body to the
 * base class.
 */
#include "mechanisms/TorturedTessuk.h"

#include "effects/ScreenFlash.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CameraBackground.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/sound/Sound.h"
#include "engine/world/PathData.h"
#include "engine/world/records/TorturedTessukRecord.h"
#include "hero/Kiv.h"

#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint32_t kBodyAnim = 518, kTearsAnim = 375, kWallAnim = 6000;
constexpr int32_t kHeldSet = 20892, kReleasedSet = 21000, kDyingSet = 20864;
constexpr int32_t kTearsSet = 500, kWallSet = 15384;
constexpr int16_t kShockFrame = 6;
// Also the peak of the glow, which Flash adds up to 110 to in 8 bits: 100 + 110 = 210 fits, but a
// value above 145 would wrap.
constexpr int32_t kGlowPhaseFrames = 100;
constexpr int16_t kFlashLayer = 39;
constexpr int16_t kShockSfx = 39;

void Show(SpriteAnim& sprite, bool shown)
{
    if (shown) {
        sprite.flags |= AnimFlag::Visible;
    } else {
        sprite.flags &= uint16_t(~AnimFlag::Visible);
    }
}

// All four edges count as inside.
bool Holds(const ObjectBox& box, int32_t px, int32_t py)
{
    return px >= box.left && px <= box.right && py >= box.top && py <= box.bottom;
}

} // namespace

TorturedTessuk::TorturedTessuk(MapRecord record, MapRecordId recordId_) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::TorturedTessuk);
    // Set before the first early return, because the destructor uses it even when construction
    // fails.
    recordId = recordId_;
    ResourceHandle body = AttachResource(kAnim, kBodyAnim);
    if (!body) {
        ClearDrawableFlag();
        flags |= ObjectFlag::Dead;
        return;
    }
    const MapRect rect = record.rect();
    // The shift is done unsigned so that a negative coordinate is well defined: -2 becomes
    // -131072, which is -2 in 16.16.
    x = int32_t(uint32_t(int32_t(rect.left)) << 16);
    y = int32_t(uint32_t(int32_t(rect.top)) << 16);
    if (!InitAnimation(kHeldSet, 101, 68, body, 1, 1)) {
        return;
    }
    const uint16_t frames = anim.GetFrameCount();
    // A random starting frame keeps several workers from moving in step; the test avoids a range
    // ending at -1 when there are no frames.
    anim.SetFrame(int16_t(frames > 0 ? Math_Random(0, int16_t(frames - 1)) : 0));
    const TorturedTessukRecord r = RecordLayout_Read<TorturedTessukRecord>(record);
    releaseSwitch = r.releaseSwitch;
    killSwitch = r.killSwitch;
    state = TorturedTessukState::Held;

    tearsUp_ = tears.Init(kTearsSet, this, 17, 19, AttachResource(kAnim, kTearsAnim), 1) != 0;
    wallUp_ = wall.Init(kWallSet, this, 50, 80, AttachResource(kAnim, kWallAnim), 1) != 0;
    if (!tearsUp_ || !wallUp_) {
        flags |= ObjectFlag::ConstructionFailed;
    }
    for (SpriteAnim* part : {&tears, &wall}) {
        part->colour[0] = part->colour[1] = part->colour[2] = 128;
        part->scale = scale;
    }
    tears.layer = anim.layer;
    wall.layer = int16_t(anim.layer - 1);
    // The wall lights up only with a shock.
    Show(wall, false);
    // Each worker gets his own base pitch, and Cry adds up to 100 to it: a base of 900 gives cries
    // from 900 to 1000.
    voicePitch = int16_t(Math_Random(800, 1000));
    glowTimer = gFrameCounter + kGlowPhaseFrames;
    glowPhase = 0;
}

TorturedTessuk::~TorturedTessuk()
{
    if (state != TorturedTessukState::Killed) {
        MapRecord_SetState(recordId, -1, 0, 0);
    }
    if (tearsUp_) {
        tears.Release();
    }
    if (wallUp_) {
        wall.Release();
    }
}

// Works from the frame at which the current phase ends. For a phase from frame 1000 to 1100, frame
// 1030 gives 70 when falling and 30 when rising.
uint8_t TorturedTessuk::Glow() const
{
    switch (glowPhase) {
    case 0:
        return uint8_t(glowTimer - gFrameCounter);
    case 1:
        return 0;
    case 2:
        return uint8_t(gFrameCounter - glowTimer + kGlowPhaseFrames);
    default:
        return kGlowPhaseFrames;
    }
}

// True only while the frame's delay is still untouched, so an effect fires once per animation
// frame and not on every update the frame is held.
bool TorturedTessuk::JustSteppedOnto(int16_t frame) const
{
    return anim.frameIndex == frame && anim.delayCount == anim.frameDelay;
}

void TorturedTessuk::Flash(int16_t add, int16_t blueAdd) const
{
    const int16_t g = Glow();
    new (std::nothrow) ScreenFlash(kFlashLayer, int16_t(uint8_t(g + add)), int16_t(uint8_t(g + add)),
                                   int16_t(uint8_t(g + blueAdd)), 0, 1, 1);
}

void TorturedTessuk::Cry(int16_t voice, int16_t volume) const
{
    Kiv_PlayVoice(voice, volume, int16_t(Math_Random(voicePitch, int16_t(voicePitch + 100))), nullptr);
}

void TorturedTessuk::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
        return;
    }
    if (gFrameCounter == glowTimer) {
        glowPhase = int16_t((glowPhase + 1) & 3);
        glowTimer = gFrameCounter + kGlowPhaseFrames;
    }
    // Taken anew on each update because the held, released and dying sets can differ in length.
    const int16_t lastFrame = int16_t(anim.GetFrameCount() - 1);
    if (state == TorturedTessukState::Held && SwitchTable_Get(releaseSwitch) != 0) {
        state = TorturedTessukState::Released;
        anim.SetAnimation(kReleasedSet, nullptr);
    } else if (state == TorturedTessukState::Killed) {
        if (anim.frameIndex >= lastFrame) {
            flags |= ObjectFlag::Dead;
        }
        // Nothing below may run for a dying worker: it would start shocks over the dying animation
        // and restart that animation while the kill switch stays on.
        return;
    }

    // The end of the loop puts out the wall lit by the shock. The random range includes both ends,
    // so he cries here one time in nine.
    if (JustSteppedOnto(lastFrame)) {
        Show(wall, false);
        if (Math_Random(0, 8) == 0) {
            Cry(22, 100);
        }
    }
    // Two times in three the shock is skipped and the crying starts over.
    if (anim.frameIndex == kShockFrame && Math_Random(0, 2) != 0) {
        anim.SetFrame(0);
    }
    // Must come after the skip above: an animation sent back to frame 0 no longer matches, so
    // neither flash nor wall appears.
    if (JustSteppedOnto(kShockFrame)) {
        Flash(50, 110);
        Show(wall, true);
        Sfx_Play(kShockSfx, 70, kFixedOne);
        // Four equal outcomes, two of them silent, so half of the shocks bring no cry.
        switch (Math_Random(0, 3)) {
        case 1:
            Cry(9, 127);
            break;
        case 2:
            Cry(16, 127);
            break;
        default:
            break;
        }
    }
    // Weaker flickers follow the shock until the animation starts over, with a chance of 1 in 11
    // on each update.
    if (anim.frameIndex > kShockFrame && Math_Random(0, 10) == 0) {
        Flash(10, 50);
    }

    // Reached from both Held and Released, so a freed worker can still be killed.
    if (SwitchTable_Get(killSwitch) != 0) {
        state = TorturedTessukState::Killed;
        anim.SetAnimation(kDyingSet, nullptr);
        Show(tears, false);
        Show(wall, false);
        // Killed for good: the record keeps its marks, and its state byte stops the factory.
        if (MapRecord record = gPathData ? gPathData->RecordFromId(recordId) : MapRecord()) {
            record.SetState(1);
        }
    }
}

void TorturedTessuk::Render(uint32_t* orderingTable)
{
    if (path == gMapManager.path && level == gMapManager.level && GetOffscreenSide() == CameraSide::Current) {
        int32_t cameraX = gMapManager.cameraX, cameraY = gMapManager.cameraY;
        // The background's own camera position is preferred when there is one, so that the parts
        // line up with the picture behind them.
        if (gCameraBackground && gCameraBackground->cameraPosition) {
            cameraX = gCameraBackground->cameraPosition[0];
            cameraY = gCameraBackground->cameraPosition[1];
        }
        const int32_t sx = (x - cameraX) / 65536, sy = (y - cameraY) / 65536;
        // The tears' visible flag gates the wall too; hiding the tears is enough to leave only the
        // body on screen.
        if (tearsUp_ && (tears.flags & AnimFlag::Visible)) {
            tears.scale = scale;
            tears.Render(sx, sy, orderingTable, 0, 0);
            if (wallUp_ && (wall.flags & AnimFlag::Visible)) {
                wall.scale = scale;
                wall.Render(sx, sy, orderingTable, 0, 0);
            }
            if (gCameraBackground) {
                for (const SpriteAnim* part : {&tears, &wall}) {
                    const SpriteRect rect = part->GetScreenRect();
                    gCameraBackground->MarkDirty(rect.left, rect.top, rect.right, rect.bottom);
                }
            }
        }
    }
    AnimatedObject::Render(orderingTable);
}

// The point is cut to whole units to match the boxes. A worker playing his dying animation still
// counts, since only the Dead flag rules him out.
bool TorturedTessuk_At(int32_t atX, int32_t atY)
{
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        // The type test must come first, as it is what makes the cast valid.
        if (o->type == uint16_t(ObjectType::TorturedTessuk) && !o->Has(ObjectFlag::Dead) &&
            Holds(static_cast<TorturedTessuk*>(o)->GetBoundingBox(1), atX / 65536, atY / 65536)) {
            return true;
        }
    }
    return false;
}
