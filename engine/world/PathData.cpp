// The current path's 'Path' resource: the whole-resource check, binding, and the record queries.
#include "engine/world/PathData.h"

#include <algorithm>
#include <cstring>

#include "PSXEmu/ByteReader.h"
#include "engine/world/LevelInfo.h"

// Binds the bytes of one path after checking them whole, then answers queries about its camera
// grid and map records. Init and Bind both end in BindChecked, which frees the old path, validates
// the new one and fills the fields that the queries rely on. A query picks a cell, reads the
// cell's first record offset from the index, and follows record lengths until a LastInCell record.
// Records are addressed by pointer within the current data, while ids are built from offsets and
// so do not depend on where the block lies.
PathData* gPathData = nullptr;

namespace {

bool IsDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

// "CCPppCcc": level code, 'P', two path digits, 'C', two camera digits.
bool IsCellName(const uint8_t* n)
{
    // Reads eight bytes at most and stops at the first mismatch; "MIP01C05" passes, "MIP1C05" does
    // not, since its fifth character is no digit.
    return n[0] != 0 && n[1] != 0 && n[2] == 'P' && IsDigit(n[3]) && IsDigit(n[4]) && n[5] == 'C' && IsDigit(n[6]) &&
           IsDigit(n[7]);
}

bool Fail(const char** error, const char* text)
{
    // The caller may pass no error pointer; the result is false either way, so checks can return
    // this call directly.
    if (error) {
        *error = text;
    }
    return false;
}

bool Overlaps(const MapRect& r, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    // Edges are inclusive: a record spanning 100 to 200 overlaps a query from 200 to 300. This
    // also lets a point query, with both corners equal, hit a record's border.
    return x1 <= r.right && x2 >= r.left && y2 >= r.top && y1 <= r.bottom;
}

} // namespace

bool PathData_Validate(const PathInfo* info, const uint8_t* data, size_t size, const char** error)
{
    // Must come first: the divisions below need a positive camera size and edges in order.
    if (!info || info->cameraWidth <= 0 || info->cameraHeight <= 0 || info->right < info->left ||
        info->bottom < info->top) {
        return Fail(error, "path table row is unusable");
    }
    if (!data) {
        return Fail(error, "no 'Path' data");
    }
    // A partial cell at the far edge is dropped: a span of 1200 with cameras 375 wide gives 3
    // cells. BindChecked repeats this division, and the two must agree or the queries would use a
    // grid that was never checked.
    const uint32_t width = uint32_t((info->right - info->left) / info->cameraWidth);
    const uint32_t height = uint32_t((info->bottom - info->top) / info->cameraHeight);
    // The product is taken in 64 bits so that a large grid cannot wrap and slip past the size
    // tests.
    const uint64_t cells = uint64_t(width) * height;
    if (cells * kCameraCellNameSize > size) {
        return Fail(error, "camera grid runs past the 'Path' data");
    }
    // Fixes the order names, records, index. It also keeps the subtraction below from going
    // negative.
    if (info->recordsOffset < cells * kCameraCellNameSize || info->cameraIndexOffset < info->recordsOffset) {
        return Fail(error, "record area overlaps the camera grid or ends before it starts");
    }
    const uint64_t areaSize = uint64_t(info->cameraIndexOffset) - info->recordsOffset;
    // An area of 0x10000 bytes has offsets 0 to 0xFFFF, so each start fits in 16 bits.
    if (areaSize > 0x10000) {
        return Fail(error, "record area too large for record ids");
    }
    // One 32-bit offset per cell. As the index lies behind the record area, this also proves that
    // the area is inside the data.
    if (uint64_t(info->cameraIndexOffset) + cells * 4 > size) {
        return Fail(error, "camera-cell index runs past the 'Path' data");
    }
    for (uint64_t i = 0; i < cells; ++i) {
        const uint8_t* name = data + i * kCameraCellNameSize;
        // A zero first byte means a cell without camera, and its other bytes are not looked at.
        if (name[0] != 0 && !IsCellName(name)) {
            return Fail(error, "camera cell name is not of the form CCPppCcc");
        }
    }

    const uint8_t* area = data + info->recordsOffset;
    ByteReader index(data + info->cameraIndexOffset, size_t(cells) * 4);
    for (uint64_t i = 0; i < cells; ++i) {
        // Read before the test for -1, so that the reader stays in step with the cell number even
        // for cells without records.
        const int32_t first = index.S32();
        if (first == -1) {
            continue;
        }
        if (first < 0 || uint64_t(first) + kMapRecordHeaderSize > areaSize) {
            return Fail(error, "camera-cell index points outside the record area");
        }
        // Every step moves at least one header forward, so the walk ends.
        uint64_t offset = uint64_t(first);
        for (;;) {
            // The header must fit before its length and type are read from it.
            if (offset + kMapRecordHeaderSize > areaSize) {
                return Fail(error, "records of a cell run past the record area");
            }
            const uint8_t* r = area + offset;
            const uint16_t length = LoadLE16(r + 2);
            if (length < kMapRecordHeaderSize || offset + length > areaSize) {
                return Fail(error, "map record length is shorter than its header or runs past the area");
            }
            if (!MapRecordType_IsValid(LoadLE32(r + 4))) {
                return Fail(error, "map record type has no meaning");
            }
            // The only good way out of the walk: a chain without this flag runs on until a check
            // above fails.
            if (r[0] & MapRecordFlag::LastInCell) {
                break;
            }
            offset += length;
        }
    }
    return true;
}

