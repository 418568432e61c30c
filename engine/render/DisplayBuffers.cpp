// Display buffers: the one buffer set's environments and ordering table, set up once and presented every frame.
#include "engine/render/DisplayBuffers.h"

#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBCD.h"
#include "engine/core/EngineCalls.h"
#include "engine/core/Shell.h"
#include "engine/input/PadInput.h"
#include "engine/render/DebugText.h"
#include "engine/render/Vram.h"

// Owns the drawing and display environments and the ordering tables that the renderers link
// primitives into. Init must run first, since it allocates the tables; Present then draws table 0,
// shows the frame and empties the table for the next one. ShowPictureNow and the key waits serve
// screens that run outside that cycle.
DisplayBuffers gDisplayBuffers;

void DisplayBuffers::Init()
{
    VSync(0);
    GpuDisplayEnable(0);
    SysSetOption(0);
    width = 640;
    height = 240;
    bufferCount = 1;
    layerCount = 43;
    currentBuffer = 0;
    GpuReset(0);
    GpuSetOption(0);
    Vram_Reset();
    Vram_Reserve(0, 0, 639, 271);
    Palette_InitArea(0, 240, 640, 32);

    // The tables and the move primitive live in the arena: the walk follows 32-bit arena addresses.
    if (!orderTable[0]) {
        Arena_Init();
        // One block of 2080 bytes: two tables of 256 four-byte entries, then 32 bytes for the move
        // primitive. The null test above keeps a second Init from allocating it again.
        const ArenaAddr block = Arena_Alloc(2 * kOrderTableCapacity * 4 + 32);
        auto* base = Arena_As<uint32_t>(block);
        if (base) {
            orderTable[0] = base;
            orderTable[1] = base + kOrderTableCapacity;
            moveImagePrim = base + 2 * kOrderTableCapacity;
        }
    }
    for (int i = 0; i < 2; ++i) {
        DisplayBufferSet& set = sets[i];
        set.orderTable = orderTable[i];
        InitOrderTable(set.orderTable, layerCount);
        SetDefDrawEnv(&set.drawEnv, 0, 0, width, height);
        SetDefDispEnv(&set.dispEnv, 0, 0, width, height);
        set.drawEnv.option[1] = 1; // draw on the displayed area
        set.dispEnv.screenX = 0;
        set.dispEnv.screenY = 0;
        set.dispEnv.screenH = 240;
    }
    PutDrawEnv(&sets[0].drawEnv);
    PutDispEnvFull(&sets[0].dispEnv);
    // All of video memory is cleared before the display is switched on, so no leftover picture
    // shows.
    FillImage(VramRect{0, 0, 1024, 512}, 0, 0, 0);
    DrawWait();
    VSync(0);
    GpuDisplayEnable(1);
}

void DisplayBuffers::Present()
{
    DisplayBufferSet& set = sets[0];
    PutDrawEnv(&set.drawEnv);
    Shell_FramePacing();
    if (gShellState.noSkip) {
        DrawOrderTable(set.orderTable);
        DrawWait();
    } else {
        if (gDrawThisFrame) {
            DrawOrderTable(set.orderTable);
            DrawWait();
        } else {
            // A skipped frame's dirty tiles are drawn with the next one; nothing of it is drawn or shown.
            if (keepSkippedTiles) {
                // Has to run before the table is emptied below, which drops this frame's
                // primitives.
                keepSkippedTiles();
            }
            PSXEMU_SuppressPresent = 1;
        }
        VSync(2);
    }
    PutDispEnvDirty(&set.dispEnv);
    // Emptied after drawing, so that the next frame's primitives don't join this frame's.
    InitOrderTable(set.orderTable, layerCount);
    currentBuffer = 0;
}

void DisplayBuffers::ShowDisplay()
{
    PutDispEnvFull(&sets[currentBuffer & 1].dispEnv);
}

void DisplayBuffers::ShowPictureNow(uint16_t buffer)
{
    currentBuffer = buffer;
    InitOrderTable(orderTable[0], layerCount);
    InitOrderTable(orderTable[1], layerCount);
    if (!moveImagePrim) {
        return;
    }
    // The source starts at row 272, just below the area Init reserves for the frame and the
    // palettes.
    SetMoveImagePrim(moveImagePrim, VramRect{0, 272, int16_t(width), int16_t(height)}, 0, 0);
    AddPrimToList(orderTable[0], moveImagePrim);
    DrawOrderTable(orderTable[0]);
    DrawWait();
    // Unlinks the move primitive again, or the next Present would repeat the copy over its frame.
    InitOrderTable(orderTable[0], layerCount);
}

uint32_t Display_WaitForKey()
{
    // Waits for release first, so that a button still held from the previous screen doesn't count
    // as the answer.
    while (Input_ReadRaw(0) != 0) {
        EngineCall_PumpMessages();
    }
    uint32_t bits = 0;
    while ((bits = Input_ReadRaw(0)) == 0) {
        EngineCall_PumpMessages();
    }
    return bits;
}

void Display_PresentAndWait()
{
    DebugText_Flush();
    gDisplayBuffers.Present();
    Display_WaitForKey();
}
