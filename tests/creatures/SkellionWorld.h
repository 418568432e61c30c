// Beasts and the real hero on one floor of a bound path (level 1, path 1, camera 1 at the origin): beast art
// laid out as the motion table reads it, beast records built by field name, the meat's art, the music
// controller, and the map manager's change requests caught before they run.
#pragma once

#include "creatures/skellion/Skellion.h"
#include "creatures/skellion/SkellionLinks.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/EventBoard.h"
#include "engine/core/ObjectType.h"
#include "engine/sound/MusicController.h"
#include "engine/world/PathData.h"
#include "game/ServiceBindings.h"
#include "hero/KivLinks.h"
#include "hero/items/Meat.h"
#include "hero/items/Throwables.h"
#include "tests/creatures/GrelWorld.h"
#include "tests/harness/CreatureKit.h"
#include "tools/datakit/PathWriter.h"

#include <algorithm>
#include <list>

struct BeastRow
{
    int32_t frame;
    int32_t x, y;
    int16_t brain, subState, motion, frameIndex, nextMotion;
    bool facesLeft;
    int32_t health;
};

class BeastTrace
{
public:
    void Record(const Skellion* s, int32_t frame)
    {
        rows.push_back({frame, s->x, s->y, s->brain, s->brainSubState, s->currentMotion, s->anim.frameIndex,
                        s->nextMotion, s->FacesLeft(), s->health});
    }
    std::vector<int16_t> Motions() const { return CreatureKit_Runs(rows, &BeastRow::motion); }
    std::vector<int16_t> Brains() const { return CreatureKit_Runs(rows, &BeastRow::brain); }
    int First(int16_t motion, size_t from = 0) const { return CreatureKit_First(rows, motion, from); }
    bool Passed(int16_t brain) const
    {
        const std::vector<int16_t> b = Brains();
        return std::find(b.begin(), b.end(), brain) != b.end();
    }
    std::vector<BeastRow> rows;
};

class SkellionWorld : public HeroWorldTest
{
public:
    static constexpr int16_t kFloorY = 200;

