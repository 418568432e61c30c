/*
 * Draws the timed bomb and places it in a path. The body and its lamp are separate 'Anim'
 * resources with their own palettes, each with a still set and an armed one, and both go into one
 * bundle. Drum draws the body for every frame, so the still and the ticking bomb differ only in
 * the clock's hand.
 */
#include "tools/mksample/SampleTimedBomb.h"

#include "engine/world/MapRecordType.h"
#include "engine/world/records/TimedBombRecord.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleBombs.h"
#include "tools/mksample/SamplePalette.h"

namespace {

constexpr uint8_t kInk = 1, kRampA = sample_colour::kRampA, kRampB = sample_colour::kRampB;
// The body's and the lamp's frame sets, as the bomb reads them.
constexpr uint32_t kStillSet = 836, kArmedSet = 848, kLampStillSet = 544, kLampArmedSet = 556;

// A squat iron drum on its side with a clock face and two straps, 35 x 17; armed, the clock's hand turns.
SampleCanvas Drum(int hand)
{
    SampleCanvas c(35, 17);
    c.ShadedRect(3, 2, 31, 16, kRampB, 7);
    c.ShadedEllipse(4, 9, 3, 7, kRampB + 1, 5);
    c.ShadedEllipse(30, 9, 3, 7, kRampB + 1, 5);
    c.Rect(10, 2, 11, 16, kRampB + 5);
    c.Rect(23, 2, 24, 16, kRampB + 5);
    c.Ellipse(17, 9, 5, 5, kRampA + 6);
    static constexpr int kHand[4][2] = {{0, -4}, {3, 0}, {0, 3}, {-3, 0}};
    // The hand's tip is an offset from the clock's centre at 17, 9, going up, right, down and
    // left: hand 1 ends at 20, 9. The mask wraps larger numbers round to these four.
    c.Line(17, 9, 17 + kHand[hand & 3][0], 9 + kHand[hand & 3][1], 0, kInk);
    c.Outline(kInk);
    return c;
}

bool Build(const ArtAnim& art, std::vector<uint8_t>* bytes, std::string* error)
{
    return SampleAnim_Build(art, bytes, error);
}

} // namespace

void SampleTimedBomb_AddRecords(PathDescription* path, int floorY)
{
    // Full scale, in front, with no dog on the path.
    TimedBombRecord bomb;
    bomb.size = 0;
    bomb.fuse = sample::kFieldTimedBombFuse;
    bomb.flags = 2;
    // The box is 36 wide, centred on the bomb, and as high as the drum: at x 190 it runs from 172
    // to 208.
    path->records.push_back(PathRecord_Of(MapRecordType::TimedBomb,
                                          MapRect{int16_t(sample::kFieldTimedBombX - 18), int16_t(floorY - 17),
                                                  int16_t(sample::kFieldTimedBombX + 18), int16_t(floorY)},
                                          bomb));
}

bool SampleTimedBomb_AddArt(SampleFiles* out, std::string* error)
{
    const std::vector<uint16_t> iron =
        SamplePalette_Small({120, 100, 20}, {255, 240, 170}, {30, 32, 36}, {150, 156, 166}, false);
    std::vector<ArtFrame> ticking;
    for (int hand = 0; hand < 4; ++hand) {
        // The offset puts the drum's middle column on the bomb's position and its bottom row just
        // above it.
        ticking.push_back({Drum(hand), {-17, -17}});
    }
    const ArtAnim body{"BOMB.BND", 8, FrameCompression::Lz, iron,
                       {{kStillSet, 1, true, {{Drum(0), {-17, -17}}}}, {kArmedSet, 4, true, ticking}}};
    const std::vector<uint16_t> red =
        SamplePalette_Small({90, 10, 10}, {255, 90, 60}, {40, 10, 10}, {190, 60, 40}, true);
    // The large and small glows are offset to share a centre 17 above the bomb's position, at the
    // drum's top edge, so the lamp pulses in place.
    const ArtAnim lamp{
        "BOMB.BND",
        8,
        FrameCompression::Lz,
        red,
        {{kLampStillSet, 1, true, {{SampleBombs_Glow(8, 6), {-4, -20}}}},
         {kLampArmedSet, 2, true, {{SampleBombs_Glow(14, 10), {-7, -22}}, {SampleBombs_Glow(8, 6), {-4, -20}}}}}};
    std::vector<uint8_t> bodyBytes, lampBytes;
    // Both must succeed before the bundle is added, so a failure adds nothing to out.
    if (!Build(body, &bodyBytes, error) || !Build(lamp, &lampBytes, error)) {
        return false;
    }
    out->push_back({"BOMB.BND", ResourceFileWriter().Add("Anim", 1005, bodyBytes).Add("Anim", 1011, lampBytes).Bytes()});
    return true;
}
