#include "tools/mksample/SampleRigArt.h"

#include "tools/mksample/SamplePalette.h"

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