PathData::~PathData()
{
    Free();
}

void PathData::Free()
{
    // Has to happen before the handle is cleared on the next line, or the reference would be lost.
    ResourceHeap_Release(resource);
    resource = nullptr;
    level = path = camera = gridWidth = gridHeight = 0;
    pathInfo = nullptr;
    bytes_ = nullptr;
    size_ = 0;
    // With -1 here and a zero grid, camera and cell queries return null until the next bind.
    cameraCell_ = -1;
}

bool PathData::Init(const PathInfo* info, int level_, int path_, int camera_, ResourceHandle handle)
{
    uint8_t* data = nullptr;
    size_t size = 0;
    if (handle) {
        const ResourceHeader* header = ResourceHeap_GetHeader(handle);
        data = ResourceHeap_Data(handle);
        // The stored size counts the resource header, the validated size does not. The test keeps
        // a smaller value from wrapping to a huge size; it stays 0.
        if (header && header->size >= kResourceHeaderSize) {
            size = header->size - kResourceHeaderSize;
        }
    }
    return BindChecked(info, level_, path_, camera_, handle, data, size);
}

bool PathData::Bind(const PathInfo* info, int level_, int path_, int camera_, uint8_t* data, size_t size)
{
    // No handle, so the caller keeps ownership of the bytes and Free only forgets them.
    return BindChecked(info, level_, path_, camera_, nullptr, data, size);
}

bool PathData::BindChecked(const PathInfo* info, int level_, int path_, int camera_, ResourceHandle handle,
                           uint8_t* data, size_t size)
{
    if (handle) {
        ResourceHeap_AddRef(handle); // before the release, in case the handle is the one held
    }
    // The old path goes before the new one is checked, so a refused bind leaves nothing bound
    // instead of the former path.
    Free();
    const char* error = nullptr;
    if (!PathData_Validate(info, data, size, &error) || size > UINT32_MAX) {
        Resource_ReportError("PathData", error ? error : "'Path' data too large");
        // Gives back the reference taken at the top, as the handle was not stored.
        ResourceHeap_Release(handle);
        return false;
    }
    level = uint16_t(level_);
    path = uint16_t(path_);
    camera = uint16_t(camera_);
    pathInfo = info;
    gridWidth = uint16_t((info->right - info->left) / info->cameraWidth);
    gridHeight = uint16_t((info->bottom - info->top) / info->cameraHeight);
    resource = handle;
    // Only one source is kept: with a handle the address is not stored, because Data() asks the
    // heap for it.
    bytes_ = handle ? nullptr : data;
    size_ = uint32_t(size);
    char name[kCameraFileNameSize];
    LevelInfo_FormatCameraName(name, sizeof name, level_, path_, camera_);
    // Comes last because the search reads the grid size and the data set just above. A camera that
    // no cell names leaves -1, and the bind still succeeds.
    cameraCell_ = FindCameraCell(name);
    return true;
}

uint8_t* PathData::Data() const
{
    // A heap block moves with compaction: its address is read through the handle each time.
    return resource ? ResourceHeap_Data(resource) : bytes_;
}

uint32_t PathData::DataSize() const
{
    return pathInfo ? size_ : 0;
}

uint8_t* PathData::RecordArea() const
{
    uint8_t* data = Data();
    return data && pathInfo ? data + pathInfo->recordsOffset : nullptr;
}

uint32_t PathData::RecordAreaSize() const
{
    // Cannot wrap for a bound path: validation refused an index placed before the records.
    return pathInfo ? pathInfo->cameraIndexOffset - pathInfo->recordsOffset : 0;
}

