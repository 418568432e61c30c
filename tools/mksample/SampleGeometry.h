// Where things are in the sample world, shared by the path descriptions and the pictures drawn for them.
// World units; a camera cell is 375 x 260 and its picture shows the 368 x 240 units from the cell's origin.
#pragma once

#include <cstdint>

namespace sample {

inline constexpr int kCellWidth = 375;
inline constexpr int kCellHeight = 260;
inline constexpr int kViewWidth = 368;
inline constexpr int kViewHeight = 240;

// Start level (level 0, path 1): a 7 x 9 grid; camera n lies in cell n (x = n % 7, y = n / 7).
inline constexpr int kStartGridWidth = 7;
inline constexpr int kStartCameras[] = {25, 1, 2, 3, 4, 5, 6, 9, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22, 23, 30, 31};
// Cameras whose cells hold the front-end menu's record.
inline constexpr int kStartMenuCameras[] = {25, 1, 30, 6};

// First mines path (level 1, path 1): cameras 4-7 in a row, cells (2, 5) to (5, 5).
inline constexpr int kMinesFirstCamera = 4;
inline constexpr int kMinesCameraCount = 4;
inline constexpr int kMinesRow = 5;
inline constexpr int kMinesFirstColumn = 2;
inline constexpr int MinesCellLeft(int camera)
{
    return (kMinesFirstColumn + camera - kMinesFirstCamera) * kCellWidth;
}
inline constexpr int kMinesCellTop = kMinesRow * kCellHeight; // 1300

// One floor runs under all four cameras, closed by a wall at each end.
inline constexpr int kMinesFloorY = 1500;
inline constexpr int kMinesLeftWallX = MinesCellLeft(4) + 20;               // 770
inline constexpr int kMinesRightWallX = MinesCellLeft(7) + kViewWidth - 20; // 2223
inline constexpr int kMinesWallTop = kMinesCellTop + 20;

// Mechanisms and the Tessuk, by their x in the world (they stand on the floor).
inline constexpr int kMinesLeverX = MinesCellLeft(4) + 250;
inline constexpr int kMinesDoorX = MinesCellLeft(5) + 200;
inline constexpr int kMinesTessukX = MinesCellLeft(6) + 180;
inline constexpr int kMinesTargetDoorX = MinesCellLeft(7) + 150;

// The switch the lever toggles and the door reads.
inline constexpr int16_t kMinesDoorSwitch = 10;

} // namespace sample
