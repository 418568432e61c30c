/*
 * Builds the sample world's minefield: the path with its records, the camera pictures, and the art
 * of the two kinds of mine. Path and pictures meet through the header's constants: walls, floor
 * and land mines stand at the world positions that FieldPixel paints, so changing a constant moves
 * both. The art functions draw small paletted canvases, group them into frame sets, turn these
 * into bytes and pack them into two bundles. No state is kept between calls; results are returned
 * or appended to the caller's list, and failures come back as false.
 */
#include "tools/mksample/SampleBombs.h"

#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/LandMineRecord.h"
#include "engine/world/records/PatternMineRecord.h"
#include "engine/world/records/ThrowableDispenserRecord.h"
#include "mechanisms/PatternMine.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SamplePictureCanvas.h"
#include "tools/mksample/SampleSentries.h"
#include "tools/mksample/SampleTimedBomb.h"
#include "tools/mksample/SampleWelcome.h"

#include <cmath>

using namespace sample;

namespace {

// Palette entries of SamplePalette_Small: 1 ink, 2-8 ramp A dark to light, 9-15 ramp B.
constexpr uint8_t kInk = 1, kRampA = 2, kRampB = 9;

// The box of something that stands on the field's floor: x is its middle, the floor line its
// bottom edge. A land mine at 362 with half width 18 and height 12 spans 344 to 380 across and 448
// to 460 down.
MapRect Standing(int x, int halfWidth, int height)
{
    return MapRect{int16_t(x - halfWidth), int16_t(kFieldFloorY - height), int16_t(x + halfWidth),
                   int16_t(kFieldFloorY)};
}

// ---- The mines ----

// A flat steel dish half sunk in the floor with a red stud on top; the stud lights on frame 1.
SampleCanvas LandMineBody(bool lit)
{
    // The size is tied to the frame offset {-18, -12} in SampleBombs_AddArt, half the width and
    // the whole height. Change both together, or the mine no longer rests on its position.
    SampleCanvas c(36, 12);
    c.ShadedEllipse(18, 9, 17, 5, kRampB, 7);
    c.Rect(2, 9, 33, 11, kRampB + 1);
    c.Ellipse(18, 4, 4, 3, lit ? uint8_t(kRampA + 6) : uint8_t(kRampA + 2));
    c.Outline(kInk);
    return c;
}

// The pattern mine: a wide olive box on the floor with a row of keys and a lamp; disarmed its keys are dark.
SampleCanvas PatternMineBody(int keysLit)
{
    SampleCanvas c(56, 18);
    c.ShadedRect(1, 4, 54, 17, kRampB, 6);
    c.Rect(4, 1, 51, 4, kRampB + 4);
    // Keys light from the left: with keysLit at 2, the keys at x 8 and 18 are bright and those at
    // 28, 38 and 48 dark.
    for (int k = 0; k < 5; ++k) {
        const int kx = 8 + k * 10;
        c.Rect(kx, 8, kx + 6, 12, k < keysLit ? uint8_t(kRampA + 5) : uint8_t(kRampA));
    }
    c.Outline(kInk);
    return c;
}

bool Build(const ArtAnim& art, std::vector<uint8_t>* bytes, std::string* error)
{
    return SampleAnim_Build(art, bytes, error);
}

// A 'Palt' of 16 colours: the pattern mine's lamp in its second colour.
std::vector<uint8_t> SecondColours()
{
    // Four bytes of head, the colour count in the first, then two bytes for each colour, low byte
    // first, so colour 1 lies in bytes 6 and 7. Colours the ramp does not supply stay 0.
    std::vector<uint8_t> bytes(4 + 32, 0);
    bytes[0] = 16;
    // Green takes the same ramp A entries that the lamp's glow is drawn with, so a change of
    // palette recolours the lamp without further frames.
    const std::vector<uint16_t> ramp =
        SamplePalette_Small({0, 40, 0}, {120, 255, 120}, {30, 40, 20}, {140, 160, 90}, false);
    for (size_t i = 0; i < 16 && i < ramp.size(); ++i) {
        bytes[4 + 2 * i] = uint8_t(ramp[i]);
        bytes[5 + 2 * i] = uint8_t(ramp[i] >> 8);
    }
    return bytes;
}

// ---- The field's pictures ----

// Rough rock walls over a trodden earth floor; warning stripes on the wall above each mine.
SampleRgb FieldPixel(double wx, double wy, double n)
{
    const int top = kFieldRow * kCellHeight;
    // Five flat tones instead of a smooth blend: n = 0.5 gives floor(2.5) / 4 = 0.5, the middle
    // one.
    const SampleRgb rock = SampleRgb_Mix({44, 42, 38}, {96, 92, 80}, std::floor(n * 5.0) / 4.0);
    // The order of the tests matters, as each takes only the pixels left by those before it. With
    // the walls first, their columns run on unbroken below the floor line.
    if (wx < kFieldLeftWallX || wx >= kFieldRightWallX) {
        return SampleRgb_Scale(rock, 1.1);
    }
    if (wy >= kFieldFloorY) {
        const double dirt = SampleNoise_Value(93, wx / 4.0, wy / 3.0);
        return wy < kFieldFloorY + 3 ? SampleRgb{130, 110, 80} : SampleRgb_Mix({60, 48, 34}, {110, 92, 64}, dirt);
    }
    if (wy < top + 24) {
        return SampleRgb_Scale(rock, 0.6);
    }
    for (int mx : kFieldMineXs) {
        if (std::abs(wx - mx) < 24 && wy >= kFieldFloorY - 110 && wy < kFieldFloorY - 96) {
            // Adding height to distance slants the stripes, 6 units of each colour. The 240 keeps
            // the sum positive, between 106 and 168 within this band, and being 20 whole periods
            // it does not shift the pattern.
            return SampleFmod(wx - mx + 240.0 + (wy - kFieldFloorY), 12.0) < 6.0 ? SampleRgb{230, 200, 40}
                                                                              : SampleRgb{30, 28, 24};
        }
    }
    return SampleRgb_Scale(rock, 0.85);
}

RgbPicture FieldPicture(int camera)
{
    return SampleCamera_RowPicture(camera, kFieldRow, {91, 30.0, 20.0, 3}, FieldPixel);
}

} // namespace

