// Display buffers: the set-up's reservations, the 43-layer table as the port layer walks it into video memory and
// on to the screen, skipped and never-skipped frames, and the clip rectangle.
#include "engine/render/DisplayBuffers.h"
#include "engine/core/Engine.h"
#include "engine/core/Shell.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/ClipRect.h"
#include "engine/render/Vram.h"

#include "POS/SYS.h"
#include "POS/VGA.h"
#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "platform/host/headless.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

class DisplayBuffersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Host_Set(&host);
        ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly));
        Arena_Init();
        PSXEMU_Init(0);
        PSXEMU_SetDispType(DISPTYPE_RGB565);
        ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
        gShellState = ShellState{};
        gShellState.lastFrameTime = timeGetTime();
        gDrawThisFrame = 1;
        gDisplayBuffers.Init();
        black = Pixel(1000, 500);
    }
    void TearDown() override
    {
        PSXEMU_SuppressPresent = 0;
        Harness_Shutdown();
        VGA_Release();
        VGA_FullScreenSet(0);
        DDraw_SetOfferedModes(nullptr, 0);
        SYS_SetOutputDevice(nullptr);
        SYS_DestroyWindow();
        PSXEMU_VideoRelease();
        Host_Set(nullptr);
    }
    // A flat tile in the arena, linked in at a layer of the current table.
    void AddTile(int layer, int16_t x, int16_t y, int16_t w, int16_t h, uint8_t r, uint8_t g, uint8_t b)
    {
        auto* tile = Arena_As<TileP>(Arena_Alloc(sizeof(TileP)));
        ASSERT_NE(tile, nullptr);
        InitTile(tile);
        tile->c.r = r;
        tile->c.g = g;
        tile->c.b = b;
        tile->x = x;
        tile->y = y;
        tile->w = w;
        tile->h = h;
        AddPrimToList(gDisplayBuffers.CurrentOrderTable() + layer, tile);
    }
    static uint16_t Pixel(int x, int y) { return _psxemu_videomem.memory[y * kVramWidth + x]; }
    bool TableEmpty() const
    {
        const uint32_t* ot = gDisplayBuffers.CurrentOrderTable();
        for (int i = 0; i < 42; ++i) {
            if (ot[i] != Arena_AddrOf(ot + i + 1)) {
                return false;
            }
        }
        return ot[42] == kPrimEnd;
    }
    HeadlessHost host;
    uint16_t black = 0;
};

TEST_F(DisplayBuffersTest, InitReservesFrameAndPalettesAndClearsVideoMemory)
{
    EXPECT_EQ(gDisplayBuffers.width, 640);
    EXPECT_EQ(gDisplayBuffers.height, 240);
    EXPECT_EQ(gDisplayBuffers.bufferCount, 1);
    EXPECT_EQ(gDisplayBuffers.layerCount, 43);
    ASSERT_EQ(gVramSlots.count, 2);
    const VramSlotRect frame = gVramSlots.rects[0];
    EXPECT_EQ(frame.x, 0);
    EXPECT_EQ(frame.y, 0);
    EXPECT_EQ(frame.unitWidth, 640);
    EXPECT_EQ(frame.height, 272);
    EXPECT_EQ(gPaletteArea.y, 240);
    EXPECT_EQ(gPaletteArea.cellsPerRow, 40);
    EXPECT_EQ(gPaletteArea.rows, 32);
    EXPECT_EQ(Pixel(0, 0), black);
    EXPECT_EQ(Pixel(1023, 511), black);
    EXPECT_EQ(gDisplayBuffers.sets[0].drawEnv.clipW, 640);
    EXPECT_EQ(gDisplayBuffers.sets[0].dispEnv.screenH, 240);
    EXPECT_TRUE(TableEmpty());
}

TEST_F(DisplayBuffersTest, HigherLayersAndEarlierAddsOfOneLayerEndUpInFront)
{
    gShellState.noSkip = 1;
    AddTile(3, 10, 10, 20, 20, 255, 0, 0);   // red, far back
    AddTile(5, 20, 20, 20, 20, 0, 0, 255);   // blue, in front of red
    AddTile(30, 100, 10, 20, 20, 0, 255, 0); // green, added first on its layer
    AddTile(30, 110, 10, 20, 20, 255, 255, 255);
    gDisplayBuffers.Present();
    const uint16_t red = Pixel(12, 12), blue = Pixel(38, 38), green = Pixel(102, 12), white = Pixel(128, 12);
    EXPECT_NE(red, black);
    EXPECT_NE(red, blue);
    EXPECT_NE(green, white);
    EXPECT_EQ(Pixel(25, 25), blue);   // overlap of layers 3 and 5
    EXPECT_EQ(Pixel(115, 15), green); // overlap on layer 30: the first added is drawn last
    EXPECT_TRUE(TableEmpty());

    // The port layer's presentation of that video memory shows the same picture doubled on the screen.
    ASSERT_EQ(SYS_CreateWindow("KIV_WINCLASS", "t", 32, 64, 640, 480), 0);
    SYS_SetOutputDevice(SYS_GetWindow());
    const DDrawMode mode{640, 480, DDrawFormat{16, 0xF800, 0x07E0, 0x001F}};
    DDraw_SetOfferedModes(&mode, 1);
    VGA_FullScreenSet(1);
    ASSERT_EQ(VGA_DisplaySet(640, 480, 16, 2, nullptr), 0);
    VGA_SetCopyMode(0);
    VGA_MarkDirty(0, 0, 640, 240);
    VGA_PresentDirty(&_psxemu_videomem, 0, 0, 640, 240);
    DDraw_PresentPending();
    const auto shown = host.LastFrame();
    ASSERT_TRUE(shown.has_value());
    auto at = [&](int x, int y) {
        uint16_t v;
        std::memcpy(&v, shown->pixels.data() + (size_t(y) * 640 + x) * 2, 2);
        return v;
    };
    EXPECT_EQ(at(25, 50), blue);
    EXPECT_EQ(at(25, 51), blue);
    EXPECT_EQ(at(115, 30), green);
    EXPECT_EQ(at(300, 300), black);
    DDraw_SetOfferedModes(nullptr, 0);
}

