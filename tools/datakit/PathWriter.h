// Writes 'Path' resources and path bundles from a small description: cameras of the grid, collision lines
// and map records with their typed fields, laid out exactly as the program's path tables say.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/world/MapRecord.h"
#include "engine/world/PathTables.h"
#include "engine/world/RecordLayout.h"

struct PathCameraDesc
{
    int cellX;
    int cellY;
    int camera;       // named level code + "P" + path + "C" + camera
    std::string name; // when not empty, written instead (8 characters, cut or zero-padded)
};

struct PathLineDesc
{
    int16_t x1, y1, x2, y2;
    uint8_t type = 0;
    int16_t previous = -1;
    int16_t next = -1;
    uint16_t length = 0; // 0: the whole-unit length of the line
};

struct PathRecordDesc
{
    MapRecordType type = MapRecordType::Checkpoint;
    MapRect rect{};
    int cellX = -1; // -1: the cell of the rectangle's centre
    int cellY = -1;
    uint8_t flags = 0; // LastInCell is set by the writer
    uint8_t state = 0;
    uint16_t length = 0;         // 0: header and fields, rounded up to 4
    std::vector<uint8_t> fields; // the bytes from record offset 16 on

    // Typed fields by their offset in the record (16 and up); the field area grows as needed.
    PathRecordDesc& U8(uint32_t offset, uint8_t v);
    PathRecordDesc& U16(uint32_t offset, uint16_t v);
    PathRecordDesc& S16(uint32_t offset, int16_t v) { return U16(offset, uint16_t(v)); }
    PathRecordDesc& U32(uint32_t offset, uint32_t v);
    PathRecordDesc& S32(uint32_t offset, int32_t v) { return U32(offset, uint32_t(v)); }
};

struct PathDescription
{
    int level = 0;
    int path = 1;
    std::vector<PathCameraDesc> cameras;
    std::vector<PathLineDesc> lines;
    std::vector<PathRecordDesc> records;
};

// A map exit: target level, path and camera, movie id, transition index 0-7, scale on arrival.
PathRecordDesc PathRecord_MapExit(MapRect rect, int16_t level, int16_t path, int16_t camera, int16_t movie = 0,
                                  uint16_t transition = 0, uint16_t scale = 0);
// A record whose fields are given by their layout (engine/world/records/).
template <class Layout> PathRecordDesc PathRecord_Of(MapRecordType type, MapRect rect, const Layout& fields);
// The same, the record ending after the field last: what follows it reads as 0.
template <class Layout, class T>
PathRecordDesc PathRecord_OfUpTo(MapRecordType type, MapRect rect, const Layout& fields, T Layout::*last);
// The fields of a layout put into a record (one record may hold the fields of two layouts).
template <class Layout> PathRecordDesc& PathRecord_Put(PathRecordDesc& record, const Layout& fields);
// A record without fields of its own.
PathRecordDesc PathRecord_Plain(MapRecordType type, MapRect rect);

// Where the writer put each record: its cell and its offset in the record area.
struct PathRecordPlacement
{
    int cellX;
    int cellY;
    uint32_t offset;
};

// The 'Path' data (without resource header) of the description under the given table rows. False, with the
// reason, when the description does not fit them (more lines or records than the tables give room for,
// a cell outside the grid).
bool PathWriter_WriteData(const PathDescription& desc, const PathInfo& info, const CollisionInfo& lines,
                          std::vector<uint8_t>* out, std::string* error,
                          std::vector<PathRecordPlacement>* placed = nullptr);
// The same under the program's rows of the description's level and path.
bool PathWriter_WriteData(const PathDescription& desc, std::vector<uint8_t>* out, std::string* error,
                          std::vector<PathRecordPlacement>* placed = nullptr);
// A path bundle ("xxPATH.BND"): one 'Path' chunk per path of the level (id = path number), each from its
// description or, for a path without one, an empty path of the right layout; ended by 'End!'.
bool PathWriter_WriteBundle(int level, const std::vector<PathDescription>& paths, std::vector<uint8_t>* out,
                            std::string* error);

template <class Layout> PathRecordDesc& PathRecord_Put(PathRecordDesc& record, const Layout& fields)
{
    RecordLayout_ForEachValue(fields, [&record](uint32_t offset, uint32_t size, uint32_t value) {
        if (size == 1) {
            record.U8(offset, uint8_t(value));
        } else if (size == 2) {
            record.U16(offset, uint16_t(value));
        } else {
            record.U32(offset, value);
        }
    });
    return record;
}

template <class Layout> PathRecordDesc PathRecord_Of(MapRecordType type, MapRect rect, const Layout& fields)
{
    PathRecordDesc r = PathRecord_Plain(type, rect);
    PathRecord_Put(r, fields);
    return r;
}

template <class Layout, class T>
PathRecordDesc PathRecord_OfUpTo(MapRecordType type, MapRect rect, const Layout& fields, T Layout::*last)
{
    PathRecordDesc r = PathRecord_Of(type, rect, fields);
    r.fields.resize(RecordLayout_Offset(last) + RecordLayout_FieldSize<T>() - kMapRecordHeaderSize);
    return r;
}
