// Bodies of the sound layer's calls into the hero: counted only, until the hero exists.
#include "engine/sound/SoundCalls.h"

namespace {

int gFrees = 0;
int gReloads = 0;

} // namespace

bool SoundCall_FreeHeroBasicAnims()
{
    ++gFrees;
    return true;
}

void SoundCall_ReloadHeroBasicAnims()
{
    ++gReloads;
}

int SoundCall_HeroFrees()
{
    return gFrees;
}

int SoundCall_HeroReloads()
{
    return gReloads;
}
