// Cost of the engine's object frame (update, draw and delete passes) and of the fixed-point helpers.
#include "PSXEmu/LIBGPU.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Shell.h"

#include <benchmark/benchmark.h>

#include <new>

namespace {

class Ticker : public GameObject
{
public:
    Ticker() : GameObject(1, 0)
    {
        flags |= ObjectFlag::Drawable;
        gDrawList->Push(this);
    }
    ~Ticker() override { gDrawList->Remove(this); }
    void Update() override { x = Math_FixedMul(x + 0x1234, 0x10001); }
    void Render(uint32_t*) override { benchmark::DoNotOptimize(x); }
    int32_t x = 0;
};

void BM_ObjectFrame(benchmark::State& state)
{
    // The passes on their own: the frame is not paced to the display.
    gShellState.noSkip = 1;
    ObjectIds_StaticInit();
    gObjectList = new PtrArray(50);
    gDrawList = new PtrArray(30);
    gOverlayDrawList = new PtrArray(4);
    gAnimationList = new PtrArray(30);
    for (int64_t i = 0; i < state.range(0); ++i) {
        new Ticker();
    }
    // The frame puts the display buffers' drawing environment; the one other benchmarks set up comes back after.
    DrawEnv saved;
    GetDrawEnv(&saved);
    for (auto _ : state) {
        Engine_RunFrame();
    }
    PutDrawEnv(&saved);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    Engine_DeleteAllObjects();
    // Only the lists made here go: the whole shutdown would also reset the drawing state that other
    // benchmarks in the process set up once.
    for (PtrArray** list : {&gObjectList, &gDrawList, &gOverlayDrawList, &gAnimationList}) {
        delete *list;
        *list = nullptr;
    }
}
BENCHMARK(BM_ObjectFrame)->Arg(50)->Arg(200);

void BM_FixedHelpers(benchmark::State& state)
{
    int32_t a = 0x12345, b = 0x23456;
    for (auto _ : state) {
        a = Math_FixedMul(a, 0x10100) ^ Math_FixedDiv(b, 0x30001);
        b = Math_Atan2(a & 0xFFFFF, b & 0xFFFFF) + Math_Sin(a) + int32_t(Math_SqrtFixed(uint32_t(b)));
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_FixedHelpers);

} // namespace
