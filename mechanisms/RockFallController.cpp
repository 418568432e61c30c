// The rock-fall controller: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/RockFallController.h"

#include "engine/world/PathData.h"

RockFallController* gRockFallController = nullptr;

RockFallController::RockFallController() : MapRecordObject(ObjectType::RockFallController, 0)
{
    gRockFallController = this;
}

RockFallController::~RockFallController()
{
    if (gRockFallController == this) {
        gRockFallController = nullptr;
    }
}

void RockFallController::Configure(MapRecord record)
{
    recordId = gPathData ? gPathData->IdFromRecord(record) : 0;
    ++configureCount;
}
