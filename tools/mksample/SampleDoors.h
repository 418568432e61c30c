// The wells of the sample mines: a well that throws the hero up onto a ledge, and an express well that carries
// him from the first camera to the last.
#pragma once

#include "tools/datakit/PathWriter.h"

// Adds the wells, and the ledge the first one aims at, to the first mines path.
void SampleDoors_AddWells(PathDescription* d);
