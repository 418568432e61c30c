// Places of the hero's special sequences in the sample mines: a story stone by the tunnel's far wall that plays a
// sample movie, and the movie it plays.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <cstdint>

// The mines' movie (index into its level's movie table) that the story stone plays, and the switch it sets.
inline constexpr int16_t kSampleStoryStoneMovie = 1;
inline constexpr int16_t kSampleStoryStoneSwitch = 15; // the mines share switches: 15 is its own
// Where the stone stands (whole units): its middle, and half the width drawn and used, which takes in the three
// places the hero's walk stops at in front of it.
inline constexpr int kSampleStoryStoneX = 2163;
inline constexpr int kSampleStoryStoneHalfWidth = 26;

void SampleHeroPlaces_AddRecords(PathDescription* d);
// The movie file of that entry.
SampleFile SampleHeroPlaces_StoryMovie();
