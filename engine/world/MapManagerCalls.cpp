// Bodies of the map manager's calls into modules linked in later: each does the least until then.
#include "engine/world/MapManagerCalls.h"

#include "PSXEmu/LIBSND.h"
#include "engine/core/AnimatedObject.h"
#include "engine/core/Creature.h"
#include "engine/core/EngineCalls.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"

namespace {

bool gTraceOn = false;
std::vector<std::string> gTrace;
int gChangeSounds = 0;
int gLevelSoundLoads = 0;
int gMusicRequests = 0;
MapCallPositionFn gPositionSource = nullptr;

} // namespace

void MapCall_ReleaseAllVoices()
{
    SndAllVoicesRelease();
}

int32_t MapCall_PlayChangeSound()
{
    ++gChangeSounds;
    return int32_t(Sound_PlayNote(0, 0, 36, 70, 0, 0));
}

void MapCall_StopVoices(int32_t voices)
{
    Sound_StopVoices(uint32_t(voices));
}

void MapCall_FreeLevelSounds()
{
    Sound_FreeLevelSounds();
}

void MapCall_LoadLevelSounds(int level)
{
    ++gLevelSoundLoads;
    Sound_LoadLevelSounds(int16_t(level));
}

void MapCall_RequestMusicMood0()
{
    ++gMusicRequests;
}

void MapCall_PlayFlashSound()
{
    Sfx_PlayPitched(17, 40, 2400, 0x10000);
}
bool MapCall_ObjectPosition(const GameObject* object, int32_t* x, int32_t* y)
{
    if (!object) {
        return false;
    }
    if (gPositionSource) {
        return gPositionSource(object, x, y);
    }
    const auto* animated = dynamic_cast<const AnimatedObject*>(object);
    if (!animated) {
        return false;
    }
    *x = animated->x;
    *y = animated->y;
    return true;
}

void MapCall_SetPositionSource(MapCallPositionFn source)
{
    gPositionSource = source;
}

void MapCall_SetObjectPlace(GameObject* object, int16_t level, int16_t path)
{
    if (auto* animated = dynamic_cast<AnimatedObject*>(object)) {
        animated->level = level;
        animated->path = path;
    }
}

void MapCall_PlaceAfterPathChange(GameObject* mover, int32_t originX, int32_t originY, int16_t side)
{
    if (auto* creature = dynamic_cast<Creature*>(mover)) {
        creature->PlaceAfterPathChange(CreatureEntry{originX, originY, side});
    }
}
void MapCall_SetHeroScale(int16_t) {}

bool MapCall_HeroIsOn(int16_t, int16_t)
{
    return false;
}

void MapCall_RefindHeroFloor() {}

int16_t MapCall_HeroArrivalId()
{
    return 0;
}

bool MapCall_HeroAlive()
{
    return true;
}

void MapCall_ClearForegroundLayers() {}
void MapCall_ReactivateBackground() {}
void MapCall_MarkWholeFrameDirty() {}
void MapCall_DrawLoadingIcon(GameObject*) {}

void MapCall_DrawFlashFrame()
{
    EngineCall_DrawWait();
    EngineCall_PumpMessages();
    gDisplayBuffers.Present();
}

void MapCall_Trace(const char* step)
{
    if (gTraceOn) {
        gTrace.emplace_back(step);
    }
}

void MapCall_EnableTrace(bool on)
{
    gTraceOn = on;
}

const std::vector<std::string>& MapCall_TraceLog()
{
    return gTrace;
}

void MapCall_ClearTrace()
{
    gTrace.clear();
}

int MapCall_ChangeSoundCount()
{
    return gChangeSounds;
}

int MapCall_LevelSoundLoads()
{
    return gLevelSoundLoads;
}

int MapCall_MusicRequests()
{
    return gMusicRequests;
}
