// The brew's gas cloud.
#include "hero/FartCloud.h"

#include "PSXEmu/ByteReader.h"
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
#include "hero/Kiv.h"
#include "hero/KivLinks.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kUnit = 0x10000;
constexpr int32_t kSteerStep = 0x3333;
constexpr int32_t kSteerLimit = 4 * kUnit;
constexpr int32_t kCloudSet = 3532;

int32_t Whole(int32_t fixed)
{
    return fixed / kUnit;
}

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

Kiv* HeroOrNull()
{
    return gHero == kNoHero ? nullptr : gHero;
}

} // namespace

FartCloud::FartCloud(Kiv* hero) : Creature(0)
{
    type = uint16_t(ObjectType::FartCloud);
    ResourceHandle art = AttachResource(kAnim, 6017);
    InitAnimation(kCloudSet, 61, 39, art, 1, 0);
    AttachResource(kAnim, 301);
    AttachResource(kAnim, 25);
    renderFlags &= int16_t(~kRenderTintByShadowZones);
    if (hero) {
        scale = hero->scale;
        layer = hero->layer;
        level = hero->level;
        path = hero->path;
        x = hero->FacesLeft() ? hero->x + Scaled(12, scale) : hero->x - Scaled(12, scale);
        y = hero->y + Scaled(22, scale);
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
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
    countdown = 900;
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
    const int32_t shift = Math_FixedMul(factor, int32_t(countdown) * kUnit);
    red = int16_t(Whole(128 * kUnit - shift));
    green = int16_t(Whole(38 * kUnit + shift));
}

void FartCloud::Steer()
{
    const uint32_t held = gPadInput.pads[0].held;
    const bool right = held & PadBit::Right, left = held & PadBit::Left;
    const bool down = held & PadBit::Down, up = held & PadBit::Up;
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
    const int32_t ey = vy < 0 ? -3 * kUnit : 3 * kUnit;
    const int32_t body = Scaled(54, scale);
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const bool wall =
        gCollisionLines && gCollisionLines->Raycast(Fx16(x), Fx16(y - body), Fx16(x + vx + ex),
                                                    Fx16(y - body + vy + ey), &line, &hx, &hy, CloudWallMask(layer));
    if (wall) {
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
    if (!hero || hero->currentMotion != KivMotion::StoryStone) {
        const int16_t before = countdown;
        countdown = int16_t(countdown - 1);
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
    if (exploded && now > returnFrame) {
        ControlledCharacter_HandBack();
        flags |= ObjectFlag::Dead;
        gMapManager.RequestChange(savedLevel, savedPath, savedCamera, 0, 0, 0);
    }
    if (!exploded && countdown > 0 && countdown <= 250 && countdown % 50 == 0) {
        new (std::nothrow) FloatingNumeral(x, y - Scaled(50, scale), anim.layer, int16_t(countdown / 50), 1);
        const int32_t keepY = y;
        y -= Scaled(50, scale);
        Kiv_PlayVoice(7, 0, int16_t((300 - countdown) * 10), this);
        y = keepY;
    }
    switch (mode) {
    case FartCloudMode::Waiting:
        Colour(kUnit / 2);
        return;
    case FartCloudMode::Detonating:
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
    if (Whole(vx) == 0 && Whole(vy) == 0) {
        Sound_StopVoices(moveVoice);
        moveVoice = 0;
        if (now % 30 == 0 && Math_Random(0, 1) == 0) {
            Kiv_PlayVoice(7, 50, int16_t(Math_Random(-2000, -1500)), nullptr);
        }
    } else if (now % 3 == 0) {
        Effect_SpawnSparkSpray(x, y - Scaled(55, scale), scale / 2, 3, uint8_t(red), uint8_t(green), 32);
        Sound_StopVoices(moveVoice);
        const int32_t fastest = std::max(std::abs(vx), std::abs(vy));
        moveVoice = Kiv_PlayVoice(7, 50, int16_t(Whole(250 * fastest) - 2000), nullptr);
    }
    Steer();
    FollowCamera();
    MoveAlongWalls();
    if (!Input_IsChantHeld()) {
        chantLatch = 0;
    }
    anim.flags |= AnimFlag::SemiTransparent;
    anim.blendMode = 1;
    if (vx == 0 && vy == 0 && Input_IsChantHeld() && chantLatch == 0) {
        mode = FartCloudMode::Detonating;
        detonateFrame = now + 15;
        Sfx_Play(SfxId::PossessZap, 0, kUnit);
        returnFrame = now + 50;
    }
    Colour(kUnit / 10);
}

int32_t FartCloud::WriteSaveRecord(uint8_t* b)
{
    StoreLE16(b + 0, uint16_t(ObjectType::FartCloud));
    StoreLE16(b + 2, uint16_t(red));
    StoreLE16(b + 4, uint16_t(green));
    StoreLE16(b + 6, uint16_t(blue));
    StoreLE16(b + 8, uint16_t(path));
    StoreLE16(b + 10, uint16_t(level));
    StoreLE32(b + 12, uint32_t(x));
    StoreLE32(b + 16, uint32_t(y));
    StoreLE32(b + 20, uint32_t(vx));
    StoreLE32(b + 24, uint32_t(vy));
    StoreLE32(b + 28, uint32_t(scale));
    StoreLE16(b + 32, uint16_t(anim.frameIndex));
    StoreLE16(b + 34, uint16_t(anim.delayCount));
    b[36] = (anim.flags & AnimFlag::Visible) ? 1 : 0;
    b[37] = Has(ObjectFlag::Drawable) ? 1 : 0;
    StoreLE16(b + 38, uint16_t(savedLevel));
    StoreLE16(b + 40, uint16_t(savedPath));
    StoreLE16(b + 42, uint16_t(savedCamera));
    StoreLE16(b + 44, uint16_t((gControlledCharacter == this ? 1 : 0) | (exploded ? 2 : 0)));
    StoreLE16(b + 46, uint16_t(countdown));
    StoreLE16(b + 48, uint16_t(mode));
    StoreLE32(b + 52, detonateFrame);
    StoreLE32(b + 56, returnFrame);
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
    for (const char* file : {"EVILFART.BAN", "EXPLO2.BAN", "KIVBLOW.BAN"}) {
        ResourceHeap_LoadFile(file, nullptr);
    }
    auto* cloud = FartCloud_Spawn();
    if (!cloud) {
        return kFartCloudRecordSize;
    }
    ByteReader r(record, size);
    r.Skip(2);
    cloud->red = std::clamp<int16_t>(int16_t(r.S16()), 0, 255);
    cloud->green = std::clamp<int16_t>(int16_t(r.S16()), 0, 255);
    cloud->blue = std::clamp<int16_t>(int16_t(r.S16()), 0, 255);
    cloud->path = int16_t(r.S16());
    cloud->level = int16_t(r.S16());
    // A damaged record cannot throw the cloud out of the arithmetic's range.
    cloud->x = std::clamp(int32_t(r.U32()), 0, 0x7FFF0000);
    cloud->y = std::clamp(int32_t(r.U32()), 0, 0x7FFF0000);
    cloud->vx = std::clamp(int32_t(r.U32()), -kSteerLimit - kSteerStep, kSteerLimit + kSteerStep);
    cloud->vy = std::clamp(int32_t(r.U32()), -kSteerLimit - kSteerStep, kSteerLimit + kSteerStep);
    const int32_t savedScale = int32_t(r.U32());
    cloud->scale = savedScale == 0x8000 ? 0x8000 : kUnit;
    cloud->anim.scale = cloud->scale;
    const int16_t frame = int16_t(r.S16());
    const uint16_t delay = uint16_t(r.U16());
    const uint16_t frames = cloud->anim.GetFrameCount();
    if (frames > 0) {
        cloud->anim.SetFrame(int16_t(std::clamp<int32_t>(frame, 0, frames - 1)));
        cloud->anim.delayCount = delay;
        if (cloud->anim.frameIndex == frames - 1) {
            cloud->anim.state |= AnimState::LastFrame;
        }
    }
    const uint8_t visible = r.U8();
    const uint8_t drawable = r.U8();
    cloud->anim.flags = uint16_t(visible ? cloud->anim.flags | AnimFlag::Visible : cloud->anim.flags & ~AnimFlag::Visible);
    cloud->flags = uint16_t(drawable ? cloud->flags | ObjectFlag::Drawable : cloud->flags & ~ObjectFlag::Drawable);
    cloud->savedLevel = int16_t(r.S16());
    cloud->savedPath = int16_t(r.S16());
    cloud->savedCamera = int16_t(r.S16());
    const uint16_t bits = uint16_t(r.U16());
    cloud->exploded = (bits & 2) ? 1 : 0;
    cloud->countdown = int16_t(r.S16());
    const int16_t mode = int16_t(r.S16());
    cloud->mode = mode >= 0 && mode <= 2 ? FartCloudMode(mode) : FartCloudMode::Waiting;
    r.Skip(2);
    cloud->detonateFrame = r.U32();
    cloud->returnFrame = r.U32();
    if (bits & 1) {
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
    gKivLinks.fartCloud = [](Kiv*) { FartCloud_Spawn(); };
}
