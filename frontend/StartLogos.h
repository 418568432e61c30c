// The start-up logo movies the front end plays when its start-up page is left.
#pragma once

struct MovieEntry;

// Checks that the movie folder can be found, then plays the publisher's logo (the start level's movie entry 3)
// and "QVLOGO.STR" through movie objects, each run to its end.
void FrontEnd_PlayStartLogos();

// Plays one movie under that name with the entry's disc position, flags and volume through a movie object, run
// to its end before this returns. False when no movie object could be made.
bool FrontEnd_RunMovie(const char* name, const MovieEntry& entry);
