// The per-path rows of every level: one layout per path, from which the engine's PathInfo and
// CollisionInfo and the data kit's 'Path' resources are both made.
#include "engine/world/PathTables.h"

#include <array>

#include "engine/world/MapRecordFactory.h"

namespace {

// Paths that the data set does not describe in detail get a small 3 x 3 grid with room for 16 lines and
// 1,024 bytes of records.
constexpr PathLayout Small(uint8_t areaId)
{
    // Values go in by position: right edge, bottom edge, line count, record bytes, record origin x
    // and y, area id. Cells are 375 by 260, so 1125 / 375 and 780 / 260 give the 3 x 3 grid, whose
    // nine names of 8 bytes take 72 bytes. Changing the size to something that is not a multiple
    // of a cell would lose the remainder in PathData's grid division.
    return PathLayout{1125, 780, 16, 1024, 0, 0, areaId};
}
// One whose record origin takes the level list's start there (stored coordinates) to a floor of the data set's
// place.
constexpr PathLayout SmallFrom(uint8_t areaId, int16_t originX, int16_t originY)
{
    // Same grid, line count and record room as Small; only the origin differs, so a change to the
    // common numbers has to be made in both functions.
    return PathLayout{1125, 780, 16, 1024, originX, originY, areaId};
}

// The length N is taken from the layout array itself, so the result has one row per layout and the
// two cannot drift apart in size.
template <size_t N> constexpr std::array<PathInfo, N> MakeInfos(const PathLayout (&layouts)[N])
{
    // The braces give each element a defined value, which matters for slot 0, since the loop does
    // not write it.
    std::array<PathInfo, N> infos{};
    // Starts at 1 because row 0 of a layout is an empty placeholder. Path numbers then index the
    // arrays directly: path 6 is infos[6], with nothing to subtract.
    for (size_t i = 1; i < N; ++i) {
        infos[i] = PathInfo_FromLayout(layouts[i]);
    }
    return infos;
}
// Built from the same layouts as the infos, so the collision lines and the records of a path are
// placed by one set of numbers. Editing a layout row moves both together.
template <size_t N> constexpr std::array<CollisionInfo, N> MakeCollision(const PathLayout (&layouts)[N])
{
    std::array<CollisionInfo, N> infos{};
    // Slot 0 is passed over here too, which keeps collision row i beside info row i.
    for (size_t i = 1; i < N; ++i) {
        infos[i] = CollisionInfo_FromLayout(layouts[i]);
    }
    return infos;
}

// ST: 1 path.
constexpr PathLayout kLayoutST[] = {
    {},
    {2625, 2340, 0, 156, 375, 260, 1},
};
// 2625 / 375 = 7 columns and 2340 / 260 = 9 rows make 63 cells. Their names end at byte 504, and
// the 156 bytes of records run from there to 660, where the cell index starts.
constexpr auto kInfoST = MakeInfos(kLayoutST);
// This path has no lines, so its line block is empty and the records begin at the same offset as
// the lines.
constexpr auto kLinesST = MakeCollision(kLayoutST);

// MI: 12 paths.
constexpr PathLayout kLayoutMI[] = {
    {},       {5625, 2340, 95, 8816, 1875, 0, 4},
    Small(4), Small(4),
    Small(40), Small(4),
    SmallFrom(4, 2875, 1825), Small(4),
    Small(4), Small(4),
    Small(4), Small(4),
    Small(4),
};
// Path 1 is the large one: 15 x 9 cells and 8,816 bytes of records. Path 4 carries area 40, the
// number used by the FD rows, while the others carry 4. Path 6 is the only small one with an
// origin.
constexpr auto kInfoMI = MakeInfos(kLayoutMI);
// 95 lines for path 1 and 16 for each of the small paths.
constexpr auto kLinesMI = MakeCollision(kLayoutMI);

// NE: 7 paths.
constexpr PathLayout kLayoutNE[] = {
    {}, Small(18), SmallFrom(18, 2825, 1208), Small(18), Small(18), Small(18), Small(18), Small(18),
};
// Only path 2 has an origin. Its 2825, 1208 lies beyond the path's own 1125 x 780 grid, so an
// origin is not limited to positions inside the grid.
constexpr auto kInfoNE = MakeInfos(kLayoutNE);
constexpr auto kLinesNE = MakeCollision(kLayoutNE);

// PV: 15 paths.
constexpr PathLayout kLayoutPV[] = {
    {},        SmallFrom(22, 0, 467), Small(22), Small(22), Small(22), Small(22), Small(22), Small(22),
    Small(22), Small(22), Small(22), Small(22), Small(22), Small(22), Small(22), Small(22),
};
// Path 1 sets only the y origin, 467; its x stays 0, as in the rows made by Small.
constexpr auto kInfoPV = MakeInfos(kLayoutPV);
constexpr auto kLinesPV = MakeCollision(kLayoutPV);

// SV: 14 paths.
constexpr PathLayout kLayoutSV[] = {
    {},        Small(26), Small(26), Small(26), Small(26), Small(26), SmallFrom(26, 0, 423), Small(26),
    Small(26), SmallFrom(26, 1125, 100), Small(26), Small(26), Small(26), Small(26), Small(26),
};
// Two rows have an origin: path 6 at 0, 423 and path 9 at 1125, 100. The rest differ in nothing
// but their position in the array.
constexpr auto kInfoSV = MakeInfos(kLayoutSV);
constexpr auto kLinesSV = MakeCollision(kLayoutSV);

// FD: 14 paths.
constexpr PathLayout kLayoutFD[] = {
    {},        SmallFrom(40, 4483, 792), Small(40), Small(40), Small(40), Small(40), Small(40), Small(40),
    Small(40), Small(40), Small(40), SmallFrom(40, 1530, 1210), Small(40), Small(40), Small(40),
};
// Paths 1 and 11 have origins. Both are found by position, so a row added ahead of them would hand
// their origins to other path numbers.
constexpr auto kInfoFD = MakeInfos(kLayoutFD);
constexpr auto kLinesFD = MakeCollision(kLayoutFD);

// BA: 16 paths.
constexpr PathLayout kLayoutBA[] = {
    {},         SmallFrom(94, 1125, 1201), Small(94), Small(94), Small(94), Small(94), Small(94), Small(94), Small(94),
    Small(108), Small(108), SmallFrom(108, 0, 682), Small(108), Small(108), Small(108), Small(108), Small(108),
};
// The area changes halfway: paths 1 to 8 carry 94 and paths 9 to 16 carry 108. Each half has one
// origin, on path 1 and on path 11.
constexpr auto kInfoBA = MakeInfos(kLayoutBA);
constexpr auto kLinesBA = MakeCollision(kLayoutBA);

// BW: 14 paths.
constexpr PathLayout kLayoutBW[] = {
    {},        Small(68), Small(68), Small(68), Small(68), Small(68), Small(68), Small(68),
    Small(68), Small(68), Small(68), Small(68), Small(68), Small(68), Small(68),
};
// All 14 layouts are equal, so the infos are equal as well; the path number and the file name in
// the entry table tell them apart.
constexpr auto kInfoBW = MakeInfos(kLayoutBW);
constexpr auto kLinesBW = MakeCollision(kLayoutBW);

// BR: 29 paths.
constexpr PathLayout kLayoutBR[] = {
    {},        Small(74), Small(74), Small(74), Small(74), Small(74), Small(74), Small(74), Small(74), Small(74),
    Small(74), Small(74), Small(74), Small(74), Small(74), Small(74), SmallFrom(74, 1125, 782), Small(74), Small(74),
    Small(74), Small(74), Small(74), Small(74), Small(74), Small(74), Small(74), Small(74), Small(74), Small(74),
    Small(74), Small(74),
};
// A single row has an origin, 1125, 782; the others are plain Small rows of area 74.
constexpr auto kInfoBR = MakeInfos(kLayoutBR);
constexpr auto kLinesBR = MakeCollision(kLayoutBR);

// BM: 1 path.
constexpr PathLayout kLayoutBM[] = {
    {},
    SmallFrom(100, 400, 788),
};
// One path still needs an array of two rows, because row 0 is the placeholder.
constexpr auto kInfoBM = MakeInfos(kLayoutBM);
constexpr auto kLinesBM = MakeCollision(kLayoutBM);

// TL: 2 paths.
constexpr PathLayout kLayoutTL[] = {
    {},
    Small(2),
    Small(2),
};
// Both paths use the plain small grid with area 2 and no origin.
constexpr auto kInfoTL = MakeInfos(kLayoutTL);
constexpr auto kLinesTL = MakeCollision(kLayoutTL);

// CR: 2 paths; the credits roll shows 36 cameras of path 1 (6 x 6 cells) and 22 of path 2 (5 x 5).
constexpr PathLayout kLayoutCR[] = {
    {},
    {2250, 1560, 16, 1024, 0, 0, 3},
    {1875, 1300, 16, 1024, 0, 0, 3},
};
// 2250 / 375 and 1560 / 260 give 6 x 6 = 36 cells, just enough for the 36 cameras. 1875 / 375 and
// 1300 / 260 give 25 cells, three more than the 22 cameras of path 2 need.
constexpr auto kInfoCR = MakeInfos(kLayoutCR);
// Both rows have 16 lines although their grids differ in size.
constexpr auto kLinesCR = MakeCollision(kLayoutCR);

// The rows whose values the level data fixes.
static_assert(kInfoST[1].right == 2625 && kInfoST[1].bottom == 2340 && kInfoST[1].recordsOffset == 504 &&
              kInfoST[1].cameraIndexOffset == 660 && kInfoST[1].recordOriginX == 375 &&
              kInfoST[1].recordOriginY == 260);
// The line block starts right behind the names: 63 cells x 8 bytes = 504. With no lines,
// recordsOffset above has the same value.
static_assert(kLinesST[1].lineCount == 0 && kLinesST[1].linesOffset == 504);
// 135 names of 8 bytes end at 1080, and 95 lines take the 1,900 bytes up to 2980. Adding 8,816
// bytes of records gives 11796 for the index. A changed layout rule or row stops the build here.
static_assert(kInfoMI[1].right == 5625 && kInfoMI[1].bottom == 2340 && kInfoMI[1].recordsOffset == 2980 &&
              kInfoMI[1].cameraIndexOffset == 11796 && kInfoMI[1].recordOriginX == 1875 &&
              kInfoMI[1].recordOriginY == 0);
// Together with recordsOffset this fixes the size of a line: (2980 - 1080) / 95 = 20 bytes.
static_assert(kLinesMI[1].lineCount == 95 && kLinesMI[1].linesOffset == 1080);

} // namespace

