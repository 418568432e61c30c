// Game start-up, the progress counters and the table of the archives on the disc.
#include "engine/state/Game.h"

#include "PSXEmu/LIBCD.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/DebugText.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/AmbientSounds.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/state/QuikSave.h"

#include <new>

// Sets up the game-wide state at start-up and resets the per-game progress. The two copies hold
// the counts that a reset goes back to, so they outlast Game_ResetCounters. The disc table starts
// with zero sectors, which Game_ResolveFilePositions fills in from the paths.
int16_t gTessuksKilledCopy = 0;
int16_t gTessuksRescuedCopy = 0;
int16_t gGasReleased = 0;
int16_t gCurrentDisc = 0;

// The level, overlay and movie archive of every level, in level order.
DiscFileEntry gDiscFileTable[kDiscFileCount] = {
    {"\\ST\\ST.LVL;1", 0, 0, 0}, {"\\ST\\ST.OVL;1", 0, 0, 0}, {"\\ST\\ST.MOV;1", 0, 0, 0}, {"\\MI\\MI.LVL;1", 1, 0, 0},
    {"\\MI\\MI.OVL;1", 1, 0, 0}, {"\\MI\\MI.MOV;1", 1, 0, 0}, {"\\NE\\NE.LVL;1", 1, 0, 0}, {"\\NE\\NE.OVL;1", 1, 0, 0},
    {"\\NE\\NE.MOV;1", 1, 0, 0}, {"\\PV\\PV.LVL;1", 1, 0, 0}, {"\\PV\\PV.OVL;1", 1, 0, 0}, {"\\PV\\PV.MOV;1", 1, 0, 0},
    {"\\SV\\SV.LVL;1", 1, 0, 0}, {"\\SV\\SV.OVL;1", 1, 0, 0}, {"\\SV\\SV.MOV;1", 1, 0, 0}, {"\\FD\\FD.LVL;1", 1, 0, 0},
    {"\\FD\\FD.OVL;1", 1, 0, 0}, {"\\FD\\FD.MOV;1", 1, 0, 0}, {"\\BA\\BA.LVL;1", 1, 0, 0}, {"\\BA\\BA.OVL;1", 1, 0, 0},
    {"\\BA\\BA.MOV;1", 1, 0, 0}, {"\\BW\\BW.LVL;1", 1, 0, 0}, {"\\BW\\BW.OVL;1", 1, 0, 0}, {"\\BW\\BW.MOV;1", 1, 0, 0},
    {"\\BR\\BR.LVL;1", 1, 0, 0}, {"\\BR\\BR.OVL;1", 1, 0, 0}, {"\\BR\\BR.MOV;1", 1, 0, 0}, {"\\BM\\BM.LVL;1", 1, 0, 0},
    {"\\BM\\BM.OVL;1", 1, 0, 0}, {"\\BM\\BM.MOV;1", 1, 0, 0}, {"\\TL\\TL.LVL;1", 1, 0, 0}, {"\\TL\\TL.OVL;1", 1, 0, 0},
    {"\\TL\\TL.MOV;1", 1, 0, 0}, {"\\CR\\CR.LVL;1", 1, 0, 0}, {"\\CR\\CR.OVL;1", 1, 0, 0}, {"\\CR\\CR.MOV;1", 1, 0, 0},
};

// The disc number must be set before the file positions are resolved, since that step reads it.
// The counters come last and start at zero, as the copies are still zero.
void Game_Init()
{
    DebugText_Init();
    gCurrentDisc = 1;
    Game_ResolveFilePositions();
    Game_InitLists();
    ResourceHeap_Init();
    Sound_Init();
    AmbientSounds_Clear();
    Music_Create();
    Game_ResetCounters();
}

// The list pointers are overwritten without deleting what they held, so this belongs to start-up
// alone.
void Game_InitLists()
{
    gUpdateLastObject = nullptr;
    gHero = kNoHero;
    gControlledCharacter = nullptr;
    gFreezeCounter = 0;
    gFrameCounter = 0;
    gResourceLoaderBusy = 0;
    gPlatformList = new (std::nothrow) PtrArray(20);
    gSpareList = new (std::nothrow) PtrArray(10);
    gShadowZoneList = new (std::nothrow) PtrArray(4);
    gCreatureList = new (std::nothrow) PtrArray(20);
}

void Game_ResetCounters()
{
    gTessuksKilled = gTessuksKilledCopy;
    gTessuksRescued = gTessuksRescuedCopy;
    gGasReleased = 0;
    gGasStartFrame = 0;
    gBarMeterDone = 0;
    gBarMeterCount = 0;
    // -1 matches no level or path.
    gBarMeterLevel = gBarMeterPath = -1;
    gHeroInvulnerable = 0;
    // Switches 0 and 1 keep their values. The ending switch, 100, lies in the cleared range, so an
    // ending must be triggered anew.
    SwitchTable_ClearRange(2, 255);
}

// A path that is not found keeps its previous sector, 0 at start-up. With disc 2 current the
// look-ups still run but no sector is stored.
void Game_ResolveFilePositions()
{
    for (DiscFileEntry& entry : gDiscFileTable) {
        CdPos pos{};
        if (CdFilePos(&pos, entry.path) && gCurrentDisc != 2) {
            entry.sector = CdPosToSector(&pos);
        }
    }
}
