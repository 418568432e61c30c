// Fires: the flame follows its switch, the glow lives only while it burns, the sparks as long as the fire. A
// fire that stops burning gives up the crackle at once, so a dark fire never keeps it playing.
#include "mechanisms/Fire.h"

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CameraBackground.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/sound/Sound.h"
#include "engine/world/records/FireRecord.h"

#include <algorithm>
#include <new>

// The one fire whose crackle is playing, or null. A burning fire claims it in Update when it is
// free, so several fires on screen share a single crackle.
Fire* gFireSoundOwner = nullptr;

namespace {

constexpr int16_t kFireSfx = 59;
constexpr int16_t kFireVolume = 40;
constexpr int32_t kSparkScale = 19660; // 0.3

uint8_t NextRandom()
{
    return gRandomTable[gRandomIndex++];
}

// Whole record units to 16.16, kept well inside int32 so that offsets added later cannot overflow.
int32_t ToFixed(int32_t units)
{
    return int32_t(uint32_t(std::clamp(units, -30000, 30000)) << 16);
}

// Companions are held by id and looked up on each use. An id of -1, an unknown id or an object of
// another type all give null, which callers must expect.
template <class T> T* FindById(int32_t id)
{
    GameObject* o = id != -1 && gObjectIds ? gObjectIds->Find(id) : nullptr;
    return dynamic_cast<T*>(o);
}

// Scales a width and narrows it by 23/40, rounding to nearest for positive values: 52 pixels
// become 30 at full scale and 15 at half. Heights do not go through this.
int32_t ScaledWidth(int32_t pixels, int32_t scale)
{
    return (int32_t(int64_t(pixels) * scale >> 16) * 23 + 20) / 40;
}

} // namespace

// ---- Fire ----

Fire::Fire(MapRecord record, MapRecordId id_) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::None);
    flags |= ObjectFlag::UpdateEnabled;
    recordId = int32_t(id_);
    originalId = recordId;
    path = gMapManager.path;
    level = gMapManager.level;
    const FireRecord fields = RecordLayout_Read<FireRecord>(record);
    switchId = fields.switchId;
    scale = fields.halfScale ? kFixedOne / 2 : kFixedOne;
    const MapRect rect = record.rect();
    // The offset into the record grows with the scale: 12 right and 15 down in front, 6 and 7.5 at
    // half size.
    x = ToFixed(rect.left) + 12 * scale;
    y = ToFixed(rect.top) + 15 * scale;
    ResourceHandle art = AttachResource(ResourceType_Make("Anim"), 304);
    if (!art || !InitAnimation(5156, 22, 21, art, 1, 1)) {
        ClearDrawableFlag();
        flags |= ObjectFlag::Dead;
        return;
    }
    anim.flags |= AnimFlag::SemiTransparent;
    anim.layer = 17;
    renderFlags |= kRenderTintByShadowZones;
    frameCount = int16_t(anim.GetFrameCount());
    // A random first frame keeps neighbouring fires from flickering in step. An empty animation is
    // left as it is.
    if (frameCount > 0) {
        anim.SetFrame(int16_t(Math_Random(0, int16_t(frameCount - 1))));
    }
    burning = int16_t(SwitchTable_Get(switchId) != 0);
    if (burning) {
        anim.flags |= AnimFlag::Visible;
    } else {
        anim.flags &= uint16_t(~AnimFlag::Visible);
    }
    glowCounter = int16_t(Math_Random(0, 1));
    // The sparks are made even for a dark fire and are merely disabled by Update; the glow is made
    // there once the fire burns.
    auto* sparks = new (std::nothrow) FireSparks(x, y);
    sparksId = sparks ? sparks->id : -1;
}

Fire::~Fire()
{
    KillCompanions();
    GiveUpSound();
    MapRecord_SetState(MapRecordId(recordId), -1, 0, 0);
}

// Marks the companions dead without deleting them. It may run more than once, as on a camera
// change and again in the destructor, because a missing companion is skipped.
void Fire::KillCompanions()
{
    if (auto* glow = FindById<FireGlow>(glowId)) {
        glow->flags |= ObjectFlag::Dead;
    }
    if (auto* sparks = FindById<FireSparks>(sparksId)) {
        sparks->flags |= ObjectFlag::Dead;
    }
}

// Does nothing unless this fire owns the crackle. Clearing the owner lets another burning fire
// claim the sound in its own Update.
void Fire::GiveUpSound()
{
    if (gFireSoundOwner != this) {
        return;
    }
    gFireSoundOwner = nullptr;
    Sound_StopVoices(soundVoices);
    soundVoices = 0;
}

