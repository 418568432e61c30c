// The brewery's end (level 10, path 1) and the depot (level 5, path 1): their records and their pictures,
// copper vats under steaming pipes, the ending screens with their words, and the depot's gate hall.
#include "tools/mksample/SampleBrewery.h"

#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/BirdPortalExitRecord.h"
#include "engine/world/records/BirdPortalRecord.h"
#include "engine/world/records/CheckpointRecord.h"
#include "engine/world/records/DoorRecord.h"
#include "engine/world/records/SwitchFlareRecord.h"
#include "engine/world/records/SwitchRelayRecord.h"
#include "engine/world/records/WorkWheelRecord.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleCarriedGrenades.h"
#include "tools/mksample/SampleDoorSheets.h"
#include "tools/mksample/SampleFrontEndPictures.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

using namespace sample;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 240;
constexpr double kPi = 3.14159265358979;

MapRect Standing(int x, int floorY, int halfWidth, int height)
{
    return MapRect{int16_t(x - halfWidth), int16_t(floorY - height), int16_t(x + halfWidth), int16_t(floorY)};
}

// Grid cells: the played cameras on the top row, the ending screens below.
struct Cell
{
    int camera, x, y;
};
constexpr Cell kBreweryCells[] = {{1, 0, 0}, {2, 1, 0}, {15, 2, 0}, {16, 0, 1}, {17, 1, 1}, {18, 2, 1}, {20, 0, 2}};

PathLineDesc Line(int x1, int y1, int x2, int y2, LineType type)
{
    PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
    l.type = uint8_t(type);
    return l;
}

// ---- The played cameras: copper vats, pipes and steam ----

struct Vat
{
    int cx, halfWidth, top;
};
constexpr Vat kVats[] = {{95, 42, 92}, {300, 48, 78}, {410, 38, 104}, {592, 44, 96}};
constexpr int kPipeY = 40;
constexpr int kValves[] = {60, 200, 350, 540, 690};

const SampleRgb kCopper = {196, 112, 58};
const SampleRgb kCopperDark = {74, 36, 20};

// Round copper across its width: s from -1 to 1, lit from the upper left.
SampleRgb CopperAt(double s, double grain)
{
    const double light = 0.35 + 0.65 * std::cos(s * kPi / 2);
    SampleRgb c = SampleRgb_Mix(kCopperDark, kCopper, std::clamp(light - 0.08 * grain, 0.0, 1.0));
    const double shine = std::exp(-std::pow((s + 0.4) / 0.13, 2.0));
    return SampleRgb_Mix(c, {255, 226, 180}, 0.7 * shine);
}

bool VatPixel(const Vat& v, double wx, double wy, SampleRgb* out)
{
    const double s = (wx - v.cx) / v.halfWidth;
    if (std::abs(s) >= 1.0 || wy >= kBreweryFloorY) {
        return false;
    }
    const int domeY = v.top + 14;
    if (wy < domeY) {
        const double dy = (domeY - wy) / 14.0;
        if (s * s + dy * dy >= 1.0) {
            return false;
        }
    }
    const double grain = SampleNoise_Fractal(401, wx / 8.0, wy / 30.0, 2);
    SampleRgb c = CopperAt(s, grain);
    // Hoops with rivets, and the tap near the foot.
    const double band = SampleFmod(wy - domeY, 28.0);
    if (wy > domeY && band < 3.0) {
        c = SampleRgb_Scale(c, 0.62);
        if (band >= 1.0 && band < 2.0 && SampleFmod(wx + 200.0, 10.0) < 1.5) {
            c = {250, 214, 150};
        }
    }
    if (std::abs(wx - (v.cx + v.halfWidth * 0.5)) < 4 && std::abs(wy - (kBreweryFloorY - 22)) < 3) {
        c = {60, 60, 64};
    }
    *out = c;
    return true;
}

