// Vorsks, Plimps and the real hero on one floor of a bound path (level 1, path 1, camera 1 at the origin): the
// beasts' art laid out as their motion tables read it, their map records built by field name, a per-frame trace
// of each Vorsk, and the map manager's change requests caught before they run.
#pragma once

#include "creatures/plimp/Plimp.h"
#include "creatures/plimp/PlimpSpawner.h"
#include "creatures/vorsk/Vorsk.h"
#include "creatures/vorsk/VorskSpawner.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/sound/MusicController.h"
#include "engine/world/Grid.h"
#include "engine/world/PathData.h"
#include "tests/creatures/GrelWorld.h"
#include "tests/harness/CreatureKit.h"

#include <algorithm>
#include <list>
#include <vector>

struct VorskTraceRow
{
    int32_t frame;
    int32_t x, y, vx;
    int16_t brain, subState, motion, frameIndex, nextMotion;
    int32_t health, scale;
    bool facesLeft, visible;
};

class VorskTrace
{
public:
    void Record(const Vorsk* v, int32_t frame)
    {
        rows.push_back({frame, v->x, v->y, v->vx, v->brain, v->brainSubState, v->currentMotion, v->anim.frameIndex,
                        v->nextMotion, v->health, v->scale, v->FacesLeft(),
                        (v->anim.flags & AnimFlag::Visible) != 0});
    }
    std::vector<int16_t> Motions() const { return CreatureKit_Runs(rows, &VorskTraceRow::motion); }
    std::vector<int16_t> Brains() const { return CreatureKit_Runs(rows, &VorskTraceRow::brain); }
    int First(int16_t motion, size_t from = 0) const { return CreatureKit_First(rows, motion, from); }
    bool Passed(int16_t motion) const { return First(motion) != -1; }
    // Times the motion was entered.
    int Entries(int16_t motion) const
    {
        const std::vector<int16_t> m = Motions();
        return int(std::count(m.begin(), m.end(), motion));
    }

    std::vector<VorskTraceRow> rows;
};

// The Plimp's three frame sets and their frame counts.
inline const std::vector<KitMotionSet> kPlimpKitSets = {
    {0, kPlimpCrawlSet, 6}, {0, kPlimpPauseSet, 15}, {0, kPlimpSquashedSet, 8}};

class VorskWorld : public HeroWorldTest
{
public:
    static constexpr int16_t kFloorY = 200;
    // The beast's body in the kit's art: a box 70 wide and 40 high on its feet.
    static constexpr int kBodyWidth = 70;

