// The shape most of the sample's small paths share: a hall of level 1 across the cameras of one row of the grid,
// a floor through all three cameras (a line a camera, linked one to the next) and a wall at either end from 20
// units below the row's top down to the floor. The path's records and any other lines are the caller's.
#pragma once

#include "engine/world/CollisionLines.h"
#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleGeometry.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace sample {

// A path of the level across the cameras of one row of the grid, camera n in column n - 1; no lines or records.
inline PathDescription SampleHall_Row(int level, int path, std::span<const int> cameras, int row)
{
    PathDescription d;
    d.level = level;
    d.path = path;
    for (int camera : cameras) {
        d.cameras.push_back({camera - 1, row, camera, {}});
    }
    return d;
}

// The wall at either end, from 20 units below the row's top down to the floor.
inline void SampleHall_AddWalls(PathDescription& d, int row, int floorY, int leftWallX, int rightWallX)
{
    const int top = row * kCellHeight + 20;
    PathLineDesc left{int16_t(leftWallX), int16_t(top), int16_t(leftWallX), int16_t(floorY)};
    left.type = uint8_t(LineType::WallA);
    PathLineDesc right{int16_t(rightWallX), int16_t(top), int16_t(rightWallX), int16_t(floorY)};
    right.type = uint8_t(LineType::WallB);
    d.lines.push_back(left);
    d.lines.push_back(right);
}

inline PathDescription SampleHall_Path(int path, std::span<const int> cameras, int row, int floorY, int leftWallX,
                                       int rightWallX)
{
    PathDescription d = SampleHall_Row(1, path, cameras, row);
    for (int i = 0; i < 3; ++i) {
        PathLineDesc floor{int16_t(i * kCellWidth), int16_t(floorY), int16_t((i + 1) * kCellWidth), int16_t(floorY)};
        floor.type = uint8_t(LineType::Floor);
        floor.previous = int16_t(i > 0 ? i - 1 : -1);
        floor.next = int16_t(i < 2 ? i + 1 : -1);
        d.lines.push_back(floor);
    }
    SampleHall_AddWalls(d, row, floorY, leftWallX, rightWallX);
    return d;
}

} // namespace sample
