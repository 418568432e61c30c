// The doors that join the sample world's places into one route: from the workshop's wheel through the mines'
// side paths, the works and the depot's two halls to the brewery's end. Each link is a pair of open doors, the
// way on at the end of one place and the way back at the start of the next, with their frames drawn into the
// camera pictures where they stand.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <span>
#include <string>

namespace sample {

// One end of a link: where its door stands (whole world units, the door's middle and the floor under it).
struct RouteDoorAt
{
    int level, path, camera;
    int x, floorY;
};
struct RouteLink
{
    RouteDoorAt from; // the way on, after the place's puzzle
    RouteDoorAt to;   // where he comes out, at the next place's start
    int16_t fromId;   // door ids: the way on arrives at `toId`, the way back at `fromId`
    int16_t toId;
    int16_t fromSwitch = 0; // non-zero: the way on opens only while this switch is on
    // A combination way on (DoorKind 2 or 3): it turns fromSwitch on itself once fromInput is on.
    int16_t fromKind = 0;
    int16_t fromInput = 0;
    int16_t toKind = 0;       // DoorKind of the door he comes out of
    bool toClosesBehind = false; // that door shuts once he has come out of it
};

// The door on the ledge at the start of the possession room (level 1 path 10), where the vault's way out leads.
inline constexpr int16_t kRouteVaultArrivalId = 251;

// The links in the order the route takes them.
std::span<const RouteLink> SampleRoute_Links();

// Whether a link's door stands in the path.
bool SampleRoute_Reaches(int level, int path);

} // namespace sample

// Adds the doors of the links that stand in the described path.
void SampleRoute_AddExits(PathDescription* path);
// Draws the door frames of the links into the level's camera files among files (decoded, painted, encoded
// again: the strips a frame covers, the others kept as they are). False, with the error, when a camera a door
// stands in is missing or cannot be decoded.
bool SampleRoute_PaintExits(int level, SampleFiles* files, std::string* error);
// The same with each door's camera decoded whole and encoded again: the reference SampleRoute_PaintExits is held to.
bool SampleRoute_PaintExitsReference(int level, SampleFiles* files, std::string* error);
