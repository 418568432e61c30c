// The current path's view of its 'Path' resource: camera grid, map records by point, rectangle, type and
// camera cell, and record ids. Every 'Path' is checked whole before it is bound, so the queries never
// read outside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Units.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/world/MapRecord.h"
#include "engine/world/PathTables.h"

inline constexpr uint32_t kResourceTypePath = ResourceType_Make("Path");

// Checks 'Path' data (without its resource header) against its PathInfo: the camera grid and its names,
// the record area and the cell index inside the data, every cell's records (length, type, inside the
// area, ended by a LastInCell record). On failure *error (when given) names the first fault.
bool PathData_Validate(const PathInfo* info, const uint8_t* data, size_t size, const char** error);

class PathData
{
public:
    PathData() = default;
    ~PathData();
    PathData(const PathData&) = delete;
    PathData& operator=(const PathData&) = delete;

    // Releases the 'Path' handle and clears every field.
    void Free();
    // Binds a 'Path' resource of the heap: releases the old handle, checks the new data and takes a
    // reference to it. A bad 'Path' is refused (reported, nothing bound, false).
    bool Init(const PathInfo* info, int level, int path, int camera, ResourceHandle handle);
    // The same over bytes outside the heap (tools and tests); they must stay in place while bound.
    bool Bind(const PathInfo* info, int level, int path, int camera, uint8_t* data, size_t size);
    bool IsBound() const { return pathInfo != nullptr; }

    // First record (after `after`, when given) of the cell of the rectangle's centre that overlaps the
    // 16.16 rectangle. x1 or y1 negative: any record of the cell; x2 or y2 negative: a point query.
    MapRecord FindRecordAt(MapRecord after, Fixed16 x1, Fixed16 y1, Fixed16 x2, Fixed16 y2) const;
    // First record of the type in the centre's cell that overlaps the rectangle (whole units, any order).
    MapRecord FindRecordOfTypeAt(WholeUnits x1, WholeUnits y1, WholeUnits x2, WholeUnits y2, MapRecordType type) const;
    // First record of the cell at (dx, dy) from the current camera's cell.
    MapRecord FirstRecordOfCamera(int32_t dx, int32_t dy) const;
    // Null after a LastInCell record, else the record at + length.
    MapRecord NextRecord(MapRecord record) const;
    MapRecord FindRecordOfTypeInCamera(MapRecordType type, int32_t dx) const;
    MapRecord FindNextRecordOfType(MapRecord record, MapRecordType type) const;
    // Null unless the id is of this level and path and names the start of one of its records.
    MapRecord RecordFromId(MapRecordId id) const;
    // 0 for a record that is not of this path.
    MapRecordId IdFromRecord(MapRecord record) const;

    MapRecord FirstRecordOfCell(int32_t cellX, int32_t cellY) const;
    // The cell's 8-character camera name (no terminator), or null outside the grid or for a cell
    // without camera.
    const char* CellName(int32_t cellX, int32_t cellY) const;
    // Index (row by row) of the first cell whose name starts with the 8 characters, or -1.
    int32_t FindCameraCell(const char* name) const;
    // The camera number of a cell's name (its last two digits), or -1.
    int32_t CameraOfCell(int32_t cellX, int32_t cellY) const;

    uint8_t* Data() const;
    uint32_t DataSize() const;
    uint8_t* RecordArea() const;
    uint32_t RecordAreaSize() const;
    // Whether the offset in the record area is where one of the path's records starts.
    bool IsRecordStart(uint32_t offset) const;

    uint16_t level = 0;
    uint16_t path = 0;
    uint16_t camera = 0;
    uint16_t gridWidth = 0;
    uint16_t gridHeight = 0;
    const PathInfo* pathInfo = nullptr;
    ResourceHandle resource = nullptr;

private:
    bool BindChecked(const PathInfo* info, int level, int path, int camera, ResourceHandle handle, uint8_t* data,
                     size_t size);
    MapRecord RecordAt(uint32_t offset) const;
    int64_t OffsetOf(MapRecord record) const;
    bool CellOfRect(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t* cellX, int32_t* cellY) const;

    uint8_t* bytes_ = nullptr; // bound bytes when there is no handle
    uint32_t size_ = 0;
    int32_t cameraCell_ = -1; // cell of the bound camera, the map manager's grid position
};

extern PathData* gPathData;
