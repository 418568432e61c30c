// Seeds of the 'Path' fuzz target: small good paths and one of each kind of damage the reader must refuse.
#include "tools/datakit/PathFuzzSeeds.h"

#include <algorithm>

#include "PSXEmu/ByteReader.h"
#include "engine/world/LevelInfo.h"
#include "tools/datakit/PathWriter.h"

namespace {

constexpr PathLayout kTinyLayout{750, 260, 2, 96, 0, 0, 1};

// Gives both lines and both cells something to check: the lines link to each other (0 leads to 1,
// 1 back to 0), and the exit's centre at x 745 puts it in the second cell while the door and the
// lever share the first.
PathDescription Tiny()
{
    PathDescription d;
    d.level = 1;
    d.path = 3;
    d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}};
    d.lines = {{0, 200, 375, 200, 0, -1, 1}, {375, 200, 750, 180, 0, 0, -1}};
    // The door's fields end at record offset 28, so the writer zero-fills offsets 16 to 23 and the
    // record takes 28 bytes.
    d.records = {PathRecord_Plain(MapRecordType::Door, {100, 100, 150, 200}).S16(24, 3).S16(26, 9),
                 PathRecord_Plain(MapRecordType::Lever, {200, 150, 220, 200}),
                 PathRecord_MapExit({740, 0, 750, 260}, 1, 4, 1)};
    return d;
}

std::vector<uint8_t> Input(uint8_t row, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> in(data.size() + 1);
    in[0] = row;
    std::copy(data.begin(), data.end(), in.begin() + 1);
    return in;
}

} // namespace

void PathFuzz_Row(uint8_t selector, PathInfo* info, CollisionInfo* lines)
{
    // The remainder lets every selector byte pick a row: 3 gives row 0 again, 5 gives row 2.
    switch (selector % kPathFuzzRowCount) {
    case 0:
        *info = PathInfo_FromLayout(kTinyLayout);
        *lines = CollisionInfo_FromLayout(kTinyLayout);
        break;
    case 1:
        *info = *LevelInfo_GetPathEntry(0, 1)->pathInfo;
        *lines = *LevelInfo_GetPathEntry(0, 1)->collisionInfo;
        break;
    default:
        *info = *LevelInfo_GetPathEntry(1, 2)->pathInfo;
        *lines = *LevelInfo_GetPathEntry(1, 2)->collisionInfo;
        break;
    }
}

std::vector<PathFuzzSeed> PathFuzz_Seeds()
{
    PathInfo info;
    CollisionInfo lines;
    // Row 0 has to be filled in first: the writer lays the data out by it, and the damage below
    // finds its places through the same offsets.
    PathFuzz_Row(0, &info, &lines);
    std::vector<uint8_t> tiny;
    std::vector<PathRecordPlacement> placed;
    std::string error;
    PathWriter_WriteData(Tiny(), info, lines, &tiny, &error, &placed);
    const uint32_t area = info.recordsOffset;
    // Placements count from the start of the record area, so its offset is added. With 16 bytes of
    // names and 40 of lines the area starts at 56, and the lever after the 28-byte door is at 84.
    auto record = [&](int i) { return area + placed[size_t(i)].offset; };
    // Each damage works on a fresh copy, so a bad seed has one fault only. Positions are those of
    // the 'Path' data; the row byte goes in front afterwards.
    auto spoiled = [&](auto spoil) {
        std::vector<uint8_t> b = tiny;
        spoil(b);
        return Input(0, b);
    };

    PathDescription start;
    start.level = 0;
    start.path = 1;
    start.cameras = {{3, 2, 25, ""}, {0, 0, 1, ""}};
    start.records = {PathRecord_Plain(MapRecordType::FrontEndMenu, {1130, 530, 1140, 540}),
                     PathRecord_Plain(MapRecordType::FrontEndMenu, {10, 10, 20, 20})};
    std::vector<uint8_t> startData;
    PathWriter_WriteData(start, &startData, &error);
    PathDescription mines;
    mines.level = 1;
    mines.path = 2;
    mines.cameras = {{1, 1, 5, ""}};
    mines.lines = {{375, 400, 750, 400, 0}, {750, 400, 750, 300, 1}};
    mines.records = {PathRecord_Plain(MapRecordType::Tessuk, {500, 380, 520, 400})};
    std::vector<uint8_t> minesData;
    PathWriter_WriteData(mines, &minesData, &error);

    return {
        {"tiny", true, Input(0, tiny)},
        {"start", true, Input(1, startData)},
        {"mines2", true, Input(2, minesData)},
        {"cut", false, spoiled([](auto& b) { b.resize(b.size() - 10); })},
        {"length0", false, spoiled([&](auto& b) { StoreLE16(&b[record(1) + 2], 0); })},
        {"length_past_area", false, spoiled([&](auto& b) { StoreLE16(&b[record(2) + 2], 200); })},
        {"index_past_area", false, spoiled([&](auto& b) { StoreLE32(&b[info.cameraIndexOffset], 96); })},
        {"type_200", false, spoiled([&](auto& b) { StoreLE32(&b[record(0) + 4], 200); })},
        {"no_last_in_cell", false, spoiled([&](auto& b) { b[record(2)] = 0; })},
        {"bad_name", false, spoiled([](auto& b) { b[3] = 'Q'; })},
        {"line_link_past_lines", false, spoiled([](auto& b) { StoreLE16(&b[16 + 12], 7); })},
    };
}
