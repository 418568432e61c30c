// What the creature kits share: synthetic 'Anim' art laid out as a creature's motion table reads it, map records
// built by field name, and the run and search helpers of the per-frame traces.
#pragma once

#include "engine/resources/ResourceHeap.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/RecordLayout.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Where one motion finds its frames: the resource slot, the frame set's byte offset in that slot's 'Anim', and
// its frame count.
struct KitMotionSet
{
    int16_t slot;
    int32_t frameSet;
    uint8_t frames;
};

// At a frame of a motion's frame set, an event: callback index and its argument words.
struct KitFrameEvent
{
    int16_t motion;
    int16_t frame;
    std::vector<uint32_t> words;
};

// The 'Anim' of one slot in the resource heap under animId: every motion of the slot gets its frame set at its
// offset with its frame count (motions sharing a set write it once), one frame a step, looping; each frame shows
// the same figure of one colour index, 16 x 40 unless given (box from (-width / 2, -height) to (width / 2, 0)).
// Null when the offsets collide or the heap is full.
ResourceHandle CreatureKit_MakeSlotArt(uint32_t animId, int16_t slot, const std::vector<KitMotionSet>& motions,
                                       uint8_t fill, const std::vector<KitFrameEvent>& events = {}, int width = 16,
                                       int height = 40);

// A motion table as kit sets.
template <typename Table> std::vector<KitMotionSet> CreatureKit_Sets(const Table& table)
{
    std::vector<KitMotionSet> out;
    for (const auto& def : table) {
        out.push_back({int16_t(def.slot), int32_t(def.frameSet), uint8_t(def.frames)});
    }
    return out;
}

// The bytes of a map record of a type and size, its rectangle given, its fields written by their layout.
template <typename Fields>
std::vector<uint8_t> CreatureKit_Record(const Fields& fields, MapRecordType type, uint32_t size, int16_t left,
                                        int16_t top, int16_t right, int16_t bottom)
{
    std::vector<uint8_t> out(size, 0);
    out[2] = uint8_t(size);
    const uint32_t t = uint32_t(type);
    std::memcpy(&out[4], &t, 4);
    const int16_t rect[4] = {left, top, right, bottom};
    std::memcpy(&out[8], rect, 8);
    RecordLayout_ForEachValue(fields, [&out](uint32_t offset, uint32_t valueSize, uint32_t value) {
        std::memcpy(&out[offset], &value, valueSize);
    });
    return out;
}

// The values of a trace column in the order they came, each run of frames once.
template <typename Row, typename Value> std::vector<int16_t> CreatureKit_Runs(const std::vector<Row>& rows, Value Row::*column)
{
    std::vector<int16_t> out;
    for (const Row& r : rows) {
        if (out.empty() || out.back() != r.*column) {
            out.push_back(int16_t(r.*column));
        }
    }
    return out;
}

// Index of the first row at or after from whose motion is the one asked for, -1 when never.
template <typename Row> int CreatureKit_First(const std::vector<Row>& rows, int16_t motion, size_t from)
{
    for (size_t i = from; i < rows.size(); ++i) {
        if (rows[i].motion == motion) {
            return int(i);
        }
    }
    return -1;
}
