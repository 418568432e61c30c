// The sample mines' wells. Well targets and well ids are stored as the records store them: world coordinates
// plus the path's record origin.
#include "tools/mksample/SampleDoors.h"

#include "engine/world/CollisionLines.h"
#include "tools/mksample/SampleGeometry.h"

using namespace sample;

namespace {

// Record origin of the first mines path.
constexpr int kOriginX = 1875;
constexpr int kOriginY = 0;

constexpr int kLedgeLeft = MinesCellLeft(6) + 100;
constexpr int kLedgeRight = MinesCellLeft(6) + 150;
constexpr int kLedgeY = kMinesFloorY - 60;
constexpr int16_t kArrivalWellId = 5;

MapRect WellRect(int centreX)
{
    return MapRect{int16_t(centreX - 20), int16_t(kMinesFloorY - 50), int16_t(centreX + 20), int16_t(kMinesFloorY)};
}

} // namespace

void SampleDoors_AddWells(PathDescription* d)
{
    PathLineDesc ledge{int16_t(kLedgeLeft), int16_t(kLedgeY), int16_t(kLedgeRight), int16_t(kLedgeY)};
    ledge.type = uint8_t(LineType::Floor);
    d->lines.push_back(ledge);

    // Camera 6: up out of the well onto the ledge.
    PathRecordDesc well = PathRecord_Plain(MapRecordType::Well, WellRect(MinesCellLeft(6) + 50));
    well.S16(24, int16_t((kLedgeLeft + kLedgeRight) / 2 + kOriginX)).S16(26, int16_t(kLedgeY + kOriginY));
    d->records.push_back(well);

    // Camera 4 to camera 7, arriving in a well that throws him back toward the middle of that camera.
    PathRecordDesc express = PathRecord_Plain(MapRecordType::ExpressWell, WellRect(MinesCellLeft(4) + 140));
    express.S16(20, 1).S16(28, 1).S16(30, 1).S16(32, 7).S16(34, kArrivalWellId);
    express.S16(36, 1).S16(38, 1).S16(40, 7).S16(42, kArrivalWellId);
    d->records.push_back(express);
    PathRecordDesc arrival = PathRecord_Plain(MapRecordType::Well, WellRect(MinesCellLeft(7) + 240));
    arrival.S16(20, kArrivalWellId)
        .S16(24, int16_t(MinesCellLeft(7) + 120 + kOriginX))
        .S16(26, int16_t(kMinesFloorY + kOriginY));
    d->records.push_back(arrival);
}
