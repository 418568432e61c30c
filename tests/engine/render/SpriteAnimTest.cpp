// Sprite animation: frame stepping, frame events, uploads of every compression kind, quads, shared images, and
// 'Anim' data that is refused; compressed sprites drawn through the walk equal the same frames decoded.
#include "engine/render/SpriteAnim.h"

#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU_compsprite.h"
#include "PSXEmu/LIBGPU_raster.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/core/Creature.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/core/GameObject.h"
#include "engine/core/PtrArray.h"
#include "engine/render/SpriteCopy.h"
#include "tools/datakit/AnimWriter.h"
#include "tools/datakit/FrameEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Byte offset of the animation set inside the data. The tests patch fields relative to it: the
// frame count is at kSet + 2 and the offset of the first frame at kSet + 8.
constexpr uint32_t kSet = 200;

// Entry 0 is zero, the value the drawing tests count as unlit. The step is odd, so no entry from 1
// to 255 comes out as zero after the mask; entry 1, for example, is 0x1421.
std::vector<uint16_t> Colours(int n)
{
    std::vector<uint16_t> c(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        c[size_t(i)] = uint16_t(i == 0 ? 0 : (i * 0x0421 + 0x1000) & 0x7FFF);
    }
    return c;
}

// Decoded 8- or 4-bit frame of w x h with codes below maxCode + 1 and transparent corners.
std::vector<uint8_t> Pixels(int w, int h, int bpp, int maxCode, int seed)
{
    // Rows are padded to whole words, so 20 pixels at 4 bits use 12 bytes and not 10. Comparisons
    // with video memory have to use the same row length.
    const uint32_t rowBytes = FrameCodec_RowBytes(w, bpp);
    std::vector<uint8_t> f(rowBytes * uint32_t(h), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Every fifth pixel along a row is code 0 and the others lie in 1 to maxCode. A caller
            // can thus keep to 63 codes for the 6-bit kinds and 15 for nibbles.
            const int v = (x + y) % 5 == 0 ? 0 : 1 + (x * 7 + y * 3 + seed) % maxCode;
            if (bpp == 8) {
                f[size_t(y) * rowBytes + size_t(x)] = uint8_t(v);
            } else if (bpp == 4) {
                // The even pixel takes the low nibble. Code 9 at x = 3 goes into byte 1 as 0x90.
                f[size_t(y) * rowBytes + size_t(x / 2)] |= uint8_t(v << ((x & 1) * 4));
            }
        }
    }
    return f;
}

// Builds the whole environment a sprite needs anew for each test and each display layout. Tests
// can therefore compare slot counts and palette use without regard to what another test did.
class SpriteAnimTest : public testing::TestWithParam<DispType>
{
protected:
    void SetUp() override
    {
        // The arena comes first, because the order table below is allocated from it.
        ASSERT_TRUE(Arena_Init(16u << 20));
        ResourceHeap_Init();
        PSXEMU_Init(0);
        ASSERT_EQ(PSXEMU_SetDispType(GetParam()), 0);
        ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
        Vram_Reset();
        // Columns 0 to 639 of rows 0 to 479 are kept from the slot allocator. The drawing tests
        // render into this area and clear it, which must not hit a sprite's image.
        Vram_Reserve(0, 0, 639, 479);
        // The colour tables start at row 480, just below the reserved frame area, so clearing the
        // frame rows leaves them intact.
        Palette_InitArea(0, 480, 1024, 32);
        // SpriteAnim::Init enters an animation in this list and SpriteAnim_TickAll steps what is
        // in it, so it must exist before any animation is set up.
        gAnimationList = new PtrArray(30);
        // 64 entries of 4 bytes. They must lie in the arena because primitives and entries are
        // linked by arena address, as the SpriteCopy test checks.
        table_ = static_cast<uint32_t*>(Arena_Ptr(Arena_Alloc(64 * 4)));
        InitOrderTable(table_, 64);
        CompSprite_Install();
    }
    void TearDown() override
    {
        // The list is cleared to null as well as deleted, since it is a global that outlives the
        // fixture. The order table needs no release of its own: it goes with the arena.
        delete gAnimationList;
        gAnimationList = nullptr;
        PSXEMU_VideoRelease();
        Arena_Shutdown();
    }

    // Gives back an empty handle when the heap has no room, so a caller can assert on it. The id
    // keeps apart resources that are loaded at the same time.
    static ResourceHandle ToHeap(const std::vector<uint8_t>& bytes, uint32_t id = 1)
    {
        ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Anim"), id, uint32_t(bytes.size()));
        if (h) {
            std::memcpy(ResourceHeap_Data(h), bytes.data(), bytes.size());
        }
        return h;
    }

    // n frames of one 8-bit raw 16 x 8 image, three points each; frame f's events as given.
    static std::vector<uint8_t> Simple(int n, uint16_t delay, uint16_t loopStart, bool loop,
                                       const std::vector<std::vector<std::vector<uint32_t>>>& events = {})
    {
        AnimWriter w;
        // Space for the set is reserved before palettes and images are added, and AddSet fills it
        // in last, once the image offsets are known. EXPECT is used because ASSERT cannot appear
        // in a function that returns a value.
        EXPECT_TRUE(w.ReserveSet(kSet, uint16_t(n)));
        const uint32_t pal = w.AddPalette(Colours(256));
        const std::vector<uint8_t> px = Pixels(16, 8, 8, 200, 0);
        const uint32_t image = w.AddImage(pal, 16, 8, 8, FrameCompression::Raw, px);
        std::vector<AnimWriterFrame> frames(static_cast<size_t>(n));
        for (int f = 0; f < n; ++f) {
            frames[size_t(f)].image = image;
            // Point 0 is the drawing offset, so its x differs from frame to frame.
            frames[size_t(f)].points = {{int16_t(f), 0}, {-4, -8}, {4, 0}};
            // The events list may be shorter than the number of frames; the remaining frames have
            // no events. Each event is its index in the callback window followed by its argument
            // words.
            if (size_t(f) < events.size()) {
                frames[size_t(f)].events = events[size_t(f)];
            }
        }
        EXPECT_TRUE(w.AddSet(kSet, delay, loopStart, loop, frames));
        return w.Bytes();
    }

