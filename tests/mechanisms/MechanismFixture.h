// A synthetic level for the mechanisms' tests: its lines and records made the current path, 'Anim' resources
// with frame sets at the offsets the classes read, and the hero's art for the tests that need him.
#pragma once

#include "engine/world/PathData.h"
#include "tests/hero/HeroFixture.h"
#include "tools/datakit/PathWriter.h"

#include <algorithm>
#include <utility>
#include <vector>

// One path of level 1 (path 3), 2 x 2 cameras.
inline constexpr PathLayout kMechLayout{750, 520, 24, 2048, 0, 0, 4};
inline constexpr PathInfo kMechInfo = PathInfo_FromLayout(kMechLayout);
inline constexpr CollisionInfo kMechLines = CollisionInfo_FromLayout(kMechLayout);

// An 'Anim' whose frame sets sit at the given offsets with the given frame counts (one frame a step, no loop);
// every frame shows the same small image. The sets at the looping offsets loop.
inline ResourceHandle Mech_MakeAnim(uint32_t id, const std::vector<std::pair<uint32_t, int>>& sets,
                                    const std::vector<uint32_t>& looping = {})
{
    ByteWriter w;
    w.Zeros(28);
    w.U32(16);
    for (int c = 0; c < 16; ++c) {
        w.U16(uint32_t(c * 0x0421));
    }
    std::vector<std::pair<size_t, int>> tables;
    for (const auto& [offset, count] : sets) {
        if (w.Bytes().size() > offset) {
            return nullptr;
        }
        w.Zeros(offset - w.Bytes().size());
        const bool loops = std::find(looping.begin(), looping.end(), offset) != looping.end();
        w.U16(1).U16(uint32_t(count)).U16(0).U16(loops ? 2 : 0);
        tables.emplace_back(w.Bytes().size(), count);
        w.Zeros(size_t(count) * 4);
    }
    w.AlignTo(4);
    const uint32_t frameAt = uint32_t(w.Bytes().size());
    w.U32(frameAt + 8 + 12).S16(3).S16(0);
    w.S16(-8).S16(-20).S16(-8).S16(-20).S16(8).S16(0);
    w.U32(28).U8(16).U8(20).U8(4).U8(0);
    w.Zeros(size_t(8) * 20);
    w.AlignTo(4);
    for (const auto& [at, count] : tables) {
        for (int f = 0; f < count; ++f) {
            std::memcpy(&w.Bytes()[at + size_t(f) * 4], &frameAt, 4);
        }
    }
    ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Anim"), id, uint32_t(w.Bytes().size()));
    if (h) {
        std::memcpy(ResourceHeap_Data(h), w.Bytes().data(), w.Bytes().size());
    }
    return h;
}

class MechanismTest : public HeroWorldTest
{
protected:
    void TearDown() override
    {
        gPathData = nullptr;
        HeroWorldTest::TearDown();
    }
    // Lines and records made the current path; returns the records' placements.
    std::vector<PathRecordPlacement> Level(const std::vector<PathLineDesc>& lines,
                                           const std::vector<PathRecordDesc>& records)
    {
        PathDescription d;
        d.level = 1;
        d.path = 3;
        d.cameras = {{0, 0, 1, "MIP03C01"}, {1, 0, 2, "MIP03C02"}, {0, 1, 3, "MIP03C03"}, {1, 1, 4, "MIP03C04"}};
        d.lines = lines;
        d.records = records;
        std::string error;
        std::vector<PathRecordPlacement> placed;
        pathBytes_.clear();
        EXPECT_TRUE(PathWriter_WriteData(d, kMechInfo, kMechLines, &pathBytes_, &error, &placed)) << error;
        Lines(kMechLines, pathBytes_);
        EXPECT_TRUE(path_.Bind(&kMechInfo, 1, 3, 1, pathBytes_.data(), pathBytes_.size()));
        gPathData = &path_;
        return placed;
    }
    // The n-th record of the level as written, and its id.
    MapRecord Record(const std::vector<PathRecordPlacement>& placed, size_t n) const
    {
        return path_.RecordFromId(Id(placed, n));
    }
    static MapRecordId Id(const std::vector<PathRecordPlacement>& placed, size_t n)
    {
        return MapRecordId_Make(1, 3, placed[n].offset);
    }

    PathData path_;
    std::vector<uint8_t> pathBytes_;
};