TEST_F(DisplayBuffersTest, SkippedFrameDrawsNothingAndKeepsItsTilesForTheNext)
{
    int32_t cameraPosition[2] = {0, 0};
    gCameraBackground = new CameraBackground(nullptr, cameraPosition);
    CameraBackground& background = *gCameraBackground;
    background.sets[background.oldestSet].columns[3] = 0x0004; // a tile the skipped frame would have redrawn
    gShellState.frameTimeSum = 5000;                           // the last ten frames were slow: this one is skipped
    AddTile(10, 0, 0, 64, 64, 255, 0, 0);
    gDisplayBuffers.Present();
    EXPECT_EQ(gDrawThisFrame, 0);
    EXPECT_EQ(Pixel(5, 5), black);
    EXPECT_EQ(PSXEMU_SuppressPresent, 1);
    EXPECT_EQ(background.sets[background.previousSet].columns[3] & 0x0004, 0x0004); // kept for the next frame
    EXPECT_TRUE(TableEmpty());

    PSXEMU_SuppressPresent = 0; // what the presentation hook does after the switch
    AddTile(10, 0, 0, 64, 64, 255, 0, 0);
    gDisplayBuffers.Present(); // never two skipped in a row
    EXPECT_EQ(gDrawThisFrame, 1);
    EXPECT_NE(Pixel(5, 5), black);
}

TEST_F(DisplayBuffersTest, PacedFramesWaitTwoSixtiethsButNeverSkipDoesNot)
{
    VSync(0);
    uint32_t start = host.Clock();
    gDisplayBuffers.Present();
    EXPECT_GE(host.Clock() - start, 33u);

    gShellState.noSkip = 1;
    gShellState.frameTimeSum = 5000; // would skip without the option
    VSync(0);
    // Without the clock's own step per read, only a wait could move it.
    host.SetQuantum(0);
    start = host.Clock();
    AddTile(1, 0, 0, 8, 8, 0, 255, 0);
    gDisplayBuffers.Present();
    EXPECT_LT(host.Clock() - start, 33u);
    host.SetQuantum(1);
    EXPECT_NE(Pixel(1, 1), black);
}

TEST_F(DisplayBuffersTest, ClipRectClipsWhatIsDrawnAfterIt)
{
    gShellState.noSkip = 1;
    auto* clip = new ClipRect(ClipPoint{100, 50}, ClipPoint{200, 150}, 20);
    ASSERT_FALSE(clip->Has(ObjectFlag::ConstructionFailed));
    EXPECT_TRUE(clip->Has(ObjectFlag::Drawable));
    EXPECT_EQ(clip->type, uint16_t(ObjectType::ClipRect));
    clip->Render(gDisplayBuffers.CurrentOrderTable());
    AddTile(25, 0, 0, 640, 240, 255, 255, 255); // drawn after the clip: cut to it
    AddTile(10, 0, 0, 20, 20, 0, 0, 255);       // drawn before it: not cut
    gDisplayBuffers.Present();
    const uint16_t white = Pixel(150, 100);
    EXPECT_NE(white, black);
    EXPECT_EQ(Pixel(100, 50), white);
    EXPECT_EQ(Pixel(199, 149), white);
    EXPECT_EQ(Pixel(200, 100), black); // width = x2 - x1, no +1
    EXPECT_EQ(Pixel(150, 150), black);
    EXPECT_EQ(Pixel(99, 100), black);
    EXPECT_NE(Pixel(5, 5), black);

    clip->Extend(ClipPoint{120, 60}, ClipPoint{180, 140}); // inside: unchanged
    EXPECT_EQ(clip->topLeft.x, 100);
    EXPECT_EQ(clip->bottomRight.y, 150);
    clip->Extend(ClipPoint{90, 70}, ClipPoint{190, 170});
    EXPECT_EQ(clip->topLeft.x, 90);
    EXPECT_EQ(clip->topLeft.y, 50);
    EXPECT_EQ(clip->bottomRight.x, 200);
    EXPECT_EQ(clip->bottomRight.y, 170);
    clip->OnCameraChange();
    EXPECT_FALSE(clip->Has(ObjectFlag::Dead));
}

TEST_F(DisplayBuffersTest, FillScreenGreySubtractsAGreyFromTheWholeFrame)
{
    gShellState.noSkip = 1;
    AddTile(0, 0, 0, 640, 240, 200, 160, 120);
    gDisplayBuffers.Present();
    const uint16_t before = Pixel(320, 120);
    ASSERT_EQ(Pixel(639, 239), before);

    Engine_FillScreenGrey(gDisplayBuffers.CurrentOrderTable());
    gDisplayBuffers.Present();
    // Blend mode 2 takes 25 off each level: 3 or 4 steps of 5 bits, never the average with the grey.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{320, 120}, std::pair{639, 239}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        const uint16_t after = Pixel(x, y);
        for (int c = 0; c < 3; ++c) {
            const int was = (before >> PSXEMU_ComponentShifts[c]) & 31;
            const int now = (after >> PSXEMU_ComponentShifts[c]) & 31;
            EXPECT_GE(was - now, 3) << "component " << c;
            EXPECT_LE(was - now, 4) << "component " << c;
        }
    }
    EXPECT_TRUE(TableEmpty());
}

} // namespace
