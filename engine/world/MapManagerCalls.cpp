// The map manager's calls into sound, music, the hero, the camera background and the display.
#include "engine/world/MapManagerCalls.h"

#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/LIBSND.h"
#include "engine/core/AnimatedObject.h"
#include "engine/render/CameraBackground.h"
#include "engine/core/Creature.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/services/HeroServices.h"
#include "engine/core/EngineCalls.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"

namespace {

bool gTraceOn = false;
std::vector<std::string> gTrace;
// Null selects the built-in lookup in MapCall_ObjectPosition; a function set here replaces that
// lookup completely, with no fallback when it returns false.
MapCallPositionFn gPositionSource = nullptr;

// The Animated flag is tested first because static_cast checks nothing itself: the flag has to
// mean that the object really is an AnimatedObject. Null when there is no hero or he lacks the
// flag.
AnimatedObject* HeroAnimated()
{
    GameObject* hero = Hero_Object();
    return hero && hero->Has(ObjectFlag::Animated) ? static_cast<AnimatedObject*>(hero) : nullptr;
}

// dynamic_cast of null gives null, so callers need one test for both a missing hero and a hero
// that is no Creature.
Creature* HeroCreature()
{
    return dynamic_cast<Creature*>(Hero_Object());
}

} // namespace

void MapCall_ReleaseAllVoices()
{
    SndAllVoicesRelease();
}

int32_t MapCall_PlayChangeSound()
{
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
    Sound_LoadLevelSounds(int16_t(level));
}

void MapCall_RequestMusicMood0()
{
    Music_Request(MusicMood::None, Hero_Object(), 0, 0);
}

void MapCall_PlayFlashSound()
{
    Sfx_PlayPitched(17, 40, 2400, 0x10000);
}

bool MapCall_ObjectPosition(const GameObject* object, Fixed16* x, Fixed16* y)
{
    // Tested before the replacement source is called, so a source never receives a null object.
    if (!object) {
        return false;
    }
    if (gPositionSource) {
        return gPositionSource(object, x, y);
    }
    const auto* animated = dynamic_cast<const AnimatedObject*>(object);
    // On this path x and y are left as they were, so the caller must look at the result before
    // using them.
    if (!animated) {
        return false;
    }
    *x = Fx16(animated->x);
    *y = Fx16(animated->y);
    return true;
}

void MapCall_SetPositionSource(MapCallPositionFn source)
{
    gPositionSource = source;
}

// A null object or one that is not an AnimatedObject is passed over silently.
void MapCall_SetObjectPlace(GameObject* object, int16_t level, int16_t path)
{
    if (auto* animated = dynamic_cast<AnimatedObject*>(object)) {
        animated->level = level;
        animated->path = path;
    }
}

void MapCall_PlaceAfterPathChange(GameObject* mover, WholeUnits originX, WholeUnits originY, int16_t side)
{
    if (auto* creature = dynamic_cast<Creature*>(mover)) {
        creature->PlaceAfterPathChange(CreatureEntry{originX.value, originY.value, side});
    }
}

void MapCall_SetHeroScale(int16_t scaleField)
{
    AnimatedObject* hero = HeroAnimated();
    if (!hero) {
        return;
    }
    if (scaleField == 0) {
        hero->scale = 0x10000;
        hero->anim.layer = 32;
    } else if (scaleField == 1) {
        hero->scale = 0x8000;
        hero->anim.layer = 13;
    }
}

bool MapCall_HeroIsOn(int16_t level, int16_t path)
{
    const AnimatedObject* hero = HeroAnimated();
    return hero && hero->level == level && hero->path == path;
}

void MapCall_RefindHeroFloor()
{
    if (Creature* hero = HeroCreature()) {
        hero->RefindFloor(10);
    }
}

