// The mines' ambience and transitions, kept apart from the path and pictures: map exits that give the camera
// changes along the path different band reveals, and a camera whose pillar stands in front of the hero.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

// Level 1, path 1: walking right, the change into camera 6 grows from a point and the one into camera 7 from
// the vertical centre line (walking left and from 4 to 5 the edge kinds stay); camera 5 has glow lamps and a leak.
void SampleAmbience_MinesTransitions(PathDescription& d);
// The art of camera 5's lamps and water: gold and green glows, a drop and its splash.
bool SampleAmbience_MinesLightArt(SampleFiles* files);
// Camera 4's file again, with a pillar drawn into its picture and the 'FG1 ' chunk that puts it in front.
void SampleAmbience_MinesForeground(SampleFiles* files);
// The camera whose file SampleAmbience_MinesForeground makes: whatever its file held before is not kept.
inline constexpr int kSamplePillarCamera = 4;
// The pillar's frame columns in camera 4.
inline constexpr int kSamplePillarLeft = 192;
inline constexpr int kSamplePillarRight = 236; // exclusive
