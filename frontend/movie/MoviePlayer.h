// The movie player behind Movie_Play: finds the file, decodes every frame into the back surface and flips it,
// streams the sound into a looping buffer and keeps the picture in step with the sound's play cursor.
#pragma once

#include "POS/SND.h"
#include "frontend/movie/MovieDecoder.h"

#include <cstdint>

// One movie at a time.
struct MoviePlayerState
{
    MOV_t* movie = nullptr;
    SND_t sound = {};
    bool soundMade = false; // sound holds a sample that must be freed
    bool soundOn = false;   // off: no sound in the file, a sound call failed, or the sync gave up
    int32_t frame = 0;      // frames so far, the lead-in included
    uint32_t writePosition = 0;
    int64_t queued = 0;
    uint32_t bufferSamples = 0;
    uint32_t samplesPerFrame = 0;
    int64_t wraps = 0;
    int32_t lastPosition = 0;
    uint32_t lastPositionTime = 0; // clock of that cursor read
    int64_t played = 0;
    uint32_t startTime = 0;
    bool copyModeFastest = false; // "-qvfastest": every other screen line
};
extern MoviePlayerState gMoviePlayer;

// The shell's picture-quality switch: 1 by default, 0 with "-qvfast" (output flags 10 instead of 9).
extern int32_t gMoviePictureQuality;
void Movie_SetPictureQuality(int32_t on);
// The window hook's close question: the playing movie's sound stopped (false when no movie sound plays) and
// started again.
bool Movie_StopSound();
void Movie_RestartSound();

// The decoder layout (1-4) for a 16-bit screen's masks; 0 when the decoder cannot write it.
int32_t Movie_LayoutOfMasks(uint32_t red, uint32_t green, uint32_t blue);
// Output flags: 6 in copy mode 1 ("-qvfastest"), else 9, or 10 with the picture-quality switch off.
int32_t Movie_OutputFlags(bool copyModeFastest, int32_t pictureQuality);
// The movie's file name for a stream name: ".STR" and what follows it become ".qvv".
void Movie_FileName(const char* name, char* out, int outSize);

bool Movie_PlayLoop(const char* name);
bool Movie_StartAudio();
void Movie_ShowLastFrame();
void Movie_FlipToGdi();
