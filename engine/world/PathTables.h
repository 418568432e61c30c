// The program's per-path tables (extent, cell size, record area, collision lines, record origin, area id).
// They are the one source of these values: the engine reads them and the data kit writes every 'Path'
// resource from them, so the two can never disagree.
#pragma once

#include <cstddef>
#include <cstdint>

struct MapRecordFactoryTable;
class CollisionLines;
struct CollisionInfo;

inline constexpr int16_t kCameraCellWidth = 375;
inline constexpr int16_t kCameraCellHeight = 260;
inline constexpr uint32_t kCameraCellNameSize = 8;
inline constexpr uint32_t kCollisionLineSize = 20;

struct PathInfo
{
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
    int16_t cameraWidth;
    int16_t cameraHeight;
    int16_t cellWidthCopy; // not read
    int16_t cellHeightCopy;
    uint32_t recordsOffset;
    uint32_t cameraIndexOffset;
    int16_t recordOriginX;
    int16_t recordOriginY;
    const MapRecordFactoryTable* factories; // indexed by MapRecordType
    uint32_t unused;
};

using CollisionLinesCreateFn = CollisionLines* (*)(const CollisionInfo* info, const uint8_t* pathData, size_t size);

struct CollisionInfo
{
    CollisionLinesCreateFn create;
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
    uint32_t linesOffset; // from the start of the 'Path' data
    uint32_t lineCount;
    uint32_t cellWidth;
    uint32_t cellHeight;
    uint32_t zero;
};

struct PathEntry
{
    const char* fileName;
    const PathInfo* pathInfo;
    const CollisionInfo* collisionInfo;
    uint8_t areaId;
    uint8_t discFiles[3]; // not read
};

// What a path's tables are made from. The offsets follow: the camera grid, then the lines, then the
// record area, then the cell index.
struct PathLayout
{
    int16_t right;
    int16_t bottom;
    uint32_t lineCount;
    uint32_t recordAreaSize;
    int16_t recordOriginX;
    int16_t recordOriginY;
    uint8_t areaId;
};

constexpr uint32_t PathLayout_CellCount(const PathLayout& l)
{
    return uint32_t(l.right / kCameraCellWidth) * uint32_t(l.bottom / kCameraCellHeight);
}
constexpr uint32_t PathLayout_LinesOffset(const PathLayout& l)
{
    return PathLayout_CellCount(l) * kCameraCellNameSize;
}
constexpr uint32_t PathLayout_RecordsOffset(const PathLayout& l)
{
    return PathLayout_LinesOffset(l) + l.lineCount * kCollisionLineSize;
}
constexpr uint32_t PathLayout_CameraIndexOffset(const PathLayout& l)
{
    return PathLayout_RecordsOffset(l) + l.recordAreaSize;
}
// Size of the whole 'Path' data (without its resource header).
constexpr uint32_t PathLayout_DataSize(const PathLayout& l)
{
    return PathLayout_CameraIndexOffset(l) + PathLayout_CellCount(l) * 4;
}

CollisionLines* CollisionLines_Create(const CollisionInfo* info, const uint8_t* pathData, size_t size);
extern MapRecordFactoryTable gMapRecordFactories;

constexpr PathInfo PathInfo_FromLayout(const PathLayout& l)
{
    return PathInfo{0,
                    0,
                    l.right,
                    l.bottom,
                    kCameraCellWidth,
                    kCameraCellHeight,
                    kCameraCellWidth,
                    kCameraCellHeight,
                    PathLayout_RecordsOffset(l),
                    PathLayout_CameraIndexOffset(l),
                    l.recordOriginX,
                    l.recordOriginY,
                    &gMapRecordFactories,
                    0};
}
constexpr CollisionInfo CollisionInfo_FromLayout(const PathLayout& l)
{
    return CollisionInfo{&CollisionLines_Create,
                         0,
                         0,
                         l.right,
                         l.bottom,
                         PathLayout_LinesOffset(l),
                         l.lineCount,
                         uint32_t(kCameraCellWidth),
                         uint32_t(kCameraCellHeight),
                         0};
}

// Each level's path table, indexed by path number (entry 0 empty), for the level table.
extern const PathEntry gPathEntriesST[];
extern const PathEntry gPathEntriesMI[];
extern const PathEntry gPathEntriesNE[];
extern const PathEntry gPathEntriesPV[];
extern const PathEntry gPathEntriesSV[];
extern const PathEntry gPathEntriesFD[];
extern const PathEntry gPathEntriesBA[];
extern const PathEntry gPathEntriesBW[];
extern const PathEntry gPathEntriesBR[];
extern const PathEntry gPathEntriesBM[];
extern const PathEntry gPathEntriesTL[];
extern const PathEntry gPathEntriesCR[];
