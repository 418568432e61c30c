// The sample world's movies, made by the movie encoder from drawn pictures and a synthesised tone.
#pragma once

#include "tools/mksample/SampleFiles.h"

// A picture-only logo movie: a checker moving over a gradient with one flat band (320x240, 15 fps, 30 frames).
SampleFile SampleMovie_PictureLogo();
// A logo movie with sound: 160x120, mono 16-bit at 22,050 Hz, 1470 samples a frame, a lead-in of 2 and key frames
// every 4; the tone changes pitch every second so that sync can be heard and measured.
SampleFile SampleMovie_SoundLogo();
// Frequency of the sound logo's tone in its second s.
double SampleMovie_ToneHz(int second);
