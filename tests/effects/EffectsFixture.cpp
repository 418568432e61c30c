// Shared set-up of the effect tests.
#include "tests/effects/EffectsFixture.h"

#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Shell.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/render/Vram.h"
#include "engine/world/MapManager.h"
#include "POS/SYS.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/VramGolden.h"
#include "tools/datakit/AnimWriter.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

GameObject* gSender = nullptr;

} // namespace

GameObject* EventSender()
{
    return gSender;
}

std::string LayoutName(const testing::TestParamInfo<Layout>& info)
{
    return info.param == Layout::L555 ? "L555" : "L565";
}

void EffectsFixture::Start(Layout layout)
{
    ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly));
    ASSERT_TRUE(Arena_Init(32u << 20));
    ResourceHeap_Init();
    PSXEMU_Init(0);
    ASSERT_EQ(PSXEMU_SetDispType(layout == Layout::L565 ? DISPTYPE_RGB565 : DISPTYPE_RGB555), 0);
    ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
    gShellState = ShellState{};
    gShellState.lastFrameTime = timeGetTime();
    gShellState.noSkip = 1;
    gDrawThisFrame = 1;
    gDisplayBuffers.Init();
    Vram_Reset();
    Vram_Reserve(0, 0, 639, 271);
    Palette_InitArea(0, 240, 640, 32);
    table_ = Arena_As<uint32_t>(Arena_Alloc(43 * 4));
    ASSERT_NE(table_, nullptr);
    InitOrderTable(table_, 43);
    EventBoard_Reset();
    gMapManager.cameraX = 0;
    gMapManager.cameraY = 0;
    gSender = new GameObject(0, 0);
    gFrameCounter = 0;
    gFreezeCounter = 0;
}

void EffectsFixture::Stop()
{
    delete gSender;
    gSender = nullptr;
    Harness_Shutdown();
    PSXEMU_VideoRelease();
}

uint16_t EffectsFixture::Native(uint8_t r, uint8_t g, uint8_t b)
{
    const ConsolePixel console = ConsolePixel((r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10));
    NativePixel native = 0;
    PSXEMU_ConvertToNative(&console, &native, 1);
    return native;
}

uint16_t EffectsFixture::Pixel(int x, int y)
{
    return _psxemu_videomem.memory[size_t(y) * 1024 + size_t(x)];
}

void EffectsFixture::Levels(int x, int y, int* r, int* g, int* b)
{
    const uint16_t p = Pixel(x, y);
    if (PSXEMU_DispType == DISPTYPE_RGB565) {
        *r = ((p >> 11) & 31) << 3;
        *g = ((p >> 6) & 31) << 3;
        *b = (p & 31) << 3;
    } else {
        *r = ((p >> 10) & 31) << 3;
        *g = ((p >> 5) & 31) << 3;
        *b = (p & 31) << 3;
    }
}

void EffectsFixture::FillPattern()
{
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint8_t level = uint8_t((x * 16 + y * 8) & 0xF8);
            _psxemu_videomem.memory[size_t(y) * 1024 + size_t(x)] =
                Native(level, uint8_t(255 - level), uint8_t((x & 1) ? 200 : 40));
        }
    }
}

void EffectsFixture::FillFrame(uint16_t native)
{
    for (int y = 0; y < 240; ++y) {
        std::fill_n(&_psxemu_videomem.memory[size_t(y) * 1024], 640, native);
    }
}

void EffectsFixture::ClearTable()
{
    InitOrderTable(table_, 43);
}

void EffectsFixture::Draw(const std::vector<GameObject*>& objects)
{
    for (GameObject* o : objects) {
        o->Render(table_);
    }
    DrawOrderTable(table_);
    ClearTable();
}

std::vector<uint8_t> EffectsFixture::CodesAt(int layer) const
{
    std::vector<uint8_t> codes;
    const ArenaAddr end = Arena_AddrOf(table_ + layer + 1);
    ArenaAddr at = table_[layer];
    for (int guard = 0; at != end && at != 0 && at != kPrimEnd && guard < 1000; ++guard) {
        const auto* p = Arena_As<uint8_t>(at);
        codes.push_back(p[11]);
        std::memcpy(&at, p, 4);
    }
    return codes;
}

int EffectsFixture::Step(int n)
{
    return Harness_StepFrames(n);
}

ResourceHandle EffectsFixture::PutAnim(uint32_t id, uint32_t setOffset, int width, int height,
                                       const std::vector<uint16_t>& frameColours, uint16_t delay,
                                       const std::vector<uint32_t>& moreSets)
{
    AnimWriter w;
    if (!w.ReserveSet(setOffset, uint16_t(frameColours.size()))) {
        return nullptr;
    }
    for (uint32_t more : moreSets) {
        if (!w.ReserveSet(more, uint16_t(frameColours.size()))) {
            return nullptr;
        }
    }
    std::vector<AnimWriterFrame> frames;
    // One palette for the animation: frame f is drawn in entry f + 1.
    std::vector<uint16_t> palette(16, 0);
    for (size_t f = 0; f < frameColours.size() && f < 15; ++f) {
        palette[f + 1] = frameColours[f];
    }
    const uint32_t paletteAt = w.AddPalette(palette);
    for (size_t f = 0; f < frameColours.size(); ++f) {
        const uint8_t index = uint8_t(f < 15 ? f + 1 : 15);
        const uint32_t rowBytes = FrameCodec_RowBytes(width, 4);
        std::vector<uint8_t> pixels(size_t(rowBytes) * size_t(height), 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels[size_t(y) * rowBytes + size_t(x / 2)] |= uint8_t(index << ((x & 1) * 4));
            }
        }
        AnimWriterFrame frame;
        frame.image = w.AddImage(paletteAt, width, height, 4, FrameCompression::Raw, pixels);
        frame.points = {{int16_t(-width / 2), int16_t(-height / 2)}, {int16_t(-width / 2), int16_t(-height / 2)},
                        {int16_t(width / 2), int16_t(height / 2)}};
        frames.push_back(frame);
    }
    if (!w.AddSet(setOffset, delay, 0, false, frames)) {
        return nullptr;
    }
    for (uint32_t more : moreSets) {
        if (!w.AddSet(more, delay, 0, true, frames)) {
            return nullptr;
        }
    }
    ResourceHandle h = ResourceHeap_Alloc(kResourceTypeAnim, id, uint32_t(w.Bytes().size()));
    if (h) {
        std::memcpy(ResourceHeap_Data(h), w.Bytes().data(), w.Bytes().size());
    }
    return h;
}

void ExpectGolden(const std::string& name, int x, int y, int w, int h)
{
    VramGolden_Expect(std::string(KIV_SOURCE_DIR) + "/tests/effects/golden", name, [](int px, int py) { return uint16_t(EffectsFixture::Pixel(px, py)); }, x, y, w, h);
}
