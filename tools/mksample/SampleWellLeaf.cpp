#include "tools/mksample/SampleWellLeaf.h"

#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SamplePalette.h"

#include <cmath>

namespace {

constexpr uint8_t kInk = 1, kRampA = sample_colour::kRampA, kRampB = sample_colour::kRampB;
constexpr uint32_t kLeafSet = 200;
constexpr int kLeafWidth = 11, kLeafHeight = 9;

// A small leaf turning as it drifts: the blade narrows to its edge and widens again, its stem swinging.
SampleCanvas Leaf(int turn)
{
    SampleCanvas c(kLeafWidth, kLeafHeight);
    const int half = std::abs(2 - turn) + 1; // 3, 2, 1, 2
    const bool autumn = turn % 2 == 1;
    c.ShadedEllipse(5, 4, 4, half, autumn ? kRampB : kRampA, 5);
    c.Line(1, 4, 9, 4, 0, autumn ? uint8_t(kRampB + 1) : uint8_t(kRampA + 1));
    c.Put(turn < 2 ? 0 : 10, turn < 2 ? 5 : 3, kRampB);
    c.Outline(kInk);
    return c;
}

} // namespace

bool SampleWellLeaf_Add(SampleFiles* out, std::string* error)
{
    const std::vector<uint16_t> colours =
        SamplePalette_Small({30, 70, 20}, {150, 210, 90}, {90, 50, 20}, {220, 160, 70}, false);
    std::vector<ArtFrame> frames;
    for (int turn = 0; turn < 4; ++turn) {
        frames.push_back({Leaf(turn), {-5, -4}});
    }
    std::vector<uint8_t> data;
    if (!SampleAnim_Build(ArtAnim{"WELLLEAF.BAN", 8, FrameCompression::Lz, colours, {{kLeafSet, 3, true, frames}}},
                          &data, error)) {
        return false;
    }
    // The leaf reads its frame box and its set from the first bytes of the animation's header.
    const uint8_t info[8] = {uint8_t(kLeafWidth), 0, uint8_t(kLeafHeight), 0, uint8_t(kLeafSet), 0, 0, 0};
    std::copy(std::begin(info), std::end(info), data.begin());
    out->push_back({"WELLLEAF.BAN", ResourceFileWriter().Add("Anim", 341, data).Bytes()});
    return true;
}
