// The shape most of the sample's small paths share: a hall of level 1 across the cameras of one row of the grid,
// a floor through all three cameras (a line a camera, linked one to the next) and a wall at either end from 20
// units below the row's top down to the floor. The path's records and any other lines are the caller's.
#pragma once

#include "engine/world/CollisionLines.h"
#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleGeometry.h"

#include <cstddef>
#include <cstdint>

namespace sample {

template <size_t N>
PathDescription SampleHall_Path(int path, const int (&cameras)[N], int row, int floorY, int leftWallX, int rightWallX)
{
    PathDescription d;
    d.level = 1;
    d.path = path;
    for (int camera : cameras) {
        d.cameras.push_back({camera - 1, row, camera, {}});
    }
    for (int i = 0; i < 3; ++i) {
        PathLineDesc floor{int16_t(i * kCellWidth), int16_t(floorY), int16_t((i + 1) * kCellWidth), int16_t(floorY)};
        floor.type = uint8_t(LineType::Floor);
        floor.previous = int16_t(i > 0 ? i - 1 : -1);
        floor.next = int16_t(i < 2 ? i + 1 : -1);
        d.lines.push_back(floor);
    }
    const int top = row * kCellHeight + 20;
    PathLineDesc left{int16_t(leftWallX), int16_t(top), int16_t(leftWallX), int16_t(floorY)};
    left.type = uint8_t(LineType::WallA);
    PathLineDesc right{int16_t(rightWallX), int16_t(top), int16_t(rightWallX), int16_t(floorY)};
    right.type = uint8_t(LineType::WallB);
    d.lines.push_back(left);
    d.lines.push_back(right);
    return d;
}

} // namespace sample
