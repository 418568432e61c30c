// Scripted runs of the program: a digest of the world every few frames and a map change at a given frame,
// both asked for through the environment, so whole runs can be compared with a recorded one.
#pragma once

#include <cstdint>
#include <string>

// KIV_DIGEST=file writes a digest line every KIV_DIGEST_EVERY frames (30 when unset): the frame, the frames
// presented so far, the place, the camera, the objects and a video-memory hash;
// KIV_GOTO="frame:level,path,camera [frame:level,path,camera ...]" requests each map change at the end of its
// frame; a level's camera entered without a hero and without a hero start gets him at its checkpoint, or else on
// its first floor;
// KIV_CENSUS=file writes, when the run ends, one line per object type it constructed: how many, and how often
// the frame loop updated and drew them (ObjectCensus_Text).
// Returns false (with the reason) when a value is malformed.
bool RunRecorder_InstallFromEnvironment(std::string* error);

// The digest line of the world as it is now, for frame number frame.
std::string RunRecorder_DigestLine(uint64_t frame);
