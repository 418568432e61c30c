// Calls of the sound layer into the hero, reached through the hero's service table: the release and
// reload of his basic animations when a bank body does not fit.
#pragma once

// Kiv::FreeBasicAnims () of gHero; false when there is no hero to free.
bool SoundCall_FreeHeroBasicAnims();
// Kiv::ReloadBasicAnims () of gHero.
void SoundCall_ReloadHeroBasicAnims();
