// The films a player meets on the route, short scenes of the sample world: its hero, workers and guards drawn
// with their own pose rigs in front of the places they stand in, with a sound track of the place.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>

inline constexpr int kSampleFilmFps = 15;

// "MIMV01.qvv": the mines at work, workers hacking at the rock while a guard walks his round; the opening's first
// film and the story stone's vision (54 frames).
SampleFile SampleFilm_Mines();
// "MIMV24.qvv": the hero steps out of his door in the tunnel, walks up and greets the player (54 frames).
SampleFile SampleFilm_Awakening();
// "STMV04.qvv": the story, the workers led in a line past the brewery's vats by a guard while the hero looks on
// from beside a vat (66 frames).
SampleFile SampleFilm_Story();
// The frames of each film, for the tests.
inline constexpr int kSampleFilmMinesFrames = 54;
inline constexpr int kSampleFilmAwakeningFrames = 54;
inline constexpr int kSampleFilmStoryFrames = 66;
