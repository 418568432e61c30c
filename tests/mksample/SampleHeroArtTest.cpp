// The hero's sample art: every motion of his table finds its set and frames in the files he loads, through the
// engine's sprite animation at his largest frame, with the frames his motions act on; the figure stands, hangs
// and climbs where his position says.
#include "tools/mksample/SampleHeroArt.h"

#include "PSXEmu/Arena.h"
#include "PSXEmu/ByteReader.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/core/PtrArray.h"
#include "engine/render/SpriteAnim.h"
#include "engine/render/Vram.h"
#include "engine/resources/ResourceHeap.h"
#include "hero/Kiv.h"
#include "hero/KivAnimTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace sample_hero_art_test {

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int16_t kMaxWidth = 135, kMaxHeight = 80; // the hero's animation

using M = KivMotion;

// The highest frame each motion acts on, plus one: where it decides, steps, hops or is continued at.
const std::map<int, int>& ActedOn()
{
    static const std::map<int, int> kFrames = {
        {M::Walk, 15},          // decides at 2 and 11, steps at 5 and 14; RunToWalk2 continues it at 9
        {M::Turn, 5},           // turns into a run at 4
        {M::Run, 13},           // checks at 0 and 8, steps at 4 and 12
        {M::RunStop, 16},       // ends at 15
        {M::RunTurn, 9},        // RunStop continues it at frames up to 8
        {M::Sneak, 17},         // stops at 3 and 13, steps at 6 and 16; WalkToSneak2 continues it at 10
        {M::CrouchToStand, 4},  // may start moving at 3
        {M::Roll, 10},          // checks at 0, 4, 8 and 1, 5, 9
        {M::JumpUpLand, 3},     // lands at 2
        {M::Land, 3},           // lands at 2
        {M::StandingJumpStart, 10}, // hops at 9; StandingJumpLand continues it at 5
        {M::StandingJumpLand, 3},   // a held jump at 2
        {M::CatchLedge, 3},     // voice at 2
        {M::ClimbUp, 13},       // sound at 4; short ledges continue it at 12
        {M::HoistDown, 22},     // steps down a short ledge at 21
    };
    return kFrames;
}

class SampleHeroArtTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Arena_Init(32u << 20));
        ResourceHeap_Init();
        PSXEMU_Init(0);
        ASSERT_EQ(PSXEMU_SetDispType(DISPTYPE_RGB555), 0);
        ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
        Vram_Reset();
        Vram_Reserve(0, 0, 639, 479);
        Palette_InitArea(0, 480, 1024, 32);
        gAnimationList = new PtrArray(30);
        std::string error;
        ASSERT_TRUE(SampleHero_AllFiles(&files_, &error)) << error;
    }
    void TearDown() override
    {
        delete gAnimationList;
        gAnimationList = nullptr;
        PSXEMU_VideoRelease();
        Arena_Shutdown();
    }

    const SampleFile* File(const std::string& name) const
    {
        for (const SampleFile& f : files_) {
            if (f.name == name) {
                return &f;
            }
        }
        return nullptr;
    }

    // Reads a file onto a heap block as the loader does and splits it into its chunks.
    static void Load(const std::vector<uint8_t>& file)
    {
        const uint32_t sectors = uint32_t((file.size() + 2047) / 2048);
        ResourceHandle block = ResourceHeap_AllocBlock(sectors * 2048, kResourceFitFirst);
        ASSERT_NE(block, nullptr);
        ResourceHeap_GetHeader(block)->type = kResourceTypePend;
        auto* at = reinterpret_cast<uint8_t*>(ResourceHeap_GetHeader(block));
        std::memset(at, 0, sectors * 2048);
        std::memcpy(at, file.data(), file.size());
        PtrArray out(8);
        ResourceHeap_SplitFile(block, &out);
    }

    ResourceHandle LoadSet(int set)
    {
        const SampleFile* f = File(kKivAnimSets[size_t(set)].file);
        EXPECT_NE(f, nullptr) << kKivAnimSets[size_t(set)].file;
        if (!f) {
            return nullptr;
        }
        Load(f->bytes);
        return ResourceHeap_Find(kAnim, kKivAnimSets[size_t(set)].animId, 0, 0);
    }

    struct FrameRecord
    {
        int16_t left, top, right, bottom; // bounding box from the owner's position
        std::vector<uint32_t> eventIndexes;
    };
    // Frame f of the set at offset, read from the resource data.
    static FrameRecord Frame(ResourceHandle anim, int32_t set, int frame)
    {
        FrameRecord out{};
        const ResourceHeader* header = ResourceHeap_GetHeader(anim);
        ByteReader r(ResourceHeap_Data(anim), header->size - kResourceHeaderSize);
        r.Seek(uint32_t(set) + 8 + 4u * uint32_t(frame));
        r.Seek(r.U32());
        r.Skip(4);
        const int16_t points = r.S16(), events = r.S16();
        r.Skip(4); // the draw offset
        out.left = r.S16();
        out.top = r.S16();
        out.right = r.S16();
        out.bottom = r.S16();
        r.Skip(size_t(std::max(points - 3, 0)) * 4);
        for (int e = 0; e < events; ++e) {
            out.eventIndexes.push_back(r.U32());
            r.Skip(4); // the footstep's one word
        }
        EXPECT_TRUE(r.Ok());
        return out;
    }

    SampleFiles files_;
};

