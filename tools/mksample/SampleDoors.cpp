// The sample mines' wells. Well targets and well ids are stored as the records store them: world coordinates
// plus the path's record origin.
#include "tools/mksample/SampleDoors.h"

#include "engine/world/CollisionLines.h"
#include "engine/world/records/WellRecord.h"
#include "tools/mksample/SampleGeometry.h"

using namespace sample;

namespace {

// Record origin of the first mines path.
constexpr int kOriginX = 1875;
constexpr int kOriginY = 0;

constexpr int kLedgeLeft = MinesCellLeft(6) + 112;
constexpr int kLedgeRight = MinesCellLeft(6) + 162;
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
    WellRecord well;
    well.throwX = int16_t((kLedgeLeft + kLedgeRight) / 2 + kOriginX);
    well.throwY = int16_t(kLedgeY + kOriginY);
    d->records.push_back(
        PathRecord_OfUpTo(MapRecordType::Well, WellRect(MinesCellLeft(6) + 212), well, &WellRecord::throwY));

    // Camera 4 to camera 7, arriving in a well that throws him back toward the middle of that camera.
    ExpressWellRecord express;
    express.wellId = 1;
    express.offLevel = express.onLevel = 1;
    express.offPath = express.onPath = 1;
    express.offCamera = express.onCamera = 7;
    express.offWell = express.onWell = kArrivalWellId;
    d->records.push_back(PathRecord_OfUpTo(MapRecordType::ExpressWell, WellRect(MinesCellLeft(4) + 137), express,
                                           &ExpressWellRecord::onWell));
    WellRecord arrival;
    arrival.wellId = kArrivalWellId;
    arrival.throwX = int16_t(MinesCellLeft(7) + 112 + kOriginX);
    arrival.throwY = int16_t(kMinesFloorY + kOriginY);
    d->records.push_back(
        PathRecord_OfUpTo(MapRecordType::Well, WellRect(MinesCellLeft(7) + 237), arrival, &WellRecord::throwY));
}
