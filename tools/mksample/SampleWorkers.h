// The workers' hall: level 5 (beside the depot), path 2, three cameras in a row on a works floor. The hero starts
// at the left of camera 1; along the hall stand workers of every kind and mood, each far enough from the next that
// a greeting reaches one: a calm chiseller, an angry scrubber, a sad and a giddy one, a sick one crouched on the
// floor, a blind scrubber, a lever worker, and the two power givers (the ring of power and the ring of healing).
// The calm chiseller stands at a work wheel: told to work (hello, then work) he turns it until its switch lights
// the lamp over it, then goes back to his chisel. Of the two angry lever workers, one pulls its lever over and
// over, which turns the lamp over it on and off; the other turns a wheel of its own from the start.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kHallLevel = 5;
inline constexpr int kHallPath = 2;
inline constexpr int kHallCameras[] = {1, 2, 3};
inline constexpr int kHallFloorY = 200;
inline constexpr int kHallStartX = 40;

// One worker of the hall: where it stands (whole units, facing left towards the hero coming from the left).
struct HallWorker
{
    const char* name;
    int x;
    int16_t kind;      // TessukKind
    int16_t moodIndex; // the record's mood: 0 calm, 1 angry, 2 sad, 3 giddy, 4 sick
    bool blind;
    bool atWheel = false;     // stands on a work wheel's record, under the wheel
    bool leavesWheel = false; // lets go of the wheel once its switch is on
    bool atLever = false;     // a lever stands one block before it (to its left), a lamp over the lever
};

inline constexpr HallWorker kHallWorkers[] = {
    {"calm chiseller", 112, 0, 0, false, true, true},
    {"angry scrubber", 220, 1, 1, false},
    {"sad chiseller", 330, 0, 2, false},
    {"giddy chiseller", 460, 0, 3, false},
    {"sick worker", 590, 0, 4, false},
    {"blind scrubber", 700, 1, 0, true},
    {"lever worker", 812, 2, 0, false, false, false, true},
    {"wheel turner", 887, 2, 0, false, true},
    {"power giver", 985, 3, 0, false},
    {"healing giver", 1075, 4, 0, false},
};

// The chiseller's wheel's switch: on once the wheel has been turned for kHallWheelThreshold frames; it lights the
// lamp over the wheel.
inline constexpr int16_t kHallWheelSwitch = 180;
inline constexpr int16_t kHallWheelThreshold = 90;
// The lever worker's lever toggles this switch, which its lamp shows.
inline constexpr int16_t kHallLeverSwitch = 181;

} // namespace sample

// Level 5, path 2.
PathDescription SampleWorkers_HallPath();
// The camera files of path 2.
bool SampleWorkers_HallCameras(SampleFiles* out, std::string* error);
// The workers' art is the play art every level has; nothing of the hall's own.
bool SampleWorkers_HallArt(SampleFiles* out, std::string* error);
