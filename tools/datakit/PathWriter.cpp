// 'Path' resources from descriptions: camera grid, collision lines, record area and cell index, placed at the
// offsets of the program's path tables.
#include "tools/datakit/PathWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "PSXEmu/ByteReader.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/PathData.h"
#include "engine/world/records/MapExitRecord.h"
#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/ResourceFileWriter.h"

namespace {

// Gives the place of n bytes at a record offset, growing the fields with zeros up to their end.
// Offset 24 with n = 2 needs 10 field bytes. The pointer holds only until the fields grow again,
// so the setters write through it at once.
uint8_t* FieldAt(PathRecordDesc& r, uint32_t offset, uint32_t n)
{
    // Offsets inside the header give null and the setters then change nothing; those bytes are
    // written from the record's own members.
    if (offset < kMapRecordHeaderSize) {
        return nullptr;
    }
    const size_t end = offset - kMapRecordHeaderSize + n;
    while (r.fields.size() < end) {
        r.fields.push_back(0);
    }
    return r.fields.data() + (offset - kMapRecordHeaderSize);
}

// Returns false so that a check can report and leave in one statement; a caller that wants no
// reason passes null.
bool Fail(std::string* error, const std::string& text)
{
    if (error) {
        *error = text;
    }
    return false;
}

} // namespace

PathRecordDesc& PathRecordDesc::U8(uint32_t offset, uint8_t v)
{
    if (uint8_t* p = FieldAt(*this, offset, 1)) {
        *p = v;
    }
    return *this;
}

PathRecordDesc& PathRecordDesc::U16(uint32_t offset, uint16_t v)
{
    if (uint8_t* p = FieldAt(*this, offset, 2)) {
        StoreLE16(p, v);
    }
    return *this;
}

PathRecordDesc& PathRecordDesc::U32(uint32_t offset, uint32_t v)
{
    if (uint8_t* p = FieldAt(*this, offset, 4)) {
        StoreLE32(p, v);
    }
    return *this;
}

// The casts only match the layout's field types, the bits stay the same; the offsets come from
// MapExitRecord.
PathRecordDesc PathRecord_MapExit(MapRect rect, int16_t level, int16_t path, int16_t camera, int16_t movie,
                                  uint16_t transition, uint16_t scale)
{
    MapExitRecord exit;
    exit.level = level;
    exit.path = path;
    exit.camera = camera;
    exit.movie = uint16_t(movie);
    exit.transition = transition;
    exit.scale = int16_t(scale);
    return PathRecord_Of(MapRecordType::MapExit, rect, exit);
}

// Cell and length keep their defaults, so the writer places the record by its centre and works out
// its size.
PathRecordDesc PathRecord_Plain(MapRecordType type, MapRect rect)
{
    PathRecordDesc r;
    r.type = type;
    r.rect = rect;
    return r;
}

