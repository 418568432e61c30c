// The hero in the air: the airborne step with its landing and smash rule, the standing jump, falling off
// edges, and the landing motion.
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/state/QuikSave.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"
#include "hero/Kiv.h"

namespace {

constexpr int32_t kGravity = 0x1CCCC; // 1.8 a frame

bool IsFloorType(uint8_t type)
{
    return type == 0 || type == 4 || type == 32 || type == 36;
}

bool IsWallType(uint8_t type)
{
    return type == 1 || type == 2 || type == 5 || type == 6;
}

int32_t Rounded(int32_t y)
{
    return (y + 0x8000) & ~0xFFFF;
}

} // namespace

void Kiv::AirborneStep()
{
    const int32_t drag = Math_FixedMul(airDrag, scale);
    if (vx > 0) {
        vx = vx > drag ? vx - drag : 0;
    } else if (vx < 0) {
        vx = -vx > drag ? vx + drag : 0;
    }
    CollisionLine* line = nullptr;
    int32_t hx = 0, hy = 0;
    const int16_t hit = FallStep(&line, &hx, &hy, kGravity);
    FollowCamera();
    if (!hit || !line) {
        return;
    }
    if (IsFloorType(line->type)) {
        x = hx;
        y = Rounded(hy);
        floorLine = line;
        CheckCameraEdge(1);
        motionTimer = gFrameCounter + 30;
        bool soft = false;
        if (gPathData) {
            const MapRecord r =
                gPathData->FindRecordOfTypeAt(x >> 16, y >> 16, x >> 16, y >> 16, MapRecordType::SoftLanding);
            soft = r && SwitchTable_Get(r.S16(16)) != 0;
        }
        const bool alive = health > 0 && !(creatureFlags & CreatureFlag::Dead);
        if ((kivFlags & KivFlag::SoftLanding) || (soft && health > 0)) {
            currentMotion = KivMotion::Land;
        } else if (y - lastFloorY < Math_FixedMul(180 * kFixedOne, scale) && (alive || gHeroInvulnerable)) {
            currentMotion = KivMotion::Land;
        } else {
            health = 0;
            currentMotion = KivMotion::Smash;
            healFrame = gFrameCounter + 900;
        }
        restoreMotion = KivMotion::Fall;
        vx = vy = 0;
    } else if (IsWallType(line->type)) {
        x = hx;
        y = hy;
        vx = 0;
        currentMotion = KivMotion::KnockBack;
    }
}

void Kiv::M_Fall()
{
    AirborneStep();
}

void Kiv::M_EdgeFall()
{
    if (LastFrame()) {
        currentMotion = KivMotion::FreeFall;
    }
    AirborneStep();
}

void Kiv::M_JumpBounceFall()
{
    x += FacesLeft() ? Math_FixedMul(5 * kFixedOne, scale) : -Math_FixedMul(5 * kFixedOne, scale);
    y += Math_FixedMul(4 * kFixedOne, scale);
    M_EdgeFall();
}

void Kiv::M_Land()
{
    if (anim.frameIndex == 2) {
        if (!(kivFlags & KivFlag::SoftLanding)) {
            PostNoise();
        }
        kivFlags &= uint16_t(~KivFlag::SoftLanding);
        Kiv_PlayMoveSound(restoreMotion == KivMotion::Fall ? 5 : 6, 0, 0, this);
        if (gControlledCharacter != this) {
            currentMotion = KivMotion::Chant;
            return;
        }
        if (Held(KivAction::Left) || Held(KivAction::Right)) {
            if (TryStartMoving()) {
                return;
            }
        }
    }
    if (LastFrame()) {
        StandStill();
    }
}

void Kiv::M_StandingJumpStart()
{
    const int32_t facing = FacesLeft() ? -1 : 1;
    if (anim.frameIndex == 9) {
        vx = facing * Math_FixedMul(17 * kFixedOne, scale);
        if (portalId == -1 && WallProbe(vx)) {
            PostNoise();
            vx = 0;
            currentMotion = KivMotion::KnockBack;
            return;
        }
        x += vx;
        FollowCamera();
    }
    if (LastFrame()) {
        lastFloorY = y;
        vx = facing * Math_FixedMul(0xD91EB, scale); // 13.57
        x += vx;
        vy = -Math_FixedMul(0x2B333, scale); // 2.7
        y += vy;
        LeavePlatform();
        currentMotion = KivMotion::StandingJump;
        floorLine = nullptr;
    }
}

void Kiv::M_StandingJump()
{
    if (WallProbe(vx)) {
        currentMotion = KivMotion::KnockBack;
        return;
    }
    CollisionLine* line = nullptr;
    int32_t hx = 0, hy = 0;
    const int16_t hit = FallStep(&line, &hx, &hy, kGravity);
    FollowCamera();
    if (hit) {
        PostNoise();
        if (line && IsFloorType(line->type)) {
            Kiv_PlayMoveSound(6, 0, 0, this);
            floorLine = line;
            currentMotion = KivMotion::StandingJumpLand;
            x = hx;
            y = Rounded(hy);
            vx = vy = 0;
            CheckCameraEdge(1);
            nextMotion = 0;
            return;
        }
    }
    if (LastFrame() && currentMotion == KivMotion::StandingJump) {
        vx /= 2;
        x += FacesLeft() ? Math_FixedMul(5 * kFixedOne, scale) : -Math_FixedMul(5 * kFixedOne, scale);
        y += Math_FixedMul(2 * kFixedOne, scale);
        airDrag = 0x8CCC; // 0.55
        currentMotion = KivMotion::JumpBounceFall;
        nextMotion = 0;
    }
}

void Kiv::M_StandingJumpLand()
{
    if (anim.frameIndex == 2 && Held(KivAction::Jump)) {
        ContinueAs(KivMotion::StandingJumpStart, 5);
        return;
    }
    if (LastFrame()) {
        StandStill();
    }
}
