// Small worlds for the tests of animated objects, creatures and platforms: 'Anim' resources with known frame
// points in the resource heap, collision lines made current, test creatures and platforms.
#pragma once

#include "PSXEmu/Arena.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Creature.h"
#include "engine/core/Engine.h"
#include "engine/render/Vram.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/Platform.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/LinkTables.h"
#include "tools/datakit/ByteWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

inline constexpr int32_t U(int32_t units)
{
    return units * 65536;
}

struct KitPoint
{
    int16_t x, y;
};

// Frame set offset of every kit animation: after the header and the 16-colour palette.
inline constexpr int32_t kKitAnimSet = 64;

// An 'Anim' resource with one frame set of the given frames; each frame has the given points (0: draw offset,
// 1 and 2: the box corners) and a raw 4-bit image of the given size.
inline ResourceHandle Kit_MakeAnim(uint32_t id, const std::vector<std::vector<KitPoint>>& frames, uint8_t width = 16,
                                   uint8_t height = 20)
{
    ByteWriter w;
    w.Zeros(28); // header: no shared image
    w.U32(16);
    for (int c = 0; c < 16; ++c) {
        w.U16(uint32_t(c * 0x0421));
    }
    const size_t frameTable = w.Bytes().size() + 8;
    w.U16(1).U16(uint32_t(frames.size())).U16(0).U16(2);
    w.Zeros(frames.size() * 4);
    for (size_t f = 0; f < frames.size(); ++f) {
        w.AlignTo(4);
        const uint32_t frameAt = uint32_t(w.Bytes().size());
        std::memcpy(&w.Bytes()[frameTable + f * 4], &frameAt, 4);
        const uint32_t imageAt = frameAt + 8 + uint32_t(frames[f].size()) * 4;
        w.U32(imageAt).S16(int32_t(frames[f].size())).S16(0);
        for (const KitPoint& p : frames[f]) {
            w.S16(p.x).S16(p.y);
        }
        w.U32(28).U8(width).U8(height).U8(4).U8(0);
        w.Zeros(size_t((width + 7) / 8 * 4) * height);
    }
    w.AlignTo(4);
    ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Anim"), id, uint32_t(w.Bytes().size()));
    if (h) {
        std::memcpy(ResourceHeap_Data(h), w.Bytes().data(), w.Bytes().size());
    }
    return h;
}

struct KitLine
{
    int16_t x1, y1, x2, y2;
    uint8_t type = 0;
};

// Owns a collision-line table and keeps it current.
class KitLines
{
public:
    explicit KitLines(const std::vector<KitLine>& lines)
    {
        ByteWriter w;
        for (const KitLine& l : lines) {
            w.S16(l.x1).S16(l.y1).S16(l.x2).S16(l.y2).U8(l.type).U8(0).S16(-1).S16(-1).Zeros(4).U16(0);
        }
        bytes_ = w.Bytes();
        info_.create = &CollisionLines_Create;
        info_.linesOffset = 0;
        info_.lineCount = uint32_t(lines.size());
        table_.reset(CollisionLines_Create(&info_, bytes_.data(), bytes_.size()));
    }
    // The lines of a 'Path' (its bytes and its table row), as the map manager makes them.
    KitLines(const CollisionInfo& info, std::vector<uint8_t> pathBytes) : bytes_(std::move(pathBytes)), info_(info)
    {
        table_.reset(CollisionLines_Create(&info_, bytes_.data(), bytes_.size()));
    }
    ~KitLines()
    {
        if (gCollisionLines == table_.get()) {
            gCollisionLines = nullptr;
        }
    }
    CollisionLines* Table() const { return table_.get(); }
    CollisionLine* Line(int i) const { return table_->GetLine(i); }

private:
    std::vector<uint8_t> bytes_;
    CollisionInfo info_{};
    std::unique_ptr<CollisionLines> table_;
};

class KitCreature : public Creature
{
public:
    explicit KitCreature(ResourceHandle art, int32_t atX = 0, int32_t atY = 0, int32_t atScale = 0x10000) : Creature(0)
    {
        scale = atScale;
        InitAnimation(kKitAnimSet, 32, 32, art, 1, 0);
        x = atX;
        y = atY;
    }
};

class KitPlatform : public Platform
{
public:
    KitPlatform(ResourceHandle art, MapRecord record) : Platform(0) { Init(kKitAnimSet, 64, 16, art, record, 0, 7); }
};

// A map record of the given type and rectangle (16-byte header only).
inline std::vector<uint8_t> Kit_Record(uint32_t recordType, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    ByteWriter w;
    w.U8(0).U8(0).U16(16).U32(recordType).S16(left).S16(top).S16(right).S16(bottom);
    return w.Bytes();
}

// The object lists and the resource heap, on the current level 1, path 1, camera at the origin. The link
// tables that a test fills with fakes are put back when it ends.
class WorldTest : public ::testing::Test
{
protected:
    LinkTablesGuard linkTables_;

    void SetUp() override
    {
        ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly));
        ASSERT_TRUE(Arena_Init());
        ResourceHeap_Init();
        Vram_Reset();
        Palette_InitArea(0, 240, 640, 32); // where the display set-up puts the palettes
        gMapManager.level = 1;
        gMapManager.path = 1;
        gMapManager.cameraX = 0;
        gMapManager.cameraY = 0;
        gMapManager.gridX = 0;
        gMapManager.gridY = 0;
    }
    void TearDown() override
    {
        gControlledCharacter = nullptr;
        gHero = kNoHero;
        // Objects first (platforms give their lines back), then the lists; the kit owns the line tables.
        Engine_DeleteAllObjects();
        gCollisionLines = nullptr;
        Harness_Shutdown();
        lines_.clear();
    }
    // Collision lines made current; they live until every object of the test is gone, since platforms
    // give their line back when they are deleted.
    KitLines& Lines(const std::vector<KitLine>& lines)
    {
        lines_.push_back(std::make_unique<KitLines>(lines));
        return *lines_.back();
    }
    KitLines& Lines(const CollisionInfo& info, std::vector<uint8_t> pathBytes)
    {
        lines_.push_back(std::make_unique<KitLines>(info, std::move(pathBytes)));
        return *lines_.back();
    }

private:
    std::vector<std::unique_ptr<KitLines>> lines_;
};
