// Calls of the sound layer into the hero: the release and reload of his basic animations when a bank body does
// not fit. They go through the engine's view of the hero (his object and its resource slots), so they work for
// whatever class the hero is.
#pragma once

// Kiv::FreeBasicAnims () of gHero: slot 0's animation released and the slot cleared; false when there is no hero
// or nothing in the slot, so that there is nothing to reload.
bool SoundCall_FreeHeroBasicAnims();
// Kiv::ReloadBasicAnims () of gHero: 'Anim' 10 found (or "KIVBSIC.BAN" loaded and it found) with a reference,
// into slot 0.
void SoundCall_ReloadHeroBasicAnims();
