// The lift between the tunnel floor and the gallery of camera 5 (home at the bottom, a wheel over the gallery)
// and the pull ring that toggles the tunnel door's switch; a plank platform, spoked wheels, chain and a ring.
#include "tools/mksample/SampleLift.h"

#include "engine/render/Vram.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/LiftStopRecord.h"
#include "engine/world/records/PullRingRecord.h"
#include "tools/datakit/PathWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleGeometry.h"

#include <cmath>

namespace {

using namespace sample;

constexpr int16_t kLiftId = 1;

// Index 0 clear; 1-7 a wood ramp, 8-12 an iron ramp, 13-15 rope browns.
std::vector<uint16_t> LiftPalette()
{
    std::vector<uint16_t> p(16, 0);
    const int wood[7][3] = {{50, 30, 14}, {80, 50, 24}, {110, 70, 36}, {140, 92, 48}, {170, 120, 70},
                            {200, 160, 110}, {230, 200, 150}};
    for (int i = 0; i < 7; ++i) {
        p[size_t(1 + i)] = Palette_PackColour(wood[i][0], wood[i][1], wood[i][2], 0);
    }
    const int iron[5][3] = {{40, 42, 48}, {70, 74, 82}, {110, 114, 124}, {160, 164, 176}, {210, 214, 224}};
    for (int i = 0; i < 5; ++i) {
        p[size_t(8 + i)] = Palette_PackColour(iron[i][0], iron[i][1], iron[i][2], 0);
    }
    p[13] = Palette_PackColour(90, 66, 40, 0);
    p[14] = Palette_PackColour(130, 100, 60, 0);
    p[15] = Palette_PackColour(255, 220, 120, 0);
    return p;
}

// Planks on an iron frame, 136 x 31, hanging under the platform line.
SampleCanvas Platform()
{
    SampleCanvas c(136, 31);
    c.Rect(0, 0, 135, 5, 9);
    c.Rect(0, 0, 135, 0, 12);
    for (int k = 0; k < 8; ++k) {
        c.ShadedRect(2 + k * 17, 6, 16 + k * 17, 20, 1, 7);
    }
    c.Rect(0, 21, 135, 24, 9);
    c.Line(4, 24, 30, 30, 1, 8);
    c.Line(131, 24, 105, 30, 1, 8);
    c.Rect(30, 28, 105, 30, 8);
    return c;
}

// A spoked wheel at the angle, 47 x 24.
SampleCanvas Wheel(double angle)
{
    SampleCanvas c(47, 24);
    c.Ellipse(23, 11, 22, 11, 9);
    c.Ellipse(23, 11, 19, 9, 0);
    for (int k = 0; k < 4; ++k) {
        const double a = angle + k * 3.14159265 / 4;
        c.Line(23 - int(std::cos(a) * 19), 11 - int(std::sin(a) * 9), 23 + int(std::cos(a) * 19),
               11 + int(std::sin(a) * 9), 0, 11);
    }
    c.Ellipse(23, 11, 4, 3, 12);
    c.Put(23 + int(std::cos(angle) * 20), 11 + int(std::sin(angle) * 10), 15);
    return c;
}

// One chain link, 9 x 16.
SampleCanvas Link()
{
    SampleCanvas c(9, 16);
    c.Ellipse(4, 4, 3, 4, 11);
    c.Ellipse(4, 4, 1, 2, 0);
    c.Rect(3, 9, 5, 15, 10);
    return c;
}

// The ring, 35 x 22, pulled out of round by s (0 round, 1 stretched).
SampleCanvas Ring(double s)
{
    SampleCanvas c(35, 22);
    const int ry = 9 + int(s * 2);
    c.Ellipse(17, 21 - ry, 15, ry, 15);
    c.Ellipse(17, 21 - ry, 11, ry - 3, 0);
    c.Rect(16, 0, 18, 3, 14);
    return c;
}

bool Build(const char* name, std::vector<ArtSet> sets, std::vector<uint8_t>* out, std::string* error)
{
    ArtAnim art{name, 4, FrameCompression::Raw, LiftPalette(), std::move(sets)};
    return SampleAnim_Build(art, out, error);
}

} // namespace

void SampleLift_AddRecords(PathDescription* d)
{
    const auto stop = [&](int top, int16_t kind, int16_t home) { // kind 0 top, 1 bottom
        LiftStopRecord r;
        r.liftId = kLiftId;
        r.stopKind = kind;
        r.homeStop = home;
        d->records.push_back(PathRecord_Of(MapRecordType::LiftStop,
                                           MapRect{int16_t(kMinesLiftX - 50), int16_t(top), int16_t(kMinesLiftX + 50),
                                                   int16_t(top + 30)},
                                           r));
    };
    // The platform stands a little over the tunnel floor, so that its line is the one under the hero's feet.
    stop(kMinesLiftBottomY, 1, 1);
    stop(kMinesGalleryY, 0, 0);
    d->records.push_back(PathRecord_Plain(
        MapRecordType::LiftWheel,
        MapRect{int16_t(kMinesLiftX - 5), int16_t(kMinesGalleryY - 60), int16_t(kMinesLiftX + 5),
                int16_t(kMinesGalleryY - 50)}));

    // Hanging from the tunnel's roof 60 units over the floor; each pull toggles the door's switch.
    PullRingRecord ring;
    ring.switchId = kMinesDoorSwitch;
    ring.switchOp = 2;
    ring.ropeLength = uint16_t(kMinesFloorY - 60 - (kMinesCellTop + 10) - 24);
    ring.onSound = 3;
    ring.offSound = 3;
    d->records.push_back(PathRecord_Of(MapRecordType::PullRing,
                                       MapRect{int16_t(kMinesPullRingX - 12), int16_t(kMinesCellTop + 10),
                                               int16_t(kMinesPullRingX + 12), int16_t(kMinesCellTop + 20)},
                                       ring));
}

bool SampleLift_AddArt(SampleFiles* out, std::string* error)
{
    ArtSet lower{4760, 2, true, {}}, upper{4784, 2, true, {}};
    for (int f = 0; f < 4; ++f) {
        lower.frames.push_back({Wheel(f * 3.14159265 / 8), {-23, -24}});
        upper.frames.push_back({Wheel(f * 3.14159265 / 8), {-23, -12}});
    }
    ArtSet pull{3060, 1, false, {}}, back{3092, 1, false, {}};
    for (int f = 0; f < 6; ++f) {
        pull.frames.push_back({Ring(f / 5.0), {-17, -22}});
    }
    for (int f = 0; f < 3; ++f) {
        back.frames.push_back({Ring(1.0 - f / 2.0), {-17, -22}});
    }
    std::vector<uint8_t> wheels, platform, rope, rings;
    if (!Build("MILIFT.BND", {lower, upper}, &wheels, error) ||
        !Build("MILIFT.BND", {{1936, 1, false, {{Platform(), {-68, 0}}}}}, &platform, error) ||
        !Build("ROPES.BAN", {{748, 1, false, {{Link(), {-4, -16}}}}}, &rope, error) ||
        !Build("PULLRING.BAN", {{3020, 1, false, {{Ring(0), {-17, -22}}}}, pull, back}, &rings, error)) {
        return false;
    }
    ResourceFileWriter lift;
    lift.Add("Anim", 1001, wheels).Add("Anim", 1032, platform);
    out->push_back({"MILIFT.BND", lift.Bytes()});
    out->push_back({"ROPES.BAN", ResourceFileWriter().Add("Anim", 1000, rope).Bytes()});
    out->push_back({"PULLRING.BAN", ResourceFileWriter().Add("Anim", 1014, rings).Bytes()});
    return true;
}
