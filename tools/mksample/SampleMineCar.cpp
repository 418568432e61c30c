#include "tools/mksample/SampleMineCar.h"

#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "hero/MineCar.h"
#include "tools/datakit/CameraEncoder.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <cmath>

using namespace sample;

namespace {

// Palette entries of SamplePalette_Small: 1 ink, 2-8 ramp A (rusty iron) dark to light, 9-15 ramp B (steel).
constexpr uint8_t kInk = 1, kRust = 2, kSteel = 9;
constexpr int kCarWidth = 120, kBodyHeight = 46, kFrontHeight = 30;

PathLineDesc Line(int x1, int y1, int x2, int y2, LineType type)
{
    PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
    l.type = uint8_t(type);
    return l;
}

// The tub seen from the side: its dark inside and back rim behind the rider; tilted up or down on a wall.
ArtFrame Body(bool occupied, int tilt)
{
    SampleCanvas c(kCarWidth, kBodyHeight);
    c.ShadedRect(6, 10, kCarWidth - 7, kBodyHeight - 8, kRust + 1, 4);
    c.Rect(2, 6 + tilt, kCarWidth - 3, 11 - tilt, uint8_t(kSteel + 5));
    if (occupied) {
        c.Rect(20, 12, kCarWidth - 21, 16, uint8_t(kRust + 1)); // the rider's shadow inside
    }
    c.Outline(kInk);
    return {std::move(c), {int16_t(-kCarWidth / 2), int16_t(-kBodyHeight)}};
}

// The front panel with its rivets and two wheels; the spokes turn with the frame.
ArtFrame Front(int spoke)
{
    SampleCanvas c(kCarWidth, kFrontHeight);
    c.ShadedRect(4, 2, kCarWidth - 5, kFrontHeight - 12, kRust + 2, 5);
    c.Rect(4, 2, kCarWidth - 5, 4, uint8_t(kSteel + 5));
    for (int rx = 12; rx < kCarWidth - 8; rx += 16) {
        c.Put(rx, 5, uint8_t(kSteel + 6));
        c.Put(rx, kFrontHeight - 15, uint8_t(kSteel + 6));
    }
    for (int wx : {26, kCarWidth - 27}) {
        const int wy = kFrontHeight - 9;
        c.ShadedEllipse(wx, wy, 11, 8, kSteel, 4);
        c.Ellipse(wx, wy, 3, 2, uint8_t(kSteel + 6));
        const double a = spoke * 0.785398;
        c.Line(wx - int(std::lround(9 * std::cos(a))), wy - int(std::lround(6 * std::sin(a))),
               wx + int(std::lround(9 * std::cos(a))), wy + int(std::lround(6 * std::sin(a))), 0, kInk);
    }
    c.Outline(kInk);
    return {std::move(c), {int16_t(-kCarWidth / 2), int16_t(-kFrontHeight)}};
}

// ---- The pictures: a timbered mine gallery, rails along the floor, up the wall and along the ledge ----

bool NearTrack(double wx, double wy)
{
    const bool floor = wy >= kCarFloorY - 3 && wy < kCarFloorY && wx < kCarWallX;
    const bool wall = wx >= kCarWallX - 4 && wx < kCarWallX && wy >= kCarLedgeY && wy < kCarFloorY;
    const bool ledge = wy >= kCarLedgeY - 3 && wy < kCarLedgeY && wx >= kCarWallX && wx < kCarTrackEndX;
    return floor || wall || ledge;
}

SampleRgb CarPixel(double wx, double wy)
{
    const int top = kCarRow * kCellHeight;
    const double n = SampleNoise_Fractal(57, wx / 28.0, wy / 19.0, 3);
    const SampleRgb rock = SampleRgb_Mix({48, 40, 34}, {104, 90, 74}, std::floor(n * 5.0) / 4.0);
    if (NearTrack(wx, wy)) {
        return SampleRgb{170, 170, 180};
    }
    if (wx < kCarLeftWallX || wx >= kCarRightWallX || wy < top + 20) {
        return SampleRgb_Scale(rock, 0.7);
    }
    const bool solidBelow = (wy >= kCarFloorY) || (wx >= kCarWallX && wy >= kCarLedgeY);
    if (solidBelow) {
        const double d = SampleNoise_Value(59, wx / 5.0, wy / 4.0);
        return SampleRgb_Mix({58, 44, 30}, {100, 80, 56}, d);
    }
    // Timber props every 150 units.
    if (std::fmod(wx + 40.0, 150.0) < 8.0) {
        return SampleRgb{110, 74, 40};
    }
    return SampleRgb_Scale(rock, 0.9);
}

RgbPicture CarPicture(int camera)
{
    constexpr int kWidth = 640, kHeight = 240;
    const int left = (camera - 1) * kCellWidth, top = kCarRow * kCellHeight;
    SamplePictureCanvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            c.Plot(x, y, CarPixel(left + (x + 0.5) * kViewWidth / kWidth, top + y + 0.5));
        }
    }
    return c.Take();
}

} // namespace

