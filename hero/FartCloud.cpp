// The brew's gas cloud.
#include "hero/FartCloud.h"

#include "effects/EffectAnimation.h"
#include "effects/FloatingNumeral.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/input/PadInput.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "hero/FartCloudSave.h"
#include "hero/Kiv.h"
#include "hero/KivLinks.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Runs the gas cloud through its two lives, told apart by mode. While waiting it counts down,
// explodes where it hangs and dies at once. Once possessed it has a fresh countdown and the pad,
// and its explosion only hides it: it lives on until returnFrame, then hands control back and asks
// for the camera saved at possession. Update handles countdown, return and numerals before the
// mode's own work, so they run in each mode. The save record carries this state over a quick load.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kUnit = 0x10000;
constexpr int32_t kSteerStep = 0x3333;
constexpr int32_t kSteerLimit = 4 * kUnit;
constexpr int32_t kCloudSet = 3532;

// Turns whole units into 16.16 fixed point at the given scale: 54 units at scale 0x8000 come out
// as 27 units.
int32_t Scaled(int32_t units, int32_t scale)
{
    return Math_FixedMul(units * kUnit, scale);
}

uint32_t CloudWallMask(int16_t layer)
{
    return layer == 1 ? 0x20006u : 0x40060u;
}

uint32_t CloudFloorMask(int16_t layer)
{
    return layer == 1 ? 0x20009u : 0x40090u;
}

// gHero marks "no hero" with kNoHero, not with null, so it is translated here before anything
// tests the pointer.
Kiv* HeroOrNull()
{
    return gHero == kNoHero ? nullptr : gHero;
}

} // namespace

FartCloud::FartCloud(Kiv* hero) : Creature(0)
{
    type = uint16_t(ObjectType::FartCloud);
    ResourceHandle art = AttachResource(kAnim, 6017);
    InitAnimation(kCloudSet, 61, 39, art, 1, 1);
    AttachResource(kAnim, 301);
    AttachResource(kAnim, 25);
    renderFlags &= int16_t(~kRenderTintByShadowZones);
    if (hero) {
        scale = hero->scale;
        layer = hero->layer;
        level = hero->level;
        path = hero->path;
        // Behind means away from where he faces: 12 units to the right when he faces left. At half
        // scale the offset is 6 units.
        x = hero->FacesLeft() ? hero->x + Scaled(12, scale) : hero->x - Scaled(12, scale);
        y = hero->y + Scaled(22, scale);
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        // A wall within 3 units on either side of the chosen spot would leave the cloud in or
        // against it, so it falls back to the hero's own x. Without collision lines the spot is
        // taken as it is.
        if (gCollisionLines && gCollisionLines->Raycast(Fx16(x - 3 * kUnit), Fx16(y), Fx16(x + 3 * kUnit), Fx16(y),
                                                        &line, &hx, &hy, CloudWallMask(layer))) {
            x = hero->x;
        }
    }
    anim.layer = layer == 1 ? 33 : 14;
    anim.scale = scale;
    anim.flags |= AnimFlag::SemiTransparent;
    anim.blendMode = 1;
    red = 32;
    green = 128;
    blue = 32;
    creatureFlags = uint16_t((creatureFlags & ~CreatureFlag::Possessed) | CreatureFlag::Invisible |
                             CreatureFlag::Possessable);
}

FartCloud::~FartCloud()
{
    // The movement voice is stopped here because Update, which otherwise stops it, no longer runs.
    // Control goes back only if the cloud still has it, so a character that took over in the
    // meantime keeps the pad.
    Sound_StopVoices(moveVoice);
    if (gControlledCharacter == this) {
        ControlledCharacter_HandBack();
    }
}

void FartCloud::OnPossessed()
{
    creatureFlags |= CreatureFlag::Possessed;
    anim.flags |= AnimFlag::SemiTransparent;
    anim.blendMode = 1;
    // The 220 frames of a waiting cloud are replaced by 900, however few were left.
    countdown = 900;
    // The view is remembered before the cloud can travel; Update asks for this level, path and
    // camera again after the explosion.
    savedLevel = gMapManager.level;
    savedPath = gMapManager.path;
    savedCamera = gMapManager.camera;
    gControlledCharacter = this;
    mode = FartCloudMode::Steered;
    chantLatch = 1; // the chant that took it over does not set it off
    red = 32;
    green = 128;
    blue = 32;
}