    void SetUp() override
    {
        HeroWorldTest::SetUp();
        const std::vector<KitMotionSet> sets = CreatureKit_Sets(kVorskMotions);
        for (int16_t slot = 0; slot < kVorskResourceSlots; ++slot) {
            if (kVorskSlotAnims[size_t(slot)]) {
                ASSERT_NE(CreatureKit_MakeSlotArt(kVorskSlotAnims[size_t(slot)], slot, sets, 0x33, {}, kBodyWidth, 40),
                          nullptr);
            }
        }
        ASSERT_NE(CreatureKit_MakeSlotArt(kPlimpAnimId, 0, kPlimpKitSets, 0x44), nullptr);
        gRandomIndex = 0;
        gMapManager.camera = 1;
        ASSERT_EQ(Music_Create(), 1);
        catcher = new ChangeCatcher;
        gUpdateLastObject = catcher;
    }
    void TearDown() override
    {
        gUpdateLastObject = nullptr;
        Music_Destroy();
        gPathData = nullptr;
        HeroWorldTest::TearDown();
    }
    static PathRecordDesc VorskAt(const VorskRecord& f, int16_t x, int16_t top = kFloorY - 20)
    {
        return PathRecord_Of(MapRecordType::Vorsk, MapRect{int16_t(x - 12), top, int16_t(x + 8), kFloorY}, f);
    }
    static PathRecordDesc PlimpAt(const PlimpRecord& f, int16_t x, int16_t floorY = kFloorY)
    {
        return PathRecord_Of(MapRecordType::Plimp, MapRect{int16_t(x - 5), int16_t(floorY - 5), int16_t(x + 5),
                                                           floorY},
                             f);
    }
    static PathRecordDesc Plain(MapRecordType type, int16_t left, int16_t right)
    {
        return PathRecord_Plain(type, MapRect{left, int16_t(kFloorY - 20), right, kFloorY});
    }
    // The path with those records bound as current, two cameras wide; a floor at kFloorY (and a background floor
    // 50 above) between walls at 0 and 745, with the extra lines given.
    void Bind(std::vector<PathRecordDesc> records, std::vector<KitLine> extra = {})
    {
        static constexpr PathLayout kLayout{750, 520, 8, 1024, 0, 0, 1};
        static constexpr PathInfo kInfo = PathInfo_FromLayout(kLayout);
        static constexpr CollisionInfo kLines = CollisionInfo_FromLayout(kLayout);
        PathDescription d;
        d.level = 1;
        d.path = 1;
        d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}};
        d.records = std::move(records);
        std::string error;
        pathBytes_.emplace_back();
        paths_.emplace_back();
        ASSERT_TRUE(PathWriter_WriteData(d, kInfo, kLines, &pathBytes_.back(), &error)) << error;
        ASSERT_TRUE(paths_.back().Bind(&kInfo, 1, 1, 1, pathBytes_.back().data(), pathBytes_.back().size()));
        gPathData = &paths_.back();
        std::vector<KitLine> lines = {{0, kFloorY, 740, kFloorY},
                                      {0, kFloorY - 50, 740, kFloorY - 50, 4},
                                      {2, 0, 2, kFloorY, 1},
                                      {745, 0, 745, kFloorY, 2}};
        lines.insert(lines.end(), extra.begin(), extra.end());
        Lines(lines);
    }
    // The n-th record of the type in the path.
    static MapRecord RecordOf(MapRecordType type, int n = 0)
    {
        for (int cell = 0; cell < 2; ++cell) {
            for (MapRecord r = gPathData->FirstRecordOfCell(cell, 0); r; r = gPathData->NextRecord(r)) {
                if (r.type() == type && n-- == 0) {
                    return r;
                }
            }
        }
        return MapRecord();
    }
    // The n-th Vorsk record made into a Vorsk, as its camera's factory makes it.
    static Vorsk* MakeVorsk(int n = 0)
    {
        const MapRecord r = RecordOf(MapRecordType::Vorsk, n);
        return r ? new Vorsk(r, gPathData->IdFromRecord(r), 0) : nullptr;
    }
    static Plimp* MakePlimp(int n = 0)
    {
        const MapRecord r = RecordOf(MapRecordType::Plimp, n);
        return r ? new Plimp(r, gPathData->IdFromRecord(r)) : nullptr;
    }
    static Kiv* HeroAt(Kiv* hero, bool facesLeft)
    {
        if (facesLeft) {
            hero->anim.flags |= AnimFlag::FlipX;
        }
        return hero;
    }
    // Runs the frames, tracing each Vorsk given (until it is gone) and the hero when given; ends early once every
    // Vorsk is gone (a hero who died then reloads the quick save).
    std::vector<VorskTrace> RunAll(const std::vector<Vorsk*>& vorsks, int frames, HeroTrace* heroTrace = nullptr,
                                   const Kiv* hero = nullptr)
    {
        std::vector<VorskTrace> traces(vorsks.size());
        for (int f = 0; f < frames; ++f) {
            if (std::none_of(vorsks.begin(), vorsks.end(), [](const Vorsk* v) { return Harness_IsLive(v); })) {
                break;
            }
            Harness_StepFrames(1);
            for (size_t i = 0; i < vorsks.size(); ++i) {
                if (Harness_IsLive(vorsks[i])) {
                    traces[i].Record(vorsks[i], gFrameCounter);
                }
            }
            if (heroTrace && hero && Harness_IsLive(hero)) {
                heroTrace->Record(hero, gFrameCounter);
            }
        }
        return traces;
    }
    VorskTrace Run(Vorsk* v, int frames) { return RunAll({v}, frames)[0]; }
    static int32_t BlockPart(int32_t atScale, int32_t divisorTimes2)
    {
        return int32_t(int64_t(Grid_BlockWidth(atScale)) * 2 / divisorTimes2);
    }

    static int16_t Mood() { return gMusicController ? gMusicController->mood : -1; }

    ChangeCatcher* catcher = nullptr;

private:
    std::list<std::vector<uint8_t>> pathBytes_;
    std::list<PathData> paths_;
};