TEST_F(SampleHeroArtTest, EveryMotionResolvesToASetWithTheFramesItActsOn)
{
    std::vector<ResourceHandle> sets(kKivAnimSetCount, nullptr);
    for (int set = 0; set < kKivAnimSetCount; ++set) {
        sets[size_t(set)] = LoadSet(set);
        ASSERT_NE(sets[size_t(set)], nullptr) << "set " << set;
    }
    // One animation plays every set, as the hero's does: one depth, one palette size, his largest frame.
    SpriteAnim anim;
    ASSERT_EQ(anim.Init(kKivStartFrameSet, nullptr, kMaxWidth, kMaxHeight, sets[1], 1), 1);
    const uint16_t depth = anim.flags & (AnimFlag::Pixels8 | AnimFlag::Pixels16);
    const int16_t paletteSize = anim.paletteSlot.size;
    for (int m = 0; m < kKivMotionCount; ++m) {
        SCOPED_TRACE("motion " + std::to_string(m));
        const int set = KivAnimSet_ForMotion(m);
        ASSERT_EQ(anim.SetAnimation(KivAnimSet_Offset(m), sets[size_t(set)]), 1);
        const uint16_t count = anim.GetFrameCount();
        EXPECT_EQ(count, kKivMotionFrames[size_t(m)]);
        const auto acted = ActedOn().find(m);
        if (acted != ActedOn().end()) {
            EXPECT_GE(count, acted->second);
        }
        EXPECT_EQ(anim.flags & (AnimFlag::Pixels8 | AnimFlag::Pixels16), depth);
        EXPECT_EQ(anim.paletteSlot.size, paletteSize);
        for (int f = 0; f < count; ++f) {
            anim.SetFrame(int16_t(f));
            anim.Step();
            ASSERT_EQ(anim.frameIndex, f);
            int16_t w = 0, h = 0;
            anim.GetImageSize(&w, &h);
            EXPECT_GT(w, 0);
            EXPECT_GT(h, 0);
            EXPECT_LE(w, kMaxWidth) << "frame " << f;
            EXPECT_LE(h, kMaxHeight) << "frame " << f;
        }
    }
    // The Tessuk walks on the hero's file and acts on frames up to 14 of it.
    ASSERT_EQ(anim.SetAnimation(58808, sets[1]), 1);
    EXPECT_GE(anim.GetFrameCount(), 15);
    EXPECT_NE(anim.flags & AnimFlag::Loop, 0);
    ASSERT_EQ(anim.SetAnimation(58888, sets[1]), 1);
    EXPECT_GE(anim.GetFrameCount(), 2);
    anim.Release();
}

