// Path data: record queries by point, rectangle, type and camera cell on a data-kit path, record ids, the
// whole-resource check that refuses bad 'Path' data, heap binding and the record-state functions.
#include "engine/world/PathData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/SwitchTable.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/world/LevelInfo.h"
#include "tools/datakit/PathWriter.h"

// Its own namespace: the test programs compile their files in batches.
namespace path_data_test {

namespace {

// Checks how path records are found, identified, validated and changed, on resources built by the
// data kit's path writer. One fixture binds plain bytes laid out by a small row of its own, so a
// result can be matched to a record by its placed offset. The other keeps the resources in the
// heap under the program's rows, because the state functions reach a path through its id and
// resident block. There gPathData is bound to path 1 while the state tests mostly alter path 2.
// Query coordinates are 16.16 fixed point, while record rectangles are in whole units.
constexpr int32_t U(int32_t units)
{
    return units * 65536;
}

// A 2 x 2 path of level 1 ("MI"), path 3, with a test row of its own.
constexpr PathLayout kLayout{750, 520, 2, 512, 100, 50, 7};
// Writer and reader take their offsets from this one layout and so agree on them. 750 x 520 units
// in 2 x 2 cells makes a cell 375 x 260, and the record area is 512 bytes.
constexpr PathInfo kInfo = PathInfo_FromLayout(kLayout);
constexpr CollisionInfo kLines = CollisionInfo_FromLayout(kLayout);

// The order has to match the record list in Description, since R uses these values as indices into
// the placements.
enum Rec { R0Door, R1Lever, R2Checkpoint, R3Exit, R4Door, R5HeroStart, kRecordCount };

PathDescription Description()
{
    PathDescription d;
    d.level = 1;
    d.path = 3;
    d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}, {1, 1, 4, ""}};
    d.lines = {{0, 100, 375, 100}, {375, 100, 750, 100}};
    // A record is expected in the cell of its centre: the exit spans 300 to 500, its centre 400 is
    // past 375, so it belongs to cell (1, 0). Cell (0, 1) gets neither a camera nor a record and
    // serves as the empty case.
    d.records = {
        PathRecord_Plain(MapRecordType::Door, {100, 100, 200, 150}).S16(24, 7),
        PathRecord_Plain(MapRecordType::Lever, {150, 120, 250, 200}),
        PathRecord_Plain(MapRecordType::Checkpoint, {0, 0, 50, 50}),
        PathRecord_MapExit({300, 0, 500, 100}, 2, 5, 11, 1203, 3, 1),
        PathRecord_Plain(MapRecordType::Door, {400, 200, 450, 250}),
        PathRecord_Plain(MapRecordType::HeroStart, {400, 300, 420, 320}),
    };
    return d;
}

class PathDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(PathWriter_WriteData(Description(), kInfo, kLines, &bytes_, &error, &placed_)) << error;
        // Binds with camera 1, in cell (0, 0), as the current one; the camera-relative queries
        // count from there.
        ASSERT_TRUE(data_.Bind(&kInfo, 1, 3, 1, bytes_.data(), bytes_.size()));
    }

    // Rebuilds a record from the writer's offset. This equals a query result because data_ reads
    // bytes_ in place, so bytes_ must not be resized while it is bound.
    MapRecord R(int i) { return MapRecord(bytes_.data() + kInfo.recordsOffset + placed_[size_t(i)].offset, 16); }
    // Separates no record (-1) from a record that is none of the known ones (-2), so that a stray
    // pointer is not taken for an empty result.
    int Which(MapRecord r)
    {
        for (int i = 0; i < kRecordCount; ++i) {
            if (r == R(i)) {
                return i;
            }
        }
        return r ? -2 : -1;
    }

    std::vector<uint8_t> bytes_;
    std::vector<PathRecordPlacement> placed_;
    PathData data_;
};

