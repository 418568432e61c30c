/*
 * Adds small closed rooms, one camera each, to the paths named in a table. One entry point puts a
 * room's camera, floor and walls into a path description; the other draws its picture and adds the
 * camera file. Both read the same table and the same floor and wall measures, so what is drawn
 * matches what is solid. Paths and levels without a row are left untouched.
 */
#include "tools/mksample/SampleLandings.h"

#include "engine/world/CollisionLines.h"
#include "engine/world/LevelInfo.h"
#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <cmath>

using namespace sample;

namespace {

struct Landing
{
    int level, path, camera;
    int cellX, cellY;
    SampleRgb dark, light; // the rock's two tones
};

constexpr Landing kLandings[] = {
    {1, 6, 10, 0, 2, {46, 40, 36}, {92, 80, 66}},
    {5, 11, 5, 1, 1, {44, 46, 52}, {88, 92, 104}},
};

constexpr int kFloorFromTop = 200; // the floor's height in the cell
constexpr int kWallInset = 20;

// Rough rock round a lit end wall, a plank floor.
SampleRgb RoomPixel(const Landing& l, double x, double y, double n)
{
    // Tested before the walls, so the planks run the full width of the view, under both side
    // walls.
    if (y >= kFloorFromTop) {
        return y < kFloorFromTop + 2 ? SampleRgb{176, 150, 110} : SampleRgb_Mix({70, 52, 36}, {104, 80, 56}, n);
    }
    if (x < kWallInset || x >= kViewWidth - kWallInset) {
        return SampleRgb_Mix({30, 28, 26}, {60, 56, 52}, n);
    }
    const double dx = x - kViewWidth / 2.0, dy = y - 90.0;
    // Brightness falls from 1.0 at the middle of the view, 90 down, towards 0.45 far away; 90
    // units off it is about 0.78.
    const double light = 0.45 + 0.55 * std::exp(-(dx * dx + dy * dy) / (2.0 * 90.0 * 90.0));
    return SampleRgb_Scale(SampleRgb_Mix(l.dark, l.light, n), light);
}

RgbPicture RoomPicture(const Landing& l)
{
    return SampleCamera_Picture(0, 0, {211 + uint32_t(l.camera), 36.0, 28.0, 3},
                                [&l](double x, double y, double n) { return RoomPixel(l, x, y, n); });
}

} // namespace

void SampleLandings_AddTo(PathDescription* d)
{
    for (const Landing& l : kLandings) {
        if (d->level != l.level || d->path != l.path) {
            continue;
        }
        d->cameras.push_back({l.cellX, l.cellY, l.camera, {}});
        // The picture is measured from its own corner, the lines from the path's: cell (0, 2) puts
        // the floor at 2 * kCellHeight + 200.
        const int left = l.cellX * kCellWidth, top = l.cellY * kCellHeight, floor = top + kFloorFromTop;
        auto line = [&](int x1, int y1, int x2, int y2, LineType type) {
            PathLineDesc pl{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
            pl.type = uint8_t(type);
            d->lines.push_back(pl);
        };
        line(left, floor, left + kViewWidth, floor, LineType::Floor);
        line(left + kWallInset, top + 20, left + kWallInset, floor, LineType::WallA);
        line(left + kViewWidth - kWallInset, top + 20, left + kViewWidth - kWallInset, floor, LineType::WallB);
    }
}

bool SampleLandings_AddCameras(int level, SampleFiles* out, std::string* error)
{
    for (const Landing& l : kLandings) {
        if (l.level != level) {
            continue;
        }
        // The level indexes the table only after matching a row; a level with none adds nothing
        // and still succeeds.
        if (!SampleCamera_Add(out, kLevelInfo[level].code, l.path, l.camera, RoomPicture(l),
                              "the level list's end room of level " + std::to_string(level), error)) {
            return false;
        }
    }
    return true;
}
