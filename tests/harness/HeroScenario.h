// Scenario pieces for the hero's tests: his animation sets laid out as his motion table reads them, a scripted
// pad played through the engine's own demo input, and a per-frame trace of the hero with query helpers.
#pragma once

#include "engine/input/PadInput.h"
#include "engine/resources/ResourceHeap.h"
#include "hero/Kiv.h"
#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/PadScript.h"

#include <cstring>
#include <string>
#include <vector>

// A frame event of the hero's art: at a frame of a motion, the callback index with one argument word.
struct HeroArtEvent
{
    int16_t motion;
    int16_t frame;
    uint32_t index;
    uint32_t word;
};

// The 'Anim' of one hero set: every motion of the set gets its frame set at the table's offset, with the
// table's frame count, one frame a step, looping; every frame shows the same small figure, and the frames named
// by the events carry them.
inline ResourceHandle HeroArt_MakeSet(int16_t set, const std::vector<HeroArtEvent>& events = {})
{
    ByteWriter w;
    w.Zeros(28);
    w.U32(16);
    for (int c = 0; c < 16; ++c) {
        w.U16(uint32_t(c * 0x0421));
    }
    struct Table
    {
        size_t at;
        int motion;
        int count;
    };
    std::vector<Table> tables;
    for (int m = 0; m < kKivMotionCount; ++m) {
        if (KivAnimSet_ForMotion(m) != set) {
            continue;
        }
        const int count = kKivMotionFrames[size_t(m)];
        if (w.Bytes().size() != size_t(KivAnimSet_Offset(m))) {
            return nullptr;
        }
        w.U16(1).U16(uint32_t(count)).U16(0).U16(2);
        tables.push_back({w.Bytes().size(), m, count});
        w.Zeros(size_t(count) * 4);
    }
    // One frame record without events, then one for each event; all share the image that follows the plain one.
    w.AlignTo(4);
    const uint32_t plainAt = uint32_t(w.Bytes().size());
    const uint32_t imageAt = plainAt + 8 + 12;
    w.U32(imageAt).S16(3).S16(0);
    w.S16(-8).S16(-40).S16(-8).S16(-40).S16(8).S16(0);
    w.U32(28).U8(16).U8(40).U8(4).U8(0);
    w.Zeros(size_t(8) * 40);
    w.AlignTo(4);
    std::vector<uint32_t> eventAt;
    for (const HeroArtEvent& e : events) {
        eventAt.push_back(uint32_t(w.Bytes().size()));
        w.U32(imageAt).S16(3).S16(1);
        w.S16(-8).S16(-40).S16(-8).S16(-40).S16(8).S16(0);
        w.U32(e.index).U32(e.word);
    }
    for (const Table& t : tables) {
        for (int f = 0; f < t.count; ++f) {
            uint32_t frameAt = plainAt;
            for (size_t i = 0; i < events.size(); ++i) {
                if (events[i].motion == t.motion && events[i].frame == f) {
                    frameAt = eventAt[i];
                }
            }
            std::memcpy(&w.Bytes()[t.at + size_t(f) * 4], &frameAt, 4);
        }
    }
    const uint32_t id = kKivAnimSets[size_t(set)].animId;
    ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Anim"), id, uint32_t(w.Bytes().size()));
    if (h) {
        std::memcpy(ResourceHeap_Data(h), w.Bytes().data(), w.Bytes().size());
    }
    return h;
}

// Plays the held bits on pad 0 from the next pad read on, one entry a frame, through the demo player.
inline ResourceHandle PadScript_Start(const std::vector<uint32_t>& held)
{
    const std::vector<uint8_t> data = PadScript_DemoData(held);
    ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Demo"), 1, uint32_t(data.size()));
    if (h) {
        std::memcpy(ResourceHeap_Data(h), data.data(), data.size());
        gActivePadIndex = 0;
        gPadInput.StartDemo(h);
    }
    return h;
}

struct HeroTraceRow
{
    int32_t frame;
    int32_t x, y, vx, vy;
    int16_t motion, subState, frameIndex;
    uint16_t kivFlags, creatureFlags;
    bool facesLeft;
    bool onFloor;
    int32_t health;
};

class HeroTrace
{
public:
    void Record(const Kiv* hero, int32_t frame)
    {
        rows.push_back(HeroTraceRow{frame, hero->x, hero->y, hero->vx, hero->vy, hero->currentMotion, hero->subState,
                                    hero->anim.frameIndex, hero->kivFlags, hero->creatureFlags, hero->FacesLeft(),
                                    hero->floorLine != nullptr, hero->health});
    }
    // The motions in the order they came, each run of frames once.
    std::vector<int16_t> Motions() const
    {
        std::vector<int16_t> out;
        for (const HeroTraceRow& r : rows) {
            if (out.empty() || out.back() != r.motion) {
                out.push_back(r.motion);
            }
        }
        return out;
    }
    // Index of the first row in that motion, -1 when never.
    // The first row at or after from (when from is not negative) in that motion, or -1.
    int First(int16_t motion, int from = 0) const
    {
        for (size_t i = size_t(from < 0 ? 0 : from); i < rows.size(); ++i) {
            if (rows[i].motion == motion) {
                return int(i);
            }
        }
        return -1;
    }
    // The animation frames at which the motion was left for another.
    std::vector<int16_t> LeftAtFrames(int16_t motion) const
    {
        std::vector<int16_t> out;
        for (size_t i = 1; i < rows.size(); ++i) {
            if (rows[i - 1].motion == motion && rows[i].motion != motion) {
                out.push_back(rows[i - 1].frameIndex);
            }
        }
        return out;
    }
    std::vector<HeroTraceRow> rows;
};