// Each row joins a path's file name with its info, its collision info and its area id. The
// pointers lead to constexpr arrays with static storage, so they stay valid for the whole run. Row
// 0 is empty, as in the layouts.
const PathEntry gPathEntriesST[] = {
    {},
    {"STP1.BLY", &kInfoST[1], &kLinesST[1], kLayoutST[1].areaId, {0, 0, 0}},
};
// The path number in a file name has no leading zero, MIP1 and then MIP10, unlike the two path
// digits in a camera cell name such as MIP01C05.
const PathEntry gPathEntriesMI[] = {
    {},
    {"MIP1.BLY", &kInfoMI[1], &kLinesMI[1], kLayoutMI[1].areaId, {0, 0, 0}},
    {"MIP2.BLY", &kInfoMI[2], &kLinesMI[2], kLayoutMI[2].areaId, {0, 0, 0}},
    {"MIP3.BLY", &kInfoMI[3], &kLinesMI[3], kLayoutMI[3].areaId, {0, 0, 0}},
    {"MIP4.BLY", &kInfoMI[4], &kLinesMI[4], kLayoutMI[4].areaId, {0, 0, 0}},
    {"MIP5.BLY", &kInfoMI[5], &kLinesMI[5], kLayoutMI[5].areaId, {0, 0, 0}},
    {"MIP6.BLY", &kInfoMI[6], &kLinesMI[6], kLayoutMI[6].areaId, {0, 0, 0}},
    {"MIP7.BLY", &kInfoMI[7], &kLinesMI[7], kLayoutMI[7].areaId, {0, 0, 0}},
    {"MIP8.BLY", &kInfoMI[8], &kLinesMI[8], kLayoutMI[8].areaId, {0, 0, 0}},
    {"MIP9.BLY", &kInfoMI[9], &kLinesMI[9], kLayoutMI[9].areaId, {0, 0, 0}},
    {"MIP10.BLY", &kInfoMI[10], &kLinesMI[10], kLayoutMI[10].areaId, {0, 0, 0}},
    {"MIP11.BLY", &kInfoMI[11], &kLinesMI[11], kLayoutMI[11].areaId, {0, 0, 0}},
    {"MIP12.BLY", &kInfoMI[12], &kLinesMI[12], kLayoutMI[12].areaId, {0, 0, 0}},
};
// A row uses its path number four times: in the file name, in both pointers and in the area
// lookup. All four must be the same as the row's position, or a path would load one file and be
// read with another's layout.
const PathEntry gPathEntriesNE[] = {
    {},
    {"NEP1.BLY", &kInfoNE[1], &kLinesNE[1], kLayoutNE[1].areaId, {0, 0, 0}},
    {"NEP2.BLY", &kInfoNE[2], &kLinesNE[2], kLayoutNE[2].areaId, {0, 0, 0}},
    {"NEP3.BLY", &kInfoNE[3], &kLinesNE[3], kLayoutNE[3].areaId, {0, 0, 0}},
    {"NEP4.BLY", &kInfoNE[4], &kLinesNE[4], kLayoutNE[4].areaId, {0, 0, 0}},
    {"NEP5.BLY", &kInfoNE[5], &kLinesNE[5], kLayoutNE[5].areaId, {0, 0, 0}},
    {"NEP6.BLY", &kInfoNE[6], &kLinesNE[6], kLayoutNE[6].areaId, {0, 0, 0}},
    {"NEP7.BLY", &kInfoNE[7], &kLinesNE[7], kLayoutNE[7].areaId, {0, 0, 0}},
};
// The area id is read from the layout and not typed again, so changing it there is enough.
const PathEntry gPathEntriesPV[] = {
    {},
    {"PVP1.BLY", &kInfoPV[1], &kLinesPV[1], kLayoutPV[1].areaId, {0, 0, 0}},
    {"PVP2.BLY", &kInfoPV[2], &kLinesPV[2], kLayoutPV[2].areaId, {0, 0, 0}},
    {"PVP3.BLY", &kInfoPV[3], &kLinesPV[3], kLayoutPV[3].areaId, {0, 0, 0}},
    {"PVP4.BLY", &kInfoPV[4], &kLinesPV[4], kLayoutPV[4].areaId, {0, 0, 0}},
    {"PVP5.BLY", &kInfoPV[5], &kLinesPV[5], kLayoutPV[5].areaId, {0, 0, 0}},
    {"PVP6.BLY", &kInfoPV[6], &kLinesPV[6], kLayoutPV[6].areaId, {0, 0, 0}},
    {"PVP7.BLY", &kInfoPV[7], &kLinesPV[7], kLayoutPV[7].areaId, {0, 0, 0}},
    {"PVP8.BLY", &kInfoPV[8], &kLinesPV[8], kLayoutPV[8].areaId, {0, 0, 0}},
    {"PVP9.BLY", &kInfoPV[9], &kLinesPV[9], kLayoutPV[9].areaId, {0, 0, 0}},
    {"PVP10.BLY", &kInfoPV[10], &kLinesPV[10], kLayoutPV[10].areaId, {0, 0, 0}},
    {"PVP11.BLY", &kInfoPV[11], &kLinesPV[11], kLayoutPV[11].areaId, {0, 0, 0}},
    {"PVP12.BLY", &kInfoPV[12], &kLinesPV[12], kLayoutPV[12].areaId, {0, 0, 0}},
    {"PVP13.BLY", &kInfoPV[13], &kLinesPV[13], kLayoutPV[13].areaId, {0, 0, 0}},
    {"PVP14.BLY", &kInfoPV[14], &kLinesPV[14], kLayoutPV[14].areaId, {0, 0, 0}},
    {"PVP15.BLY", &kInfoPV[15], &kLinesPV[15], kLayoutPV[15].areaId, {0, 0, 0}},
};
// The origins of paths 6 and 9 are not visible here; they travel inside the infos that the rows
// point to.
const PathEntry gPathEntriesSV[] = {
    {},
    {"SVP1.BLY", &kInfoSV[1], &kLinesSV[1], kLayoutSV[1].areaId, {0, 0, 0}},
    {"SVP2.BLY", &kInfoSV[2], &kLinesSV[2], kLayoutSV[2].areaId, {0, 0, 0}},
    {"SVP3.BLY", &kInfoSV[3], &kLinesSV[3], kLayoutSV[3].areaId, {0, 0, 0}},
    {"SVP4.BLY", &kInfoSV[4], &kLinesSV[4], kLayoutSV[4].areaId, {0, 0, 0}},
    {"SVP5.BLY", &kInfoSV[5], &kLinesSV[5], kLayoutSV[5].areaId, {0, 0, 0}},
    {"SVP6.BLY", &kInfoSV[6], &kLinesSV[6], kLayoutSV[6].areaId, {0, 0, 0}},
    {"SVP7.BLY", &kInfoSV[7], &kLinesSV[7], kLayoutSV[7].areaId, {0, 0, 0}},
    {"SVP8.BLY", &kInfoSV[8], &kLinesSV[8], kLayoutSV[8].areaId, {0, 0, 0}},
    {"SVP9.BLY", &kInfoSV[9], &kLinesSV[9], kLayoutSV[9].areaId, {0, 0, 0}},
    {"SVP10.BLY", &kInfoSV[10], &kLinesSV[10], kLayoutSV[10].areaId, {0, 0, 0}},
    {"SVP11.BLY", &kInfoSV[11], &kLinesSV[11], kLayoutSV[11].areaId, {0, 0, 0}},
    {"SVP12.BLY", &kInfoSV[12], &kLinesSV[12], kLayoutSV[12].areaId, {0, 0, 0}},
    {"SVP13.BLY", &kInfoSV[13], &kLinesSV[13], kLayoutSV[13].areaId, {0, 0, 0}},
    {"SVP14.BLY", &kInfoSV[14], &kLinesSV[14], kLayoutSV[14].areaId, {0, 0, 0}},
};
// 14 is the last index of the FD arrays. A further row here needs its layout row first, since the
// pointers are taken by index.
const PathEntry gPathEntriesFD[] = {
    {},
    {"FDP1.BLY", &kInfoFD[1], &kLinesFD[1], kLayoutFD[1].areaId, {0, 0, 0}},
    {"FDP2.BLY", &kInfoFD[2], &kLinesFD[2], kLayoutFD[2].areaId, {0, 0, 0}},
    {"FDP3.BLY", &kInfoFD[3], &kLinesFD[3], kLayoutFD[3].areaId, {0, 0, 0}},
    {"FDP4.BLY", &kInfoFD[4], &kLinesFD[4], kLayoutFD[4].areaId, {0, 0, 0}},
    {"FDP5.BLY", &kInfoFD[5], &kLinesFD[5], kLayoutFD[5].areaId, {0, 0, 0}},
    {"FDP6.BLY", &kInfoFD[6], &kLinesFD[6], kLayoutFD[6].areaId, {0, 0, 0}},
    {"FDP7.BLY", &kInfoFD[7], &kLinesFD[7], kLayoutFD[7].areaId, {0, 0, 0}},
    {"FDP8.BLY", &kInfoFD[8], &kLinesFD[8], kLayoutFD[8].areaId, {0, 0, 0}},
    {"FDP9.BLY", &kInfoFD[9], &kLinesFD[9], kLayoutFD[9].areaId, {0, 0, 0}},
    {"FDP10.BLY", &kInfoFD[10], &kLinesFD[10], kLayoutFD[10].areaId, {0, 0, 0}},
    {"FDP11.BLY", &kInfoFD[11], &kLinesFD[11], kLayoutFD[11].areaId, {0, 0, 0}},
    {"FDP12.BLY", &kInfoFD[12], &kLinesFD[12], kLayoutFD[12].areaId, {0, 0, 0}},
    {"FDP13.BLY", &kInfoFD[13], &kLinesFD[13], kLayoutFD[13].areaId, {0, 0, 0}},
    {"FDP14.BLY", &kInfoFD[14], &kLinesFD[14], kLayoutFD[14].areaId, {0, 0, 0}},
};
// The step from area 94 to 108 reaches this table through the layouts, between rows 8 and 9.
const PathEntry gPathEntriesBA[] = {
    {},
    {"BAP1.BLY", &kInfoBA[1], &kLinesBA[1], kLayoutBA[1].areaId, {0, 0, 0}},
    {"BAP2.BLY", &kInfoBA[2], &kLinesBA[2], kLayoutBA[2].areaId, {0, 0, 0}},
    {"BAP3.BLY", &kInfoBA[3], &kLinesBA[3], kLayoutBA[3].areaId, {0, 0, 0}},
    {"BAP4.BLY", &kInfoBA[4], &kLinesBA[4], kLayoutBA[4].areaId, {0, 0, 0}},
    {"BAP5.BLY", &kInfoBA[5], &kLinesBA[5], kLayoutBA[5].areaId, {0, 0, 0}},
    {"BAP6.BLY", &kInfoBA[6], &kLinesBA[6], kLayoutBA[6].areaId, {0, 0, 0}},
    {"BAP7.BLY", &kInfoBA[7], &kLinesBA[7], kLayoutBA[7].areaId, {0, 0, 0}},
    {"BAP8.BLY", &kInfoBA[8], &kLinesBA[8], kLayoutBA[8].areaId, {0, 0, 0}},
    {"BAP9.BLY", &kInfoBA[9], &kLinesBA[9], kLayoutBA[9].areaId, {0, 0, 0}},
    {"BAP10.BLY", &kInfoBA[10], &kLinesBA[10], kLayoutBA[10].areaId, {0, 0, 0}},
    {"BAP11.BLY", &kInfoBA[11], &kLinesBA[11], kLayoutBA[11].areaId, {0, 0, 0}},
    {"BAP12.BLY", &kInfoBA[12], &kLinesBA[12], kLayoutBA[12].areaId, {0, 0, 0}},
    {"BAP13.BLY", &kInfoBA[13], &kLinesBA[13], kLayoutBA[13].areaId, {0, 0, 0}},
    {"BAP14.BLY", &kInfoBA[14], &kLinesBA[14], kLayoutBA[14].areaId, {0, 0, 0}},
    {"BAP15.BLY", &kInfoBA[15], &kLinesBA[15], kLayoutBA[15].areaId, {0, 0, 0}},
    {"BAP16.BLY", &kInfoBA[16], &kLinesBA[16], kLayoutBA[16].areaId, {0, 0, 0}},
};
// The infos behind these rows hold equal values but are separate objects, so one path can be given
// its own layout without touching the others.
const PathEntry gPathEntriesBW[] = {
    {},
    {"BWP1.BLY", &kInfoBW[1], &kLinesBW[1], kLayoutBW[1].areaId, {0, 0, 0}},
    {"BWP2.BLY", &kInfoBW[2], &kLinesBW[2], kLayoutBW[2].areaId, {0, 0, 0}},
    {"BWP3.BLY", &kInfoBW[3], &kLinesBW[3], kLayoutBW[3].areaId, {0, 0, 0}},
    {"BWP4.BLY", &kInfoBW[4], &kLinesBW[4], kLayoutBW[4].areaId, {0, 0, 0}},
    {"BWP5.BLY", &kInfoBW[5], &kLinesBW[5], kLayoutBW[5].areaId, {0, 0, 0}},
    {"BWP6.BLY", &kInfoBW[6], &kLinesBW[6], kLayoutBW[6].areaId, {0, 0, 0}},
    {"BWP7.BLY", &kInfoBW[7], &kLinesBW[7], kLayoutBW[7].areaId, {0, 0, 0}},
    {"BWP8.BLY", &kInfoBW[8], &kLinesBW[8], kLayoutBW[8].areaId, {0, 0, 0}},
    {"BWP9.BLY", &kInfoBW[9], &kLinesBW[9], kLayoutBW[9].areaId, {0, 0, 0}},
    {"BWP10.BLY", &kInfoBW[10], &kLinesBW[10], kLayoutBW[10].areaId, {0, 0, 0}},
    {"BWP11.BLY", &kInfoBW[11], &kLinesBW[11], kLayoutBW[11].areaId, {0, 0, 0}},
    {"BWP12.BLY", &kInfoBW[12], &kLinesBW[12], kLayoutBW[12].areaId, {0, 0, 0}},
    {"BWP13.BLY", &kInfoBW[13], &kLinesBW[13], kLayoutBW[13].areaId, {0, 0, 0}},
    {"BWP14.BLY", &kInfoBW[14], &kLinesBW[14], kLayoutBW[14].areaId, {0, 0, 0}},
};
// The longest table. A new path belongs at the end of both this table and the layouts; one put in
// the middle would renumber each path after it.
const PathEntry gPathEntriesBR[] = {
    {},
    {"BRP1.BLY", &kInfoBR[1], &kLinesBR[1], kLayoutBR[1].areaId, {0, 0, 0}},
    {"BRP2.BLY", &kInfoBR[2], &kLinesBR[2], kLayoutBR[2].areaId, {0, 0, 0}},
    {"BRP3.BLY", &kInfoBR[3], &kLinesBR[3], kLayoutBR[3].areaId, {0, 0, 0}},
    {"BRP4.BLY", &kInfoBR[4], &kLinesBR[4], kLayoutBR[4].areaId, {0, 0, 0}},
    {"BRP5.BLY", &kInfoBR[5], &kLinesBR[5], kLayoutBR[5].areaId, {0, 0, 0}},
    {"BRP6.BLY", &kInfoBR[6], &kLinesBR[6], kLayoutBR[6].areaId, {0, 0, 0}},
    {"BRP7.BLY", &kInfoBR[7], &kLinesBR[7], kLayoutBR[7].areaId, {0, 0, 0}},
    {"BRP8.BLY", &kInfoBR[8], &kLinesBR[8], kLayoutBR[8].areaId, {0, 0, 0}},
    {"BRP9.BLY", &kInfoBR[9], &kLinesBR[9], kLayoutBR[9].areaId, {0, 0, 0}},
    {"BRP10.BLY", &kInfoBR[10], &kLinesBR[10], kLayoutBR[10].areaId, {0, 0, 0}},
    {"BRP11.BLY", &kInfoBR[11], &kLinesBR[11], kLayoutBR[11].areaId, {0, 0, 0}},
    {"BRP12.BLY", &kInfoBR[12], &kLinesBR[12], kLayoutBR[12].areaId, {0, 0, 0}},
    {"BRP13.BLY", &kInfoBR[13], &kLinesBR[13], kLayoutBR[13].areaId, {0, 0, 0}},
    {"BRP14.BLY", &kInfoBR[14], &kLinesBR[14], kLayoutBR[14].areaId, {0, 0, 0}},
    {"BRP15.BLY", &kInfoBR[15], &kLinesBR[15], kLayoutBR[15].areaId, {0, 0, 0}},
    {"BRP16.BLY", &kInfoBR[16], &kLinesBR[16], kLayoutBR[16].areaId, {0, 0, 0}},
    {"BRP17.BLY", &kInfoBR[17], &kLinesBR[17], kLayoutBR[17].areaId, {0, 0, 0}},
    {"BRP18.BLY", &kInfoBR[18], &kLinesBR[18], kLayoutBR[18].areaId, {0, 0, 0}},
    {"BRP19.BLY", &kInfoBR[19], &kLinesBR[19], kLayoutBR[19].areaId, {0, 0, 0}},
    {"BRP20.BLY", &kInfoBR[20], &kLinesBR[20], kLayoutBR[20].areaId, {0, 0, 0}},
    {"BRP21.BLY", &kInfoBR[21], &kLinesBR[21], kLayoutBR[21].areaId, {0, 0, 0}},
    {"BRP22.BLY", &kInfoBR[22], &kLinesBR[22], kLayoutBR[22].areaId, {0, 0, 0}},
    {"BRP23.BLY", &kInfoBR[23], &kLinesBR[23], kLayoutBR[23].areaId, {0, 0, 0}},
    {"BRP24.BLY", &kInfoBR[24], &kLinesBR[24], kLayoutBR[24].areaId, {0, 0, 0}},
    {"BRP25.BLY", &kInfoBR[25], &kLinesBR[25], kLayoutBR[25].areaId, {0, 0, 0}},
    {"BRP26.BLY", &kInfoBR[26], &kLinesBR[26], kLayoutBR[26].areaId, {0, 0, 0}},
    {"BRP27.BLY", &kInfoBR[27], &kLinesBR[27], kLayoutBR[27].areaId, {0, 0, 0}},
    {"BRP28.BLY", &kInfoBR[28], &kLinesBR[28], kLayoutBR[28].areaId, {0, 0, 0}},
    {"BRP29.BLY", &kInfoBR[29], &kLinesBR[29], kLayoutBR[29].areaId, {0, 0, 0}},
};
// Index 1 is the only usable row.
const PathEntry gPathEntriesBM[] = {
    {},
    {"BMP1.BLY", &kInfoBM[1], &kLinesBM[1], kLayoutBM[1].areaId, {0, 0, 0}},
};
// Two rows with equal layouts, told apart by file name and by the objects they point to.
const PathEntry gPathEntriesTL[] = {
    {},
    {"TLP1.BLY", &kInfoTL[1], &kLinesTL[1], kLayoutTL[1].areaId, {0, 0, 0}},
    {"TLP2.BLY", &kInfoTL[2], &kLinesTL[2], kLayoutTL[2].areaId, {0, 0, 0}},
};
// These two rows lead to grids of different size, 6 x 6 and 5 x 5, so a cell number of one path
// does not name the same column and row in the other: cell 6 is (0, 1) in the first and (1, 1) in
// the second.
const PathEntry gPathEntriesCR[] = {
    {},
    {"CRP1.BLY", &kInfoCR[1], &kLinesCR[1], kLayoutCR[1].areaId, {0, 0, 0}},
    {"CRP2.BLY", &kInfoCR[2], &kLinesCR[2], kLayoutCR[2].areaId, {0, 0, 0}},
};
