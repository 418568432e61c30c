// Sparkles: the orbit that speeds up or slows down every third frame, the rise, the half-circle swing to the
// goal, the bob and the widening dispersal.
#include "effects/Sparkle.h"

#include "engine/core/AnimatedObject.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"

namespace {

constexpr uint32_t kSparkleAnim = 312;
constexpr int32_t kSparkleFrames = 1632;

int16_t LayerFor(int32_t baseScale)
{
    return baseScale <= 39321 ? 13 : 32; // 0.6
}

} // namespace

// The random angle, top speed, size and centre height keep the sparkles of a swarm from moving as
// one. The rise target is taken from the given y, not from the shifted centre, so it is the same
// for sparkles made at one point.
Sparkle::Sparkle(int32_t x_, int32_t y_, int32_t scale_, int16_t variant)
{
    baseScale = scale_;
    angle = Math_Random(0, 255);
    topSpeed = int16_t(Math_Random(9, 15));
    sizeFactor = Math_Random(7, 10) * 65536 / 10;
    centreX = x_;
    centreY = y_ + Math_Random(-12, 12) * 65536;
    radiusX = Math_Random(37, 43) * 65536;
    radiusY = radiusX / 4;
    riseTargetY = y_ - 16 * 65536;
    x = centreX;
    y = centreY;
    scale = Math_FixedMul(baseScale, sizeFactor);
    art_ = ResourceHeap_Find(kResourceTypeAnim, kSparkleAnim, 1, 0);
    if (!art_ || !sprite.Init(kSparkleFrames, nullptr, 39, 21, art_, 1)) {
        // Marked finished at once, so the swarm neither updates it nor waits for it; the
        // destructor still releases the art if it was found.
        Finish();
        return;
    }
    ready_ = true;
    sprite.flags |= AnimFlag::SemiTransparent;
    sprite.blendMode = 1;
    sprite.layer = LayerFor(baseScale);
    if (variant == 1) {
        sprite.flags &= uint16_t(~AnimFlag::RawTexture);
        sprite.colour[0] = 0;
        sprite.colour[1] = 255;
        sprite.colour[2] = 32;
    } else {
        sprite.flags |= AnimFlag::RawTexture;
        sprite.colour[0] = sprite.colour[1] = sprite.colour[2] = 80;
    }
    const uint16_t frames = sprite.GetFrameCount();
    if (frames > 1) {
        sprite.SetFrame(int16_t(Math_Random(0, int16_t(frames - 1))));
    }
}

Sparkle::~Sparkle()
{
    if (ready_) {
        sprite.Release();
    }
    if (art_) {
        ResourceHeap_Release(art_);
    }
}

// Speed changes by one on frames divisible by three. Speeding up is allowed at topSpeed itself, so
// a top of 9 settles at 10. Slowing widens the ellipse sideways by 4 units a step and stops at
// speed 0.
void Sparkle::Orbit(bool speedingUp)
{
    angle += angularSpeed;
    if (gFrameCounter % 3 == 0) {
        if (speedingUp && angularSpeed <= topSpeed) {
            ++angularSpeed;
        } else if (!speedingUp && angularSpeed >= 1) {
            --angularSpeed;
            radiusX += 4 * 65536;
        }
    }
    const int32_t a = angle & 0xFF;
    x = centreX + Math_FixedMul(Math_FixedMul(Math_Cos(a), baseScale), radiusX);
    y = centreY + Math_FixedMul(Math_FixedMul(Math_Sin(a), baseScale), radiusY);
    scale = Math_FixedMul(baseScale, sizeFactor);
    sprite.layer = LayerFor(baseScale);
}

// The random delay staggers the departures of a swarm. The target is kept by id rather than by
// pointer, because it may be deleted on the way.
void Sparkle::Retarget(int32_t x_, int32_t y_, int32_t scale_, AnimatedObject* target)
{
    timer = gFrameCounter + Math_Random(0, 16);
    state = Rising;
    targetId = target ? target->id : -1;
    targetX = x_;
    targetY = y_;
    targetScale = scale_;
    // A sixteenth of the climb, scaled. At scale 1.0 a centre 12 units below the start must climb
    // 28, which is 1.75 units a frame.
    riseStep = int32_t(int64_t(riseTargetY - centreY) * baseScale / 65536 / 16);
}

void Sparkle::Disperse()
{
    state = Dispersing;
    timer = gFrameCounter + Math_Random(0, 32);
}

