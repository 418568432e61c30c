// A synthetic level for the workers' tests: a 2 x 2 camera path whose lines and records the test gives, worker
// art in the heap, the worker's links filled by recording fakes, and workers made from the path's own records.
#pragma once

#include "creatures/tessuk/Tessuk.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/state/QuikSave.h"
#include "engine/world/Grid.h"
#include "engine/world/PathData.h"
#include "tests/engine/WorldKit.h"
#include "tests/harness/HeroFakes.h"
#include "tests/harness/HeroRecorders.h"
#include "tests/harness/WorkerKit.h"
#include "tools/datakit/PathWriter.h"

#include <memory>

inline constexpr PathLayout kWorkerLayout{750, 520, 24, 1024, 0, 0, 4};
inline constexpr PathInfo kWorkerInfo = PathInfo_FromLayout(kWorkerLayout);
inline constexpr CollisionInfo kWorkerLines = CollisionInfo_FromLayout(kWorkerLayout);

class WorkerTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_TRUE(WorkerArt_MakeAll(WithHeroArt()));
        gFrameCounter = 1;
        gRandomIndex = 0;
        gTessuksListening = gTessuksAtPortal = gTessukDelayIndex = gTessukAddressed = 0;
        gTessuksKilled = gTessuksRescued = 0;
        gTallyArea = 0;
        std::fill(std::begin(gTallyAreaGone), std::end(gTallyAreaGone), uint8_t(0));
        links = std::make_unique<FakeWorkerLinks>();
        events = new EventRecorder;
    }
    void TearDown() override
    {
        Engine_DeleteAllObjects();
        gPathData = nullptr;
        links.reset();
        WorldTest::TearDown();
    }
    // The hero's frame sets beside the worker's in the files they share.
    virtual bool WithHeroArt() const { return false; }
    // Lines and records made the current path (level 1, path 3).
    void Level(const std::vector<PathLineDesc>& lines, const std::vector<PathRecordDesc>& records = {})
    {
        PathDescription d;
        d.level = 1;
        d.path = 3;
        d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}, {0, 1, 3, ""}, {1, 1, 4, ""}};
        d.lines = lines;
        d.records = records;
        std::string error;
        pathBytes_.clear();
        ASSERT_TRUE(PathWriter_WriteData(d, kWorkerInfo, kWorkerLines, &pathBytes_, &error)) << error;
        Lines(kWorkerLines, pathBytes_);
        ASSERT_TRUE(path_.Bind(&kWorkerInfo, 1, 3, 1, pathBytes_.data(), pathBytes_.size()));
        gPathData = &path_;
        gMapManager.path = 3;
    }
    // A flat floor at y 200 (full scale) and y 150 (half scale, the background floor) across the level.
    void Floors(const std::vector<PathRecordDesc>& records = {})
    {
        Level({{0, 200, 1400, 200, 0}, {0, 150, 1400, 150, 4}}, records);
    }
    static PathRecordDesc WorkerRecord(const TessukRecord& f, int16_t atX, int16_t floorY)
    {
        return PathRecord_Of(MapRecordType::Tessuk, MapRect{int16_t(atX - 10), int16_t(floorY - 30),
                                                            int16_t(atX + 10), int16_t(floorY + 5)},
                             f);
    }
    // The n-th record of the type in the path.
    static MapRecord NthRecord(MapRecordType type, int n)
    {
        for (int32_t cell = 0; cell < 4; ++cell) {
            for (MapRecord r = gPathData->FirstRecordOfCamera(cell % 2, cell / 2); r; r = gPathData->NextRecord(r)) {
                if (r.type() == type && n-- == 0) {
                    return r;
                }
            }
        }
        return MapRecord();
    }
    MapRecord NthWorkerRecord(int n) const { return NthRecord(MapRecordType::Tessuk, n); }
    Tessuk* MakeFromPath(int n = 0)
    {
        const MapRecord r = NthWorkerRecord(n);
        return r ? new Tessuk(r, gPathData->IdFromRecord(r)) : nullptr;
    }
    // A worker on its own level with just the floors: a record with these fields at (x, floor).
    Tessuk* Make(TessukRecord f, int16_t atX = 300, bool halfScale = false)
    {
        f.scale = halfScale ? 1 : 0;
        Floors({WorkerRecord(f, atX, halfScale ? 150 : 200)});
        return MakeFromPath();
    }
    // A worker without a working brain standing on the floor, facing that way.
    Tessuk* MakeStanding(bool halfScale = false, bool facesLeft = false, int16_t atX = 300)
    {
        TessukRecord f;
        f.kind = 9; // no kind: brain 0 only stands
        f.facing = facesLeft ? 0 : 1;
        return Make(f, atX, halfScale);
    }
    WorkerTrace Run(Tessuk* t, int frames)
    {
        WorkerTrace trace;
        for (int f = 0; f < frames; ++f) {
            Harness_StepFrames(1);
            if (!Harness_IsLive(t)) {
                break;
            }
            trace.Record(t, gFrameCounter);
        }
        return trace;
    }
    // Every object gone and the fakes fresh, for the next case of a table.
    void NextCase()
    {
        Engine_DeleteAllObjects();
        links.reset();
        links = std::make_unique<FakeWorkerLinks>();
        events = new EventRecorder;
    }
    // Marked dead and deleted by the next frame, as the engine deletes every object.
    static void Remove(GameObject* object)
    {
        object->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
    static int32_t BlockPart(int32_t atScale, int32_t divisor)
    {
        return Math_FixedDiv(Grid_BlockWidth(atScale), U(divisor));
    }

    std::unique_ptr<FakeWorkerLinks> links;
    EventRecorder* events = nullptr;

private:
    std::vector<uint8_t> pathBytes_;
    PathData path_;
};