    uint32_t* table_ = nullptr;
};

// The frame starts at -1, so the first tick shows frame 0, and each frame stays for delay ticks.
// At the end, the loop bit sends the index back to loopStart; without it the last frame stays.
// Five frames looping from 2 therefore show 0 1 2 3 4 2 3 4 2.
TEST_P(SpriteAnimTest, FramesStepOnTheTickCount)
{
    struct Case
    {
        const char* name;
        int frames, delay, loopStart;
        bool loop, reverse;
        std::vector<int> shown; // frame after each tick
        // Passing the last frame forwards sets Ended even when the animation loops. Playing
        // backwards does not set it, whether the animation loops or stops at loopStart.
        bool ended;
    };
    const Case cases[] = {
        {"three frames, delay 2", 3, 2, 0, false, false, {0, 0, 1, 1, 2, 2, 2, 2, 2}, true},
        {"looping from frame 2", 5, 1, 2, false, false, {0, 1, 2, 3, 4, 4, 4}, true},
        {"looping from frame 2, loop bit", 5, 1, 2, true, false, {0, 1, 2, 3, 4, 2, 3, 4, 2}, true},
        {"backwards looping", 4, 1, 1, true, true, {3, 2, 1, 3, 2}, false},
        {"backwards stays", 4, 1, 1, false, true, {3, 2, 1, 1, 1}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ResourceHandle res = ToHeap(Simple(k.frames, uint16_t(k.delay), uint16_t(k.loopStart), k.loop));
        SpriteAnim a;
        ASSERT_EQ(a.Init(kSet, nullptr, 16, 8, res, 1), 1);
        EXPECT_EQ(a.frameIndex, -1);
        if (k.reverse) {
            a.state |= AnimState::Reverse;
            // One past the last frame, so that the first backward step lands on it: 4 becomes 3
            // for four frames.
            a.frameIndex = int16_t(k.frames);
        }
        std::vector<int> shown;
        for (size_t t = 0; t < k.shown.size(); ++t) {
            SpriteAnim_TickAll(gAnimationList);
            shown.push_back(a.frameIndex);
        }
        EXPECT_EQ(shown, k.shown);
        EXPECT_EQ((a.flags & AnimFlag::Ended) != 0, k.ended);
        if (!k.loop && !k.reverse) {
            // A forward animation without the loop bit stops for good: its delay counter rests at
            // 0 and the LastFrame state stays set.
            EXPECT_EQ(a.delayCount, 0);
            EXPECT_TRUE(a.state & AnimState::LastFrame);
        }
        // The animation is released before the resource whose data it uses.
        a.Release();
        ResourceHeap_Release(res);
    }
}

struct EventLog
{
    std::vector<std::pair<int, uint32_t>> calls; // frame, argument
    SpriteAnim* anim = nullptr;
};
// Global because an event callback is a plain function pointer and has no other way to reach the
// log.
EventLog gLog;

// Reads exactly one argument word. The value -9 marks a call made while no animation was
// registered in the log, which no real frame index would match.
int32_t Spy(GameObject*, ByteReader args)
{
    gLog.calls.push_back({gLog.anim ? gLog.anim->frameIndex : -9, args.U32()});
    return 1;
}

TEST_P(SpriteAnimTest, FrameEventsFireOnTheirFrames)
{
    // The table is shared by the whole program, so its entries are saved here and put back at the
    // end of the test.
    FrameEventFn old[kFrameEventCount];
    std::memcpy(old, gFrameEventTable, sizeof(old));
    gFrameEventTable[8] = &Spy; // Grel window starts at 5: index 3
    gFrameEventTable[6] = nullptr;
    // Frame 0: one event; frame 1: two events; frame 2: index past the table, then one that must not run;
    // frame 3: a null callback ends the list.
    ResourceHandle res = ToHeap(
        Simple(4, 1, 0, false, {{{3, 100}}, {{3, 101}, {0, 7}, {3, 102}}, {{12, 0}, {3, 103}}, {{1, 0}, {3, 104}}}));
    SpriteAnim a;
    gLog = EventLog{};
    gLog.anim = &a;
    // Init already shows frame 0, but with no callback window its event has nowhere to go.
    ASSERT_EQ(a.Init(kSet, nullptr, 16, 8, res, 1), 1);
    EXPECT_TRUE(gLog.calls.empty()); // no window yet
    // Event indices count from this entry: index 3 is table entry 8, the spy, and index 1 is entry
    // 6, the null one. Index 12 would be entry 17.
    a.eventCallbacks = &gFrameEventTable[5];
    // Five ticks for four frames, so the last one finds the animation resting on frame 3. The
    // expected log has nothing after 102, and 102 itself shows that the callback behind index 0
    // took its own argument word and let the list go on.
    for (int t = 0; t < 5; ++t) {
        SpriteAnim_TickAll(gAnimationList);
    }
    const std::vector<std::pair<int, uint32_t>> expected = {{0, 100}, {1, 101}, {1, 102}};
    EXPECT_EQ(gLog.calls, expected);

    // Switching sets shows frame 0 at once and again at the next tick.
    gLog.calls.clear();
    // A null resource keeps the current one. The call is logged with frame 0, so the index already
    // reads 0 while the immediate events run.
    ASSERT_EQ(a.SetAnimation(kSet, nullptr), 1);
    SpriteAnim_TickAll(gAnimationList);
    EXPECT_EQ(gLog.calls, (std::vector<std::pair<int, uint32_t>>{{0, 100}, {0, 100}}));

    // SetFrame: -1 restarts at 0; past the end behaves as having passed the last frame.
    a.SetFrame(-1);
    SpriteAnim_TickAll(gAnimationList);
    EXPECT_EQ(a.frameIndex, 0);
    a.SetFrame(9);
    SpriteAnim_TickAll(gAnimationList);
    // The index is brought back to the last frame, 3, and not left at 9.
    EXPECT_EQ(a.frameIndex, 3);
    EXPECT_TRUE(a.flags & AnimFlag::Ended);
    a.Release();
    std::memcpy(gFrameEventTable, old, sizeof(old));
}

// A creature whose owner hook keeps the offsets it was handed, as the Zubble's tongue takes them.
class HookedCreature : public Creature
{
public:
    HookedCreature() : Creature(0) {}
    void OwnerHook(ByteReader args) override
    {
        // The low half of the word is x and the high half is y. The casts to int16_t bring back
        // the sign.
        const uint32_t word = args.U32();
        offsets.push_back({int16_t(word & 0xFFFF), int16_t(word >> 16)});
    }
    std::vector<std::pair<int16_t, int16_t>> offsets;
};

// Goes through uint16_t before widening; a negative dx would otherwise spread its sign bits over
// dy. Offset(5, -3) is 0xFFFD0005.
uint32_t Offset(int16_t dx, int16_t dy)
{
    return uint32_t(uint16_t(dx)) | uint32_t(uint16_t(dy)) << 16;
}

TEST_P(SpriteAnimTest, OwnerHookEventHandsItsOffsetToTheCreature)
{
    // The Zubble's window starts at 14: its event 2 is entry 16. Each call uses one word, so the second event of
    // the frame is read after it.
    ResourceHandle res =
        ToHeap(Simple(2, 1, 0, false, {{{2, Offset(5, -3)}, {2, Offset(-7, 9)}}, {{2, Offset(1, 1)}}}));
    // The second round has no owner. The events must still be passed over without a call, so the
    // creature's list stays empty.
    for (bool creature : {true, false}) {
        SCOPED_TRACE(creature ? "creature owner" : "no creature");
        HookedCreature owner;
        SpriteAnim a;
        ASSERT_EQ(a.Init(kSet, creature ? &owner : nullptr, 16, 8, res, 1), 1);
        // Set after Init, so frame 0 reports its offsets at the first tick and not during Init as
        // well.
        a.eventCallbacks = &gFrameEventTable[14];
        SpriteAnim_TickAll(gAnimationList);
        const std::vector<std::pair<int16_t, int16_t>> first = {{5, -3}, {-7, 9}};
        EXPECT_EQ(owner.offsets, creature ? first : decltype(first){});
        SpriteAnim_TickAll(gAnimationList);
        // Two offsets from frame 0 and one from frame 1.
        EXPECT_EQ(owner.offsets.size(), creature ? 3u : 0u);
        a.Release();
    }
}

// Video memory as 16-bit units; the pixel at x, y is element y * kVramWidth + x.
uint16_t* Video()
{
    return _psxemu_videomem.memory;
}

// Runs6 appears twice because the palette decides: with 64 colours it is drawn from its runs, with
// 256 it is decoded into video memory. For the other kinds the compression alone separates the
// cases here.
TEST_P(SpriteAnimTest, EveryKindIsUploadedOrDrawnFromItsRuns)
{
    struct Case
    {
        FrameCompression kind;
        int bpp;
        int colours;
        bool uploaded; // decoded into video memory (else drawn from the runs)
    };
    const Case cases[] = {
        {FrameCompression::Raw, 8, 256, true},    {FrameCompression::ByteRuns, 8, 256, true},
        {FrameCompression::Packed6, 8, 64, true}, {FrameCompression::Runs6, 8, 64, false},
        {FrameCompression::Runs6, 8, 256, true},  {FrameCompression::Lz, 8, 64, true},
        {FrameCompression::LzAlt, 4, 16, true},   {FrameCompression::NibbleRuns, 4, 16, false},
        {FrameCompression::Dict8, 8, 256, true},  {FrameCompression::Dict6, 8, 64, true},
        {FrameCompression::Raw, 16, 0, true},
    };
    // Slots already in use before the first case, so that each round can show it gave back what it
    // took.
    const int baseline = gVramSlots.count;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(k.kind) << " bpp " << k.bpp << " colours " << k.colours);
        const int w = 20, h = 10;
        // The 16-bit case has no palette and uses one repeated byte, giving pixels of 0x3535.
        std::vector<uint8_t> px = k.bpp == 16 ? std::vector<uint8_t>(FrameCodec_RowBytes(w, 16) * h, 0x35)
                                              : Pixels(w, h, k.bpp, k.bpp == 4 ? 15 : 63, 1);
        AnimWriter wr;
        ASSERT_TRUE(wr.ReserveSet(kSet, 1));
        const uint32_t pal = k.colours ? wr.AddPalette(Colours(k.colours)) : 0;
        const uint32_t image = wr.AddImage(pal, w, h, k.bpp, k.kind, px);
        ASSERT_NE(image, 0u);
        AnimWriterFrame f;
        f.image = image;
        f.points = {{4, 8}, {0, 0}, {0, 0}};
        ASSERT_TRUE(wr.AddSet(kSet, 1, 0, false, {f}));
        ResourceHandle res = ToHeap(wr.Bytes());
        // Cleared first, so the comparison below succeeds only if this round's Init uploaded the
        // pixels.
        std::fill(Video(), Video() + kVramPixels, uint16_t(0));
        SpriteAnim a;
        ASSERT_EQ(a.Init(kSet, nullptr, 24, 12, res, 1), 1);
        const VramSlotRect rect = a.vramRect;
        ASSERT_NE(rect.unitWidth, 0);
        // Units are 16 bits wide whatever the depth. Twenty pixels take 10 units at 8 bits, 6 at 4
        // bits with the padding, and 20 at 16 bits.
        const int units = int(FrameCodec_RowBytes(w, k.bpp) / 2);
        bool same = true;
        for (int y = 0; y < h; ++y) {
            same = same && std::memcmp(&Video()[size_t(rect.y + y) * kVramWidth + size_t(rect.x)],
                                       &px[size_t(y) * size_t(units) * 2], size_t(units) * 2) == 0;
        }
        EXPECT_EQ(same, k.uploaded);
        EXPECT_EQ((a.state & AnimState::DecodeToVram) != 0, k.uploaded);
        if (k.colours) {
            EXPECT_EQ(a.paletteSlot.size, k.colours == 16 ? 16 : k.colours == 64 ? 64 : 256);
        }
        a.Render(100, 50, table_, 0, 0);
        const PolyFT4* p = a.Prim(gDisplayBuffers.currentBuffer);
        // The arena address of the run data is split over the spare halves of vertices 2 and 3,
        // low half first. It is there for both run kinds, even for the 256-colour Runs6 case whose
        // pixels are also in video memory.
        const ArenaAddr runs = uint32_t(p->p[2].extra) | uint32_t(p->p[3].extra) << 16;
        const bool runKind = k.kind == FrameCompression::Runs6 || k.kind == FrameCompression::NibbleRuns;
        EXPECT_EQ(runs != 0, runKind);
        // A run-drawn animation gives its rectangle back at the first render.
        EXPECT_EQ(a.vramRect.x == 0 && a.vramRect.y == 0, !k.uploaded);
        a.Release();
        EXPECT_EQ(gVramSlots.count, baseline); // the rectangle went back
        ResourceHeap_Release(res);
        // Unlinks the primitive of the animation just released, so the next case does not render
        // into a table that still refers to it.
        InitOrderTable(table_, 64);
    }
}

