// Scenario pieces for the guards' tests: guard art laid out as the guard's motion table reads it (with frame
// events where a test asks for them), guard map records built by field name, and a per-frame trace of brain,
// sub-state, motion, frame, next motion, timers and the controller.
#pragma once

#include "creatures/grel/Grel.h"
#include "engine/resources/ResourceHeap.h"

#include <cstdint>
#include <vector>

// A frame event the kit art carries: at that frame of that motion, callback index and its argument words.
struct GuardArtEvent
{
    int16_t motion;
    int16_t frame;
    std::vector<uint32_t> words;
};

// The 'Anim' of one guard resource slot in the resource heap: every motion drawn from the slot gets its frame
// set at the table's offset with the table's frame count, one frame a step, looping; each frame shows the same
// small figure (box from (-8, -40) to (8, 0)). Null when the slot is empty or the heap is full.
ResourceHandle GuardArt_MakeSlot(int16_t slot, const std::vector<GuardArtEvent>& events = {});
// Every slot the guard draws motions from (0-9).
bool GuardArt_MakeAll();

// The 80 bytes of a guard map record (type Grel unless given) with its rectangle's top left at the start point.
std::vector<uint8_t> GuardKit_Record(const GrelRecord& fields, int16_t startX, int16_t startY,
                                     MapRecordType type = MapRecordType::Grel);

struct GuardTraceRow
{
    int32_t frame;
    int32_t x, y, vx, vy;
    int16_t brain, subState, motion, frameIndex, nextMotion;
    int32_t brainTimer, motionTimer;
    bool controlled;
    bool facesLeft;
    bool onFloor;
    int32_t health;
};

class GuardTrace
{
public:
    void Record(const Grel* grel, int32_t frame);
    // The motions in the order they came, each run of frames once.
    std::vector<int16_t> Motions() const;
    // The brains in the order they came, each run once.
    std::vector<int16_t> Brains() const;
    // Index of the first row in that motion at or after a row, -1 when never.
    int First(int16_t motion, size_t from = 0) const;
    // Rows where the facing changed.
    std::vector<size_t> Turns() const;

    std::vector<GuardTraceRow> rows;
};
