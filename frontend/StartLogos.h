// The start-up logo movies the front end plays when its start-up page is left.
#pragma once

// Checks that the movie folder can be found, then plays the publisher's logo (the start level's movie entry 3)
// and "QVLOGO.STR" through movie objects, each run to its end.
void FrontEnd_PlayStartLogos();