// An image uploaded again (a held frame) is copied from the work buffer that holds it decoded: the slot shows it
// again whatever wrote there since, and a new frame or another resource at the same offset is decoded anew.
TEST_P(SpriteAnimTest, AFrameUploadedAgainShowsItsImageWhateverWroteTheSlot)
{
    const int w = 20, h = 10;
    // Builds a resource of four looping frames that show images a, a, b, a, and returns the
    // decoded pixels for comparison. The seed also serves as the resource id, so two resources
    // built here differ in both.
    auto make = [&](int seed, std::vector<uint8_t>* first, std::vector<uint8_t>* second) {
        *first = Pixels(w, h, 8, 63, seed);
        *second = Pixels(w, h, 8, 63, seed + 1);
        AnimWriter wr;
        EXPECT_TRUE(wr.ReserveSet(kSet, 4));
        const uint32_t pal = wr.AddPalette(Colours(64));
        const uint32_t a = wr.AddImage(pal, w, h, 8, FrameCompression::Lz, *first);
        const uint32_t b = wr.AddImage(pal, w, h, 8, FrameCompression::Lz, *second);
        std::vector<AnimWriterFrame> frames(4);
        const uint32_t images[4] = {a, a, b, a};
        for (size_t f = 0; f < 4; ++f) {
            frames[f].image = images[f];
            frames[f].points = {{0, 0}, {0, 0}, {0, 0}};
        }
        EXPECT_TRUE(wr.AddSet(kSet, 1, 0, true, frames));
        return ToHeap(wr.Bytes(), uint32_t(seed));
    };
    std::vector<uint8_t> a1, b1, a2, b2;
    ResourceHandle res1 = make(1, &a1, &b1);
    ResourceHandle res2 = make(7, &a2, &b2);
    ASSERT_TRUE(res1 && res2);
    SpriteAnim anim;
    ASSERT_EQ(anim.Init(kSet, nullptr, 24, 12, res1, 1), 1);
    const VramSlotRect rect = anim.vramRect;
    ASSERT_NE(rect.unitWidth, 0);
    const int units = int(FrameCodec_RowBytes(w, 8) / 2);
    // Compares only the image's own rows and units; the slot was requested at 24 x 12 and is
    // larger than the 20 x 10 image.
    auto shows = [&](const std::vector<uint8_t>& px) {
        for (int y = 0; y < h; ++y) {
            if (std::memcmp(&Video()[size_t(rect.y + y) * kVramWidth + size_t(rect.x)],
                            &px[size_t(y) * size_t(units) * 2], size_t(units) * 2) != 0) {
                return false;
            }
        }
        return true;
    };
    const VramRect slot{rect.x, rect.y, int16_t(units), int16_t(h)};
    // Init uploads the first frame without waiting for a tick.
    EXPECT_TRUE(shows(a1));
    // Each step optionally overwrites the slot, ticks once and names the image that must then be
    // visible. Five steps over four frames also cover the wrap back to frame 0.
    struct Step
    {
        const char* what;
        int writer; // 0 none, 1 a fill, 2 a move from elsewhere, 3 an upload of other pixels
        const std::vector<uint8_t>* expected;
    };
    // 0x5A is 90, above the highest code of 63 in the images, so this block cannot be mistaken for
    // one of them.
    const std::vector<uint8_t> other(size_t(units) * 2 * h, 0x5A);
    const Step steps[] = {
        {"frame 0 over a fill", 1, &a1},
        {"frame 1 holds frame 0's image over a move", 2, &a1},
        {"frame 2, another image", 0, &b1},
        {"frame 3, the first image again", 0, &a1},
        {"frame 0 holds it over an upload", 3, &a1},
    };
    for (const Step& k : steps) {
        SCOPED_TRACE(k.what);
        if (k.writer == 1) {
            FillImage(slot, 200, 10, 90);
        } else if (k.writer == 2) {
            MoveImage(VramRect{0, 0, int16_t(units), int16_t(h)}, slot.x, slot.y);
        } else if (k.writer == 3) {
            LoadImage(slot, reinterpret_cast<const NativePixel*>(other.data()));
        }
        // The slot must not show the expected image before the tick, or the check after it would
        // prove nothing. In the steps without a writer this holds because the previous frame used
        // the other image.
        ASSERT_FALSE(shows(*k.expected));
        SpriteAnim_TickAll(gAnimationList);
        EXPECT_TRUE(shows(*k.expected));
    }
    // Another resource with the same layout: its frame 0 lies at the same offset.
    ASSERT_EQ(anim.SetAnimation(kSet, res2), 1);
    // The new resource's first image has the same offset as the old one's, so matching the held
    // pixels by offset alone would show a1 here.
    EXPECT_TRUE(shows(a2));
    anim.Release();
    ResourceHeap_Release(res1);
    ResourceHeap_Release(res2);
}

