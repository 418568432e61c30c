// A jointed figure for the sample sprites: head, torso, two arms and two legs of two parts each, and extra parts
// (a hat, a tool, a tail); posed by joint angles per keyframe, interpolated in between, shaded and outlined.
// Figures face right; the engine mirrors them. A motion is a few keyframes, a frame count and optional events.
#pragma once

#include "tools/datakit/AnimWriter.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleArtCanvas.h"

#include <cstdint>
#include <vector>

// std::clamp(n / d, 0, 1024) for d > 0, without the division where n is below 2^50: n times inverse (1.0 / d)
// is within 2^-40 of a quotient below 1024, so its whole part is the quotient or one off it, which one step mends.
inline int64_t PoseRig_Part1024(int64_t n, int64_t d, double inverse)
{
    if (n <= 0) {
        return 0;
    }
    if (n >= 1024 * d) {
        return 1024;
    }
    if (n >= (int64_t(1) << 50)) {
        return n / d;
    }
    int64_t q = int64_t(double(n) * inverse);
    if (q * d > n) {
        --q;
    } else if ((q + 1) * d <= n) {
        ++q;
    }
    return q;
}

// n / d truncated toward zero for d > 0, without the division where |n| is below 2^50: |n| times inverse
// (1.0 / d) is within one of the quotient of |n|, which one step mends.
inline int64_t PoseRig_Quotient(int64_t n, int64_t d, double inverse)
{
    const bool negative = n < 0;
    const int64_t a = negative ? -n : n;
    if (a >= (int64_t(1) << 50)) {
        return n / d;
    }
    int64_t q = int64_t(double(a) * inverse);
    if (q * d > a) {
        --q;
    } else if ((q + 1) * d <= a) {
        ++q;
    }
    return negative ? -q : q;
}

// One shaded bar as the rig draws its limbs: ends (ax, ay) and (bx, by) in sixteenths of a pixel, x stretched by
// stretch / 16 about column originX, radii r0 and r1 at the ends, shades from first. With wide false a pixel at a
// time: the reference the four-pixel form (where the processor has it) is held to.
void PoseRig_Bar(SampleCanvas& c, int originX, int stretch, int ax, int ay, int bx, int by, int r0, int r1,
                 uint8_t first, int shades, int darken, bool wide = true);

// ---- Faces ----

enum class RigMouth : uint8_t { Closed, Smile, Small, Wide, Round, Grin, Frown, Flat, Teeth };
enum class RigEyes : uint8_t { Shut, Half, Open, Wide };
enum class RigBrow : uint8_t { Calm, Raised, Cross, Sad };

struct RigFace
{
    RigMouth mouth = RigMouth::Closed;
    RigEyes eyes = RigEyes::Open;
    RigBrow brow = RigBrow::Calm;
    int8_t look = 0; // pupils sideways in pixels, positive forward
};

// Palette entries a face is drawn with.
struct RigFaceColours
{
    uint8_t ink, white, pupil, mouth, tongue, brow;
};

// A face on a head of the given radius centred on (cx, cy): front on with two eyes (a talking head), or in
// profile looking right with one. xScale16 widens it for pixels narrower than tall (16: square pixels).
void RigFace_Draw(SampleCanvas& c, int cx, int cy, int radius, const RigFace& face, bool profile,
                  const RigFaceColours& colours, int xScale16 = 16);

// ---- Poses ----

// Limb angles in degrees from hanging straight down, positive swinging forward (90 points ahead, 180 up); the
// lower part's angle adds to the upper part's (a knee bends with a negative one, an elbow with a positive one).
struct RigLimb
{
    int16_t upper = 0, lower = 0;
};

struct RigPose
{
    int16_t x = 0, y = 0; // the hips' shift from where they stand at rest, pixels, y downwards
    int16_t lean = 0;     // torso from upright, positive forward
    int16_t head = 0;     // head's tilt on the torso, positive nodding forward
    RigLimb armBack, armFront, legBack, legFront;
    int16_t spin = 0;          // the whole figure turned about the hips, positive forward (a roll)
    int16_t extra[2] = {0, 0}; // angles that extra parts with a slot add to their own
    RigFace face = {};
    bool flip = false; // facing left (the last frames of a turn, before the owner's facing flips)
};

