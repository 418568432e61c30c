// Grenade art drawn by code: a dark green grenade with a steel cap that tumbles as it rolls, the machine's lamp
// (green and pulsing while it is ready, a dim red while not) and its arm, a steel chute on a hinge that swings
// down to throw.
#include "tools/mksample/SampleGrenade.h"

#include "engine/world/MapRecordType.h"
#include "engine/world/records/GrelRecord.h"
#include "engine/world/records/GrenadeMachineRecord.h"
#include "tools/datakit/PathWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleGrelArt.h"
#include "tools/mksample/SamplePalette.h"

#include <cmath>
#include <vector>

using namespace sample;

namespace {

// Palette entries of SamplePalette_Small: 1 ink, 2-8 ramp A dark to light, 9-15 ramp B.
constexpr uint8_t kInk = 1, kRampA = 2, kRampB = 9;

// The grenade turned by a quarter turn per step: the cap goes round the body.
SampleCanvas Grenade(int step)
{
    SampleCanvas c(13, 10);
    c.ShadedEllipse(6, 5, 5, 4, kRampA, 7);
    c.Line(2, 5, 10, 5, 0, kRampA + 1); // the band round its middle
    static constexpr int kCap[4][2] = {{6, 1}, {10, 4}, {6, 8}, {2, 4}};
    c.Rect(kCap[step][0] - 1, kCap[step][1] - 1, kCap[step][0] + 1, kCap[step][1], kRampB + 5);
    c.Outline(kInk);
    return c;
}

// The lamp: a round glass in a steel ring; glow 0 dark red, 1-4 the green pulse.
SampleCanvas Lamp(int glow)
{
    SampleCanvas c(24, 16);
    c.Ellipse(12, 8, 10, 7, kRampB + 1);
    if (glow == 0) {
        c.ShadedEllipse(12, 8, 7, 5, kRampB, 2);
    } else {
        const int shades = 3 + glow;
        c.ShadedEllipse(12, 8, 8, 6, kRampA, shades);
        c.Ellipse(9, 6, 2, 1, uint8_t(kRampA + 6));
    }
    return c;
}

// The arm: a hopper on the wall and a chute hinged under it; tilt 0 at rest (level), up to 3 swung down.
SampleCanvas Arm(int tilt)
{
    SampleCanvas c(64, 34);
    c.ShadedRect(0, 0, 18, 20, kRampB, 6); // the hopper
    c.Rect(2, 8, 16, 9, kRampA + 2);        // its warning stripe
    const double angle = 0.35 * tilt;
    const int hx = 16, hy = 16;
    const int ex = hx + int(std::lround(40 * std::cos(angle)));
    const int ey = hy + int(std::lround(40 * std::sin(angle)));
    c.Line(hx, hy, ex, ey, 3, kRampB + 4);
    c.Line(hx, hy - 2, ex, ey - 2, 0, kRampB + 6); // the chute's lit edge
    c.Ellipse(hx, hy, 3, 3, kRampA + 3);           // the hinge
    c.Outline(kInk);
    return c;
}

bool Build(const ArtAnim& art, std::vector<uint8_t>* bytes, std::string* error)
{
    return SampleAnim_Build(art, bytes, error);
}

} // namespace

bool SampleGrenade_Add(SampleFiles* out, std::string* error)
{
    std::vector<ArtFrame> rolling;
    for (int step = 0; step < 4; ++step) {
        rolling.push_back({Grenade(step), {-6, -10}});
    }
    const ArtAnim grenade{"GRENADE.BAN", 8, FrameCompression::Lz,
                          SamplePalette_Small({20, 50, 20}, {120, 190, 100}, {70, 70, 80}, {230, 230, 240}, false),
                          {{1252, 3, true, rolling}}};
    // Drawn additively: black adds nothing, so only the glow shows.
    std::vector<ArtFrame> pulse;
    for (int glow : {1, 2, 4, 2}) {
        pulse.push_back({Lamp(glow), {-12, -16}});
    }
    const ArtAnim lamp{"GMACHINE.BND", 8, FrameCompression::Lz,
                       SamplePalette_Small({0, 30, 0}, {120, 255, 120}, {40, 0, 0}, {150, 40, 30}, false),
                       {{1708, 6, true, pulse}, {1736, 1, true, {{Lamp(0), {-12, -16}}}}}};
    std::vector<ArtFrame> swing;
    for (int tilt : {1, 2, 3, 1}) {
        swing.push_back({Arm(tilt), {-16, -16}});
    }
    const ArtAnim arm{"GMACHINE.BND", 8, FrameCompression::Lz,
                      SamplePalette_Small({120, 80, 0}, {250, 200, 40}, {50, 55, 65}, {200, 205, 215}, false),
                      {{3672, 2, false, swing}, {3700, 1, true, {{Arm(0), {-16, -16}}}}}};
    std::vector<uint8_t> grenadeBytes, lampBytes, armBytes;
    if (!Build(grenade, &grenadeBytes, error) || !Build(lamp, &lampBytes, error) || !Build(arm, &armBytes, error)) {
        return false;
    }
    out->push_back({"GRENADE.BAN", ResourceFileWriter().Add("Anim", 6005, grenadeBytes).Bytes()});
    out->push_back({"GMACHINE.BND", ResourceFileWriter().Add("Anim", 6008, lampBytes).Add("Anim", 6009, armBytes).Bytes()});
    ResourceFileWriter gthrow;
    if (!SampleAnim_CopyChunks(*out, "KIVTHROW.BAN", &gthrow, "the grenade bundle", error) ||
        !SampleAnim_CopyChunks(*out, "KIVPICK.BAN", &gthrow, "the grenade bundle", error)) {
        return false;
    }
    gthrow.Add("Anim", 6005, grenadeBytes);
    out->push_back({"GTHROW.BND", gthrow.Bytes()});
    return true;
}

void SampleGrenade_AddRecords(PathDescription* d)
{
    const int floor = kMinesGalleryY;
    // The grenade machine, its arm throwing to the right; each throw is one lit grenade (count 0), and the
    // guard dog's blow-up art is left out. The lamp hangs at the height where the hero's hand looks for it.
    GrenadeMachineRecord machine;
    machine.size = 0;
    machine.facing = 0;
    machine.flags = 0x2;
    machine.count = 0;
    d->records.push_back(PathRecord_Of(MapRecordType::GrenadeMachine,
                                       MapRect{int16_t(kSampleMachineLeft), int16_t(floor - 20),
                                               int16_t(kSampleMachineLeft + 25), int16_t(floor)},
                                       machine));
    // A guard asleep where the grenade comes to rest, facing the machine. He sleeps soundly for his first ten
    // seconds (a grenade used at once is the end of him); after that the bounce of a rock within three blocks
    // wakes him.
    GrelRecord sleeper = SampleGrelArt_Patrol(2, 0, 8, 40, 90);
    sleeper.startWait = kSampleSleeperSoundFrames;
    sleeper.hearingRange = 3;
    d->records.push_back(PathRecord_Of(MapRecordType::Grel,
                                       MapRect{int16_t(kSampleSleeperX), int16_t(floor - 10),
                                               int16_t(kSampleSleeperX + 20), int16_t(floor)},
                                       sleeper));
}