MapRecord PathData::RecordAt(uint32_t offset) const
{
    uint8_t* area = RecordArea();
    const uint32_t areaSize = RecordAreaSize();
    // The sum is 64 bits wide, so an offset near the 32-bit limit cannot wrap into range.
    if (!area || uint64_t(offset) + kMapRecordHeaderSize > areaSize) {
        return nullptr;
    }
    const uint16_t length = LoadLE16(area + offset + 2);
    // The length is read again from the data on each call, so the bounds are tested here as well
    // as at bind time.
    if (length < kMapRecordHeaderSize || uint64_t(offset) + length > areaSize) {
        return nullptr;
    }
    return MapRecord(area + offset, length);
}

int64_t PathData::OffsetOf(MapRecord record) const
{
    const uint8_t* area = RecordArea();
    if (!record || !area) {
        return -1;
    }
    // Compared as integers, because ordering pointers into unrelated blocks is not defined, and
    // the record may belong to another path.
    const uintptr_t p = reinterpret_cast<uintptr_t>(record.Bytes());
    const uintptr_t a = reinterpret_cast<uintptr_t>(area);
    if (p < a || p - a >= RecordAreaSize()) {
        return -1;
    }
    return int64_t(p - a);
}

MapRecord PathData::FirstRecordOfCell(int32_t cellX, int32_t cellY) const
{
    const uint8_t* data = Data();
    if (!data || cellX < 0 || cellY < 0 || cellX >= gridWidth || cellY >= gridHeight) {
        return nullptr;
    }
    // Row by row: in a grid 7 wide, cell (2, 1) is number 9, and its offset lies 36 bytes into the
    // index.
    const uint32_t cell = uint32_t(cellY) * gridWidth + uint32_t(cellX);
    const int32_t first = int32_t(LoadLE32(data + pathInfo->cameraIndexOffset + cell * 4));
    // The index holds -1 for a cell without records.
    if (first < 0) {
        return nullptr;
    }
    return RecordAt(uint32_t(first));
}

MapRecord PathData::NextRecord(MapRecord record) const
{
    // A null or foreign record gives -1, and the short circuit then keeps its flags from being
    // read.
    const int64_t offset = OffsetOf(record);
    if (offset < 0 || record.Has(MapRecordFlag::LastInCell)) {
        return nullptr;
    }
    // A record at offset 40 with length 28 is followed by the one at 68.
    return RecordAt(uint32_t(offset + record.length()));
}

bool PathData::CellOfRect(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t* cellX, int32_t* cellY) const
{
    if (!pathInfo) {
        return false;
    }
    // Integer division of the summed edges, truncating like the game's.
    const int64_t cx = (x1 + x2) / (2 * int64_t(pathInfo->cameraWidth));
    // Halving is folded into the divisor: edges 300 and 500 with width 375 give 800 / 750 = 1.
    // Truncation goes toward zero, so a sum of -2 still lands in cell 0 and passes the test below.
    const int64_t cy = (y1 + y2) / (2 * int64_t(pathInfo->cameraHeight));
    if (cx < 0 || cy < 0 || cx >= gridWidth || cy >= gridHeight) {
        return false;
    }
    *cellX = int32_t(cx);
    *cellY = int32_t(cy);
    return true;
}

MapRecord PathData::FindRecordAt(MapRecord after, Fixed16 x1, Fixed16 y1, Fixed16 x2, Fixed16 y2) const
{
    // Drops the 16 fraction bits by division, which truncates toward zero: a raw -65536 becomes
    // -1, but a raw -1 becomes 0 and does not count as negative.
    int64_t ux1 = x1.raw() / 65536, uy1 = y1.raw() / 65536, ux2 = x2.raw() / 65536, uy2 = y2.raw() / 65536;
    const bool anyRecord = ux1 < 0 || uy1 < 0;
    // One negative far edge replaces both, so (400, 300, -1, -1) searches the point 400, 300.
    if (ux2 < 0 || uy2 < 0) {
        ux2 = ux1;
        uy2 = uy1;
    }
    MapRecord record;
    if (!after) {
        int32_t cx, cy;
        if (!CellOfRect(ux1, uy1, ux2, uy2, &cx, &cy)) {
            return nullptr;
        }
        record = FirstRecordOfCell(cx, cy);
    } else {
        // Continuing follows the chain of `after` and does not work out the cell again, so the
        // rectangle then serves only for the overlap test.
        record = NextRecord(after);
    }
    for (; record; record = NextRecord(record)) {
        if (anyRecord || Overlaps(record.rect(), ux1, uy1, ux2, uy2)) {
            return record;
        }
    }
    return nullptr;
}