int16_t FartCloud::TakeDamage(GameObject* attacker)
{
    if (Has(ObjectFlag::Dead)) {
        return 0;
    }
    if (attacker && attacker->type == uint16_t(ObjectType::ElectricWall)) {
        // Only an electric wall sets the cloud off. Zero does not explode it here: the next Update
        // that counts down finds 0 and explodes it. Other attackers change nothing, yet the result
        // is still 1.
        countdown = 0;
    }
    return 1;
}

void FartCloud::Explode()
{
    if (gKivLinks.explosion) {
        gKivLinks.explosion(Fx16(x), Fx16(y - Scaled(50, scale)), scale, 0);
    }
}

void FartCloud::Colour(int32_t factor)
{
    // The shift shrinks with the countdown, so the cloud turns from green to red. With factor one
    // half and 200 frames left the shift is 100, giving red 28 and green 138; at 0 they are 128
    // and 38. The steered cloud uses a tenth because its countdown starts at 900.
    const int32_t shift = Math_FixedMul(factor, int32_t(countdown) * kUnit);
    red = int16_t(Whole(128 * kUnit - shift));
    green = int16_t(Whole(38 * kUnit + shift));
}

void FartCloud::Steer()
{
    const uint32_t held = gPadInput.pads[0].held;
    const bool right = held & PadBit::Right, left = held & PadBit::Left;
    const bool down = held & PadBit::Down, up = held & PadBit::Up;
    // The limit is tested before the step is added, so the speed can pass it by almost one step:
    // 20 steps give 0x3FFFC, still under 0x40000, and the 21st gives 0x4332F. FartCloud_Restore
    // allows for that extra step.
    if (right && vx < kSteerLimit) {
        vx += kSteerStep;
    }
    if (left && vx > -kSteerLimit) {
        vx -= kSteerStep;
    }
    if (down && vy < kSteerLimit) {
        vy += kSteerStep;
    }
    if (up && vy > -kSteerLimit) {
        vy -= kSteerStep;
    }
    // With neither key held the speed drops by one step a frame. Speeds built from whole steps
    // come back to exactly 0, which the detonation test in Update requires.
    if (!right && !left) {
        if (vx > 0) {
            vx -= kSteerStep;
        }
        if (vx < 0) {
            vx += kSteerStep;
        }
    }
    if (!up && !down) {
        if (vy > 0) {
            vy -= kSteerStep;
        }
        if (vy < 0) {
            vy += kSteerStep;
        }
    }
}

void FartCloud::MoveAlongWalls()
{
    // The body is tested 54 units (scaled) above the position, with 3 units ahead.
    const int32_t ex = vx < 0 ? -3 * kUnit : 3 * kUnit;
    // The lead points the way the cloud moves on each axis; a speed of 0 counts as positive.
    const int32_t ey = vy < 0 ? -3 * kUnit : 3 * kUnit;
    const int32_t body = Scaled(54, scale);
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const bool wall =
        gCollisionLines && gCollisionLines->Raycast(Fx16(x), Fx16(y - body), Fx16(x + vx + ex),
                                                    Fx16(y - body + vy + ey), &line, &hx, &hy, CloudWallMask(layer));
    if (wall) {
        // A wall stops only the sideways speed and a floor only the vertical one, so the cloud can
        // slide along either. The second ray starts from the x just updated and uses the vx that
        // is left.
        vx = 0;
    } else {
        x += vx;
    }
    line = nullptr;
    const bool floor =
        gCollisionLines && gCollisionLines->Raycast(Fx16(x), Fx16(y - body), Fx16(x + vx + ex),
                                                    Fx16(y - body + vy + ey), &line, &hx, &hy, CloudFloorMask(layer));
    if (floor) {
        vy = 0;
    } else {
        y += vy;
    }
}

