// The movie object: registered movie names, and an object whose first update plays the next registered movie
// (blocking, through Movie_Play) and then removes itself.
//
// A caller registers up to three names with Movie_LocateFiles and makes one MovieObject per movie; each object
// plays the next slot in turn. The front end runs the object's Update directly while gMovieObjectCount is above
// 0; the camera transitions and story stones let it run in the frame loop and wait for the count to drop.
#pragma once

#include "PSXEmu/LIBCD.h"
#include "engine/core/GameObject.h"

#include <cstdint>

struct MovieEntry;

inline constexpr int kMovieSlotCount = 3;
inline constexpr int kMovieNameSize = 64; // 63 characters and the terminator
// The position tokens that stand for the disc positions of slots 1, 2 and 3.
inline constexpr uint32_t kMovieToken1 = 0x11111111;
inline constexpr uint32_t kMovieToken2 = 0x22222222;
inline constexpr uint32_t kMovieToken3 = 0x33333333;
// Extra-flags bit: the game's sounds keep running while the movie plays.
inline constexpr int16_t kMovieKeepsSounds = 0x4000;

struct MovieNameSlots
{
    char names[kMovieSlotCount][kMovieNameSize];
    int8_t next; // slot the next MovieObject plays; negative: none
    uint32_t tokens[kMovieSlotCount];
};
extern MovieNameSlots gMovieNames;

// Number of live movie objects (raised by the constructors, lowered when a movie has ended).
extern int16_t gMovieObjectCount;
// The level whose disc is asked for when a movie is missing.
extern int16_t gMovieDiscLevel;
// 1 unless the last movie object's extra flags have kMovieKeepsSounds: its update stops every sound first.
extern int16_t gMovieStopsSounds;

// Registers the names given (null: none) in slots 1-3, at most 63 characters each; stores each given name's
// token in its slot and through its out pointer (any out pointer may be null). Names not given get token 0.
// The next movie object plays slot 1.
void Movie_LocateFiles(const char* name1, const char* name2, const char* name3, uint32_t* token1, uint32_t* token2,
                       uint32_t* token3);
// The map manager's form: registers the file names of up to three movie entries (count of entries) and gives
// them back in names (null where an entry is null). Returns how many entries had no name.
int16_t Movie_LocateFiles(const MovieEntry* const* entries, int16_t count, const char** names);

// Plays one movie, blocking. False only when the file was found nowhere; true also when it was skipped (an
// empty name, a screen layout the decoder cannot write) or failed while playing.
bool Movie_Play(const char* name);

class MovieObject : public GameObject
{
public:
    // position is a token of Movie_LocateFiles (or a disc sector); flags bit 0 becomes movie-flags bit 2.
    MovieObject(int32_t movieNumber, uint32_t position, int16_t flags, int16_t extraFlags, int16_t volume);
    MovieObject(int32_t movieNumber, const CdPos& position, int16_t flags, int16_t extraFlags, int16_t volume);
    ~MovieObject() override = default;

    // Plays the next registered movie (once), then marks the object dead.
    void Update() override;
    void OnCameraChange() override {}

    uint16_t movieFlags = 0;
    int16_t volume = 0;
    int32_t movieNumber = 0;
    int32_t reserved = 0;
    uint8_t discPosition[3] = {}; // minute, second, sector

private:
    void SetUp(int32_t number, const CdPos& position, int16_t flags, int16_t extraFlags, int16_t volume);
};
