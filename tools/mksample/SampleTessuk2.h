// The sample mines' listening worker: a scrubber in camera 4, by the lever, who stops to listen when the hero
// greets it, follows him along the tunnel when told, waits when told, and pulls the lever when told to work.
#pragma once

struct PathDescription;

void SampleTessuk2_AddRecords(PathDescription* path);