void FartCloud::Update()
{
    const uint32_t now = uint32_t(gFrameCounter);
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    const Kiv* hero = HeroOrNull();
    // The countdown stands still while the hero is at a story stone.
    if (!hero || hero->currentMotion != KivMotion::StoryStone) {
        const int16_t before = countdown;
        countdown = int16_t(countdown - 1);
        // The value before the decrement is tested, so the blast comes one update after the count
        // reaches 0. Afterwards the count runs on below zero, and exploded keeps the blast from
        // repeating.
        if (before == 0 && !exploded) {
            Explode();
            if (mode == FartCloudMode::Waiting) {
                flags |= ObjectFlag::Dead;
            } else {
                anim.flags &= uint16_t(~AnimFlag::Visible);
                exploded = 1;
                returnFrame = now + 35;
            }
        }
    }
    // The cloud must outlive its blast by these frames, as it is the one that gives control back
    // and requests the saved camera.
    if (exploded && now > returnFrame) {
        ControlledCharacter_HandBack();
        flags |= ObjectFlag::Dead;
        gMapManager.RequestChange(savedLevel, savedPath, savedCamera, 0, 0, 0);
    }
    // Shows 5, 4, 3, 2, 1 at 250, 200, 150, 100 and 50 frames left. A waiting cloud starts at 220,
    // so its first numeral is 4.
    if (!exploded && countdown > 0 && countdown <= 250 && countdown % 50 == 0) {
        new (std::nothrow) FloatingNumeral(x, y - Scaled(50, scale), anim.layer, int16_t(countdown / 50), 1);
        const int32_t keepY = y;
        // Kiv_PlayVoice places a sound by its source's position, so y is moved up to the body for
        // the call and then put back. The pitch rises from 500 at 250 frames to 2500 at 50.
        y -= Scaled(50, scale);
        Kiv_PlayVoice(7, 0, int16_t((300 - countdown) * 10), this);
        y = keepY;
    }
    switch (mode) {
    case FartCloudMode::Waiting:
        Colour(kUnit / 2);
        return;
    case FartCloudMode::Detonating:
        // Letting go of the chant before detonateFrame calls the blast off and gives steering
        // back.
        if (!Input_IsChantHeld()) {
            mode = FartCloudMode::Steered;
            return;
        }
        if (!exploded && now % 4 == 0) {
            Effect_SpawnFlare(x + scale * Math_Random(-20, 20),
                              y + scale * Whole(Math_Random(-20, 10) * kUnit - Scaled(54, scale)), scale, 0);
        }
        if (!exploded && now > detonateFrame) {
            Explode();
            anim.flags &= uint16_t(~AnimFlag::Visible);
            exploded = 1;
        }
        return;
    case FartCloudMode::Steered:
        break;
    }
    // Below one whole unit of speed the cloud counts as still for sound, while the detonation test
    // further down needs exactly zero.
    if (Whole(vx) == 0 && Whole(vy) == 0) {
        Sound_StopVoices(moveVoice);
        moveVoice = 0;
        if (now % 30 == 0 && Math_Random(0, 1) == 0) {
            Kiv_PlayVoice(7, 50, int16_t(Math_Random(-2000, -1500)), nullptr);
        }
    } else if (now % 3 == 0) {
        Effect_SpawnSparkSpray(x, y - Scaled(55, scale), scale / 2, 3, uint8_t(red), uint8_t(green), 32);
        // The old voice is stopped before the next starts, so moveVoice has one voice to answer
        // for. Its pitch follows the faster axis: at 4 units a frame it is 1000 - 2000 = -1000.
        Sound_StopVoices(moveVoice);
        const int32_t fastest = std::max(std::abs(vx), std::abs(vy));
        moveVoice = Kiv_PlayVoice(7, 50, int16_t(Whole(250 * fastest) - 2000), nullptr);
    }
    Steer();
    FollowCamera();
    MoveAlongWalls();
    // The latch opens only after a frame without the chant; until then a held chant cannot arm the
    // cloud.
    if (!Input_IsChantHeld()) {
        chantLatch = 0;
    }
    anim.flags |= AnimFlag::SemiTransparent;
    anim.blendMode = 1;
    if (vx == 0 && vy == 0 && Input_IsChantHeld() && chantLatch == 0) {
        mode = FartCloudMode::Detonating;
        // The blast comes once frame now + 15 has passed and control returns after now + 50, which
        // leaves about the same 35 frames as a blast by countdown.
        detonateFrame = now + 15;
        Sfx_Play(SfxId::PossessZap, 0, kUnit);
        returnFrame = now + 50;
    }
    Colour(kUnit / 10);
}

int32_t FartCloud::WriteSaveRecord(uint8_t* b)
{
    FartCloudSaveRecord r;
    r.type = uint16_t(ObjectType::FartCloud);
    r.red = red;
    r.green = green;
    r.blue = blue;
    r.path = path;
    r.level = level;
    r.x = x;
    r.y = y;
    r.vx = vx;
    r.vy = vy;
    r.scale = scale;
    r.frame = anim.frameIndex;
    r.delay = anim.delayCount;
    r.visible = (anim.flags & AnimFlag::Visible) ? 1 : 0;
    r.drawable = Has(ObjectFlag::Drawable) ? 1 : 0;
    r.savedLevel = savedLevel;
    r.savedPath = savedPath;
    r.savedCamera = savedCamera;
    // Bit 0 lets the load give the pad back to the cloud. chantLatch and moveVoice are not stored,
    // so both are 0 after a load.
    r.bits = uint16_t((gControlledCharacter == this ? 1 : 0) | (exploded ? 2 : 0));
    r.countdown = countdown;
    r.mode = int16_t(mode);
    r.detonateFrame = detonateFrame;
    r.returnFrame = returnFrame;
    SaveLayout_Write(r, b);
    return kFartCloudRecordSize;
}