TEST_P(SpriteAnimTest, QuadsAreScaledMirroredAndStretched)
{
    AnimWriter wr;
    ASSERT_TRUE(wr.ReserveSet(kSet, 1));
    // The second set lies 64 bytes after the first. Both are reserved before the image is added,
    // so the image data goes after them.
    ASSERT_TRUE(wr.ReserveSet(kSet + 64, 1));
    const uint32_t image =
        wr.AddImage(wr.AddPalette(Colours(256)), 20, 10, 8, FrameCompression::Raw, Pixels(20, 10, 8, 100, 0));
    AnimWriterFrame f0, f1;
    f0.image = f1.image = image;
    f0.points = {{4, 8}, {0, 0}, {0, 0}};
    f1.points = {{5, 0}, {0, 0}, {0, 0}};
    ASSERT_TRUE(wr.AddSet(kSet, 1, 0, false, {f0}));
    ASSERT_TRUE(wr.AddSet(kSet + 64, 1, 0, false, {f1}));
    ResourceHandle res = ToHeap(wr.Bytes());
    SpriteAnim a;
    ASSERT_EQ(a.Init(kSet, nullptr, 20, 10, res, 1), 1);
    SpriteAnim_TickAll(gAnimationList);
    // 23 display units across make 40 frame pixels; vertical positions are not converted.
    const int px = 230 * 40 / 23; // 400 frame pixels

    // 16.16 fixed point, so this is one half. A 20 x 10 image covers 11 x 6 pixels and its top
    // lies 3 below the position, where SpriteCopy at the same scale gives 10 x 5 and 4. The two
    // round differently, and each test fixes its own result.
    a.scale = 0x8000;
    a.Render(230, 50, table_, 0, 0);
    SpriteRect r = a.GetScreenRect();
    EXPECT_EQ(r.left, px + 2);
    EXPECT_EQ(r.top, 50 + 3);
    EXPECT_EQ(r.right - r.left + 1, 11);
    EXPECT_EQ(r.bottom - r.top + 1, 6);

    a.scale = 0x10000;
    // Changing the set keeps the resource, and with it the shared image data; only the drawing
    // offset changes, to (5, 0).
    ASSERT_EQ(a.SetAnimation(kSet + 64, nullptr), 1);
    a.flags |= AnimFlag::FlipX;
    a.Render(230, 50, table_, 0, 0);
    r = a.GetScreenRect();
    // Mirrored, the quad lies left of the position by offset plus width: 400 - (5 + 20) = 375, and
    // it ends at 394.
    EXPECT_EQ(r.left, px - 25);
    EXPECT_EQ(r.right, px - 6);
    const PolyFT4* p = a.Prim(gDisplayBuffers.currentBuffer);
    EXPECT_EQ(p->p[0].u, p->p[1].u + 19); // mirrored texels
    // The low two bits choose raw texture and translucency on the PlayStation GPU, so they are
    // masked out before comparing with the textured quad code.
    EXPECT_EQ(p->c.code & ~3, 0x2C);

    a.flags &= uint16_t(~AnimFlag::FlipX);
    // The last two arguments give a target size. A width of 23 display units stretches the
    // 20-pixel image to 40 frame pixels.
    a.Render(230, 50, table_, 23, 10);
    r = a.GetScreenRect();
    EXPECT_EQ(r.right - r.left + 1, 40);

    TileP tile{};
    InitTile(&tile);
    // A tile is not a quad, and the result for it is a rectangle of four zeros.
    const SpriteRect none = Prim_GetQuadRect(&tile);
    EXPECT_EQ(none.left | none.top | none.right | none.bottom, 0);
    a.Release();
}

