/*
 * Turns a species' table of motions into the sprite sets of one animation, and supplies the bodies
 * and key poses those motions are made from. RigArt_Build starts an empty animation,
 * RigArt_AddMotions picks the motions to draw, and RigArt_Render draws each one and checks its
 * size. The first failure stops the whole build. The pose helpers hold no state: each copies the
 * pose it is given and returns a changed copy or a list of keys.
 */
#include "tools/mksample/SampleRigArt.h"

#include <cstdlib>
#include <set>
#include <utility>

RigPose RigArt_Pose(int x, int y, int lean, int head, RigLimb armBack, RigLimb armFront, RigLimb legBack,
                    RigLimb legFront)
{
    RigPose p;
    p.x = int16_t(x);
    p.y = int16_t(y);
    p.lean = int16_t(lean);
    p.head = int16_t(head);
    p.armBack = armBack;
    p.armFront = armFront;
    p.legBack = legBack;
    p.legFront = legFront;
    return p;
}

bool RigArt_Render(const PoseRig& rig, const RigSpecies& species, int m, ArtSet* out, std::string* error)
{
    // Rendered into a local set first, so out changes only once every frame has passed the size
    // check.
    ArtSet set = rig.Render(species.motion(m));
    for (const ArtFrame& f : set.frames) {
        // A frame exactly at the limit passes; one pixel over in either direction fails the
        // motion.
        if (f.canvas.Width() > species.largestWidth || f.canvas.Height() > species.largestHeight) {
            if (error) {
                *error = std::string(species.who) + " motion " + std::to_string(m) + ": a frame of " +
                         std::to_string(f.canvas.Width()) + " x " + std::to_string(f.canvas.Height()) +
                         " is larger than its largest frame";
            }
            return false;
        }
    }
    *out = std::move(set);
    return true;
}

bool RigArt_AddMotions(const PoseRig& rig, const RigSpecies& species, const std::function<bool(int)>& take,
                       ArtAnim* art, std::string* error)
{
    std::set<int32_t> drawn;
    for (int m = 0; m < species.motionCount; ++m) {
        // The order of the tests matters: a motion that take refuses never enters its set in
        // drawn, so a later motion sharing that set can still draw it.
        if ((take && !take(m)) || (species.frameSet && !drawn.insert(species.frameSet(m)).second)) {
            continue;
        }
        ArtSet set;
        if (!RigArt_Render(rig, species, m, &set, error)) {
            return false;
        }
        art->sets.push_back(std::move(set));
    }
    return true;
}

bool RigArt_Build(const PoseRig& rig, const RigSpecies& species, const std::function<bool(int)>& take,
                  std::vector<uint8_t>* out, std::string* error)
{
    ArtAnim art{species.animName, 8, FrameCompression::Lz, SamplePalette_Character(false), {}};
    return RigArt_AddMotions(rig, species, take, &art, error) && SampleAnim_Build(art, out, error);
}

// Fills in sizes only; the colours are left for RigArt_Coat.
RigBody RigArt_Sized(const RigLegSizes& legs, const RigArmSizes& arms, const RigTrunkSizes& trunk)
{
    RigBody b;
    b.thigh = legs.thigh;
    b.shin = legs.shin;
    b.footLength = legs.foot;
    b.legRadius = legs.radius;
    b.upperArm = arms.upper;
    b.forearm = arms.fore;
    b.armRadius = arms.radius;
    b.handRadius = arms.hand;
    b.torso = trunk.torso;
    b.hipRadius = trunk.hips;
    b.chestRadius = trunk.chest;
    b.neck = trunk.neck;
    b.headRadius = trunk.head;
    return b;
}

void RigArt_Coat(RigBody& b, uint8_t coat, uint8_t hair, uint8_t feet, const RigFaceColours& face)
{
    b.skin = b.shirt = b.trousers = coat;
    b.hair = hair;
    b.shoes = feet;
    b.hairTuft = false;
    b.ink = sample_colour::kInk;
    b.face = face;
}

RigPose RigArt_FourLegStand(int x, int lean, int head)
{
    RigPose p;
    p.x = int16_t(x);
    p.lean = int16_t(lean);
    p.head = int16_t(head);
    p.armBack = {-5, 0};
    p.armFront = {5, 0};
    p.legBack = {5, 0};
    p.legFront = {-5, 0};
    p.face = {RigMouth::Closed, RigEyes::Open, RigBrow::Cross, 2};
    return p;
}

RigPose RigArt_FourLegGait(const RigPose& stand, int swing, int lift)
{
    RigPose p = stand;
    p.y = int16_t(-lift);
    // Each back limb swings with the front limb of the other pair, as in a trot. The second value
    // uses the size of the swing, so it keeps its sign both ways: swings of 22 and -22 both give
    // -11 here.
    p.legBack = {int16_t(swing), int16_t(-std::abs(swing) / 2)};
    p.legFront = {int16_t(-swing), 0};
    p.armBack = {int16_t(-swing), int16_t(std::abs(swing) / 2)};
    p.armFront = {int16_t(swing), 0};
    p.extra[0] = int16_t(swing / 2);
    return p;
}

std::vector<RigKey> RigArt_FourLegStride(const RigPose& stand, bool run, int frames)
{
    const int swing = run ? 40 : 22;
    RigPose a = RigArt_FourLegGait(stand, swing, 0), b = RigArt_FourLegGait(stand, 0, run ? 4 : 1),
            c = RigArt_FourLegGait(stand, -swing, 0);
    if (run) {
        a.face.mouth = b.face.mouth = c.face.mouth = RigMouth::Wide;
    }
    const int last = frames - 1;
    // Too few frames for the passing pose b, so the stride goes one way only.
    if (frames < 4) {
        return {{0, a}, {last, c}};
    }
    // With 9 frames the keys fall on 0, 2, 4, 6 and 8; ending on the starting pose lets the stride
    // repeat without a jump.
    return {{0, a}, {last / 4, b}, {last / 2, c}, {3 * last / 4, b}, {last, a}};
}

std::vector<RigKey> RigArt_TurnAbout(const RigPose& stand, int frames)
{
    RigPose spun = stand, about = stand;
    spun.spin = 20;
    about.flip = true;
    const int last = frames - 1;
    // With 9 frames the spin peaks at frame 4, and the flipped pose is keyed at frame 8 with the
    // stand's own spin.
    return {{0, stand}, {last / 2, spun}, {last, about}};
}
