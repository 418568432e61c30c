// Path-bundle writer: layouts from the program's path tables, record placement and typed fields, bundles of
// whole levels, and descriptions that do not fit their tables.
#include "tools/datakit/PathWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PSXEmu/ByteReader.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/PathData.h"

namespace {

// Writes path data and reads it back with the engine's own table rows, PathData_Validate and
// CollisionLines, so the writer is held to what the loader accepts. LevelInfo_GetPathEntry
// supplies the row for a level and path, and its offsets and line count tell each test where to
// look in the bytes. One test walks a whole bundle chunk by chunk, two check hand-made
// descriptions field by field, and the last expects refusals. Results come back through out
// parameters, so a test asserts success before it touches the data.
TEST(PathWriter, EveryPathOfEveryLevelIsWrittenInTheLayoutOfItsRow)
{
    for (int level = 0; level < kLevelCount; ++level) {
        std::vector<uint8_t> bundle;
        std::string error;
        // No descriptions are passed, yet the loop below expects a chunk for each path of the
        // level.
        ASSERT_TRUE(PathWriter_WriteBundle(level, {}, &bundle, &error)) << error;
        // Chunks in path order, then the end marker.
        ByteReader r(bundle.data(), bundle.size());
        for (int path = 1; path <= kLevelInfo[level].pathCount; ++path) {
            SCOPED_TRACE(std::to_string(level) + "/" + std::to_string(path));
            // A chunk's size counts its own 16-byte header (size, four skipped bytes, type, path
            // number), so the data is size - 16 bytes long.
            const uint32_t size = r.U32();
            r.Skip(4);
            EXPECT_EQ(r.U32(), kResourceTypePath);
            EXPECT_EQ(r.U32(), uint32_t(path));
            ASSERT_TRUE(r.Ok());
            // Must hold before Here() is used, as the validators read size - 16 bytes from that
            // pointer.
            ASSERT_TRUE(r.Has(size - 16));
            const uint8_t* data = r.Here();
            r.Skip(size - 16);
            const PathEntry* entry = LevelInfo_GetPathEntry(level, path);
            const char* why = nullptr;
            EXPECT_TRUE(PathData_Validate(entry->pathInfo, data, size - 16, &why)) << why;
            CollisionLines lines(entry->collisionInfo, data, size - 16);
            EXPECT_FALSE(lines.Failed());
            EXPECT_EQ(uint32_t(lines.pathLineCount), entry->collisionInfo->lineCount);
        }
        // The end marker is a bare header: its size is 16 and no data follows.
        EXPECT_EQ(r.U32(), 16u);
        r.Skip(4);
        EXPECT_EQ(r.U32(), ResourceType_Make("End!"));
    }
}

TEST(PathWriter, PlacesEachCellsRecordsTogetherAndIndexesThem)
{
    PathDescription d;
    d.level = 0;
    d.path = 1;
    d.cameras = {{3, 2, 25, ""}, {0, 0, 1, ""}};
    d.records = {
        PathRecord_Plain(MapRecordType::FrontEndMenu, {1200, 600, 1300, 700}), // cell (3, 2)
        PathRecord_Plain(MapRecordType::FrontEndMenu, {10, 10, 20, 20}),       // cell (0, 0)
        PathRecord_MapExit({1125, 520, 1140, 530}, 1, 1, 4, 12402, 0, 0),      // cell (3, 2)
    };
    d.records[0].flags = 0x40 | MapRecordFlag::LastInCell; // a stray LastInCell is moved to the cell's end
    // An explicit cell wins over the one worked out from the rectangle, so this record is indexed
    // under (1, 0) although its centre (15, 15) lies in (0, 0).
    d.records[1].cellX = 1;
    d.records[1].cellY = 0; // placed by hand in another cell than its centre's
    std::vector<uint8_t> data;
    std::vector<PathRecordPlacement> placed;
    std::string error;
    ASSERT_TRUE(PathWriter_WriteData(d, &data, &error, &placed)) << error;
    const PathInfo& info = *LevelInfo_GetPathEntry(0, 1)->pathInfo;
    ASSERT_EQ(data.size(), 912u);
    // Camera names take 8 bytes per cell, row by row in a grid 7 cells wide: cell (3, 2) is entry
    // 2 * 7 + 3 = 17, at byte 136.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data[(2 * 7 + 3) * 8]), 8), "STP01C25");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data[0]), 8), "STP01C01");
    // Cell (1, 0) has no camera, so its name is empty even though a record is placed there.
    EXPECT_EQ(data[8], 0);

    // Cell (1, 0) comes before cell (3, 2) in index order.
    EXPECT_EQ(placed[1].offset, 0u);
    // Placements keep the order of d.records, while offsets follow the cells: record 1 takes bytes
    // 0 to 15, record 0 takes 16 to 31 and the exit starts at 32.
    EXPECT_EQ(placed[0].offset, 16u);
    EXPECT_EQ(placed[2].offset, 32u);
    EXPECT_EQ(placed[2].cellX, 3);
    EXPECT_EQ(placed[2].cellY, 2);
    // Each index entry is the offset of the cell's first record from recordsOffset. The cast to
    // signed lets an empty cell compare as -1.
    auto index = [&](int cx, int cy) { return int32_t(LoadLE32(&data[info.cameraIndexOffset + (cy * 7 + cx) * 4])); };
    EXPECT_EQ(index(1, 0), 0);
    EXPECT_EQ(index(3, 2), 16);
    EXPECT_EQ(index(0, 0), -1);
    const uint8_t* area = &data[info.recordsOffset];
    // The description did not set this flag; the writer adds it because the record is alone in its
    // cell.
    EXPECT_EQ(area[0], MapRecordFlag::LastInCell);
    EXPECT_EQ(area[16], 0x40);
    EXPECT_EQ(area[32], MapRecordFlag::LastInCell);
    EXPECT_EQ(LoadLE16(area + 32 + 2), 28); // 16 + 12 bytes of exit fields
    EXPECT_EQ(LoadLE32(area + 32 + 4), uint32_t(MapRecordType::MapExit));
    // The exit's six values follow the 16-byte head as 16-bit fields, so the fourth is at 16 + 3 *
    // 2 = 22 and the third at 20.
    EXPECT_EQ(LoadLE16(area + 32 + 22), 12402);
    EXPECT_EQ(LoadLE16(area + 32 + 20), 4);
}

TEST(PathWriter, WritesLinesWithTheirLinksAndLengths)
{
    PathDescription d;
    d.level = 1;
    d.path = 2;
    // The first line gives no length, so it is worked out: 30 across and 40 down make 50. The
    // second is 30 long but asks for 99, and the given value is kept.
    d.lines = {{0, 100, 30, 140, 0, -1, 1}, {30, 140, 60, 140, 1, 0, -1, 99}};
    std::vector<uint8_t> data;
    std::string error;
    ASSERT_TRUE(PathWriter_WriteData(d, &data, &error)) << error;
    const CollisionInfo* info = LevelInfo_GetPathEntry(1, 2)->collisionInfo;
    CollisionLines lines(info, data.data(), data.size());
    ASSERT_FALSE(lines.Failed());
    // The count comes from the table row and not from the description, which has only two lines.
    ASSERT_EQ(lines.pathLineCount, 16);
    EXPECT_EQ(lines.GetLine(0)->x2, 30);
    EXPECT_EQ(lines.GetLine(0)->next, 1);
    EXPECT_EQ(lines.GetLine(0)->length, 50);
    EXPECT_EQ(lines.GetLine(1)->type, 1);
    EXPECT_EQ(lines.GetLine(1)->previous, 0);
    EXPECT_EQ(lines.GetLine(1)->length, 99);
    EXPECT_TRUE(lines.GetLine(2)->IsEmpty()); // the row's remaining room
}

TEST(PathWriter, RefusesDescriptionsThatDoNotFitTheirTables)
{
    struct Case
    {
        const char* name;
        PathDescription desc;
    };
    std::vector<Case> cases;
    {
        Case c{"more lines than the row holds", {}};
        c.desc.level = 1;
        c.desc.path = 2;
        // One more than the 16 lines this row holds.
        c.desc.lines.assign(17, PathLineDesc{0, 0, 10, 0});
        cases.push_back(c);
    }
    {
        Case c{"records larger than the record area", {}};
        c.desc.level = 0;
        c.desc.path = 1;
        // Ten plain records of 16 bytes need 160 bytes, more than this path's record area has.
        c.desc.records.assign(10, PathRecord_Plain(MapRecordType::FrontEndMenu, {10, 10, 20, 20}));
        cases.push_back(c);
    }
    {
        Case c{"camera outside the grid", {}};
        // Columns run from 0 to 6 in this grid, so 7 is the first one outside.
        c.desc.cameras = {{7, 0, 1, ""}};
        cases.push_back(c);
    }
    {
        Case c{"record outside the grid", {}};
        c.desc.records = {PathRecord_Plain(MapRecordType::Checkpoint, {3000, 10, 3010, 20})};
        cases.push_back(c);
    }
    {
        Case c{"path the level does not have", {}};
        c.desc.path = 2;
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data;
        std::string error;
        EXPECT_FALSE(PathWriter_WriteData(c.desc, &data, &error));
        EXPECT_FALSE(error.empty());
    }
    std::vector<uint8_t> bundle;
    std::string error;
    PathDescription other;
    other.level = 2;
    // A description for level 2 cannot go into the bundle of level 1, so the whole bundle is
    // refused.
    EXPECT_FALSE(PathWriter_WriteBundle(1, {other}, &bundle, &error));
    EXPECT_FALSE(PathWriter_WriteBundle(17, {}, &bundle, &error));
}

} // namespace