TEST_P(SpriteAnimTest, SharedImageIsUploadedOnceAndFreedByTheLastUser)
{
    AnimWriter wr;
    ASSERT_TRUE(wr.ReserveSet(kSet, 1));
    const uint32_t image =
        wr.AddImage(wr.AddPalette(Colours(256)), 32, 16, 8, FrameCompression::Raw, Pixels(32, 16, 8, 200, 3));
    wr.SetSharedImage(image);
    AnimWriterFrame f;
    // With a shared image, a frame names a part of it and not an offset: x 8, y 4, width 12 and
    // height 6, one byte each from the low end.
    f.image = 8u | 4u << 8 | 12u << 16 | 6u << 24;
    f.points = {{0, 0}, {0, 0}, {0, 0}};
    ASSERT_TRUE(wr.AddSet(kSet, 1, 0, false, {f}));
    std::vector<uint8_t> bytes = wr.Bytes();
    std::memset(&bytes[12], 0x55, 16); // whatever a file holds in the run-time fields is not used
    ResourceHandle res = ToHeap(bytes);
    const int slots = gVramSlots.count;
    SpriteAnim a, b;
    ASSERT_EQ(a.Init(kSet, nullptr, 0, 0, res, 1), 1);
    EXPECT_EQ(gVramSlots.count, slots + 1);
    ASSERT_EQ(b.Init(kSet, nullptr, 0, 0, res, 1), 1);
    // The second animation on the same resource takes no slot of its own and uses the same image
    // and palette places as the first.
    EXPECT_EQ(gVramSlots.count, slots + 1);
    EXPECT_EQ(b.vramRect.x, a.vramRect.x);
    EXPECT_EQ(b.paletteSlot.x, a.paletteSlot.x);
    EXPECT_EQ(b.paletteSlot.y, a.paletteSlot.y);
    int16_t w, h;
    b.GetImageSize(&w, &h);
    // The size reported is that of the frame's part, 12 x 6, and not of the whole 32 x 16 image.
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 6);
    b.Render(0, 20, table_, 0, 0);
    const PolyFT4* p = b.Prim(gDisplayBuffers.currentBuffer);
    // A texture page is 64 units wide and a unit holds two 8-bit texels, so the slot's place in
    // its page is doubled and the part's x of 8 is added.
    EXPECT_EQ(p->p[0].u, 8 + (a.vramRect.x % 64) * 2);
    EXPECT_EQ(p->p[3].x - p->p[0].x + 1, 12);
    // Mirrored, the draw offset and the size are rounded as one sum, even where it passes the 16.16 range.
    std::vector<uint8_t> far = bytes;
    const uint32_t frameAt = LoadLE32(&far[kSet + 8]);
    // 32767 + 12 is 32779, more than the integer part of a signed 16.16 value can hold. The
    // expected corner, 400 - 32779 = -32379, still fits a 16-bit coordinate.
    StoreLE16(&far[frameAt + 8], 32767); // point 0: x
    ResourceHandle farRes = ToHeap(far, 3);
    SpriteAnim c;
    ASSERT_EQ(c.Init(kSet, nullptr, 0, 0, farRes, 1), 1);
    c.flags |= AnimFlag::FlipX;
    c.Render(230, 20, table_, 0, 0); // 400 frame pixels
    EXPECT_EQ(c.Prim(gDisplayBuffers.currentBuffer)->p[0].x, 400 - (32767 + 12));
    c.Release();
    ResourceHandle other = ToHeap(Simple(1, 1, 0, false), 2);
    // An animation that uses a shared image cannot be moved to another resource. After the refusal
    // b still counts as a user, which the slot counts below confirm.
    EXPECT_EQ(b.SetAnimation(kSet, other), 0);
    a.Release();
    EXPECT_EQ(gVramSlots.count, slots + 1);
    b.Release();
    EXPECT_EQ(gVramSlots.count, slots);
    EXPECT_EQ(gPaletteArea.used[0], 0u);
}