int16_t MapCall_HeroArrivalId()
{
    int16_t id = 0;
    // The id counts only when the callback returns true; a value it wrote before returning false
    // is dropped and 0 is returned.
    if (gHeroServices.arrivalId && gHeroServices.arrivalId(&id)) {
        return id;
    }
    return 0;
}

bool MapCall_HeroAlive()
{
    // A hero that is not a Creature has no health to read here and also counts as alive, whereas
    // MapCall_HeroIsOn answers false without a hero.
    const Creature* hero = HeroCreature();
    return !hero || hero->health > 0;
}

void MapCall_ClearForegroundLayers()
{
    if (gCameraBackground) {
        gCameraBackground->ClearLayerSets();
    }
}

void MapCall_ReactivateBackground()
{
    if (!gCameraBackground) {
        return;
    }
    // The corners are inclusive: 0 to 639 and 0 to 239 cover 640 x 240.
    gCameraBackground->MarkDirtyNow(0, 0, 639, 239);
    gCameraBackground->ShowPicture();
    gCameraBackground->active = 1;
}

void MapCall_MarkWholeFrameDirty()
{
    if (!gCameraBackground) {
        return;
    }
    for (int set = 0; set < 3; ++set) {
        gCameraBackground->MarkDirty(0, 0, 639, 239, set);
    }
}

void MapCall_DrawLoadingIcon(GameObject* effect)
{
    uint32_t* ot = gDisplayBuffers.orderTable[1];
    // The Animated test must come before the static_cast below. Leaving here also skips
    // ShowDisplay.
    if (!effect || !effect->Has(ObjectFlag::Animated) || effect->Has(ObjectFlag::ConstructionFailed) || !ot) {
        return;
    }
    auto* icon = static_cast<AnimatedObject*>(effect);
    DrawEnv draw;
    SetDefDrawEnv(&draw, 0, 0, 640, 240);
    PutDrawEnv(&draw);
    // The second table of the buffer sets is free: the frame's own table keeps what is queued in it.
    for (int32_t y : {220, 476}) {
        // Emptied for each pass, so that the icon queued at y 220 is not drawn again with the one
        // at 476.
        InitOrderTable(ot, gDisplayBuffers.layerCount);
        icon->anim.Render(320, y, ot, 0, 0);
        DrawOrderTable(ot);
        // The next step clears the table, so drawing from it has to be finished first.
        DrawWait();
    }
    // Leaves no icon entries behind in the borrowed table.
    InitOrderTable(ot, gDisplayBuffers.layerCount);
    gDisplayBuffers.ShowDisplay();
}

void MapCall_DrawFlashFrame()
{
    uint32_t* const ot = gDisplayBuffers.CurrentOrderTable();
    // The walk ends at the first null item even if count is larger, so entries behind a gap are
    // not rendered. A missing list just gives a frame without objects.
    for (int16_t i = 0; gDrawList && i < gDrawList->count && gDrawList->items[i]; ++i) {
        auto* object = static_cast<GameObject*>(gDrawList->items[i]);
        if (object->Has(ObjectFlag::Drawable) && !object->Has(ObjectFlag::Dead)) {
            object->Render(ot);
        }
    }
    EngineCall_DrawWait();
    if (gCameraBackground) {
        gCameraBackground->Render(ot);
    }
    EngineCall_PumpMessages();
    gDisplayBuffers.Present();
}

void MapCall_Trace(const char* step)
{
    // The text is copied into the log, so step need not outlive the call.
    if (gTraceOn) {
        gTrace.emplace_back(step);
    }
}

void MapCall_EnableTrace(bool on)
{
    // Switching off keeps the steps logged so far; only MapCall_ClearTrace empties the log.
    gTraceOn = on;
}

const std::vector<std::string>& MapCall_TraceLog()
{
    // This is the live log, not a snapshot: later steps show up through the same reference, and
    // clearing empties it for every holder.
    return gTrace;
}

void MapCall_ClearTrace()
{
    gTrace.clear();
}