SampleRgb BreweryPixel(double wx, double wy)
{
    const double n = SampleNoise_Fractal(397, wx / 22.0, wy / 22.0, 3);
    const SampleRgb stone = SampleRgb_Mix({34, 32, 30}, {78, 72, 64}, n);
    if (wx < kBreweryLeftWallX || wx >= kBreweryRightWallX) {
        return stone;
    }
    if (wy >= kBreweryFloorY) {
        if (wy < kBreweryFloorY + 2) {
            return {176, 150, 110};
        }
        const bool seam = SampleFmod(wx, 30.0) < 1.0 || SampleFmod(wy - kBreweryFloorY, 14.0) < 1.0;
        return seam ? SampleRgb{28, 22, 18} : SampleRgb_Mix({70, 42, 30}, {112, 70, 46}, n);
    }
    if (wy < 14) {
        return SampleRgb_Scale(stone, 0.7); // the ceiling beam
    }
    // The main pipe under the ceiling, with flanges.
    const double pipe = (wy - kPipeY) / 6.0;
    if (std::abs(pipe) < 1.0) {
        SampleRgb c = CopperAt(pipe, n);
        return SampleFmod(wx, 90.0) < 4.0 ? SampleRgb_Scale(c, 0.7) : c;
    }
    for (const Vat& v : kVats) {
        SampleRgb c;
        if (VatPixel(v, wx, wy, &c)) {
            return c;
        }
        // Each vat's riser up to the main pipe.
        const double rx = (wx - (v.cx - v.halfWidth * 0.35)) / 3.0;
        if (std::abs(rx) < 1.0 && wy > kPipeY && wy < v.top + 4) {
            return CopperAt(rx, n);
        }
    }
    // The wheel's post and the portal's perch beam.
    if (std::abs(wx - kBreweryWheelX) < 3 && wy > kBreweryFloorY - 52) {
        return {58, 40, 24};
    }
    if (std::abs(wx - kBreweryPortalX) < 26 && wy > kBreweryFloorY - 4) {
        return {92, 64, 40};
    }
    // The wall: dark green glazed tiles, warmed by the vats.
    const double tx = SampleFmod(wx, 24.0), ty = SampleFmod(wy, 16.0);
    SampleRgb tile = SampleRgb_Mix({26, 46, 40}, {52, 80, 66}, n);
    if (tx < 1.2 || ty < 1.2) {
        tile = {18, 24, 22};
    }
    return tile;
}

// Steam from the valves of the main pipe: soft white plumes that rise and spread.
void DrawSteam(SamplePictureCanvas& c, int left)
{
    for (int valve : kValves) {
        for (int k = 0; k < 10; ++k) {
            const double rise = k * 7.0;
            const double wx = valve + 6.0 * std::sin(k * 0.9 + valve);
            const double wy = kPipeY - 8 - rise;
            if (wy < 12) {
                break;
            }
            const double px = (wx - left) * kWidth / kViewWidth;
            c.Glow(px, wy, 14 + k * 3, 5 + k * 1.4, {232, 232, 238}, 0.5 - k * 0.04);
        }
    }
}

RgbPicture PlayPicture(int camera)
{
    const int left = (camera - 1) * kCellWidth;
    SamplePictureCanvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            c.Plot(x, y, BreweryPixel(left + (x + 0.5) * kViewWidth / kWidth, y + 0.5));
        }
    }
    DrawSteam(c, left);
    return c.Take();
}

// ---- The ending screens ----

struct EndingLook
{
    int camera;
    SampleRgb top, bottom, ink;
    std::string_view title, line, hint;
};