// Single frames of 64-colour 6-bit runs are drawn from their runs, but in a shared image they are
// decoded, since each frame is a part of the uploaded picture. Nibble runs leave the slot blank,
// even when the image is declared 8-bit with 256 colours.
TEST_P(SpriteAnimTest, SharedImagesDecodeSixBitRunsButNeverNibbleRuns)
{
    struct Case
    {
        const char* name;
        FrameCompression kind;
        int bpp;     // as the image declares it
        int colours; // 256 makes the animation decode into video memory from the start
        bool uploaded;
    };
    const Case cases[] = {
        {"raw", FrameCompression::Raw, 8, 256, true},
        {"6-bit runs, 64 colours", FrameCompression::Runs6, 8, 64, true},
        {"nibble runs, 16 colours", FrameCompression::NibbleRuns, 4, 16, false},
        {"nibble runs declared 8-bit", FrameCompression::NibbleRuns, 8, 256, false},
    };
    const int w = 20, h = 10;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const bool nibbles = k.kind == FrameCompression::NibbleRuns;
        const std::vector<uint8_t> px = Pixels(w, h, nibbles ? 4 : 8, nibbles ? 15 : 63, 2);
        AnimWriter wr;
        ASSERT_TRUE(wr.ReserveSet(kSet, 1));
        const uint32_t pal = wr.AddPalette(Colours(k.colours));
        uint32_t image = 0;
        if (nibbles) {
            // Nibble runs are encoded here and added as they are, because the declared depth may
            // be 8 while the pixels have 4 bits.
            std::vector<uint8_t> runs;
            ASSERT_TRUE(FrameEncoder_NibbleRuns(w, h, px, runs));
            image = wr.AddRawImage(pal, w, h, k.bpp, uint8_t(k.kind), runs);
        } else {
            image = wr.AddImage(pal, w, h, k.bpp, k.kind, px);
        }
        ASSERT_NE(image, 0u);
        wr.SetSharedImage(image);
        AnimWriterFrame f;
        f.image = 0u | 0u << 8 | uint32_t(w) << 16 | uint32_t(h) << 24;
        f.points = {{0, 0}, {0, 0}, {0, 0}};
        ASSERT_TRUE(wr.AddSet(kSet, 1, 0, false, {f}));
        ResourceHandle res = ToHeap(wr.Bytes());
        std::fill(Video(), Video() + kVramPixels, uint16_t(0));
        const int slots = gVramSlots.count;
        SpriteAnim a;
        ASSERT_EQ(a.Init(kSet, nullptr, 0, 0, res, 1), 1);
        // Holds for the nibble cases too: the shared image counts as ready and owns a slot even
        // though nothing was written there.
        EXPECT_TRUE(a.state & AnimState::SharedImageReady);
        EXPECT_EQ(gVramSlots.count, slots + 1);
        const VramSlotRect rect = a.vramRect;
        // Uses the real depth of the pixels and not the declared one: 12 bytes a row for nibbles,
        // 20 for the others.
        const size_t rowBytes = FrameCodec_RowBytes(w, nibbles ? 4 : 8);
        bool same = true, blank = true;
        for (int y = 0; y < h; ++y) {
            const uint16_t* row = &Video()[size_t(rect.y + y) * kVramWidth + size_t(rect.x)];
            same = same && std::memcmp(row, &px[size_t(y) * rowBytes], rowBytes) == 0;
            // Looks at the full width of the slot, so a stray write beside the image would show as
            // well.
            blank = blank && std::all_of(row, row + rect.unitWidth, [](uint16_t v) { return v == 0; });
        }
        EXPECT_EQ(same, k.uploaded);
        EXPECT_EQ(blank, !k.uploaded);
        EXPECT_EQ(a.decodeBuffer, nullptr); // the work buffer goes as soon as the image is up
        a.Release();
        EXPECT_EQ(gVramSlots.count, slots);
        ResourceHeap_Release(res);
    }
}