SampleCanvas SampleBombs_Glow(int width, int height)
{
    SampleCanvas c(width, height);
    // Radii one short of half the canvas leave a margin: 12 by 6 gives radii 5 and 2.
    c.ShadedEllipse(width / 2, height / 2, width / 2 - 1, height / 2 - 1, kRampA, 7);
    return c;
}

PathDescription SampleBombs_FieldPath()
{
    // This call takes the cameras, floor and walls; what follows only appends records to its
    // result.
    PathDescription d = SampleHall_Path(kFieldPath, kFieldCameras, kFieldRow, kFieldFloorY, kFieldLeftWallX, kFieldRightWallX);

    d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart, Standing(kFieldStartX, 10, 20)));

    // Full scale, in front; no dog in this path, so no dog blow-up art.
    LandMineRecord mine;
    mine.size = 0;
    mine.flags = 2;
    for (int x : kFieldMineXs) {
        d.records.push_back(PathRecord_Of(MapRecordType::LandMine, Standing(x, 18, 12), mine));
    }
    PatternMineRecord pattern;
    // The count matches the three decimal digits of the pattern, so change the two together.
    pattern.digitCount = 3;
    pattern.pattern = 123;
    pattern.size = 0;
    pattern.flags = 2;
    d.records.push_back(PathRecord_Of(MapRecordType::PatternMine, Standing(kFieldPatternMineX, 28, 18), pattern));
    SampleTimedBomb_AddRecords(&d, kFieldFloorY);
    SampleSentries_AddMovingBomb(&d);
    // Its bottom at the hero's chest; it tosses its rocks a short way, short of the timed bomb, while none is
    // left.
    ThrowableDispenserRecord sack;
    sack.direction = 1;
    sack.speedX = 256;
    sack.speedUp = 1280;
    sack.scale = 0;
    sack.countPerHit = 3;
    d.records.push_back(PathRecord_Of(MapRecordType::RockSack,
                                      MapRect{int16_t(kFieldRockSackX - 20), int16_t(kFieldFloorY - 80),
                                              int16_t(kFieldRockSackX + 20), int16_t(kFieldFloorY - 40)},
                                      sack));
    // The last two arguments come to 970 and 1075, both past the pattern mine, whose box ends at
    // 928, and short of the end wall at 1105.
    SampleWelcome_AddRobot(&d, kFieldRobotX, kFieldFloorY, kFieldRobotX - 60, kFieldRightWallX - 30);
    return d;
}

