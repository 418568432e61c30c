// Off-screen creature sounds of the neighbouring cameras: one looping sequence per kind and direction.
#pragma once

#include <cstdint>

#include "engine/world/MapRecord.h"

class AmbientCreatureSound;

enum class AmbientSoundKind : int16_t {
    Sleeping = 0,
    Patrol = 1,
    OnChain = 2,
    BrakSleep = 3,
    Zubbles = 4,
    SkellionPant = 5,
    Vorsk = 6,
};

inline constexpr int kAmbientSlotCount = 8;

// Left (side 3), right (side 4), and above and below together (sides 1 and 2).
extern AmbientCreatureSound* gAmbientSlotsLeft[kAmbientSlotCount];
extern AmbientCreatureSound* gAmbientSlotsRight[kAmbientSlotCount];
extern AmbientCreatureSound* gAmbientSlotsVertical[kAmbientSlotCount];

// Empties every slot without deleting anything (start-up).
void AmbientSounds_Clear();
// Deletes every sound and empties its slot.
void AmbientSounds_StopAll();
// Sides outside 1-4 change nothing; a kind's slot holds at most one sound.
void AmbientSounds_Start(int16_t side, int16_t kind);
void AmbientSounds_Stop(int16_t side, int16_t kind);
void AmbientSounds_StartForRecord(int16_t side, MapRecord record);
void AmbientSounds_ScanCamera(int16_t side, int32_t dx, int32_t dy);
// Rebuilds the sounds from the records of the four neighbour cameras.
void AmbientSounds_Refresh();
