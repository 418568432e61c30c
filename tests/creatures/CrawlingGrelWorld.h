// A crawling Grel on the guards' test floor (level 1, path 1; the floor at y 200 between walls at -5 and 745),
// with body art laid out as its motion table reads it, the walking guard's art for what comes out of a locker,
// and a per-frame trace of the crawler.
#pragma once

#include "creatures/crawling_grel/CrawlingGrel.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/LevelInfo.h"
#include "tests/creatures/GrelWorld.h"
#include "tests/harness/CreatureKit.h"

#include <algorithm>

struct CrawlerRow
{
    int32_t frame;
    int32_t x, y, vx;
    int16_t brain, subState, motion, frameIndex;
    bool controlled, facesLeft, onFloor;
    int32_t health;
};

struct CrawlerTrace
{
    std::vector<CrawlerRow> rows;
    std::vector<int16_t> Motions() const { return CreatureKit_Runs(rows, &CrawlerRow::motion); }
    std::vector<int16_t> Brains() const { return CreatureKit_Runs(rows, &CrawlerRow::brain); }
    int First(int16_t motion, size_t from = 0) const { return CreatureKit_First(rows, motion, from); }
    bool Has(int16_t motion) const { return First(motion) >= 0; }
};

class CrawlingGrelWorld : public GrelWorld
{
public:
    static constexpr int16_t kWake = 200;

    void SetUp() override
    {
        GrelWorld::SetUp();
        ASSERT_NE(BodyArt(), nullptr);
        SwitchTable_Set(kWake, 0);
    }
    static ResourceHandle BodyArt()
    {
        std::vector<KitMotionSet> sets;
        for (int m = 0; m < CrawlingGrelMotion::Count; ++m) {
            sets.push_back({0, kCrawlingGrelMotionSets[m], kCrawlingGrelMotionFrames[m]});
        }
        return CreatureKit_MakeSlotArt(kCrawlingGrelBodyAnim, 0, sets, 0x12, {}, 60, 30);
    }
    static CrawlingGrelRecord Fields(int16_t start = 2, int16_t direction = 1)
    {
        CrawlingGrelRecord f;
        f.start = start;
        f.direction = direction;
        f.wakeSwitch = kWake;
        return f;
    }
    static constexpr int kPath = 6;
    // Level 1 path 6 with the crawler's record at x and the others, resident in the heap (so that the record
    // marks reach it) and bound as current.
    void BindCrawler(const CrawlingGrelRecord& f, int16_t atX, std::vector<PathRecordDesc> others = {})
    {
        PathDescription d;
        d.level = 1;
        d.path = kPath;
        d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}};
        d.records.push_back(PathRecord_Of(MapRecordType::CrawlingGrel,
                                          MapRect{atX, int16_t(kFloorY - 10), int16_t(atX + 20), kFloorY}, f));
        for (PathRecordDesc& r : others) {
            d.records.push_back(std::move(r));
        }
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(PathWriter_WriteData(d, &bytes, &error)) << error;
        ResourceHandle h = ResourceHeap_Alloc(kResourceTypePath, kPath, uint32_t(bytes.size()));
        ASSERT_NE(h, nullptr);
        std::memcpy(ResourceHeap_Data(h), bytes.data(), bytes.size());
        views_.emplace_back();
        ASSERT_TRUE(views_.back().Init(LevelInfo_GetPathEntry(1, kPath)->pathInfo, 1, kPath, 1, h));
        ResourceHeap_Release(h);
        gPathData = &views_.back();
        gMapManager.path = kPath;
        Lines(floorLines);
    }
    // The first record of a type in any cell of the path.
    static MapRecord Find(MapRecordType type)
    {
        for (int32_t cy = 0; cy < gPathData->gridHeight; ++cy) {
            for (int32_t cx = 0; cx < gPathData->gridWidth; ++cx) {
                for (MapRecord r = gPathData->FirstRecordOfCell(cx, cy); r; r = gPathData->NextRecord(r)) {
                    if (r.type() == type) {
                        return r;
                    }
                }
            }
        }
        return MapRecord();
    }
    // A walking guard's locker record under x (what comes out is made from it).
    static PathRecordDesc Locker(int16_t atX, MapRecordType type = MapRecordType::GrelLocker)
    {
        GrelRecord g;
        g.startKind = 5;
        return PathRecord_Of(type, MapRect{int16_t(atX - 30), int16_t(kFloorY - 20), int16_t(atX + 30), kFloorY}, g);
    }
    CrawlingGrel* MakeCrawler()
    {
        const MapRecord r = Find(MapRecordType::CrawlingGrel);
        return new CrawlingGrel(r, gPathData->IdFromRecord(r));
    }
    CrawlerTrace Run(CrawlingGrel* c, int frames, const std::string& script = "")
    {
        if (!script.empty()) {
            PadScript_Start(PadScript_Parse(script));
        }
        CrawlerTrace t;
        for (int f = 0; f < frames && Harness_IsLive(c); ++f) {
            Harness_StepFrames(1);
            if (!Harness_IsLive(c)) {
                break;
            }
            t.rows.push_back({gFrameCounter, c->x, c->y, c->vx, c->brain, c->brainSubState, c->currentMotion,
                              c->anim.frameIndex, gControlledCharacter == c, c->FacesLeft(), c->floorLine != nullptr,
                              c->health});
        }
        return t;
    }
    // Steps until the crawler is in the motion (true) or the frames are up.
    bool RunUntil(CrawlingGrel* c, int16_t motion, int frames)
    {
        for (int f = 0; f < frames; ++f) {
            if (Harness_IsLive(c) && c->currentMotion == motion) {
                return true;
            }
            Harness_StepFrames(1);
        }
        return Harness_IsLive(c) && c->currentMotion == motion;
    }
    // The crawler taken over by the chant, past the take-over: it answers the pad from here on.
    void Possess(CrawlingGrel* c)
    {
        gControlledCharacter = c;
        c->OnPossessed();
        Harness_StepFrames(36 + kCrawlingGrelMotionFrames[CrawlingGrelMotion::Recover] + 2);
    }
    template <class T> static std::vector<T*> All()
    {
        std::vector<T*> out;
        for (GameObject* o : Harness_Objects()) {
            if (auto* t = dynamic_cast<T*>(o); t && !o->Has(ObjectFlag::Dead)) {
                out.push_back(t);
            }
        }
        return out;
    }

    std::vector<KitLine> floorLines{{0, kFloorY, 740, kFloorY}, {-5, 0, -5, kFloorY, 1}, {745, 0, 745, kFloorY, 2}};

private:
    std::list<PathData> views_;
};