bool SampleBombs_AddCameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_AddAll(out, "MI", kFieldPath, kFieldCameras, FieldPicture, "minefield", error);
}

bool SampleBombs_AddArt(SampleFiles* out, std::string* error)
{
    const std::vector<uint16_t> steel =
        SamplePalette_Small({90, 10, 10}, {255, 90, 60}, {40, 42, 46}, {190, 195, 200}, false);
    std::vector<ArtFrame> beep;
    for (bool lit : {false, true, false, false}) {
        beep.push_back({LandMineBody(lit), {-18, -12}});
    }
    const ArtAnim body{"MINE.BND", 8, FrameCompression::Lz, steel, {{784, 4, true, beep}}};
    const ArtAnim light{
        "MINE.BND", 8, FrameCompression::Lz, steel, {{400, 1, true, {{SampleBombs_Glow(12, 6), {-6, -13}}}}}};

    const std::vector<uint16_t> olive =
        SamplePalette_Small({10, 60, 10}, {140, 255, 120}, {40, 46, 24}, {150, 160, 100}, false);
    std::vector<ArtFrame> disarm;
    // The armed set shows five lit keys and the safe set none, so these frames carry on from the
    // first and end on the picture of the second.
    for (int keys : {4, 2, 0}) {
        disarm.push_back({PatternMineBody(keys), {-28, -18}});
    }
    const ArtAnim box{"UXB.BND", 8, FrameCompression::Lz, olive,
                      {{uint32_t(kPatternMineArmedSet), 1, true, {{PatternMineBody(5), {-28, -18}}}},
                       {uint32_t(kPatternMineDisarmSet), 3, true, disarm},
                       {uint32_t(kPatternMineSafeSet), 1, true, {{PatternMineBody(0), {-28, -18}}}}}};
    const ArtAnim lamp{"UXB.BND",
                       8,
                       FrameCompression::Lz,
                       steel,
                       {{544, 1, true, {{SampleBombs_Glow(10, 6), {-5, -3}}}},
                        {556, 1, true, {{SampleBombs_Glow(16, 10), {-8, -5}}}}}};

    std::vector<uint8_t> bodyBytes, lightBytes, boxBytes, lampBytes;
    // All four animations are built before anything is appended, so a failure leaves the caller's
    // list as it was, and the first one to fail ends the chain.
    if (!Build(body, &bodyBytes, error) || !Build(light, &lightBytes, error) || !Build(box, &boxBytes, error) ||
        !Build(lamp, &lampBytes, error)) {
        return false;
    }
    out->push_back({"MINE.BND", ResourceFileWriter().Add("Anim", 1036, bodyBytes).Add("Anim", 1040, lightBytes).Bytes()});
    out->push_back({"UXB.BND", ResourceFileWriter()
                                   .Add("Anim", 1037, boxBytes)
                                   .Add("Anim", 1011, lampBytes)
                                   .Add("Palt", 1006, SecondColours())
                                   .Bytes()});
    return true;
}