// Checks the table rows first, then builds names, lines, records and index in that order. out is
// assigned only at the end, so a failure leaves it as it was, while placed may already be partly
// filled.
bool PathWriter_WriteData(const PathDescription& desc, const PathInfo& info, const CollisionInfo& lineInfo,
                          std::vector<uint8_t>* out, std::string* error, std::vector<PathRecordPlacement>* placed)
{
    // Both sizes are divisors below.
    if (info.cameraWidth <= 0 || info.cameraHeight <= 0) {
        return Fail(error, "unusable path table row");
    }
    const int width = (info.right - info.left) / info.cameraWidth;
    const int height = (info.bottom - info.top) / info.cameraHeight;
    const uint32_t cells = uint32_t(width * height);
    // The parts are written one after another without seeking, so the offsets must follow from the
    // sizes: 2 cells of 8 bytes put the lines at 16, and 2 lines of 20 bytes put the records at
    // 56.
    if (lineInfo.linesOffset != cells * kCameraCellNameSize ||
        info.recordsOffset != lineInfo.linesOffset + lineInfo.lineCount * kCollisionLineSize ||
        info.cameraIndexOffset < info.recordsOffset) {
        return Fail(error, "path table rows do not describe one layout");
    }
    // Also keeps the unsigned subtraction that sizes the empty lines from wrapping.
    if (desc.lines.size() > lineInfo.lineCount) {
        return Fail(error, "more lines than the path table gives room for");
    }
    const uint32_t areaSize = info.cameraIndexOffset - info.recordsOffset;
    const char* code = desc.level >= 0 && desc.level < kLevelCount ? kLevelInfo[desc.level].code : "XX";

    ByteWriter w;
    // Camera grid.
    std::vector<std::string> names(cells);
    for (const PathCameraDesc& c : desc.cameras) {
        if (c.cellX < 0 || c.cellY < 0 || c.cellX >= width || c.cellY >= height) {
            return Fail(error, "camera outside the grid");
        }
        char name[16];
        std::snprintf(name, sizeof name, "%sP%02dC%02d", code, desc.path % 100, c.camera % 100);
        // Of two cameras for one cell the later one stays; a cell without a camera keeps an empty
        // name.
        names[size_t(c.cellY * width + c.cellX)] = c.name.empty() ? std::string(name) : c.name;
    }
    for (const std::string& name : names) {
        w.Text(name, kCameraCellNameSize);
    }
    // Collision lines; the rest of the table's room holds empty lines.
    for (const PathLineDesc& l : desc.lines) {
        uint16_t length = l.length;
        if (length == 0) {
            const double dx = l.x2 - l.x1, dy = l.y2 - l.y1;
            length = uint16_t(std::lround(std::sqrt(dx * dx + dy * dy)));
        }
        w.S16(l.x1).S16(l.y1).S16(l.x2).S16(l.y2).U8(l.type).U8(0).S16(l.previous).S16(l.next).U32(0).U16(length);
    }
    w.Zeros((lineInfo.lineCount - desc.lines.size()) * kCollisionLineSize);

    // Record area: the records of each cell together, cells in index order.
    std::vector<int> cellOf(desc.records.size());
    // Cells are settled for all records before any is written, since the loop below gathers the
    // records cell by cell.
    for (size_t i = 0; i < desc.records.size(); ++i) {
        const PathRecordDesc& r = desc.records[i];
        int cx = r.cellX, cy = r.cellY;
        // One negative coordinate is enough to have both taken from the centre.
        if (cx < 0 || cy < 0) {
            // Dividing the sum of the edges by twice the cell width halves and divides in one
            // step: edges 740 and 750 with 375 wide cells give 1490 / 750 = 1.
            cx = (r.rect.left + r.rect.right) / (2 * info.cameraWidth);
            cy = (r.rect.top + r.rect.bottom) / (2 * info.cameraHeight);
        }
        if (cx < 0 || cy < 0 || cx >= width || cy >= height) {
            return Fail(error, "map record outside the grid");
        }
        cellOf[i] = cy * width + cx;
    }
    ByteWriter area;
    // A cell without records keeps -1 in the index.
    std::vector<int32_t> index(cells, -1);
    if (placed) {
        placed->assign(desc.records.size(), PathRecordPlacement{});
    }
    for (uint32_t cell = 0; cell < cells; ++cell) {
        // Finds the cell's last record beforehand, because its flag is written with the header. In
        // a cell without records the value matches no index.
        size_t last = desc.records.size();
        for (size_t i = 0; i < desc.records.size(); ++i) {
            if (cellOf[i] == int(cell)) {
                last = i;
            }
        }
        for (size_t i = 0; i < desc.records.size(); ++i) {
            if (cellOf[i] != int(cell)) {
                continue;
            }
            const PathRecordDesc& r = desc.records[i];
            // Rounds up to a multiple of 4: 16 + 9 bytes become 28, while 16 + 12 stay 28.
            const size_t natural = (kMapRecordHeaderSize + r.fields.size() + 3) & ~size_t(3);
            const size_t length = r.length ? r.length : natural;
            // The header holds the length in 16 bits.
            if (length > 0xFFFF) {
                return Fail(error, "map record too long");
            }
            // Only the first record of a cell sets its index entry; the others follow it directly
            // in the area.
            if (index[cell] < 0) {
                index[cell] = int32_t(area.Size());
            }
            // Stored under the record's number in the description, not the order of writing, so
            // callers can look up their own records.
            if (placed) {
                (*placed)[i] = PathRecordPlacement{int(cell) % width, int(cell) / width, uint32_t(area.Size())};
            }
            // A LastInCell given by the caller is dropped, so exactly one record of each used cell
            // carries it.
            const uint8_t flags =
                uint8_t((r.flags & ~MapRecordFlag::LastInCell) | (i == last ? MapRecordFlag::LastInCell : 0));
            const size_t start = area.Size();
            area.U8(flags).U8(r.state).U16(uint32_t(length)).U32(uint32_t(r.type));
            area.S16(r.rect.left).S16(r.rect.top).S16(r.rect.right).S16(r.rect.bottom);
            // Fields past a given length are cut off; the test against 16 keeps the subtraction
            // from wrapping for shorter lengths.
            area.Raw(r.fields.data(), std::min(r.fields.size(), length > 16 ? length - 16 : 0));
            // A length shorter than the record's own bytes (a test of bad data) still writes the header.
            while (area.Size() < start + std::max<size_t>(length, kMapRecordHeaderSize)) {
                area.U8(0);
            }
        }
    }
    // Checked on the whole area, so records that fill it exactly still pass.
    if (area.Size() > areaSize) {
        return Fail(error, "records take " + std::to_string(area.Size()) + " bytes, the path table gives " +
                               std::to_string(areaSize));
    }
    // The unused room is filled so that the index starts at cameraIndexOffset.
    area.Zeros(areaSize - area.Size());
    w.Raw(area.Bytes());
    for (int32_t offset : index) {
        w.S32(offset);
    }
    *out = std::move(w.Bytes());
    return true;
}

bool PathWriter_WriteData(const PathDescription& desc, std::vector<uint8_t>* out, std::string* error,
                          std::vector<PathRecordPlacement>* placed)
{
    const PathEntry* entry = LevelInfo_GetPathEntry(desc.level, desc.path);
    if (!entry) {
        return Fail(error, "no such level and path in the level table");
    }
    return PathWriter_WriteData(desc, *entry->pathInfo, *entry->collisionInfo, out, error, placed);
}

// Goes by the level's path numbers rather than the given list, so the chunks are in ascending
// order. One path that cannot be written fails the whole bundle and leaves out unchanged.
bool PathWriter_WriteBundle(int level, const std::vector<PathDescription>& paths, std::vector<uint8_t>* out,
                            std::string* error)
{
    if (level < 0 || level >= kLevelCount) {
        return Fail(error, "no such level");
    }
    ResourceFileWriter file;
    for (int path = 1; path <= kLevelInfo[level].pathCount; ++path) {
        PathDescription empty;
        empty.level = level;
        empty.path = path;
        const PathDescription* desc = &empty;
        // The search runs to the end, so the last description of a path number is the one used.
        for (const PathDescription& d : paths) {
            if (d.path == path) {
                desc = &d;
            }
        }
        // Tested after the choice by path number, as the data would otherwise be written under the
        // other level's table rows.
        if (desc->level != level) {
            return Fail(error, "a path description of another level");
        }
        std::vector<uint8_t> data;
        if (!PathWriter_WriteData(*desc, &data, error)) {
            return false;
        }
        file.Add(kResourceTypePath, uint32_t(path), data);
    }
    *out = file.Bytes();
    return true;
}