// The run header in the stream says 4 x 6. If the image header claims more, drawing by it would
// read beyond the runs, so the frame must be left out altogether and not drawn in part.
TEST_P(SpriteAnimTest, RunFramesWhoseStreamDisagreesWithTheirHeaderAreNotDrawn)
{
    struct Case
    {
        const char* name;
        FrameCompression kind;
        int frameW, frameH; // as the image header says; the stream itself is 4 x 6
        bool drawn;
    };
    const Case cases[] = {
        {"6-bit runs as wide as the header", FrameCompression::Runs6, 4, 6, true},
        {"nibble runs as wide as the header", FrameCompression::NibbleRuns, 4, 6, true},
        {"6-bit header wider than the stream", FrameCompression::Runs6, 60, 6, false},
        {"nibble header wider than the stream", FrameCompression::NibbleRuns, 200, 6, false},
        {"header taller than the stream", FrameCompression::Runs6, 4, 40, false},
    };
    DrawEnv env;
    // Clips drawing to the same 640 x 240 pixels that are counted below.
    PutDrawEnv(SetDefDrawEnv(&env, 0, 0, 640, 240));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const bool nibbles = k.kind == FrameCompression::NibbleRuns;
        const std::vector<uint8_t> px = Pixels(4, 6, nibbles ? 4 : 8, nibbles ? 15 : 63, 3);
        std::vector<uint8_t> runs;
        ASSERT_TRUE(nibbles ? FrameEncoder_NibbleRuns(4, 6, px, runs) : FrameEncoder_Runs6(4, 6, px, runs));
        AnimWriter wr;
        ASSERT_TRUE(wr.ReserveSet(kSet, 1));
        const uint32_t pal = wr.AddPalette(Colours(nibbles ? 16 : 64));
        AnimWriterFrame f;
        // Added as raw data, so that the declared size can differ from the size the runs were
        // encoded with.
        f.image = wr.AddRawImage(pal, k.frameW, k.frameH, nibbles ? 4 : 8, uint8_t(k.kind), runs);
        f.points = {{0, 0}, {0, 0}, {0, 0}};
        ASSERT_TRUE(wr.AddSet(kSet, 1, 0, false, {f}));
        ResourceHandle res = ToHeap(wr.Bytes());
        // The block after the animation holds codes that would show as pixels if read as its runs.
        ResourceHandle after = ResourceHeap_Alloc(ResourceType_Make("Tail"), 1, 4096);
        ASSERT_TRUE(res && after);
        std::memset(ResourceHeap_Data(after), 0x5B, 4096);
        std::fill(Video(), Video() + kVramPixels, uint16_t(0));
        SpriteAnim a;
        // The rectangle is as large as the header claims, which rules out a frame too big for its
        // slot as the reason for not drawing.
        ASSERT_EQ(a.Init(kSet, nullptr, int16_t(k.frameW), int16_t(k.frameH), res, 1), 1);
        InitOrderTable(table_, 64);
        a.Render(0, 20, table_, 0, 0);
        DrawOrderTable(table_);
        int lit = 0, litOutside = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 640; ++x) {
                const bool on = Video()[size_t(y) * kVramWidth + size_t(x)] != 0;
                lit += on;
                // The sprite is placed at (0, 20) without an offset, so its pixels may fall only
                // on columns 0 to 3 and rows 20 to 25.
                litOutside += on && (x >= 4 || y < 20 || y >= 26);
            }
        }
        // Checked for every case: the frames that are drawn must stay inside 4 x 6 as well.
        EXPECT_EQ(litOutside, 0);
        EXPECT_EQ(lit > 0, k.drawn);
        a.Release();
        ResourceHeap_Release(after);
        ResourceHeap_Release(res);
    }
}

