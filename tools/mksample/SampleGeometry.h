// Where things are in the sample world, shared by the path descriptions and the pictures drawn for them.
// World units; a camera cell is 375 x 260 and its picture shows the 368 x 240 units from the cell's origin.
#pragma once

#include "engine/world/MapRecord.h"

#include <cstdint>

namespace sample {

inline constexpr int kCellWidth = 375;
inline constexpr int kCellHeight = 260;
inline constexpr int kViewWidth = 368;
inline constexpr int kViewHeight = 240;

// A record's or a zone's rectangle from world units.
inline MapRect WorldRect(int left, int top, int right, int bottom)
{
    return MapRect{int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};
}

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
// Above the tunnel runs a gallery: cameras 8-11 in the row above, over cameras 4-7.
inline constexpr int kMinesUpperFirstCamera = 8;
inline constexpr int kMinesUpperRow = kMinesRow - 1;
inline constexpr int kMinesCameras[] = {4, 5, 6, 7, 8, 9, 10, 11};
inline constexpr bool MinesIsUpper(int camera)
{
    return camera >= kMinesUpperFirstCamera;
}
inline constexpr int MinesCellLeft(int camera)
{
    const int first = MinesIsUpper(camera) ? kMinesUpperFirstCamera : kMinesFirstCamera;
    return (kMinesFirstColumn + camera - first) * kCellWidth;
}
inline constexpr int kMinesCellTop = kMinesRow * kCellHeight; // 1300
inline constexpr int MinesCellTop(int camera)
{
    return (MinesIsUpper(camera) ? kMinesUpperRow : kMinesRow) * kCellHeight;
}

// One floor runs under all four cameras, closed by a wall at each end, broken by a gap in camera 6.
inline constexpr int kMinesFloorY = 1500;
inline constexpr int kMinesLeftWallX = MinesCellLeft(4) + 20;               // 770
inline constexpr int kMinesRightWallX = MinesCellLeft(7) + kViewWidth - 20; // 2223
inline constexpr int kMinesWallTop = kMinesCellTop + 20;

// Mechanisms and the Tessuk, by their x in the world (they stand on the floor).
inline constexpr int kMinesLeverX = MinesCellLeft(4) + 250;
inline constexpr int kMinesDoorX = MinesCellLeft(5) + 212;
inline constexpr int kMinesTessukX = MinesCellLeft(6) + 180;
inline constexpr int kMinesTargetDoorX = MinesCellLeft(7) + 162;

// The switch the lever toggles and the door reads.
inline constexpr int16_t kMinesDoorSwitch = 10;

// ---- The way round: up the scaffolds at the tunnel's end, left along the gallery, down the shaft ----
// A floor piece from left to right at height y; wooden ones are scaffolding planks, the others rock.
struct MinesFloor
{
    int left, right, y;
    bool wooden;
};
// Where the hero grabs a ledge (a Hoist from below, an Edge from a jump): the rectangle's top is the ledge's
// floor, its middle where he hangs. facing: 0 left, 1 right, 2 either.
struct MinesLedge
{
    bool edge; // an Edge (caught from a jump) rather than a Hoist
    int left, top, right, bottom;
    int facing;
    bool cameraTop; // a Hoist at the camera's top edge: grabbing it changes to the camera above
};
struct MinesArea
{
    int left, top, right, bottom;
};

// The tunnel's end: a plank floor at 1420 to climb onto, a higher one at 1370 under the shaft up (low enough
// that the hero standing on it is seen whole under the camera's top at 1300).
inline constexpr int kMinesGalleryY = kMinesCellTop - 45; // 1255
inline constexpr int kMinesGapLeft = 1712, kMinesGapRight = 1787; // the lips on steps
inline constexpr int kMinesScaffold2Y = 1370;
inline constexpr MinesFloor kMinesUpperFloors[] = {
    {1905, kMinesRightWallX, 1420, true},                 // first scaffold, walked under from the tunnel
    {2060, kMinesRightWallX, kMinesScaffold2Y, true},     // second scaffold, under the shaft
    {900, kMinesGapLeft, kMinesGalleryY, false},          // the gallery, left of the gap
    {kMinesGapRight, kMinesRightWallX, kMinesGalleryY, false}, // and right of it
    {1128, 1200, 1420, true},                              // the lookout plank over the guard's camera
};
// Each ledge's middle is a step of the hero's walk: he hangs there and stands there once up. Under the
// scaffolds one Hoist a step wide for every step, so that Up anywhere under one climbs it.
inline constexpr MinesLedge kMinesLedges[] = {
    {false, 1900, 1420, 1924, 1500, 1, false},                 // onto the first scaffold (hang, climb)
    {false, 1925, 1420, 1949, 1500, 1, false},
    {false, 1950, 1420, 1974, 1500, 1, false},
    {false, 1975, 1420, 1999, 1500, 1, false},
    {false, 2000, 1420, 2024, 1500, 1, false},
    {false, 2025, 1420, 2049, 1500, 1, false},
    {false, 2050, kMinesScaffold2Y, 2074, 1420, 1, false},     // onto the second (short: climbed at once)
    {false, 2075, kMinesScaffold2Y, 2099, 1420, 1, false},
    {false, 2100, kMinesScaffold2Y, 2124, 1420, 1, false},
    {false, 2150, kMinesCellTop, 2174, kMinesScaffold2Y, 1, true}, // up the shaft: the camera above
    {false, 2150, kMinesGalleryY, 2174, kMinesCellTop, 1, false},  // where that grab hangs
    {true, kMinesGapLeft - 8, kMinesGalleryY, kMinesGapLeft + 8, kMinesGalleryY + 40, 0, false},  // the gap's
    {true, kMinesGapRight - 8, kMinesGalleryY, kMinesGapRight + 8, kMinesGalleryY + 40, 1, false}, // two lips
    {false, 1125, 1420, 1149, 1500, 2, false},                 // onto the lookout plank
    {false, 1150, 1420, 1174, 1500, 2, false},
    {false, 1175, 1420, 1199, 1500, 2, false},
};
// A gap in the tunnel's floor in camera 6, jumped from either side.
inline constexpr int kMinesTunnelGapLeft = 1537, kMinesTunnelGapRight = 1587; // the lips on steps
inline constexpr MinesLedge kMinesTunnelEdges[] = {
    {true, kMinesTunnelGapLeft - 8, kMinesFloorY, kMinesTunnelGapLeft + 8, kMinesFloorY + 40, 0, false},
    {true, kMinesTunnelGapRight - 8, kMinesFloorY, kMinesTunnelGapRight + 8, kMinesFloorY + 40, 1, false},
};
// Falling into a gap kills; the drop from the gallery's end down the shaft to the start lands softly.
inline constexpr MinesArea kMinesDeadlyDrops[] = {
    // Below the reach of the lips (40 units under the floor), so that a jump that falls short is caught first.
    {kMinesGapLeft, kMinesGalleryY + 30, kMinesGapRight, kMinesCellTop - 1},
    {kMinesTunnelGapLeft, kMinesFloorY + 40, kMinesTunnelGapRight, kMinesFloorY + 59},
};
inline constexpr MinesArea kMinesSoftLanding{kMinesLeftWallX, kMinesFloorY - 20, 900, kMinesFloorY};
// The shafts through the tunnel's ceiling: above the start and above the second scaffold.
inline constexpr MinesArea kMinesShafts[] = {{kMinesLeftWallX, kMinesGalleryY, 900, kMinesCellTop + 60},
                                             {2140, kMinesGalleryY, kMinesRightWallX, kMinesScaffold2Y}};
// At the end of camera 4, out of the guard's hearing: a restore there never puts the hero under its gun.
inline constexpr int kMinesCheckpointX = MinesCellLeft(5) - 20;
inline constexpr int kMinesGapCheckpointX = MinesCellLeft(6) + 12;
inline constexpr int kMinesGalleryCheckpointX = MinesCellLeft(11) + 262; // a step left of the shaft's top

// ---- The bone vale's room (level 8, path 1, camera 1 in cell (2, 1)): between the depot's store yard and the
// brewery's end. A bone bag by the door he comes in by; a lever that opens the way out and sets the vale falling
// in, its bar meter counting down over it; rocks along the ceiling when the count runs out.
inline constexpr int kBoneValeLevel = 8, kBoneValePath = 1;
inline constexpr int kBoneValeLeft = 2 * kCellWidth, kBoneValeTop = kCellHeight;
inline constexpr int kBoneValeFloorY = kBoneValeTop + 200;
inline constexpr int kBoneValeArrivalX = kBoneValeLeft + 63; // where the level list puts him too
inline constexpr int kBoneValeBagX = kBoneValeLeft + 137; // on a step
inline constexpr int kBoneValeLeverX = kBoneValeLeft + 262; // on a step: pulled from the step either side
inline constexpr int kBoneValeExitX = kBoneValeLeft + 312; // on a step, where the door snaps to
inline constexpr int16_t kBoneValeSwitch = 190;
inline constexpr int16_t kBoneValeCountdownSeconds = 20;
// The way on's own switch: it turns it on, with a fanfare, once the lever is pulled.
inline constexpr int16_t kBoneValeExitSwitch = 191;

// The depot's workers' hall (level 5, path 2): the door he comes in by, one of the depot's hub doors.
inline constexpr int16_t kDepotHallArrivalId = 30004;

} // namespace sample