    void SetUp() override
    {
        HeroWorldTest::SetUp();
        const std::vector<KitMotionSet> sets = CreatureKit_Sets(kSkellionMotions);
        for (int16_t slot : kSkellionSlotsUsed) {
            ASSERT_NE(CreatureKit_MakeSlotArt(kSkellionFirstAnim + uint32_t(slot), slot, sets, 5), nullptr);
        }
        // The meat: one frame at its set.
        ASSERT_NE(CreatureKit_MakeSlotArt(2023, 0, {{0, 488, 1}}, 7), nullptr);
        // The blood drops.
        ASSERT_NE(CreatureKit_MakeSlotArt(366, 0, {{0, 308, 1}}, 6), nullptr);
        // The web segment the strand is drawn with.
        ASSERT_NE(CreatureKit_MakeSlotArt(kSkellionWebAnim, 0, {{0, 148, 1}}, 4, {}, 5, 16), nullptr);
        Throwables_InstallLinks();
        gKivLinks.throwThrowable = [](GameObject* item, int32_t vx, int32_t vy) {
            if (Throwable* t = Throwable_From(item)) {
                t->Throw(vx, vy);
            }
        };
        ServiceBindings_InstallSkellionLinks();
        gSkellionAnswerIndex = 0;
        gRandomIndex = 0;
        gFreezeCounter = 0;
        gMapManager.camera = 1;
        ASSERT_EQ(Music_Create(), 1);
        catcher = new ChangeCatcher;
        gUpdateLastObject = catcher;
    }
    void TearDown() override
    {
        gUpdateLastObject = nullptr;
        ServiceBindings_InstallSkellionLinks();
        gKivLinks.throwThrowable = nullptr;
        Music_Destroy();
        gPathData = nullptr;
        HeroWorldTest::TearDown();
    }
    static SkellionRecord Beast(int16_t attackPause = 10, uint16_t chaseTime = 60)
    {
        SkellionRecord f;
        f.attackPause = attackPause;
        f.chaseTime = chaseTime;
        f.eatTime = 40;
        f.descendDelay = 12;
        return f;
    }
    // The path with a beast record at each x given and the other records, bound as current, and lines: a
    // floor at kFloorY (or the lines given) with walls at both ends.
    void Bind(const std::vector<std::pair<SkellionRecord, int16_t>>& beasts, std::vector<PathRecordDesc> others = {},
              std::vector<KitLine> lines = {})
    {
        static constexpr PathLayout kLayout{750, 520, 8, 1024, 0, 0, 1};
        static constexpr PathInfo kInfo = PathInfo_FromLayout(kLayout);
        static constexpr CollisionInfo kLines = CollisionInfo_FromLayout(kLayout);
        PathDescription d;
        d.level = 1;
        d.path = 1;
        d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}};
        for (const auto& [fields, at] : beasts) {
            const int16_t left = int16_t(at - 12);
            d.records.push_back(PathRecord_Of(MapRecordType::Skellion,
                                              MapRect{left, int16_t(kFloorY - 10), int16_t(left + 25), kFloorY},
                                              fields));
        }
        for (PathRecordDesc& r : others) {
            d.records.push_back(std::move(r));
        }
        std::string error;
        pathBytes_.emplace_back();
        paths_.emplace_back();
        ASSERT_TRUE(PathWriter_WriteData(d, kInfo, kLines, &pathBytes_.back(), &error)) << error;
        ASSERT_TRUE(paths_.back().Bind(&kInfo, 1, 1, 1, pathBytes_.back().data(), pathBytes_.back().size()));
        gPathData = &paths_.back();
        if (lines.empty()) {
            lines = {{0, kFloorY, 740, kFloorY}, {-5, 0, -5, kFloorY, 1}, {745, 0, 745, kFloorY, 2}};
        }
        Lines(lines);
    }
    // The beasts made from the path's beast records of both cameras in their order, as their camera's factory makes them.
    std::vector<Skellion*> MakeBeasts()
    {
        std::vector<Skellion*> out;
        for (int16_t cell = 0; cell < 2; ++cell) {
            for (MapRecord r = gPathData->FirstRecordOfCell(cell, 0); r; r = gPathData->NextRecord(r)) {
                if (r.type() == MapRecordType::Skellion) {
                    out.push_back(new Skellion(r, gPathData->IdFromRecord(r)));
                }
            }
        }
        return out;
    }
    Skellion* MakeBeast() { return MakeBeasts().at(0); }
    Kiv* Hero(int16_t atX, bool facesLeft = false)
    {
        Kiv* hero = DropHero(kFixedOne, atX, kFloorY - 20, 40);
        if (facesLeft) {
            hero->anim.flags |= AnimFlag::FlipX;
        }
        return hero;
    }
    // Plays the script, tracing the beast (until it is gone) and the hero; stop, when given, ends the run early.
    template <typename Stop = bool (*)()>
    BeastTrace Run(Skellion* s, Kiv* hero, const std::string& script, int frames, HeroTrace* heroTrace = nullptr,
                   Stop stop = nullptr)
    {
        if (!script.empty()) {
            PadScript_Start(PadScript_Parse(script));
        }
        BeastTrace trace;
        for (int f = 0; f < frames; ++f) {
            Harness_StepFrames(1);
            if (!Harness_IsLive(s)) {
                break;
            }
            trace.Record(s, gFrameCounter);
            if (heroTrace && hero) {
                heroTrace->Record(hero, gFrameCounter);
            }
            if constexpr (!std::is_same_v<Stop, bool (*)()>) {
                if (stop()) {
                    break;
                }
            }
        }
        return trace;
    }
    static int16_t Mood() { return gMusicController ? gMusicController->mood : -1; }

    ChangeCatcher* catcher = nullptr;

private:
    std::list<std::vector<uint8_t>> pathBytes_;
    std::list<PathData> paths_;
};
