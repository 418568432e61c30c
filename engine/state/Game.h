// Game-wide state that no object owns: start-up, the per-game progress counters and the disc file table.
#pragma once

#include <cstdint>

// Progress words not kept in the quick-save block (the others are declared with it).
extern int16_t gTessuksKilledCopy;
extern int16_t gTessuksRescuedCopy;
extern int16_t gGasReleased;
extern int16_t gCurrentDisc;

struct DiscFileEntry
{
    const char* path; // such as "\ST\ST.LVL;1"
    int32_t disc;
    int32_t sector; // filled at start-up
    int32_t unused;
};

inline constexpr int kDiscFileCount = 36;
extern DiscFileEntry gDiscFileTable[kDiscFileCount];

// Once, from the engine's start-up, after the display, the input and the four engine lists exist.
void Game_Init();
// The frame state cleared and the platform, spare, shadow-zone and creature lists made (a list whose allocation
// fails stays null); the part of the start-up that needs no heap, sound or music.
void Game_InitLists();
// The counts back from their copies, the gas, bar meter and invulnerability cleared, switches 2-255 cleared.
void Game_ResetCounters();
void Game_ResolveFilePositions();
