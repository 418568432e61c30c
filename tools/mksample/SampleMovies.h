// The sample world's movies, made by the movie encoder from drawn pictures and synthesised sound.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>
#include <vector>

// The studio mark that opens the game: a gold ring with a K and the studio's name, a swell and a bell (320x240,
// 15 fps, 45 frames, mono 16-bit at 22,050 Hz, 1470 samples a frame, a lead-in of 2, key frames every 4).
SampleFile SampleMovie_PictureLogo();
// The title card after it, made the same way; its tune changes note every second so that sync can be heard and
// measured.
SampleFile SampleMovie_SoundLogo();
// Frequency of the title card's note in its second s.
double SampleMovie_ToneHz(int second);
// A short card for every other movie the level tables name, so that every movie page and list entry plays
// something: the movie's name over a drifting light, with a chord of its own (320x240, 6 fps, 12 frames, mono).
// The stems ("MIMV05") of the movies that get a card: every one the tables name but those in skip.
std::vector<std::string> SampleMovie_CardStems(const std::vector<std::string>& skip);
SampleFile SampleMovie_Card(const std::string& stem);