// ---- Bodies ----

enum class RigAttach : uint8_t { Head, Chest, Hips, BackHand, FrontHand };
enum class RigShape : uint8_t {
    Stick, // a tapering shaded bar (a tool, a tail, an antenna)
    Blob,  // a shaded ellipse (a bag, a tuft, a nose)
    Cap,   // a brimmed hat on the head's top
};

struct RigExtraPart
{
    RigAttach at;
    RigShape shape;
    int16_t angle = 0; // direction from the attachment, as limb angles, turning with the part it hangs on
    int8_t slot = -1;  // which of RigPose::extra adds to the angle; -1 none
    int16_t length = 10;
    int16_t radius = 2;  // Blob: half width; Stick: thickness at the root
    uint8_t ramp = 0;    // first (darkest) palette entry of its shades
    bool behind = false; // drawn behind the body
};

// Proportions in pixels at game scale and the palette ramps (each of RigBody::shades entries, darkest first).
struct RigBody
{
    int thigh = 14, shin = 14, footLength = 6, legRadius = 3;
    int upperArm = 11, forearm = 10, armRadius = 2, handRadius = 3;
    int torso = 18, hipRadius = 8, chestRadius = 9, neck = 2;
    int headRadius = 9;
    int shades = 8;
    uint8_t skin = 0, hair = 0, shirt = 0, trousers = 0, shoes = 0;
    bool hairTuft = true; // a tuft on the crown and a fringe over the brow
    RigFaceColours face = {};
    uint8_t ink = 0; // the outline
    // Canvas pixels per figure pixel across, in sixteenths: 28 draws for the game's 640-wide screen, whose
    // pixels are some 1.75 times narrower than its lines are tall (16: square pixels).
    int xStretch16 = 16;
    std::vector<RigExtraPart> extras = {};
};

// ---- Motions ----

struct RigKey
{
    int frame;
    RigPose pose;
};

struct RigEvent
{
    int frame;
    std::vector<uint32_t> words; // callback index, then its arguments
};

struct RigMotion
{
    uint32_t offset; // of the frame set in its 'Anim' data
    int frames;
    // Frame 0 first. A looping motion runs from its last key back to its first; otherwise the last key holds.
    std::vector<RigKey> keys;
    bool loop = false;
    uint16_t delay = 1;
    std::vector<RigEvent> events = {};
};

class PoseRig
{
public:
    explicit PoseRig(RigBody body);

    // The pose of a motion's frame: keys blended with an ease in and out, faces and flips switching half way.
    static RigPose PoseAt(const RigMotion& motion, int frame);
    static RigPose Blend(const RigPose& a, const RigPose& b, int num, int den);
    // The pose turned by spin degrees about a point (dx, dy) pixels from its hips instead of the hips.
    static RigPose SpunAbout(RigPose pose, int spin, int dx, int dy);

    // One frame cropped to the figure; origin is where its top left lies from the owner's position, which is
    // where the feet stand at rest (the hips are thigh + shin above it). Frames are remembered by body and pose
    // for the run: motions and sets share many poses.
    ArtFrame Draw(const RigPose& pose) const;
    // The same frame drawn afresh: the reference the remembered frames are held to.
    ArtFrame DrawAfresh(const RigPose& pose) const;
    // Every frame of the motion, with its events.
    ArtSet Render(const RigMotion& motion) const;

    const RigBody& Body() const { return body_; }

    // Joint places of a pose in pixels from the owner's position, for tests and for attaching things.
    struct Joints
    {
        int hipX, hipY, shoulderX, shoulderY, headX, headY;
        int backHandX, backHandY, frontHandX, frontHandY;
        int backFootX, backFootY, frontFootX, frontFootY;
    };
    Joints Place(const RigPose& pose) const;

private:
    RigBody body_;
};