const EndingLook kEndings[] = {
    {15, {60, 6, 4}, {10, 0, 0}, {255, 120, 90}, "DAS ENDE", "Zu viele Tessuks kamen um", "Eingabe: weiter"},
    {16, {30, 40, 58}, {6, 8, 14}, {200, 214, 240}, "NICHT GENUG", "Zu wenige Tessuks gerettet", "Eingabe: weiter"},
    {17, {250, 210, 90}, {90, 150, 60}, {255, 255, 255}, "DER GROSSE SIEG", "Mehr als dreihundert Tessuks gerettet",
     "Eingabe: weiter"},
    {18, {200, 110, 40}, {40, 18, 10}, {255, 236, 170}, "GESCHAFFT", "Die Tessuks der Brauerei sind frei",
     "Eingabe: Abspann"},
    {20, {70, 30, 100}, {14, 6, 30}, {255, 220, 120}, "EIN FEST", "Die Tessuks feiern ihren Retter",
     "Eingabe: Abspann"},
};

void Centred(SamplePictureCanvas& c, std::string_view text, int y, int sx, int sy, SampleRgb colour)
{
    while (sx > 1 && SampleFrontEnd_TextWidth(text, sx) > kWidth - 24) {
        --sx; // a long line is drawn narrower rather than cut at the edges
    }
    SampleFrontEnd_ShadowedText(c, text, (kWidth - SampleFrontEnd_TextWidth(text, sx)) / 2, y, sx, sy, colour);
}

// A row of vat silhouettes along the bottom, in the screen's shadow colour.
void VatRow(SamplePictureCanvas& c, SampleRgb colour, double alpha)
{
    for (int i = 0; i < 5; ++i) {
        const int cx = 64 + i * 128, hw = 40 + (i % 2) * 10, top = 170 - (i % 2) * 14;
        c.FillEllipse(cx, top, hw, 12, colour, alpha);
        c.FillRect(cx - hw, top, cx + hw, 240, colour, alpha);
    }
}

RgbPicture EndingPicture(const EndingLook& look)
{
    SamplePictureCanvas c(kWidth, kHeight);
    c.VerticalGradient(0, kHeight, look.top, look.bottom);
    switch (look.camera) {
    case 15: // a burst vat, spilt brew running red
        VatRow(c, {20, 4, 4}, 1.0);
        c.FillPolygon(std::initializer_list<SamplePoint>{{300, 240}, {320, 150}, {340, 240}}, {0, 0, 0});
        c.FillRect(0, 228, kWidth, 240, {120, 10, 8});
        break;
    case 16: // cold vats in the fog
        VatRow(c, {12, 16, 26}, 1.0);
        for (int i = 0; i < 6; ++i) {
            c.Glow(60 + i * 110, 150, 120, 26, {120, 130, 150}, 0.25);
        }
        break;
    case 17: // the sun over the brewery and the birds going home
    case 18:
        c.Glow(320, 150, 200, 90, {255, 240, 170}, 0.6);
        c.FillEllipse(320, 150, 56, 28, {255, 246, 200});
        VatRow(c, SampleRgb_Scale(look.bottom, 0.5), 1.0);
        if (look.camera == 17) {
            for (int i = 0; i < 9; ++i) {
                const double bx = 90 + i * 58, by = 60 + 14 * std::sin(i * 1.7);
                c.FillPolygon(std::initializer_list<SamplePoint>{{bx - 10, by - 4}, {bx, by + 2}, {bx + 10, by - 4},
                                                                 {bx, by + 5}},
                              {40, 40, 50});
            }
        }
        break;
    default: // lanterns over the feast
        VatRow(c, {30, 10, 40}, 1.0);
        for (int i = 0; i < 12; ++i) {
            const double lx = 30 + i * 53, ly = 40 + 10 * std::sin(i * 0.8);
            c.Glow(lx, ly, 22, 10, {255, 200, 90}, 0.8);
            c.FillEllipse(lx, ly, 6, 4, {255, 230, 150});
        }
        break;
    }
    Centred(c, look.title, 64, 3, 2, look.ink);
    Centred(c, look.line, 120, 2, 1, {240, 240, 240});
    Centred(c, look.hint, 206, 2, 1, {250, 250, 210});
    return c.Take();
}

// ---- The depot ----

