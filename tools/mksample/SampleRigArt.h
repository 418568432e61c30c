// A species' sprite art drawn by the pose rig: its motions rendered a frame set each, every frame within the
// largest frame the species' animation is made to hold.
#pragma once

#include "tools/mksample/PoseRig.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SamplePalette.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// A pose by its parts: the hips shifted by (x, y), the torso's lean, the head's tilt and the four limbs.
RigPose RigArt_Pose(int x, int y, int lean, int head, RigLimb armBack, RigLimb armFront, RigLimb legBack,
                    RigLimb legFront);

struct RigSpecies
{
    const char* animName; // the animation's name in the art
    const char* who;      // names the species in errors: "<who> motion <m>: ..."
    int largestWidth, largestHeight;
    int motionCount;
    std::function<RigMotion(int)> motion;
    // The frame set motion m plays; motions that share a set draw it once, the first of them. Empty: every
    // motion draws its own.
    std::function<int32_t(int)> frameSet = {};
};

// A species whose motion table names each motion's resource slot and frame set.
template <class Table>
RigSpecies RigArt_TableSpecies(const char* animName, const char* who, int largestWidth, int largestHeight,
                               const Table& table, std::function<RigMotion(int)> motion)
{
    return {animName, who, largestWidth, largestHeight, int(std::size(table)), std::move(motion), [&table](int m) {
                return int32_t(table[size_t(m)].frameSet);
            }};
}
// Keeps the motions of the table that lie in the slot.
template <class Table> std::function<bool(int)> RigArt_InSlot(const Table& table, int slot)
{
    return [&table, slot](int m) { return table[size_t(m)].slot == slot; };
}

// The frame set of motion m; false with the motion named when a frame is larger than the species' largest.
bool RigArt_Render(const PoseRig& rig, const RigSpecies& species, int m, ArtSet* out, std::string* error);
// The sets of the motions `take` keeps (every one when empty), in motion order, added to art.
bool RigArt_AddMotions(const PoseRig& rig, const RigSpecies& species, const std::function<bool(int)>& take,
                       ArtAnim* art, std::string* error);
// The 'Anim' data of those sets: an 8-bit animation in the character palette.
bool RigArt_Build(const PoseRig& rig, const RigSpecies& species, const std::function<bool(int)>& take,
                  std::vector<uint8_t>* out, std::string* error);

// ---- Creatures ----

// The face most creatures wear: ink lines, white eyes, red pupils.
inline constexpr RigFaceColours kRigCreatureFace{sample_colour::kInk,   sample_colour::kWhite,  sample_colour::kRed,
                                                 sample_colour::kMouth, sample_colour::kTongue, sample_colour::kInk};
// A figure's proportions in pixels: the legs, the arms, and the torso with the hips, chest, neck and head.
struct RigLegSizes
{
    int thigh, shin, foot, radius;
};
struct RigArmSizes
{
    int upper, fore, radius, hand;
};
struct RigTrunkSizes
{
    int torso, hips, chest, neck, head;
};
RigBody RigArt_Sized(const RigLegSizes& legs, const RigArmSizes& arms, const RigTrunkSizes& trunk);
// A creature's colours: skin, shirt and trousers all its coat, the hair and the feet as given; no tuft, an ink
// outline.
void RigArt_Coat(RigBody& b, uint8_t coat, uint8_t hair, uint8_t feet, const RigFaceColours& face = kRigCreatureFace);

// ---- Four-legged beasts: the rig's torso laid level, its arms the front legs, extra 0 the tail ----

// Standing square, the legs a little apart, the mouth shut and the brow cross; x shifts the hips, lean lays the
// torso level, head raises the head.
RigPose RigArt_FourLegStand(int x, int lean, int head);
// The standing pose in mid-stride: the back legs swing one way, the front ones the other, the tail with them;
// lift raises the hips.
RigPose RigArt_FourLegGait(const RigPose& stand, int swing, int lift);
// A walk, or a run with the mouth wide, over the motion's frames: a stride each way and back.
std::vector<RigKey> RigArt_FourLegStride(const RigPose& stand, bool run, int frames);
// A turn on the spot: spun part way at the half, facing the other way at the end.
std::vector<RigKey> RigArt_TurnAbout(const RigPose& stand, int frames);
