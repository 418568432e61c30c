// Calls of the map manager into the sound, the music, the hero (through the engine's view of him), the camera
// background and the display, kept behind one seam. The seam also keeps a trace of the change steps for tests.
#pragma once

#include "engine/core/Units.h"

#include <cstdint>
#include <string>
#include <vector>

class GameObject;

// SndAllVoicesRelease (): all 24 voices released.
void MapCall_ReleaseAllVoices();
// Sound_PlayNote (bank 0, program 0, note 36, volume 70): the voice mask of the change sound (0: none).
int32_t MapCall_PlayChangeSound();
// Sound_StopVoices (mask).
void MapCall_StopVoices(int32_t voiceMask);
// Sound_FreeLevelSounds ().
void MapCall_FreeLevelSounds();
// Sound_LoadLevelBanks (LevelInfo::soundBanks, LevelInfo::effectDepth), Sound_LoadSequences (SequenceTable,
// sequence bundle) and a new AmbienceStarter (LevelInfo::ambienceRow) for the level.
void MapCall_LoadLevelSounds(int level);
// Music_Request (mood 0, source the hero).
void MapCall_RequestMusicMood0();
// Sfx_PlayPitched (17, volume 40, pitch 2400, scale 1.0): the flash sound.
void MapCall_PlayFlashSound();

// The object's 16.16 position (AnimatedObject::x, ::y); false for an object without one. A test can put its own
// source in place.
bool MapCall_ObjectPosition(const GameObject* object, Fixed16* x, Fixed16* y);
using MapCallPositionFn = bool (*)(const GameObject* object, Fixed16* x, Fixed16* y);
void MapCall_SetPositionSource(MapCallPositionFn source);

// AnimatedObject::level and ::path of an object (the mover of a camera change).
void MapCall_SetObjectPlace(GameObject* object, int16_t level, int16_t path);
// Creature::PlaceAfterPathChange (x, y of the new cell's origin in whole units, entry side).
void MapCall_PlaceAfterPathChange(GameObject* mover, WholeUnits originX, WholeUnits originY, int16_t side);
// The hero's AnimatedObject::scale and SpriteAnim::layer from a map exit's scale field (0: 1.0 and 32,
// 1: 0.5 and 13, else unchanged).
void MapCall_SetHeroScale(int16_t scaleField);
// Whether the hero lives on that level and path; Creature::RefindFloor (10) of the hero.
bool MapCall_HeroIsOn(int16_t level, int16_t path);
void MapCall_RefindHeroFloor();
// The hero's arrival id (the door or teleporter he comes through): a field of the hero's own class, 0 until it
// exists.
int16_t MapCall_HeroArrivalId();
// The hero's health is above 0 (no hero counts as alive).
bool MapCall_HeroAlive();

// CameraBackground::ClearLayerSets: the foreground layer sets 4-7 emptied.
void MapCall_ClearForegroundLayers();
// CameraBackground: the whole 640 x 240 frame marked dirty, shown, CameraBackground::active set again.
void MapCall_ReactivateBackground();
// CameraBackground: the whole 640 x 240 frame marked dirty in tile sets 0, 1 and 2.
void MapCall_MarkWholeFrameDirty();

// The loading icon's frame: draw environment of the 640 x 240 area, the effect's animation rendered at
// (320, 220) and (320, 476) into a cleared 43-layer ordering table and drawn, the display area shown.
void MapCall_DrawLoadingIcon(GameObject* effect);
// One frame of the flash before a change: the live drawable objects rendered, DrawWait, the camera background
// rendered, messages pumped, the frame presented.
void MapCall_DrawFlashFrame();

// Trace of the change steps (names such as "passes", "bind", "create"), for tests. Off unless enabled.
void MapCall_Trace(const char* step);
void MapCall_EnableTrace(bool on);
const std::vector<std::string>& MapCall_TraceLog();
void MapCall_ClearTrace();