SampleRgb DepotPixel(double wx, double wy)
{
    const double n = SampleNoise_Fractal(421, wx / 26.0, wy / 26.0, 3);
    const SampleRgb concrete = SampleRgb_Mix({70, 72, 76}, {120, 122, 126}, n);
    if (wx < 20 || wx >= kViewWidth - 20) {
        return SampleRgb_Scale(concrete, 0.6);
    }
    if (wy >= kDepotFloorY) {
        return wy < kDepotFloorY + 2 ? SampleRgb{200, 190, 150} : SampleRgb_Scale(concrete, 0.7);
    }
    // The gate's frame and its dark way out.
    if (std::abs(wx - kDepotGateX) < 44 && wy > kDepotFloorY - 80) {
        return std::abs(wx - kDepotGateX) < 38 && wy > kDepotFloorY - 72 ? SampleRgb{12, 12, 14}
                                                                          : SampleRgb{170, 150, 40};
    }
    // Crates stacked by the left wall.
    for (const auto& [cx, top] : {std::pair{70, 160}, std::pair{120, 170}, std::pair{95, 130}}) {
        if (std::abs(wx - cx) < 22 && wy >= top && wy < top + 40) {
            const bool edge = std::abs(wx - cx) > 19 || wy < top + 3 || wy > top + 37 ||
                              std::abs(std::abs(wx - cx) - (wy - top) * 22.0 / 40.0) < 1.5;
            return edge ? SampleRgb{90, 60, 30} : SampleRgb_Mix({140, 100, 50}, {176, 130, 70}, n);
        }
    }
    // Yellow and black warning stripes along the foot of the wall.
    if (wy >= kDepotFloorY - 12) {
        return SampleFmod(wx + wy, 16.0) < 8.0 ? SampleRgb{210, 180, 30} : SampleRgb{24, 24, 20};
    }
    return concrete;
}

RgbPicture DepotPicture()
{
    SamplePictureCanvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            c.Plot(x, y, DepotPixel((x + 0.5) * kViewWidth / kWidth, y + 0.5));
        }
    }
    Centred(c, "DAS DEPOT", 18, 3, 2, {250, 220, 80});
    Centred(c, "Das Tor bringt dich in die Minen", 62, 2, 1, {240, 240, 240});
    return c.Take();
}

} // namespace

RgbPicture SampleBrewery_Picture(int camera)
{
    for (const EndingLook& look : kEndings) {
        if (look.camera == camera) {
            return EndingPicture(look);
        }
    }
    return PlayPicture(camera);
}