void Fire::SilenceSounds()
{
    GiveUpSound();
}

void Fire::OnCameraChange()
{
    flags |= ObjectFlag::Dead;
    KillCompanions();
}

// The branch is chosen by the state left from the previous Update, and the switch is read inside
// it, so a change shows one Update later. On the frame the switch goes off, the flame is still
// drawn but the sound already stops.
void Fire::Update()
{
    FireGlow* glow = FindById<FireGlow>(glowId);
    FireSparks* sparks = FindById<FireSparks>(sparksId);
    if (!burning) {
        anim.flags &= uint16_t(~AnimFlag::Visible);
        if (sparks) {
            sparks->SetEnabled(0);
        }
        if (SwitchTable_Get(switchId) != 0) {
            burning = 1;
        }
        if (glow) {
            glow->flags |= ObjectFlag::Dead;
            glowId = -1;
        }
    } else {
        if (!gFireSoundOwner) {
            gFireSoundOwner = this;
            soundVoices = Sfx_Play(kFireSfx, kFireVolume, kFixedOne);
        }
        // The counter starts at 0 or 1, so the first burning Update brings it to zero; after that
        // the glow is shaken every second Update.
        if (--glowCounter <= 0) {
            glowCounter = 2;
            if (glow) {
                glow->Jitter();
            }
        }
        anim.flags |= AnimFlag::Visible;
        if (sparks) {
            sparks->SetEnabled(1);
        }
        if (SwitchTable_Get(switchId) == 0) {
            burning = 0;
            GiveUpSound();
        }
        // Makes the glow on the first burning Update and again after each dark spell. If the
        // allocation fails, the next Update tries once more.
        if (!glow) {
            glow = new (std::nothrow) FireGlow(x, y, scale);
            glowId = glow ? glow->id : -1;
        }
    }
    if (!gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        flags |= ObjectFlag::Dead;
        KillCompanions();
    }
}

// ---- FireGlow ----

FireGlow::FireGlow(int32_t x_, int32_t y_, int32_t scale_) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::None);
    path = gMapManager.path;
    level = gMapManager.level;
    x = x_;
    y = y_ + 4 * kFixedOne;
    scale = scale_;
    ResourceHandle art = ResourceHeap_Find(kResourceTypeAnim, 361, 0, 0);
    if (!art || !InitAnimation(1400, 52, 30, art, 1, 1)) {
        ClearDrawableFlag();
        flags |= ObjectFlag::Dead;
        return;
    }
    anim.flags |= AnimFlag::SemiTransparent;
    anim.flags &= uint16_t(~AnimFlag::RawTexture);
    anim.state |= AnimState::FreeCorners;
    anim.blendMode = 3;
    anim.layer = 12;
    red = 140;
    green = 90;
    blue = 53;
    renderFlags &= int16_t(~kRenderTintByShadowZones);
    // Fills the quad before the first Render. It has to follow InitAnimation, because it reads the
    // frame's offset and size.
    Jitter();
}

// Works out the glow's corners in screen pixels and moves each edge by -1, 0 or 1 on its own, so
// both position and size waver: a width of 30 varies from 28 to 32. Starting afresh from x and y
// each time keeps the shaking from adding up to a drift.
void FireGlow::Jitter()
{
    int16_t offX = 0, offY = 0, width = 0, height = 0;
    anim.GetFrameOffset(&offX, &offY);
    anim.GetImageSize(&width, &height);
    const int32_t camX = gMapManager.cameraX / 65536, camY = gMapManager.cameraY / 65536;
    const int32_t left = x / 65536 + ScaledWidth(offX, scale);
    const int32_t top = y / 65536 + int32_t(int64_t(offY) * scale >> 16);
    quad[0] = left - camX;
    quad[1] = top - camY;
    quad[2] = left + ScaledWidth(width, scale) - camX;
    quad[3] = top + int32_t(int64_t(height) * scale >> 16) - camY;
    for (int32_t& v : quad) {
        v += NextRandom() % 3 - 1;
    }
}

void FireGlow::Render(uint32_t* orderingTable)
{
    if (GetOffscreenSide() != CameraSide::Current) {
        return;
    }
    anim.colour[0] = uint8_t(red);
    anim.colour[1] = uint8_t(green);
    anim.colour[2] = uint8_t(blue);
    anim.scale = scale;
    anim.Render(quad[0], quad[1], orderingTable, int16_t(quad[2] - quad[0] + 1), int16_t(quad[3] - quad[1] + 1));
    if (gCameraBackground) {
        const SpriteRect rect = anim.GetScreenRect();
        gCameraBackground->MarkDirty(rect.left, rect.top, rect.right, rect.bottom);
    }
}

