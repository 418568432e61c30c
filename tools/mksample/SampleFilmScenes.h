// The films a player meets on the route, short scenes of the sample world: its hero, workers and guards drawn
// with their own pose rigs in front of the places they stand in, with a sound track of the place.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>

class SamplePictureCanvas;

inline constexpr int kSampleFilmFps = 15;

// "MIMV01.qvv": the mines at work, workers hacking at the rock while a guard walks his round; the opening's first
// film and the story stone's vision (54 frames).
SampleFile SampleFilm_Mines();
// "MIMV24.qvv": the hero steps out of his door in the tunnel, walks up and greets the player (54 frames).
SampleFile SampleFilm_Awakening();
// "STMV04.qvv": the story, the workers led in a line past the brewery's vats by a guard while the hero looks on
// from beside a vat (66 frames).
SampleFile SampleFilm_Story();
// "STMV01.qvv" and "STMV05.qvv", played after the logos: the hero on his way past a worker in the mines, and a
// guard on his round past the brewery's vats (42 frames each).
SampleFile SampleFilm_Road();
SampleFile SampleFilm_Guards();
// The frames of each film, for the tests.
inline constexpr int kSampleFilmMinesFrames = 54;
inline constexpr int kSampleFilmAwakeningFrames = 54;
inline constexpr int kSampleFilmStoryFrames = 66;
inline constexpr int kSampleFilmPassageFrames = 42;

// The hero walking right at film frame frame, his feet at (x, floorY) on the film's 320 x 240 picture, a figure
// pixel drawn scale film pixels high; and how far he walks each frame at that scale.
void SampleFilm_DrawHeroWalking(SamplePictureCanvas& c, int frame, double x, double floorY, double scale,
                                double alpha = 1.0);
double SampleFilm_WalkStep(double scale);