MapRecord PathData::FindRecordOfTypeAt(WholeUnits x1, WholeUnits y1, WholeUnits x2, WholeUnits y2,
                                       MapRecordType type) const
{
    // Sorted first, as the overlap test expects left <= right and top <= bottom.
    const int64_t left = std::min(x1.value, x2.value), right = std::max(x1.value, x2.value);
    const int64_t top = std::min(y1.value, y2.value), bottom = std::max(y1.value, y2.value);
    int32_t cx, cy;
    // Only the centre's cell is searched; a record listed in a neighbouring cell is not found even
    // if it overlaps.
    if (!CellOfRect(left, top, right, bottom, &cx, &cy)) {
        return nullptr;
    }
    for (MapRecord record = FirstRecordOfCell(cx, cy); record; record = NextRecord(record)) {
        if (record.type() == type && Overlaps(record.rect(), left, top, right, bottom)) {
            return record;
        }
    }
    return nullptr;
}

MapRecord PathData::FirstRecordOfCamera(int32_t dx, int32_t dy) const
{
    const int32_t cell = cameraCell_;
    if (cell < 0 || gridWidth == 0) {
        return nullptr;
    }
    // Column and row are split before the step, so leaving the grid sideways gives null and not a
    // cell of the next row. Cell 9 in a grid 7 wide is (2, 1); dx = 5 gives column 7, which is
    // outside.
    return FirstRecordOfCell(cell % gridWidth + dx, cell / gridWidth + dy);
}

MapRecord PathData::FindRecordOfTypeInCamera(MapRecordType type, int32_t dx) const
{
    for (MapRecord record = FirstRecordOfCamera(dx, 0); record; record = NextRecord(record)) {
        if (record.type() == type) {
            return record;
        }
    }
    return nullptr;
}

MapRecord PathData::FindNextRecordOfType(MapRecord record, MapRecordType type) const
{
    // Starts behind the given record, so passing each result back in visits every later match in
    // the cell once.
    for (record = NextRecord(record); record; record = NextRecord(record)) {
        if (record.type() == type) {
            return record;
        }
    }
    return nullptr;
}

bool PathData::IsRecordStart(uint32_t offset) const
{
    for (int32_t cy = 0; cy < gridHeight; ++cy) {
        for (int32_t cx = 0; cx < gridWidth; ++cx) {
            for (MapRecord record = FirstRecordOfCell(cx, cy); record; record = NextRecord(record)) {
                const int64_t at = OffsetOf(record);
                if (at == offset) {
                    return true;
                }
                if (at > offset) {
                    // Leaves this cell's chain only; the next cell is still searched.
                    break; // records of a cell lie in rising order
                }
            }
        }
    }
    return false;
}

MapRecord PathData::RecordFromId(MapRecordId id) const
{
    // Another path's id could hold an offset that is valid here too, so level and path are
    // compared first.
    if (!pathInfo || MapRecordId_Level(id) != level || MapRecordId_Path(id) != path) {
        return nullptr;
    }
    // Ids also come from save blocks: only the start of a real record is accepted.
    const uint32_t offset = MapRecordId_Offset(id);
    if (!IsRecordStart(offset)) {
        return nullptr;
    }
    return RecordAt(offset);
}

MapRecordId PathData::IdFromRecord(MapRecord record) const
{
    const int64_t offset = OffsetOf(record);
    if (offset < 0) {
        return 0;
    }
    return MapRecordId_Make(level, path, uint32_t(offset));
}

const char* PathData::CellName(int32_t cellX, int32_t cellY) const
{
    const uint8_t* data = Data();
    if (!data || cellX < 0 || cellY < 0 || cellX >= gridWidth || cellY >= gridHeight) {
        return nullptr;
    }
    // The name is not terminated: the next cell's name follows directly, so read at most 8
    // characters.
    const char* name = reinterpret_cast<const char*>(data) + (size_t(cellY) * gridWidth + cellX) * kCameraCellNameSize;
    return name[0] ? name : nullptr;
}

int32_t PathData::FindCameraCell(const char* name) const
{
    if (!name) {
        return -1;
    }
    for (int32_t cy = 0; cy < gridHeight; ++cy) {
        for (int32_t cx = 0; cx < gridWidth; ++cx) {
            const char* cell = CellName(cx, cy);
            // Only 8 characters count, so a longer name such as one with a file extension still
            // matches.
            if (cell && std::strncmp(cell, name, kCameraCellNameSize) == 0) {
                return cy * gridWidth + cx;
            }
        }
    }
    return -1;
}

int32_t PathData::CameraOfCell(int32_t cellX, int32_t cellY) const
{
    const char* name = CellName(cellX, cellY);
    if (!name) {
        return -1;
    }
    // Validation made both characters digits, so the result is 0 to 99; "MIP01C05" gives 5.
    return (name[6] - '0') * 10 + (name[7] - '0');
}
