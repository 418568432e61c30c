/*
 * Attaches the beam's animation and then applies its layer, scale and position; if the art is
 * missing, the object flags itself dead and returns before it is placed.
 */
#include "mechanisms/MotionDetectorBeam.h"

MotionDetectorBeam::MotionDetectorBeam(int32_t x_, int32_t y_, int32_t scale_, int16_t drawLayer)
    : AnimatedObject(0)
{
    type = uint16_t(ObjectType::MotionDetectorBeam);
    scale = scale_;
    ResourceHandle art = AttachResource(kResourceTypeAnim, 6001);
    if (!art || !InitAnimation(kMotionBeamSet, 37, 60, art, 1, 1)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    anim.layer = drawLayer;
    anim.scale = scale;
    anim.blendMode = 1;
    anim.flags |= AnimFlag::Visible;
    x = x_;
    y = y_;
}
