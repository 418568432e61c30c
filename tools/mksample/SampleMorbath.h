// The executives' office: level 2, path 3, two cameras in a row. A pacing executive on the left that shouts for
// help at the sight of the hero, a second one that bursts out of the wall on that alarm, and on the right a secret
// door that opens the lock bar beyond it for a taken-over executive who says "hey!" and then "mach schon!".
#pragma once

#include "creatures/morbath/Morbath.h"
#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <cstdint>
#include <string>

namespace sample {

inline constexpr int kOfficePath = 3;
inline constexpr int kOfficeCameras[] = {1, 2};
inline constexpr int kOfficeFloorY = 200;
inline constexpr int kOfficeHeroX = 60;
// The pacer's record middle, and the bounds it turns at.
inline constexpr int kOfficePacerX = 250;
inline constexpr int kOfficeBoundLeft = 130;
inline constexpr int kOfficeBoundRight = 330;
// Where the second executive bursts out.
inline constexpr int kOfficeAmbushX = 320;
// The secret door's panel rectangle and the lock bar it opens, in camera 2.
inline constexpr int kOfficeDoorLeft = 470;
inline constexpr int kOfficeDoorRight = 560;
inline constexpr int kOfficeLockX = 660;
// Switches: the alarm (also the second executive's appear switch), the secret door's answer and its alarm.
inline constexpr int16_t kOfficeAlarmSwitch = 60;
inline constexpr int16_t kOfficeAnswerSwitch = 61;
inline constexpr int16_t kOfficeDoorAlarmSwitch = 62;

// Frames of each motion's set in the executive's art: what its offsets leave room for, with Walk 18 and Leap 16
// reaching every decision frame.
inline constexpr uint8_t kMorbathArtFrames[kMorbathMotionCount] = {7,  18, 10, 12, 16, 3, 6, 2, 6,  8, 12, 10, 9,
                                                                   16, 3,  3,  3,  3,  3, 3, 8, 12, 6, 10, 3};

} // namespace sample

// Level 2, path 3.
PathDescription SampleMorbath_Path();
// The camera files of path 3.
bool SampleMorbath_Cameras(SampleFiles* out, std::string* error);
// MORBATH.BND: the plain executive's two 'Anim' resources.
bool SampleMorbath_Art(SampleFiles* out, std::string* error);
