// Scenario pieces for the workers' tests: worker art laid out as the worker's motion table reads it, worker map
// records built by field name, a per-frame trace of brain, sub-state, motion, frame, next motion, mood and
// health, and fakes of what a worker meets until those classes exist (the bird portal's edges and charges, the
// work wheel's turning, gibs, the chant puff, the shimmer, a bullet's kind, the tortured worker above it).
#pragma once

#include "creatures/tessuk/Tessuk.h"
#include "creatures/tessuk/TessukLinks.h"
#include "engine/resources/ResourceHeap.h"
#include "mechanisms/BirdPortal.h"

#include <cstdint>
#include <string>
#include <vector>

// The 'Anim' of one worker resource slot (0-12) in the resource heap: every motion of the slot gets its frame
// set at the table's offset with the table's frame count, one frame a step, looping; each frame shows a small
// figure (box from (-8, -40) to (8, 0)). Null when the heap is full.
// withHero: the hero's frame sets of the same 'Anim' sit beside the worker's, as in the game's files.
ResourceHandle WorkerArt_MakeSlot(int16_t slot, bool withHero = false);
// Every slot, and the five palettes ('Palt' 530-534); withHero adds the hero's sets (his own files too).
bool WorkerArt_MakeAll(bool withHero = false);

// The bytes of a worker map record with its rectangle from (x, top) to (x + 20, bottom).
std::vector<uint8_t> WorkerKit_Record(const TessukRecord& fields, int16_t left, int16_t top, int16_t bottom);

// The program and note a hero voice index plays (the rows the worker uses); {-1, -1} for another.
struct VoiceNote
{
    int16_t program, note;
};
VoiceNote WorkerKit_VoiceNote(int16_t voice);

struct WorkerTraceRow
{
    int32_t frame;
    int32_t x, y, vx, vy;
    int16_t brain, subState, motion, frameIndex, nextMotion, mood, paletteKind;
    int32_t brainTimer, health, scale;
    bool facesLeft;
    bool onFloor;
};

class WorkerTrace
{
public:
    void Record(const Tessuk* t, int32_t frame);
    // The motions in the order they came, each run of frames once.
    std::vector<int16_t> Motions() const;
    std::vector<int16_t> Brains() const;
    // Index of the first row in that motion at or after a row, -1 when never.
    int First(int16_t motion, size_t from = 0) const;

    std::vector<WorkerTraceRow> rows;
};

// A bird portal standing at a point: counts the calls a worker makes on it.
class FakePortal : public BirdPortal
{
public:
    FakePortal(int32_t atX, int32_t atY);
    int16_t OpenEdges(int16_t requireOpen) override;
    void RemoveEdges() override { ++removes; }
    void Begin(int16_t withSound) override { begins.push_back(withSound); }

    int opens = 0;
    int removes = 0;
    std::vector<int16_t> begins;
};

// An attacker of any type, standing at a point, in a motion (the hero's slap and consoling are motions).
class FakeCreatureAttacker : public Creature
{
public:
    FakeCreatureAttacker(ObjectType as, int32_t atX, int32_t atY, int16_t motion = 0);
};

// A mine lying at a point: counts what steps on it.
class FakeMine : public Creature
{
public:
    FakeMine(ObjectType as, int32_t atX, int32_t atY);
    int16_t TakeDamage(GameObject* by) override;
    ObjectBox GetBoundingBox(int16_t) const override;

    int hits = 0;
};

// Fills the worker's links (and the hero's wheel and spark links) for as long as it lives; what they are asked
// for is kept in order ("wheel start", "wheel stop 1", "charge", "gibs 3", "puff", "spark 2").
class FakeWorkerLinks
{
public:
    FakeWorkerLinks();
    ~FakeWorkerLinks();
    FakeWorkerLinks(const FakeWorkerLinks&) = delete;
    FakeWorkerLinks& operator=(const FakeWorkerLinks&) = delete;

    int Count(const std::string& what) const;

    std::vector<std::string> calls;
    int32_t particleLoad = 0;
    int16_t shimmer = 0;
    int16_t bulletKind = 0;
    int16_t bulletDirection = 1;
    bool tortured = false;

private:
    // The links there were before, given back at the end.
    TessukLinks savedTessuk_;
    void (*savedWheel_)(GameObject*, int16_t);
    void (*savedSparks_)(Fixed16, Fixed16, int32_t, int16_t, int16_t, int16_t, int16_t);
};

// A work wheel's 'Anim' (320) whose frames reach 60 units up from its foot, where a worker at the wheel looks.
ResourceHandle WorkerKit_MakeWheelArt();
