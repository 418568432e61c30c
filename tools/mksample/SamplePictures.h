// The sample world's camera pictures, drawn procedurally at 640 x 240.
#pragma once

#include "tools/datakit/TestPicture.h"

// A camera of the start level (the front end's screens).
RgbPicture SamplePicture_StartCamera(int camera);
// A camera of the first mines path (4-7): a tunnel whose floor and walls lie where the path's lines are.
RgbPicture SamplePicture_MinesCamera(int camera);
