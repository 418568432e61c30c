// Guard dogs and the real hero on the guard world's floor: dog art laid out as the dog's motion table reads it,
// with the bite on the leap's frames, dog records built by field name, and a per-frame trace of the dog.
#pragma once

#include "creatures/brak/Brak.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "tests/creatures/GrelWorld.h"
#include "tests/harness/CreatureKit.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/PathData.h"

#include <cstring>
#include <list>

#include <algorithm>

struct BrakTraceRow
{
    int32_t frame;
    int32_t x, y, vx;
    int16_t brain, subState, motion, frameIndex, nextMotion;
    int16_t anger;
    int16_t biteLanded;
    bool facesLeft;
};

struct BrakTrace
{
    void Record(const Brak* b, int32_t frame)
    {
        rows.push_back({frame, b->x, b->y, b->vx, b->brainIndex, b->brainSubState, b->currentMotion,
                        b->anim.frameIndex, b->nextMotion, b->anger, b->biteLanded, b->FacesLeft()});
    }
    std::vector<int16_t> Motions() const { return CreatureKit_Runs(rows, &BrakTraceRow::motion); }
    std::vector<int16_t> Brains() const { return CreatureKit_Runs(rows, &BrakTraceRow::brain); }
    int First(int16_t motion, size_t from = 0) const { return CreatureKit_First(rows, motion, from); }
    bool Has(int16_t motion) const { return First(motion) != -1; }
    bool HadBrain(int16_t brain) const
    {
        const std::vector<int16_t> b = Brains();
        return std::find(b.begin(), b.end(), brain) != b.end();
    }
    std::vector<BrakTraceRow> rows;
};

// The jaw at (30, -20) bites on leap frames 1-8.
inline std::vector<KitFrameEvent> BrakKit_BiteEvents()
{
    std::vector<KitFrameEvent> events;
    for (int16_t f = 1; f <= 8; ++f) {
        events.push_back({BrakMotion::Leap, f, {0u, uint32_t(30) | (uint32_t(uint16_t(-20)) << 16)}});
    }
    return events;
}

// Every slot of the dog's art.
inline bool BrakKit_MakeArt()
{
    for (int16_t slot = 0; slot < kBrakResourceSlots; ++slot) {
        if (!CreatureKit_MakeSlotArt(kBrakAnimIds[size_t(slot)], slot, CreatureKit_Sets(kBrakMotions), 0x22,
                                     slot == 2 ? BrakKit_BiteEvents() : std::vector<KitFrameEvent>{})) {
            return false;
        }
    }
    return true;
}

class BrakWorld : public GrelWorld
{
public:
    static constexpr int kPath = 6;
    void SetUp() override
    {
        GrelWorld::SetUp();
        ASSERT_TRUE(BrakKit_MakeArt());
        gLiveBrakCount = 0;
        gBrakRandomIndex = 0;
        SwitchTable_ClearRange(2, 255);
    }
    void TearDown() override
    {
        SwitchTable_ClearRange(2, 255);
        gPathData = nullptr;
        resident_.clear();
        GrelWorld::TearDown();
    }
    // An awake dog's record: quick to anger, attack on switch 7.
    static BrakRecord Fields(bool asleep = false, bool facesLeft = false)
    {
        BrakRecord f;
        f.facing = facesLeft ? 0 : 1;
        f.sleepBits = asleep ? 1 : 0;
        f.wakeLevel = 5;
        f.alertStep = 10;
        f.attackStep = 10;
        f.chaseDelay = 4;
        f.switchId = 7;
        f.boneWait = 40;
        return f;
    }
    static PathRecordDesc DogRecord(const BrakRecord& f, int16_t atX)
    {
        return PathRecord_Of(MapRecordType::Brak, MapRect{atX, int16_t(kFloorY - 10), int16_t(atX + 20), kFloorY}, f);
    }
    // Level 1 path 6 with a still guard far off at 700 and the records given, resident in the heap (so the
    // record marks the objects set reach it) and bound as current; a floor at kFloorY between two walls.
    void BindDogs(std::vector<PathRecordDesc> records)
    {
        PathDescription d;
        d.level = 1;
        d.path = kPath;
        d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}};
        GrelRecord guard;
        guard.startKind = 5;
        d.records.push_back(PathRecord_Of(MapRecordType::Grel, MapRect{700, int16_t(kFloorY - 10), 720, kFloorY},
                                          guard));
        for (PathRecordDesc& r : records) {
            d.records.push_back(std::move(r));
        }
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(PathWriter_WriteData(d, &bytes, &error)) << error;
        ResourceHandle h = ResourceHeap_Alloc(kResourceTypePath, kPath, uint32_t(bytes.size()));
        ASSERT_NE(h, nullptr);
        std::memcpy(ResourceHeap_Data(h), bytes.data(), bytes.size());
        resident_.emplace_back();
        ASSERT_TRUE(resident_.back().Init(LevelInfo_GetPathEntry(1, kPath)->pathInfo, 1, kPath, 1, h));
        ResourceHeap_Release(h);
        gPathData = &resident_.back();
        gMapManager.path = kPath;
        Lines({{0, kFloorY, 740, kFloorY}, {-5, 0, -5, kFloorY, 1}, {745, 0, 745, kFloorY, 2}});
    }
    // The dog of the path's n-th dog record, as its camera's factory makes it.
    Brak* MakeDog(int n = 0)
    {
        MapRecord r = RecordOf(MapRecordType::Brak);
        for (; n > 0 && r; r = gPathData->NextRecord(r)) {
            n -= gPathData->NextRecord(r) && gPathData->NextRecord(r).type() == MapRecordType::Brak ? 1 : 0;
        }
        return new Brak(r, gPathData->IdFromRecord(r));
    }
    // The live objects of a type in list order.
    template <class T = GameObject> static std::vector<T*> Live(ObjectType t)
    {
        std::vector<T*> out;
        for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            if (o->type == uint16_t(t) && !o->Has(ObjectFlag::Dead)) {
                out.push_back(static_cast<T*>(o));
            }
        }
        return out;
    }
    BrakTrace RunDog(Brak* dog, int frames, const std::string& script = "")
    {
        if (!script.empty()) {
            PadScript_Start(PadScript_Parse(script));
        }
        BrakTrace trace;
        for (int f = 0; f < frames && Harness_IsLive(dog); ++f) {
            Harness_StepFrames(1);
            if (Harness_IsLive(dog)) {
                trace.Record(dog, gFrameCounter);
            }
        }
        return trace;
    }

private:
    std::list<PathData> resident_;
};