FartCloud* FartCloud_Spawn()
{
    return new (std::nothrow) FartCloud(HeroOrNull());
}

int32_t FartCloud_Restore(const uint8_t* record, size_t size)
{
    if (!record || size < size_t(kFartCloudRecordSize)) {
        return 0;
    }
    // Loaded before the cloud is made, because its constructor attaches animations.
    for (const char* file : {"EVILFART.BAN", "EXPLO2.BAN", "KIVBLOW.BAN"}) {
        ResourceHeap_LoadFile(file, nullptr);
    }
    // The record holds no layer: the constructor takes it from the hero, who must therefore be in
    // place already if it is to match his.
    auto* cloud = FartCloud_Spawn();
    if (!cloud) {
        return kFartCloudRecordSize;
    }
    const FartCloudSaveRecord r = SaveLayout_Read<FartCloudSaveRecord>(record);
    cloud->red = std::clamp<int16_t>(r.red, 0, 255);
    cloud->green = std::clamp<int16_t>(r.green, 0, 255);
    cloud->blue = std::clamp<int16_t>(r.blue, 0, 255);
    cloud->path = r.path;
    cloud->level = r.level;
    // A damaged record cannot throw the cloud out of the arithmetic's range.
    cloud->x = std::clamp(r.x, 0, 0x7FFF0000);
    cloud->y = std::clamp(r.y, 0, 0x7FFF0000);
    cloud->vx = std::clamp(r.vx, -kSteerLimit - kSteerStep, kSteerLimit + kSteerStep);
    cloud->vy = std::clamp(r.vy, -kSteerLimit - kSteerStep, kSteerLimit + kSteerStep);
    cloud->scale = r.scale == 0x8000 ? 0x8000 : kUnit;
    cloud->anim.scale = cloud->scale;
    const uint16_t frames = cloud->anim.GetFrameCount();
    if (frames > 0) {
        // The frame is clamped because a stored number need not fit the loaded animation: with 8
        // frames, 12 becomes 7. LastFrame is then set by hand when the cloud lands on the final
        // frame.
        cloud->anim.SetFrame(int16_t(std::clamp<int32_t>(r.frame, 0, frames - 1)));
        cloud->anim.delayCount = r.delay;
        if (cloud->anim.frameIndex == frames - 1) {
            cloud->anim.state |= AnimState::LastFrame;
        }
    }
    cloud->anim.flags =
        uint16_t(r.visible ? cloud->anim.flags | AnimFlag::Visible : cloud->anim.flags & ~AnimFlag::Visible);
    cloud->flags = uint16_t(r.drawable ? cloud->flags | ObjectFlag::Drawable : cloud->flags & ~ObjectFlag::Drawable);
    cloud->savedLevel = r.savedLevel;
    cloud->savedPath = r.savedPath;
    cloud->savedCamera = r.savedCamera;
    cloud->exploded = (r.bits & 2) ? 1 : 0;
    cloud->countdown = r.countdown;
    // The range must be tested before the cast, since Update's switch has no default; an unknown
    // mode becomes Waiting.
    cloud->mode = r.mode >= 0 && r.mode <= 2 ? FartCloudMode(r.mode) : FartCloudMode::Waiting;
    cloud->detonateFrame = r.detonateFrame;
    cloud->returnFrame = r.returnFrame;
    if (r.bits & 1) {
        gControlledCharacter = cloud;
    }
    return kFartCloudRecordSize;
}

int16_t FartCloud_DamageAround(FartCloud* cloud, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    if (gKivLinks.blastDamage) {
        gKivLinks.blastDamage(cloud, left, top, right, bottom);
    }
    return 2;
}

void FartCloud_InstallLinks()
{
    // The hero passed in is ignored: FartCloud_Spawn takes him from gHero.
    gKivLinks.fartCloud = [](Kiv*) { FartCloud_Spawn(); };
}

static_assert(SaveLayout_Size<FartCloudSaveRecord>() == kFartCloudRecordSize);
