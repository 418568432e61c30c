// The sample mines' rippling wall light: a shimmer surface over the back wall of gallery camera 10.
#pragma once

struct PathDescription;

void SampleWallLight_AddRecords(PathDescription* path);
