// The level ambience's starter object.
#include "engine/sound/AmbienceStarter.h"

#include "engine/sound/Sound.h"
#include "engine/world/MapManager.h"

// Plays one ambience row on its first update, then marks itself dead; gCurrentAmbience is -1 until
// then, and stays so when the row is negative.
AmbienceStarter::AmbienceStarter(int16_t ambienceRow) : GameObject(1, 0), row(ambienceRow)
{
    gCurrentAmbience = -1;
}

void AmbienceStarter::Update()
{
    if (row >= 0) {
        if (!(gMapManager.level == 0 && gMapManager.path == 1 && gMapManager.camera == 10)) {
            Sound_PlaySequence(row, 0, 0);
        }
        gCurrentAmbience = row;
    }
    flags |= ObjectFlag::Dead;
}
