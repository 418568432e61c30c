#include "tools/mksample/SampleRigArt.h"

#include "tools/mksample/SamplePalette.h"

#include <cstdlib>
#include <set>
#include <utility>

bool RigArt_Render(const PoseRig& rig, const RigSpecies& species, int m, ArtSet* out, std::string* error)
{
    ArtSet set = rig.Render(species.motion(m));
    for (const ArtFrame& f : set.frames) {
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

RigPose RigArt_FourLegGait(const RigPose& stand, int swing, int lift)
{
    RigPose p = stand;
    p.y = int16_t(-lift);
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
    if (frames < 4) {
        return {{0, a}, {last, c}};
    }
    return {{0, a}, {last / 4, b}, {last / 2, c}, {3 * last / 4, b}, {last, a}};
}

std::vector<RigKey> RigArt_TurnAbout(const RigPose& stand, int frames)
{
    RigPose spun = stand, about = stand;
    spun.spin = 20;
    about.flip = true;
    const int last = frames - 1;
    return {{0, stand}, {last / 2, spun}, {last, about}};
}
