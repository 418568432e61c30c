// Zubbles with the real hero (and the Vorsk world's beasts) on one floor of a bound path: the Zubble's art laid out
// as its motion table reads it, each frame carrying the mouth offset the tongue starts from, its records built by
// field name, and a per-frame trace of each Zubble.
#pragma once

#include "creatures/zubble/Zubble.h"
#include "engine/world/records/HoistRecord.h"
#include "engine/world/records/ZubbleRecord.h"
#include "tests/creatures/VorskWorld.h"

#include <algorithm>
#include <string>
#include <vector>

inline std::string ZubbleJoin(const std::vector<int16_t>& v)
{
    std::string s;
    for (int16_t m : v) {
        s += std::to_string(m) + " ";
    }
    return s;
}

struct ZubbleTraceRow
{
    int32_t frame;
    int32_t x, y, vx;
    int16_t brain, subState, motion, frameIndex, nextMotion;
    int16_t tongueState, alertness;
    int32_t health, scale;
    bool facesLeft, tongueDrawn;
};

class ZubbleTrace
{
public:
    void Record(const Zubble* z, int32_t frame)
    {
        rows.push_back({frame, z->x, z->y, z->vx, z->brainIndex, z->brainSubState, z->currentMotion,
                        z->anim.frameIndex, z->nextMotion, z->tongue.state, z->alertness, z->health, z->scale,
                        z->FacesLeft(), (z->tongue.flags & kTongueDrawn) != 0});
    }
    std::vector<int16_t> Motions() const { return CreatureKit_Runs(rows, &ZubbleTraceRow::motion); }
    std::vector<int16_t> Brains() const { return CreatureKit_Runs(rows, &ZubbleTraceRow::brain); }
    std::vector<int16_t> Tongue() const { return CreatureKit_Runs(rows, &ZubbleTraceRow::tongueState); }
    int First(int16_t motion, size_t from = 0) const { return CreatureKit_First(rows, motion, from); }
    bool Passed(int16_t motion) const { return First(motion) != -1; }

    std::vector<ZubbleTraceRow> rows;
};

class ZubbleWorld : public VorskWorld
{
public:
    // The kit's figure: a box 40 wide and 20 high on its feet; the mouth 15 ahead and 10 up.
    static constexpr int kZubbleWidth = 40;
    static constexpr int16_t kMouthDx = 15, kMouthDy = -10;

    void SetUp() override
    {
        VorskWorld::SetUp();
        std::vector<KitFrameEvent> mouth;
        const uint32_t offset = uint32_t(uint16_t(kMouthDx)) | (uint32_t(uint16_t(kMouthDy)) << 16);
        for (int16_t m = 0; m < kZubbleMotionCount; ++m) {
            for (int16_t f = 0; f < kZubbleMotions[size_t(m)].frames; ++f) {
                mouth.push_back({m, f, {kZubbleMouthEvent, offset}});
            }
        }
        ASSERT_NE(CreatureKit_MakeSlotArt(kZubbleAnimId, 0, CreatureKit_Sets(kZubbleMotions), 0x55, mouth,
                                          kZubbleWidth, 20),
                  nullptr);
        gZubbleTongueHolder = -1;
        gZubbleRandomIndex = 0;
    }
    // A waiting Zubble: standing, awake, no wander range, a search of 100 frames.
    static ZubbleRecord Waiting(int16_t facing = 0)
    {
        ZubbleRecord f;
        f.facing = facing;
        f.attackLevel = 6;
        f.searchTime = 100;
        f.wakeSwitch = 1;
        f.staysWhenFar = 1;
        return f;
    }
    static PathRecordDesc ZubbleAt(const ZubbleRecord& f, int16_t x, int16_t top = kFloorY - 20)
    {
        return PathRecord_Of(MapRecordType::Zubble, MapRect{x, top, int16_t(x + 20), int16_t(top + 20)}, f);
    }
    static Zubble* MakeZubble(int n = 0)
    {
        const MapRecord r = RecordOf(MapRecordType::Zubble, n);
        return r ? new Zubble(r, gPathData->IdFromRecord(r)) : nullptr;
    }
    // Runs the frames, tracing each Zubble given (until it is gone) and the hero when given; ends once the hero
    // lies dead (his restart would reload the quick save and end the world's objects).
    std::vector<ZubbleTrace> RunZubbles(const std::vector<Zubble*>& zubbles, int frames, HeroTrace* heroTrace = nullptr,
                                        const Kiv* hero = nullptr)
    {
        std::vector<ZubbleTrace> traces(zubbles.size());
        for (int f = 0; f < frames; ++f) {
            if (hero && Harness_IsLive(hero) && hero->currentMotion == KivMotion::Dead) {
                break;
            }
            Harness_StepFrames(1);
            for (size_t i = 0; i < zubbles.size(); ++i) {
                if (Harness_IsLive(zubbles[i])) {
                    traces[i].Record(zubbles[i], gFrameCounter);
                }
            }
            if (heroTrace && hero && Harness_IsLive(hero)) {
                heroTrace->Record(hero, gFrameCounter);
            }
        }
        return traces;
    }
    ZubbleTrace RunZubble(Zubble* z, int frames) { return RunZubbles({z}, frames)[0]; }
};