TEST_F(PathDataTest, BindsTheGridAndItsCameraNames)
{
    EXPECT_EQ(data_.gridWidth, 2);
    EXPECT_EQ(data_.gridHeight, 2);
    // The length is given because exactly the 8 characters of the name are wanted.
    EXPECT_EQ(std::string(data_.CellName(0, 0), 8), "MIP03C01");
    // Cell (0, 1) is in the grid but has no camera, while (2, 0) is outside it; both give null.
    EXPECT_EQ(data_.CellName(0, 1), nullptr);
    EXPECT_EQ(data_.CellName(2, 0), nullptr);
    EXPECT_EQ(data_.CameraOfCell(1, 1), 4);
    EXPECT_EQ(data_.CameraOfCell(0, 1), -1);
    // The result is the cell's index, row by row: camera 4 is in cell (1, 1), so 1 * 2 + 1 = 3.
    // The name is found with its extension on.
    EXPECT_EQ(data_.FindCameraCell("MIP03C04.CAM"), 3);
    EXPECT_EQ(data_.FindCameraCell("MIP03C09"), -1);
    EXPECT_EQ(data_.RecordAreaSize(), 512u);
}

TEST_F(PathDataTest, FindsRecordsByPointAndRectangleInTheCentresCellOnly)
{
    struct Case
    {
        const char* name;
        // Negative x2 and y2 ask for the point (x1, y1). Otherwise the centre of the rectangle
        // picks the one cell that is searched: (240, 190) to (260, 210) has its centre at (250,
        // 200), in cell (0, 0).
        int32_t x1, y1, x2, y2;
        int expected;
    };
    const Case cases[] = {
        {"point inside", U(120), U(110), -U(1), -U(1), R0Door},
        {"point on the right edge", U(200), U(110), -U(1), -U(1), R0Door},
        {"point one unit further right", U(201), U(110), -U(1), -U(1), -1},
        {"point on the bottom edge", U(25), U(50), -U(1), -U(1), R2Checkpoint},
        {"fractions are cut towards zero", U(200) + 0xFFFF, U(110), -U(1), -U(1), R0Door},
        {"point in the second cell", U(400), U(50), -U(1), -U(1), R3Exit},
        {"point in a cell without records", U(200), U(300), -U(1), -U(1), -1},
        {"point right of the grid", U(800), U(10), -U(1), -U(1), -1},
        {"rectangle overlapping by its corner", U(240), U(190), U(260), U(210), R1Lever},
        // Its centre (360, 295) lies in the empty cell (0, 1): the hero start it overlaps is not seen.
        {"rectangle centred in an empty cell", U(300), U(270), U(420), U(320), -1},
        // x1 negative: the overlap test is off, any record of the centre's cell counts.
        {"negative left edge takes any record", -U(1), U(10), U(300), U(20), R0Door},
        // The edges are cut to whole units first: -0.5 is 0, not negative.
        {"a fraction below zero is not negative", -0x8000, U(25), U(40), U(25), R2Checkpoint},
        {"a fraction below zero is no point query", U(120), U(110), -0x8000, -0x8000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the last case both -0x8000 values are cut to 0, which leaves a rectangle from (120,
        // 110) to (0, 0). Its edges are reversed and this query does not sort them, so nothing
        // overlaps.
        EXPECT_EQ(Which(data_.FindRecordAt(nullptr, Fx16(c.x1), Fx16(c.y1), Fx16(c.x2), Fx16(c.y2))), c.expected);
    }
}

TEST_F(PathDataTest, PassingThePreviousResultWalksEveryHit)
{
    std::vector<int> hits;
    // The centre (180, 155) selects cell (0, 0). Door and lever overlap the rectangle; the
    // checkpoint ends at 50 and does not. Each call resumes after the record handed in.
    for (MapRecord r = data_.FindRecordAt(nullptr, Fx16(U(100)), Fx16(U(100)), Fx16(U(260)), Fx16(U(210))); r;
         r = data_.FindRecordAt(r, Fx16(U(100)), Fx16(U(100)), Fx16(U(260)), Fx16(U(210)))) {
        hits.push_back(Which(r));
        // Stops the loop if a query keeps returning the same record.
        ASSERT_LT(hits.size(), 10u);
    }
    EXPECT_EQ(hits, (std::vector<int>{R0Door, R1Lever}));
    EXPECT_EQ(data_.FindRecordAt(R(R2Checkpoint), Fx16(-U(1)), Fx16(-U(1)), Fx16(-U(1)), Fx16(-U(1))),
              nullptr); // the last of its cell
}

TEST_F(PathDataTest, FindsRecordsByTypeInARectangleAndInACameraCell)
{
    // The corners are passed with the larger one first: unlike FindRecordAt, this query has to
    // accept them in either order.
    EXPECT_EQ(Which(data_.FindRecordOfTypeAt(Units(250), Units(200), Units(150), Units(120), MapRecordType::Lever)),
              R1Lever);
    EXPECT_EQ(Which(data_.FindRecordOfTypeAt(Units(250), Units(200), Units(150), Units(120), MapRecordType::Door)),
              R0Door);
    // The path has an exit, but in cell (1, 0); the centre (200, 160) limits the search to cell
    // (0, 0).
    EXPECT_EQ(Which(data_.FindRecordOfTypeAt(Units(250), Units(200), Units(150), Units(120), MapRecordType::MapExit)),
              -1);
    EXPECT_EQ(Which(data_.FindRecordOfTypeAt(Units(420), Units(60), Units(420), Units(60), MapRecordType::MapExit)),
              R3Exit);
    EXPECT_EQ(Which(data_.FindRecordOfTypeAt(Units(-400), Units(60), Units(-400), Units(60), MapRecordType::MapExit)),
              -1);

    // The bound camera 1 is cell (0, 0).
    EXPECT_EQ(Which(data_.FirstRecordOfCamera(0, 0)), R0Door);
    // The arguments are cell offsets from the bound camera, not grid positions; they coincide here
    // because camera 1 is in cell (0, 0).
    EXPECT_EQ(Which(data_.FirstRecordOfCamera(1, 0)), R3Exit);
    EXPECT_EQ(Which(data_.FirstRecordOfCamera(1, 1)), R5HeroStart);
    EXPECT_EQ(Which(data_.FirstRecordOfCamera(0, 1)), -1);
    // One cell to the left is outside the grid and gives no record.
    EXPECT_EQ(Which(data_.FirstRecordOfCamera(-1, 0)), -1);
    EXPECT_EQ(Which(data_.FindRecordOfTypeInCamera(MapRecordType::Door, 1)), R4Door);
    EXPECT_EQ(Which(data_.FindRecordOfTypeInCamera(MapRecordType::Checkpoint, 0)), R2Checkpoint);
    EXPECT_EQ(Which(data_.FindNextRecordOfType(R(R3Exit), MapRecordType::Door)), R4Door);
    // The search begins after the given record and ends with its cell, so the door in cell (1, 0)
    // is not reached.
    EXPECT_EQ(Which(data_.FindNextRecordOfType(R(R0Door), MapRecordType::Door)), -1);
    EXPECT_EQ(Which(data_.NextRecord(R(R1Lever))), R2Checkpoint);
    EXPECT_EQ(Which(data_.NextRecord(R(R2Checkpoint))), -1);
}

TEST_F(PathDataTest, RecordsCarryTheirHeaderAndTypedFields)
{
    MapRecord exit = data_.FindRecordOfTypeAt(Units(420), Units(60), Units(420), Units(60), MapRecordType::MapExit);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit.type(), MapRecordType::MapExit);
    // 16 bytes of header and six 16-bit fields: 16 + 12 = 28.
    EXPECT_EQ(exit.length(), 28);
    EXPECT_TRUE(exit.Has(MapRecordFlag::LastInCell) == false);
    EXPECT_EQ(exit.rect().left, 300);
    EXPECT_EQ(exit.rect().bottom, 100);
    // The fields follow in the order given to PathRecord_MapExit: 2, 5, 11, 1203, 3, 1, at two
    // bytes each from offset 16.
    EXPECT_EQ(exit.S16(16), 2);
    EXPECT_EQ(exit.S16(18), 5);
    EXPECT_EQ(exit.S16(20), 11);
    EXPECT_EQ(exit.S16(22), 1203);
    EXPECT_EQ(exit.U16(24), 3);
    EXPECT_EQ(exit.U16(26), 1);
    EXPECT_EQ(exit.U16(28), 0); // past its length: the next record is not read
    MapRecord door = data_.FirstRecordOfCamera(0, 0);
    EXPECT_EQ(door.S16(24), 7);
    EXPECT_EQ(door.length(), 28);
}

TEST_F(PathDataTest, RecordIdsRoundTripAndRefuseOtherPathsAndNonRecords)
{
    MapRecord first = data_.FirstRecordOfCamera(0, 0);
    // The upper half is path * 256 + level = 769, the lower half the offset in the record area.
    // The first record has offset 0, so its id is 0x03010000.
    EXPECT_EQ(data_.IdFromRecord(first), MapRecordId((3u * 256 + 1) << 16));
    for (int cy = 0; cy < 2; ++cy) {
        for (int cx = 0; cx < 2; ++cx) {
            for (MapRecord r = data_.FirstRecordOfCell(cx, cy); r; r = data_.NextRecord(r)) {
                const MapRecordId id = data_.IdFromRecord(r);
                EXPECT_EQ(MapRecordId_Level(id), 1u);
                EXPECT_EQ(MapRecordId_Path(id), 3u);
                EXPECT_EQ(data_.RecordFromId(id), r);
            }
        }
    }
    const MapRecordId door = data_.IdFromRecord(R(R4Door));
    // The offset is valid in both of these; only the path or the level differs, and that alone
    // must refuse the id.
    EXPECT_EQ(data_.RecordFromId(MapRecordId_Make(1, 4, MapRecordId_Offset(door))), nullptr);
    EXPECT_EQ(data_.RecordFromId(MapRecordId_Make(2, 3, MapRecordId_Offset(door))), nullptr);
    EXPECT_EQ(data_.RecordFromId(door + 4), nullptr);                    // inside a record
    EXPECT_EQ(data_.RecordFromId(MapRecordId_Make(1, 3, 500)), nullptr); // padding of the area
    EXPECT_EQ(data_.RecordFromId(MapRecordId_Make(1, 3, 0xFFFF)), nullptr);

    std::vector<uint8_t> copy = bytes_;
    PathData other;
    ASSERT_TRUE(other.Bind(&kInfo, 1, 3, 1, copy.data(), copy.size()));
    // The copy holds the same bytes at another address: a record belongs to a binding by where it
    // lies, not by its content. 0 stands for no id.
    EXPECT_EQ(data_.IdFromRecord(other.FirstRecordOfCamera(0, 0)), 0u);
    EXPECT_EQ(data_.IdFromRecord(nullptr), 0u);
}

TEST_F(PathDataTest, BadPathDataIsRefusedWithoutReadingPastIt)
{
    const uint32_t area = kInfo.recordsOffset;
    const uint32_t index = kInfo.cameraIndexOffset;
    // Byte position of a record in the whole resource. Within a record the cases spoil the flags
    // at +0, the length at +2 and the type at +4.
    auto at = [&](int rec) { return area + placed_[size_t(rec)].offset; };
    struct Case
    {
        const char* name;
        // Damages a copy of the good data in one place, so each refusal can be put down to that
        // single fault.
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // The area is 512 bytes, so index 512 starts just past it, and index 500 leaves 12 bytes, less
    // than a header of 16. The spoiled name bytes are a digit of the first cell's name and the C,
    // at position 5, of the second's.
    const Case cases[] = {
        {"cut inside the cell index", [&](auto& b) { b.pop_back(); }},
        {"cut inside the camera grid", [&](auto& b) { b.resize(20); }},
        {"no data at all", [&](auto& b) { b.clear(); }},
        {"cell index past the record area", [&](auto& b) { StoreLE32(&b[index], 512); }},
        {"cell index with no room for a header", [&](auto& b) { StoreLE32(&b[index], 500); }},
        {"cell index below -1", [&](auto& b) { StoreLE32(&b[index], uint32_t(-2)); }},
        {"record length 0", [&](auto& b) { StoreLE16(&b[at(R0Door) + 2], 0); }},
        {"record length shorter than its header", [&](auto& b) { StoreLE16(&b[at(R1Lever) + 2], 8); }},
        {"record length past the area", [&](auto& b) { StoreLE16(&b[at(R5HeroStart) + 2], 600); }},
        {"record type past the last", [&](auto& b) { StoreLE32(&b[at(R3Exit) + 4], 112); }},
        {"record type huge", [&](auto& b) { StoreLE32(&b[at(R4Door) + 4], 0xFFFFFFFF); }},
        {"last record of the area not marked", [&](auto& b) { b[at(R5HeroStart)] &= ~MapRecordFlag::LastInCell; }},
        {"camera name with a letter for a digit", [&](auto& b) { b[4] = 'x'; }},
        {"camera name without its C", [&](auto& b) { b[8 + 5] = '-'; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that the damage does not add up.
        std::vector<uint8_t> bad = bytes_;
        c.spoil(bad);
        // Read from an exactly sized heap copy so that any read past the end is caught.
        std::vector<uint8_t> exact(bad.begin(), bad.end());
        const char* error = nullptr;
        EXPECT_FALSE(PathData_Validate(&kInfo, exact.data(), exact.size(), &error));
        EXPECT_NE(error, nullptr);
        PathData p;
        // Bound to good data first; otherwise the checks below could not tell a cleared binding
        // from one that never existed.
        ASSERT_TRUE(p.Bind(&kInfo, 1, 3, 1, bytes_.data(), bytes_.size()));
        EXPECT_FALSE(p.Bind(&kInfo, 1, 3, 1, exact.data(), exact.size()));
        EXPECT_FALSE(p.IsBound()); // the old binding is gone too
        EXPECT_EQ(p.FindRecordAt(nullptr, Fx16(U(120)), Fx16(U(110)), Fx16(-U(1)), Fx16(-U(1))), nullptr);
        EXPECT_EQ(p.FirstRecordOfCell(0, 0), nullptr);
        EXPECT_EQ(p.RecordFromId(MapRecordId_Make(1, 3, 0)), nullptr);
    }
    // Good bytes without a row to read them by are refused, and the caller may pass null for the
    // error text.
    EXPECT_FALSE(PathData_Validate(nullptr, bytes_.data(), bytes_.size(), nullptr));
}

// Heap-held 'Path' resources of level 1, paths 1 and 2, written under the program's own rows.
class PathHeapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Arena_Init());
        ResourceHeap_Init();
        PathDescription one;
        one.level = 1;
        one.path = 1;
        one.cameras = {{2, 5, 4, ""}};
        // The centre (830, 1300) falls in column 830 / 375 = 2 and row 1300 / 260 = 5, the cell of
        // the path's only camera.
        one.records = {PathRecord_Plain(MapRecordType::HeroStart, {800, 1290, 860, 1310})};
        PathDescription two;
        two.level = 1;
        two.path = 2;
        two.cameras = {{0, 0, 1, ""}};
        PathRecordDesc lever = PathRecord_Plain(MapRecordType::Lever, {10, 10, 20, 20});
        // 0x80 is neither of the two marks and has to survive every state change. Done and state 9
        // give the reset something to clear.
        lever.flags = 0x80 | MapRecordFlag::Done;
        lever.state = 9;
        two.records = {lever, PathRecord_Plain(MapRecordType::Door, {40, 10, 60, 20}),
                       PathRecord_Plain(MapRecordType::Tessuk, {400, 10, 420, 20})};
        path1_ = Store(one, 1);
        path2_ = Store(two, 2);
        ASSERT_NE(path1_, nullptr);
        ASSERT_NE(path2_, nullptr);
        current_ = new PathData;
        gPathData = current_;
        // The resource must be in the heap already; Init takes a reference of its own to it.
        ASSERT_TRUE(current_->Init(LevelInfo_GetPathEntry(1, 1)->pathInfo, 1, 1, 4, path1_));
    }
    void TearDown() override
    {
        // Deleting the path data first lets it give back its reference before the heap is checked.
        delete current_;
        gPathData = nullptr;
        EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
    }

    // Lays the data out by the program's own row for the path. The heap block gets a copy, so the
    // local buffer may go. A failed allocation returns null, which SetUp asserts against.
    static ResourceHandle Store(const PathDescription& desc, uint32_t id)
    {
        std::vector<uint8_t> data;
        std::string error;
        EXPECT_TRUE(PathWriter_WriteData(desc, &data, &error)) << error;
        ResourceHandle h = ResourceHeap_Alloc(kResourceTypePath, id, uint32_t(data.size()));
        if (h) {
            std::memcpy(ResourceHeap_Data(h), data.data(), data.size());
        }
        return h;
    }
    // Records of path 2: the lever and the door of cell (0, 0), the worker of cell (1, 0).
    MapRecord Path2Record(int i)
    {
        // Bound again on each call, so that it uses the block's present address. This view goes by
        // plain address and length and holds no reference; the header is taken off because the
        // block's size includes it.
        view2_.Bind(LevelInfo_GetPathEntry(1, 2)->pathInfo, 1, 2, 1, ResourceHeap_Data(path2_),
                    ResourceHeap_GetHeader(path2_)->size - kResourceHeaderSize);
        MapRecord r = i < 2 ? view2_.FirstRecordOfCell(0, 0) : view2_.FirstRecordOfCell(1, 0);
        return i == 1 ? view2_.NextRecord(r) : r;
    }
    // Path2Record binds view2_ while the argument is worked out, so the view is ready when the id
    // is made from it.
    MapRecordId Path2Id(int i) { return view2_.IdFromRecord(Path2Record(i)); }
    // A copy of the whole data, for showing that a refused call wrote nothing anywhere in it.
    std::vector<uint8_t> Path2Bytes() const
    {
        const uint8_t* p = ResourceHeap_Data(path2_);
        return std::vector<uint8_t>(p, p + ResourceHeap_GetHeader(path2_)->size - kResourceHeaderSize);
    }

    ResourceHandle path1_ = nullptr;
    ResourceHandle path2_ = nullptr;
    PathData* current_ = nullptr;
    PathData view2_;
};

TEST_F(PathHeapTest, InitHoldsOneReferenceAndFollowsTheBlockThroughCompaction)
{
    // One reference from the allocation in Store and one from Init.
    EXPECT_EQ(ResourceHeap_GetHeader(path1_)->refCount, 2);
    EXPECT_EQ(current_->gridWidth, 15);
    EXPECT_EQ(current_->gridHeight, 9);
    // The hero's start point of the sample lies in cell (2, 5), the cell of camera 4.
    MapRecord start = current_->FindRecordAt(nullptr, Fx16(U(837)), Fx16(U(1300)), Fx16(-U(1)), Fx16(-U(1)));
    ASSERT_TRUE(start);
    EXPECT_EQ(start.type(), MapRecordType::HeroStart);
    // Camera 4 is bound, so offset (0, 0) means cell (2, 5) here.
    EXPECT_EQ(current_->FirstRecordOfCamera(0, 0), start);

    // Binding another path has to give back the reference to the first: path 1 drops from 2 to 1
    // while path 2 rises to 2.
    ASSERT_TRUE(current_->Init(LevelInfo_GetPathEntry(1, 2)->pathInfo, 1, 2, 1, path2_));
    EXPECT_EQ(ResourceHeap_GetHeader(path1_)->refCount, 1);
    EXPECT_EQ(ResourceHeap_GetHeader(path2_)->refCount, 2);
    // Free the block below the bound data and compact: the data moves and is still found through the handle.
    ResourceHeap_Release(path1_);
    path1_ = nullptr;
    // The handle stays the same and only the address in it changes, so both are compared through
    // path2_.
    const ArenaAddr before = path2_->data;
    ResourceHeap_Compact(0);
    EXPECT_NE(path2_->data, before);
    EXPECT_EQ(current_->FindRecordAt(nullptr, Fx16(U(15)), Fx16(U(15)), Fx16(-U(1)), Fx16(-U(1))).type(),
              MapRecordType::Lever);
    current_->Free();
    // The allocation's own reference is left, so Free does not destroy the block.
    EXPECT_EQ(ResourceHeap_GetHeader(path2_)->refCount, 1);
}

TEST_F(PathHeapTest, InitRefusesABadBlockAndDropsItsReference)
{
    ResourceHandle bad = ResourceHeap_Alloc(kResourceTypePath, 3, 64);
    ASSERT_NE(bad, nullptr);
    // Bytes of 0xFF cannot form a camera name, which needs letters and digits in fixed places.
    std::memset(ResourceHeap_Data(bad), 0xFF, 64);
    EXPECT_FALSE(current_->Init(LevelInfo_GetPathEntry(1, 3)->pathInfo, 1, 3, 1, bad));
    EXPECT_FALSE(current_->IsBound());
    // Only the allocation's reference remains: a failed Init must not keep one, or the block could
    // never be freed.
    EXPECT_EQ(ResourceHeap_GetHeader(bad)->refCount, 1);
    EXPECT_EQ(ResourceHeap_GetHeader(path1_)->refCount, 1); // the old binding was released
    EXPECT_FALSE(current_->Init(LevelInfo_GetPathEntry(1, 3)->pathInfo, 1, 3, 1, nullptr));
    // Rebinding the handle already held keeps exactly one reference.
    ASSERT_TRUE(current_->Init(LevelInfo_GetPathEntry(1, 1)->pathInfo, 1, 1, 4, path1_));
    // A total of 3 would mean that the old reference was not given back, 1 that the new one was
    // not counted.
    ASSERT_TRUE(current_->Init(LevelInfo_GetPathEntry(1, 1)->pathInfo, 1, 1, 4, path1_));
    EXPECT_EQ(ResourceHeap_GetHeader(path1_)->refCount, 2);
    ResourceHeap_Release(bad);
}

TEST_F(PathHeapTest, SetStateWritesTheMarksAndStateOfAnotherResidentPath)
{
    const MapRecordId lever = Path2Id(0);
    // State 5, made, not done: Created is set and the Done mark from SetUp is cleared, while 0x80
    // stays.
    MapRecord_SetState(lever, 5, 1, 0);
    EXPECT_EQ(Path2Record(0).flags(), 0x80 | MapRecordFlag::Created);
    EXPECT_EQ(Path2Record(0).state(), 5);
    // State -1 leaves the stored state alone, so it is still 5, and any non-zero value such as 3
    // sets Done.
    MapRecord_SetState(lever, -1, 0, 3);
    EXPECT_EQ(Path2Record(0).flags(), 0x80 | MapRecordFlag::Done);
    EXPECT_EQ(Path2Record(0).state(), 5);

    // Ids of another level, of a path without resident data, or naming no record change nothing.
    const std::vector<uint8_t> before = Path2Bytes();
    MapRecord_SetState(MapRecordId_Make(2, 2, MapRecordId_Offset(lever)), 1, 1, 1);
    MapRecord_SetState(MapRecordId_Make(1, 3, 0), 1, 1, 1);
    MapRecord_SetState(MapRecordId_Make(1, 200, 0), 1, 1, 1);
    MapRecord_SetState(lever + 2, 1, 1, 1);
    EXPECT_EQ(Path2Bytes(), before);
    // The function may not leave a reference behind on a path it reached only to write to.
    EXPECT_EQ(ResourceHeap_GetHeader(path2_)->refCount, 1);
}

TEST_F(PathHeapTest, ResetPathClearsStatesAndMarksButKeepsOtherFlagBits)
{
    // Both marks and a state are set here, so the reset has to clear all three.
    MapRecord_SetState(Path2Id(1), 7, 1, 1);
    MapRecord_SetState(Path2Id(2), 3, 1, 0);
    MapRecord_ResetPath(2);
    EXPECT_EQ(Path2Record(0).flags(), 0x80);
    EXPECT_EQ(Path2Record(0).state(), 0);
    // LastInCell describes the data and not the visit. Walking a cell stops at this mark, so
    // clearing it would let the walk run on into the next cell.
    EXPECT_EQ(Path2Record(1).flags(), MapRecordFlag::LastInCell);
    EXPECT_EQ(Path2Record(1).state(), 0);
    EXPECT_EQ(Path2Record(2).flags(), MapRecordFlag::LastInCell);
    EXPECT_EQ(Path2Record(2).state(), 0);
}

TEST_F(PathHeapTest, LevelFlagsRoundTripThroughTheSaveWords)
{
    gSwitches[5] = 3;
    MapRecord_SetState(Path2Id(0), 4, 1, 1); // made: saved with its marks clear
    MapRecord_SetState(Path2Id(1), 6, 0, 1); // used up: saved with Done
    // 256 bytes of switches, then one 16-bit word for each of the level's four records: 264 bytes.
    std::vector<uint8_t> block(256 + 2 * 4);
    ASSERT_EQ(MapRecord_SaveLevelFlags(block.data(), block.size()), int32_t(block.size()));
    EXPECT_EQ(block[5], 3);
    // Path 1's hero start, then path 2's lever, door and worker.
    EXPECT_EQ(LoadLE16(&block[256]), MapRecordFlag::LastInCell);
    // The low byte holds the flags and the high byte the state, so this word is 0x0480. Done was
    // set too but is not saved, since the object has to be made again after loading.
    EXPECT_EQ(LoadLE16(&block[258]), 0x80 | (4 << 8));
    EXPECT_EQ(LoadLE16(&block[260]), MapRecordFlag::Done | MapRecordFlag::LastInCell | (6 << 8));
    // One byte too few is refused as a whole with -1.
    EXPECT_EQ(MapRecord_SaveLevelFlags(block.data(), block.size() - 1), -1);

    // Switch and records are wiped first, so the values checked after loading can only come from
    // the block.
    gSwitches[5] = 0;
    MapRecord_ResetPath(2);
    ASSERT_TRUE(MapRecord_LoadLevelFlags(block.data(), block.size()));
    EXPECT_EQ(gSwitches[5], 3);
    EXPECT_EQ(Path2Record(0).state(), 4);
    EXPECT_EQ(Path2Record(1).flags(), MapRecordFlag::Done | MapRecordFlag::LastInCell);
    EXPECT_EQ(Path2Record(1).state(), 6);

    // A word without bit 2 on a cell's last record leaves the record's own LastInCell mark in place.
    StoreLE16(&block[260], 7 << 8);
    ASSERT_TRUE(MapRecord_LoadLevelFlags(block.data(), block.size()));
    EXPECT_EQ(Path2Record(1).flags(), MapRecordFlag::LastInCell);
    EXPECT_EQ(Path2Record(1).state(), 7);
    // A short block applies what it holds and says so; one without the switches changes nothing.
    EXPECT_FALSE(MapRecord_LoadLevelFlags(block.data(), block.size() - 2));
    // Differs from the 3 in the block, so a switch written in spite of the refusal would show.
    gSwitches[5] = 9;
    EXPECT_FALSE(MapRecord_LoadLevelFlags(block.data(), 255));
    EXPECT_EQ(gSwitches[5], 9);
}

} // namespace

} // namespace path_data_test