// ---- FireSparks ----

FireSparks::FireSparks(int32_t x_, int32_t y_) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::None);
    flags |= ObjectFlag::UpdateEnabled;
    path = gMapManager.path;
    level = gMapManager.level;
    // The origin stays at the fire, where sparks are born, while x and y are moved away by Update.
    originX = x = x_;
    originY = y = y_;
    scale = kSparkScale;
    ResourceHandle art = ResourceHeap_Find(kResourceTypeAnim, 312, 0, 0);
    if (!art || !InitAnimation(1672, 39, 21, art, 1, 1)) {
        ClearDrawableFlag();
        flags |= ObjectFlag::Dead;
        return;
    }
    anim.flags |= AnimFlag::SemiTransparent | AnimFlag::Loop;
    anim.layer = 17;
    renderFlags |= kRenderTintByShadowZones;
    for (FireSpark& s : sparks) {
        // Different first counts spread the sparks out so that they do not all leave at once.
        s.counter = int16_t(Math_Random(0, 64));
        // All sparks are copies of this object's one animation and so show the same frame.
        s.copy.source = &anim;
        s.copy.layer = int16_t(17 + Math_Random(-1, 1));
        s.copy.scale = kSparkScale;
        s.copy.flags = SpriteCopyFlag::Drawn | SpriteCopyFlag::KeepSourceColour;
    }
}

void FireSparks::Update()
{
    MapRect rect{};
    gMapManager.GetNeighbourRect(0, &rect);
    // Parks the source sprite 16 units beyond the rectangle's top right corner; the visible sparks
    // have positions of their own.
    x = ToFixed(rect.right + 16);
    y = ToFixed(rect.top - 16);
    // While disabled the counters stand still, so a spark caught in flight carries on from the
    // same place when the fire is lit again.
    if (!enabled) {
        return;
    }
    for (FireSpark& s : sparks) {
        --s.counter;
        if (s.active) {
            if (s.counter > 0) {
                s.x += s.vx;
                s.y += s.vy;
                // Every third count the speed is nudged by about -2 to 2 units on each axis, which
                // makes the path crooked.
                if (s.counter % 3 == 0) {
                    s.vx += (int32_t(NextRandom()) - 127) * kFixedOne / 64;
                    s.vy += (int32_t(NextRandom()) - 127) * kFixedOne / 64;
                }
            } else {
                s.active = 0;
                // A spent spark rests for 90 to 240 frames before its next flight.
                s.counter = int16_t(Math_Random(90, 240));
            }
        } else if (s.counter <= 0) {
            s.active = 1;
            // A count of 8 gives seven moves; on the eighth Update the spark goes out.
            s.counter = int16_t(Math_Random(7, 9));
            s.x = originX;
            s.y = originY;
            // Sideways speed lies between about -1.3 and 1.3 units a frame. The upward speed runs
            // from 0 to about 2.7, so no spark starts downwards.
            s.vx = (int32_t(NextRandom()) - 127) * kFixedOne / 96;
            s.vy = -(int32_t(NextRandom()) * kFixedOne / 96);
        }
    }
}

void FireSparks::Render(uint32_t* orderingTable)
{
    if (gFreezeCounter != 0 || !enabled) {
        return;
    }
    const int32_t camX = gMapManager.cameraX, camY = gMapManager.cameraY;
    anim.scale = scale;
    // The colour is set on the source because the copies are flagged to keep it.
    anim.colour[0] = 240;
    anim.colour[1] = 32;
    anim.colour[2] = 32;
    anim.Render((x - camX) / 65536, (y - camY) / 65536, orderingTable, 0, 0);
    if (gCameraBackground) {
        const SpriteRect rect = anim.GetScreenRect();
        gCameraBackground->MarkDirty(rect.left, rect.top, rect.right, rect.bottom);
    }
    for (FireSpark& s : sparks) {
        const int32_t sx = (s.x - camX) / 65536, sy = (s.y - camY) / 65536;
        // Sparks whose position is outside the 368 by 240 picture are skipped, which also spares
        // marking the background dirty for them.
        if (!s.active || sx < 0 || sx >= 368 || sy < 0 || sy >= 240) {
            continue;
        }
        s.copy.Render(sx, sy, orderingTable, 0, 0);
        if (gCameraBackground) {
            const SpriteRect rect = s.copy.GetScreenRect();
            gCameraBackground->MarkDirty(rect.left, rect.top, rect.right, rect.bottom);
        }
    }
}