TEST_P(SpriteAnimTest, BadAnimDataIsRefused)
{
    // One valid animation serves all cases; each copies it and breaks a single value or passes a
    // bad set offset.
    const std::vector<uint8_t> good = Simple(2, 1, 0, false);
    struct Case
    {
        const char* name;
        int32_t setOffset;
        size_t at; // byte to overwrite
        std::vector<uint8_t> bytes;
    };
    // Follows the offsets in the data, from the set to its first frame and from there to the
    // image. Two bytes are enough because this data is far below 64 KB.
    const uint32_t firstFrame = good[kSet + 8] | good[kSet + 9] << 8;
    const uint32_t imageAt = good[firstFrame] | good[firstFrame + 1] << 8;
    const Case cases[] = {
        {"set outside", int32_t(good.size()), 0, {}},
        {"set misaligned", kSet + 2, 0, {}},
        {"frame count past the data", kSet, kSet + 2, {0xFF, 0x7F}},
        {"frame offset past the data", kSet, kSet + 8, {0xF0, 0xFF, 0x00, 0x00}},
        {"image offset past the data", kSet, firstFrame, {0xF0, 0xFF, 0x01, 0x00}},
        {"bits per pixel 7", kSet, imageAt + 6, {7}},
        {"shared image outside", kSet, 8, {0x00, 0xFF, 0x00, 0x00}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<uint8_t> bytes = good;
        // The first two cases have no bytes to write, so their data stays valid and only the set
        // offset is wrong.
        std::copy(k.bytes.begin(), k.bytes.end(), bytes.begin() + std::ptrdiff_t(k.at));
        ResourceHandle res = ToHeap(bytes);
        const int slots = gVramSlots.count;
        SpriteAnim a;
        EXPECT_EQ(a.Init(k.setOffset, nullptr, 16, 8, res, 1), 0);
        // A refused Init leaves nothing behind: no entry in the list, no slot and no palette.
        EXPECT_EQ(gAnimationList->count, 0);
        EXPECT_EQ(gVramSlots.count, slots);
        EXPECT_EQ(gPaletteArea.used[0], 0u);
        // Release must also be possible on an animation whose Init failed.
        a.Release();
        ResourceHeap_Release(res);
    }
    // A frame too large for the rectangle is not uploaded (the work buffer is sized from the rectangle).
    ResourceHandle res = ToHeap(good);
    SpriteAnim small;
    // The image is 16 x 8 and the rectangle 8 x 4. Init still succeeds, unlike in the cases above,
    // since the data itself is valid.
    ASSERT_EQ(small.Init(kSet, nullptr, 8, 4, res, 1), 1);
    small.Release();
}

TEST_P(SpriteAnimTest, SpriteCopyDrawsTheSourceFrameAtItsOwnPlaceSizeAndColour)
{
    AnimWriter wr;
    ASSERT_TRUE(wr.ReserveSet(kSet, 1));
    AnimWriterFrame f;
    // 64-colour 6-bit runs are drawn from their runs and not from video memory, so the copy must
    // carry over the run address as well as the texture fields.
    f.image = wr.AddImage(wr.AddPalette(Colours(64)), 20, 10, 8, FrameCompression::Runs6, Pixels(20, 10, 8, 63, 2));
    ASSERT_NE(f.image, 0u);
    f.points = {{4, 8}, {0, 0}, {0, 0}};
    ASSERT_TRUE(wr.AddSet(kSet, 1, 0, false, {f}));
    ResourceHandle res = ToHeap(wr.Bytes());
    SpriteAnim a;
    ASSERT_EQ(a.Init(kSet, nullptr, 20, 10, res, 1), 1);
    // Differs from the copy's red of 10, so the red value in the primitive tells whose colour was
    // used.
    a.colour[0] = a.colour[1] = a.colour[2] = 77;
    SpriteCopy copy;
    copy.source = &a;
    copy.layer = 5;
    copy.red = 10;
    copy.green = 20;
    copy.blue = 30;

    // At full size the rectangle starts at 200 + 4 and 30 + 8 and ends 19 and 9 pixels further.
    // Mirrored, its left edge is 200 - (4 + 20) = 176.
    struct Case
    {
        const char* name;
        uint16_t flags;
        int32_t scale;
        bool mirrored;
        SpriteRect rect;
        uint8_t red;
    } cases[] = {
        // x 115 display units is frame pixel 200; point 0 (4, 8) is the offset.
        {"as the source", SpriteCopyFlag::Drawn, 0x10000, false, {204, 38, 223, 47}, 10},
        {"half scale truncates", SpriteCopyFlag::Drawn, 0x8000, false, {202, 34, 211, 38}, 10},
        {"mirrored around the position", SpriteCopyFlag::Drawn, 0x10000, true, {176, 38, 195, 47}, 10},
        {"the source's colour kept",
         SpriteCopyFlag::Drawn | SpriteCopyFlag::KeepSourceColour,
         0x10000,
         false,
         {204, 38, 223, 47},
         77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a.flags = uint16_t(c.mirrored ? a.flags | AnimFlag::FlipX : a.flags & ~AnimFlag::FlipX);
        // The source is rendered at another place and without an order table. This fills its
        // primitive, which the copy reads, but links nothing for drawing.
        a.Render(10, 10, nullptr, 0, 0);
        copy.flags = c.flags;
        copy.scale = c.scale;
        InitOrderTable(table_, 64);
        copy.Render(115, 30, table_, 0, 0);
        const SpriteRect r = copy.GetScreenRect();
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
        const PolyFT4* from = a.Prim(gDisplayBuffers.currentBuffer);
        const PolyFT4* p = copy.Prim(gDisplayBuffers.currentBuffer);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->c.code, from->c.code);
        EXPECT_EQ(p->c.r, c.red);
        // Texture corners and the spare halves must equal the source's; the positions are the
        // copy's own and were checked through its rectangle.
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(p->p[k].u, from->p[k].u) << k;
            EXPECT_EQ(p->p[k].v, from->p[k].v) << k;
            EXPECT_EQ(p->p[k].extra, from->p[k].extra) << k; // colour table, page and the run address
        }
        EXPECT_NE(uint32_t(p->p[2].extra) | uint32_t(p->p[3].extra) << 16, 0u);
        // Layer 5 selects entry 5 of the table, which must now lead to the copy's primitive.
        EXPECT_EQ(table_[5], Arena_AddrOf(p));
    }

    // Without the drawn flag, or without a source, nothing is added.
    for (uint16_t flags : {uint16_t(0), uint16_t(SpriteCopyFlag::Drawn)}) {
        copy.flags = flags;
        if (flags) {
            copy.Clear();
        }
        InitOrderTable(table_, 64);
        copy.Render(115, 30, table_, 0, 0);
        // In a fresh table each entry links to the next one, so an entry 5 that still points at
        // entry 6 has had nothing added.
        EXPECT_EQ(table_[5], Arena_AddrOf(table_ + 6)) << flags;
    }

    // Drawn through the walk, the copy shows the source's pixels at its own place.
    a.flags &= uint16_t(~AnimFlag::FlipX);
    DrawEnv draw;
    SetDefDrawEnv(&draw, 0, 0, 640, 240);
    PutDrawEnv(&draw);
    std::fill(Video(), Video() + 240 * kVramWidth, uint16_t(0)); // the frame only: the colour table stays
    InitOrderTable(table_, 64);
    a.layer = 4;
    a.Render(115, 30, table_, 0, 0);
    // Set again because Clear removed it in the loop above.
    copy.source = &a;
    copy.flags = SpriteCopyFlag::Drawn;
    copy.scale = 0x10000;
    // 230 display units are frame pixel 400, so with the offset (4, 8) the copy starts at (404,
    // 108), and the source, drawn at 115 and 30, at (204, 38).
    copy.Render(230, 100, table_, 0, 0);
    DrawOrderTable(table_);
    int drawn = 0;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            const uint16_t there = Video()[size_t(38 + y) * kVramWidth + size_t(204 + x)];
            ASSERT_EQ(Video()[size_t(108 + y) * kVramWidth + size_t(404 + x)], there) << x << "," << y;
            drawn += there != 0;
        }
    }
    // Two blank areas would also compare equal. One pixel in five is code 0, which leaves 160 of
    // the 200 lit when the frame is really drawn.
    EXPECT_GT(drawn, 100);
    a.Release();
    ResourceHeap_Release(res);
}

// Runs every test of the fixture once for each of the two pixel layouts. The suffix L555 or L565
// in the test name tells which one failed.
INSTANTIATE_TEST_SUITE_P(Layouts, SpriteAnimTest, testing::Values(DISPTYPE_RGB555, DISPTYPE_RGB565),
                         [](const testing::TestParamInfo<DispType>& p) {
                             return std::string(p.param == DISPTYPE_RGB555 ? "L555" : "L565");
                         });

} // namespace