TEST_F(SampleHeroArtTest, TheFigureStandsHangsAndClimbsWhereHisPositionIs)
{
    ResourceHandle basic = LoadSet(0), walking = LoadSet(1), hoist = LoadSet(12);
    ASSERT_NE(basic, nullptr);
    ASSERT_NE(walking, nullptr);
    ASSERT_NE(hoist, nullptr);
    const auto frame = [&](int motion, int f) {
        const ResourceHandle res = KivAnimSet_ForMotion(motion) == 0 ? basic
                                   : KivAnimSet_ForMotion(motion) == 1 ? walking
                                                                        : hoist;
        return Frame(res, KivAnimSet_Offset(motion), f);
    };
    // Standing: feet on the position, a figure some 65 tall about it.
    const FrameRecord idle = frame(M::Idle, 0);
    EXPECT_NEAR(idle.bottom, 0, 1);
    EXPECT_LE(idle.top, -62);
    EXPECT_GE(idle.top, -76);
    EXPECT_NEAR((idle.left + idle.right) / 2, 0, 6);
    // Hanging from the ledge at his position: hands at it, body below.
    const FrameRecord hang = frame(M::HangOnLedge, 0);
    EXPECT_NEAR(hang.top, -4, 3);
    EXPECT_GE(hang.bottom, 55);
    // Climbing up ends standing on the ledge; by frame 12 he is over its top.
    const FrameRecord climbed = frame(M::ClimbUp, kKivMotionFrames[M::ClimbUp] - 1);
    EXPECT_NEAR(climbed.bottom, 0, 1);
    EXPECT_LE(frame(M::ClimbUp, 12).top, -40);
    EXPECT_GE(frame(M::ClimbUp, 0).bottom, 55);
    // Hoisting down ends hanging, as HangOnLedge goes on.
    const FrameRecord lowered = frame(M::HoistDown, kKivMotionFrames[M::HoistDown] - 1);
    EXPECT_NEAR(lowered.top, hang.top, 2);
    EXPECT_NEAR(lowered.bottom, hang.bottom, 2);
    // A crouch is low.
    EXPECT_GT(frame(M::Crouch, 0).top, idle.top + 10);
    // Steps: the footstep event on the frames the feet come down, and only there.
    for (int f = 0; f < kKivMotionFrames[M::Walk]; ++f) {
        const bool step = f == 5 || f == 14;
        EXPECT_EQ(frame(M::Walk, f).eventIndexes, step ? std::vector<uint32_t>{3} : std::vector<uint32_t>{}) << f;
    }
    for (int f = 0; f < kKivMotionFrames[M::Run]; ++f) {
        const bool step = f == 4 || f == 12;
        EXPECT_EQ(frame(M::Run, f).eventIndexes, step ? std::vector<uint32_t>{3} : std::vector<uint32_t>{}) << f;
    }
}

TEST_F(SampleHeroArtTest, BothNamesOfTheBasicSetAndTheBundleHoldTheSameAnimations)
{
    const SampleFile *bsic = File("KIVBSIC.BAN"), *basic = File("KIVBASIC.BAN"), *bundle = File("KIVNOOXB.BND");
    ASSERT_NE(bsic, nullptr);
    ASSERT_NE(basic, nullptr);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bsic->bytes, basic->bytes);
    // The bundle carries the fall and the smash; loading it alone makes both resident.
    Load(bundle->bytes);
    for (int set : {6, 7}) {
        ResourceHandle h = ResourceHeap_Find(kAnim, kKivAnimSets[size_t(set)].animId, 0, 0);
        ASSERT_NE(h, nullptr) << set;
        SpriteAnim anim;
        ASSERT_EQ(anim.Init(kKivStartFrameSet, nullptr, kMaxWidth, kMaxHeight, LoadSet(1), 1), 1);
        for (int m = 0; m < kKivMotionCount; ++m) {
            if (KivAnimSet_ForMotion(m) == set) {
                EXPECT_EQ(anim.SetAnimation(KivAnimSet_Offset(m), h), 1) << m;
                EXPECT_EQ(anim.GetFrameCount(), kKivMotionFrames[size_t(m)]) << m;
            }
        }
        anim.Release();
    }
    // The constructor's files are a part of all of them.
    SampleFiles constructor;
    std::string error;
    ASSERT_TRUE(SampleHero_ConstructorFiles(&constructor, &error)) << error;
    for (const SampleFile& f : constructor) {
        const SampleFile* same = File(f.name);
        ASSERT_NE(same, nullptr) << f.name;
        EXPECT_EQ(same->bytes, f.bytes) << f.name;
    }
}

} // namespace

} // namespace sample_hero_art_test