void Sparkle::Update()
{
    // The target by its id: gone when no live object has it.
    auto target = [this]() -> AnimatedObject* {
        if (targetId == -1 || !gObjectIds) {
            return nullptr;
        }
        return static_cast<AnimatedObject*>(gObjectIds->Find(targetId));
    };
    switch (state) {
    case Circling:
        break;
    case Rising:
        // The later limit is tested first, which leaves 16 frames of climbing from timer onwards.
        // They take 32 off radiusX and 16 off radiusY, so 40 by 10 becomes 8 by -6; the negative
        // radius mirrors the vertical motion.
        if (gFrameCounter >= timer + 16) {
            AnimatedObject* t = target();
            if (targetId != -1 && (!t || t->Has(ObjectFlag::Dead))) {
                Disperse();
                break;
            }
            pathStartX = pathPointX = centreX;
            pathStartY = pathPointY = centreY;
            scaleStep = (targetScale - baseScale) / 16;
            timer = gFrameCounter + 16;
            state = Homing;
        } else if (gFrameCounter >= timer) {
            centreY += riseStep;
            radiusX -= 2 * 65536;
            radiusY -= 65536;
        }
        break;
    case Homing: {
        AnimatedObject* t = target();
        if (targetId != -1 && (!t || t->Has(ObjectFlag::Dead))) {
            Disperse();
            break;
        }
        // The goal is read again on each update, so the path bends towards a moving target.
        int32_t goalX = targetX, goalY = targetY;
        if (t) {
            const ObjectBox box = t->GetBoundingBox(1);
            goalX = (box.left + box.right) / 2 * 65536;
            goalY = (box.top + box.bottom) / 2 * 65536;
        }
        if (gFrameCounter >= timer) {
            pathPointX = centreX = goalX;
            pathPointY = centreY = goalY;
            // At 192, three quarters of a turn, the cosine is zero, so the jump to a radius of 40
            // barely moves x. The radius then loses 1.25 units an update and reaches zero as the
            // 32 frames run out.
            angle = 192;
            radiusX = 40 * 65536;
            shrinkStep = 40 * 65536 / 32;
            bobAmplitude = baseScale * Math_Random(-16, 16);
            timer = gFrameCounter + 32;
            state = Arrived;
        } else {
            const int32_t t16 = (gFrameCounter - timer + 16) * 4096; // 16.16, 0 to 1
            baseScale += scaleStep;
            pathPointX = pathStartX + Math_FixedMul(goalX - pathStartX, t16);
            pathPointY = pathStartY + Math_FixedMul(goalY - pathStartY, t16);
            // The straight path carries an offset that turns from angle 0 to 128, half a circle.
            // At the halfway point it is 64, which puts the centre 32 scaled units below the path.
            const int32_t swing = Math_FixedMul(32 * 65536, baseScale);
            centreX = pathPointX + Math_FixedMul(Math_CosFixed(128 * t16), swing);
            centreY = pathPointY + Math_FixedMul(Math_SinFixed(128 * t16), swing);
        }
        break;
    }
    case Arrived:
        if (gFrameCounter >= timer) {
            Finish();
        }
        // Half a sine wave over 32 frames: the bob peaks after 16 and is back at the goal at the
        // end. A negative amplitude goes up first.
        centreY = pathPointY +
                  Math_FixedMul(bobAmplitude, Math_SinFixed(128 * (gFrameCounter - timer + 32) * 65536 / 32));
        radiusX -= shrinkStep;
        break;
    case Dispersing:
        if (gFrameCounter >= timer) {
            Finish();
        }
        Orbit(false);
        // Returns early because the Orbit(true) below would speed the sparkle up again.
        return;
    default:
        break;
    }
    Orbit(true);
}

void Sparkle::Render(uint32_t* orderingTable)
{
    if (!ready_) {
        return;
    }
    const int32_t cameraX = gMapManager.cameraX, cameraY = gMapManager.cameraY;
    const int32_t drawY = y + 5 * 65536;
    // Only the drawing point is tested, not the sprite's extent, so a sprite disappears as soon as
    // that point leaves the view.
    if (x < cameraX || x > cameraX + 367 * 65536 || drawY < cameraY || drawY > cameraY + 239 * 65536) {
        return;
    }
    sprite.scale = scale;
    sprite.Render((x - cameraX) / 65536, (drawY - cameraY) / 65536, orderingTable, 0, 0);
    if (gCameraBackground) {
        const SpriteRect rect = sprite.GetScreenRect();
        gCameraBackground->MarkDirty(rect.left, rect.top, rect.right, rect.bottom);
    }
}
