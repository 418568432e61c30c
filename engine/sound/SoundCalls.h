// Calls of the sound layer into the hero, who is linked in later: the release and reload of his basic
// animations when a bank body does not fit. Each body is the least the sound layer needs until then.
#pragma once

// Kiv::FreeBasicAnims () of gHero; false when there is no hero to free.
bool SoundCall_FreeHeroBasicAnims();
// Kiv::ReloadBasicAnims () of gHero.
void SoundCall_ReloadHeroBasicAnims();

// What the seam saw, for tests.
int SoundCall_HeroFrees();
int SoundCall_HeroReloads();