PathDescription SampleMineCar_Path()
{
    PathDescription d;
    d.level = 1;
    d.path = kCarPath;
    for (int camera : kCarCameras) {
        d.cameras.push_back({camera - 1, kCarRow, camera, {}});
    }
    const int top = kCarRow * kCellHeight + 20;
    d.lines.push_back(Line(0, kCarFloorY, kCarWallX, kCarFloorY, LineType::Floor));
    d.lines.push_back(Line(kCarWallX, kCarLedgeY, kCarWallX, kCarFloorY, LineType::WallA));
    d.lines.push_back(Line(kCarWallX, kCarLedgeY, 3 * kCellWidth, kCarLedgeY, LineType::Floor));
    d.lines.push_back(Line(kCarLeftWallX, top, kCarLeftWallX, kCarFloorY, LineType::WallA));
    d.lines.push_back(Line(kCarRightWallX, top, kCarRightWallX, kCarLedgeY, LineType::WallB));
    // The tracks sit inside the car's body height: they only say where it may drive.
    d.lines.push_back(Line(kCarLeftWallX, kCarFloorY - 20, kCarWallX - 2, kCarFloorY - 20, LineType::CarTrackA));
    d.lines.push_back(Line(kCarWallX - 2, kCarLedgeY - 40, kCarWallX - 2, kCarFloorY, LineType::CarTrackB));
    d.lines.push_back(Line(kCarWallX - 35, kCarLedgeY - 20, kCarTrackEndX, kCarLedgeY - 20, LineType::CarTrackA));

    d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart,
                                         MapRect{int16_t(kCarStartX - 10), int16_t(kCarFloorY - 20),
                                                 int16_t(kCarStartX + 10), int16_t(kCarFloorY)}));
    // Full scale (the word at 16 is 0); the car stands on the floor found below the record's top.
    d.records.push_back(PathRecord_Plain(MapRecordType::MineCar,
                                         MapRect{int16_t(kCarParkX), int16_t(kCarFloorY - 10),
                                                 int16_t(kCarParkX + 60), int16_t(kCarFloorY)})
                            .S16(16, 0));
    return d;
}

bool SampleMineCar_AddCameras(SampleFiles* out, std::string* error)
{
    for (int camera : kCarCameras) {
        std::vector<uint8_t> bytes = CameraEncoder_CameraFile(CarPicture(camera), kCarPath, camera);
        if (bytes.empty()) {
            if (error) {
                *error = "car run camera " + std::to_string(camera) + " was not encoded";
            }
            return false;
        }
        out->push_back({CameraEncoder_FileName("MI", kCarPath, camera), std::move(bytes)});
    }
    return true;
}

bool SampleMineCar_AddArt(SampleFiles* out, std::string* error)
{
    const std::vector<uint16_t> iron =
        SamplePalette_Small({96, 44, 18}, {255, 178, 104}, {70, 76, 88}, {235, 240, 250}, false);
    std::vector<ArtFrame> rolling;
    for (int spoke = 0; spoke < 4; ++spoke) {
        rolling.push_back(Front(spoke));
    }
    ArtAnim art{"BAYROLL", 8, FrameCompression::Lz, iron, {}};
    art.sets = {{uint32_t(kMineCarParkedSet), 1, true, {Body(false, 0)}},
                {uint32_t(kMineCarFrontStandingSet), 1, true, {Front(0)}},
                {uint32_t(kMineCarOccupiedSet), 1, true, {Body(true, 0)}},
                {uint32_t(kMineCarFrontRollingSet), 2, true, rolling},
                {uint32_t(kMineCarRightSet), 2, true, {Body(true, 1), Body(true, 0)}},
                {uint32_t(kMineCarLeftSet), 2, true, {Body(true, 0), Body(true, 1)}}};
    return SampleAnim_AddFile(out, "BAYROLL.BAN", kMineCarAnimId, art, error);
}