PathDescription SampleBrewery_Path()
{
    PathDescription d;
    d.level = kBreweryLevel;
    d.path = kBreweryPath;
    for (const Cell& cell : kBreweryCells) {
        d.cameras.push_back({cell.x, cell.y, cell.camera, {}});
    }
    PathLineDesc floor1 = Line(0, kBreweryFloorY, kCellWidth, kBreweryFloorY, LineType::Floor);
    PathLineDesc floor2 = Line(kCellWidth, kBreweryFloorY, 2 * kCellWidth, kBreweryFloorY, LineType::Floor);
    floor1.next = 1;
    floor2.previous = 0;
    d.lines.push_back(floor1);
    d.lines.push_back(floor2);
    d.lines.push_back(Line(kBreweryLeftWallX, 14, kBreweryLeftWallX, kBreweryFloorY, LineType::WallA));
    d.lines.push_back(Line(kBreweryRightWallX, 14, kBreweryRightWallX, kBreweryFloorY, LineType::WallB));

    // Camera 1: the hero comes down from the workshop's wheel at the start, and a checkpoint keeps the place.
    d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart, Standing(kBreweryStartX, kBreweryFloorY, 10, 20)));
    d.records.push_back(PathRecord_Of(MapRecordType::Checkpoint, Standing(kBreweryCheckpointX, kBreweryFloorY, 10, 60),
                                      CheckpointRecord{.scales = 0, .continuePoint = 1}));
    // Where a trip through the portal without the ending would come out: beside the start.
    d.records.push_back(PathRecord_Of(MapRecordType::BirdPortalExit, Standing(250, kBreweryFloorY + 5, 20, 60),
                                      BirdPortalExitRecord{.side = 0, .scale = 0}));

    // Camera 1, by the way on: the last wheel; turned for a few seconds it turns the ending's switch on, and the
    // relay beside it turns the portal's on.
    WorkWheelRecord wheel;
    wheel.switchId = kBreweryEndingSwitch;
    wheel.threshold = kBreweryWheelThreshold;
    d.records.push_back(
        PathRecord_Of(MapRecordType::WorkWheel, Standing(kBreweryWheelX, kBreweryFloorY, 20, 10), wheel));
    SwitchRelayRecord relay;
    relay.inputSwitchId = kBreweryEndingSwitch;
    relay.delay = kBreweryRelayDelay;
    relay.output0 = kBreweryPortalSwitch;
    d.records.push_back(
        PathRecord_Of(MapRecordType::SwitchRelay, Standing(kBreweryWheelX, kBreweryFloorY - 60, 5, 10), relay));
    // A green light over the wheel once it has done its work: the birds are waiting in the next camera.
    d.records.push_back(PathRecord_Of(
        MapRecordType::SwitchFlare,
        MapRect{int16_t(kBreweryWheelX - 12), int16_t(kBreweryFloorY - 82), int16_t(kBreweryWheelX + 12),
                int16_t(kBreweryFloorY - 52)},
        SwitchFlareRecord{.switchId = kBreweryPortalSwitch, .kind = 1}));

    // Camera 2: the portal, there from the first visit after the wheel has turned.
    BirdPortalRecord portal;
    portal.side = 1;
    portal.destinationLevel = kBreweryLevel;
    portal.destinationPath = kBreweryPath;
    portal.destinationCamera = kBreweryArrivalCamera;
    portal.appearSwitch = kBreweryPortalSwitch;
    d.records.push_back(
        PathRecord_Of(MapRecordType::BirdPortal, Standing(kBreweryPortalX, kBreweryFloorY + 5, 20, 60), portal));
    SampleCarriedGrenades_AddRecords(&d);
    return d;
}

bool SampleBrewery_Cameras(SampleFiles* out, std::string* error)
{
    for (const Cell& cell : kBreweryCells) {
        if (!SampleCamera_Add(out, "BM", 1, cell.camera, SampleBrewery_Picture(cell.camera), "BM", error)) {
            return false;
        }
    }
    return true;
}

PathDescription SampleDepot_Path()
{
    PathDescription d;
    d.level = kDepotLevel;
    d.path = kDepotPath;
    d.cameras.push_back({0, 0, kDepotCamera, {}});
    d.lines.push_back(Line(0, kDepotFloorY, kCellWidth, kDepotFloorY, LineType::Floor));
    d.lines.push_back(Line(20, 14, 20, kDepotFloorY, LineType::WallA));
    d.lines.push_back(Line(kViewWidth - 20, 14, kViewWidth - 20, kDepotFloorY, LineType::WallB));
    d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart, Standing(kDepotStartX, kDepotFloorY, 10, 20)));
    // The gate stands open; the mines' first camera has no door of its id, so he comes down at its start.
    DoorRecord gate;
    gate.destinationLevel = 1;
    gate.destinationPath = 1;
    gate.destinationCamera = 4;
    gate.doorId = kDepotGateId;
    gate.targetDoorId = kDepotGateId;
    // Used from anywhere in the opening drawn (38 either side of its middle).
    d.records.push_back(PathRecord_Of(MapRecordType::Door, Standing(kDepotGateX, kDepotFloorY, 38, 70), gate));
    return d;
}

bool SampleDepot_Cameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_Add(out, "FD", 1, kDepotCamera, DepotPicture(), "FD", error);
}

bool SampleDepot_Art(const SampleFiles&, SampleFiles* out, std::string* error)
{
    return SampleDoorSheets_Depot(out, error);
}
