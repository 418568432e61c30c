// The sound layer's calls into the hero, through the hero's service table.
#include "engine/sound/SoundCalls.h"

#include "engine/services/HeroServices.h"

bool SoundCall_FreeHeroBasicAnims()
{
    return gHeroServices.freeBasicAnims && gHeroServices.freeBasicAnims();
}

void SoundCall_ReloadHeroBasicAnims()
{
    if (gHeroServices.reloadBasicAnims) {
        gHeroServices.reloadBasicAnims();
    }
}
