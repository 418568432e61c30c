// The music tables: the pieces with their lengths, each level's background phases and its piece per mood.
#pragma once

#include <cstdint>

inline constexpr int kMusicPieceCount = 118;
inline constexpr int kMusicLevelCount = 17;
inline constexpr int kMusicPhaseCount = 3;
inline constexpr int kMusicMoodTableCount = 6; // moods 4 to 9

struct MusicPiece
{
    int16_t row;     // sequence table row, -1 for none
    uint16_t length; // ticks
};

struct MusicPhase
{
    int16_t length; // ticks, -1 for ever
    int8_t firstPiece;
    int8_t lastPiece; // -1 -1: no piece
};

struct MusicBackground
{
    MusicPhase phases[kMusicPhaseCount];
    uint8_t repeats;
};

struct MusicMoodPiece
{
    int8_t piece;  // -1: none
    uint8_t flags; // bit 0: the background keeps playing
};

extern const MusicPiece kMusicPieceTable[kMusicPieceCount];
extern const MusicBackground kMusicBackgroundTable[kMusicLevelCount];
extern const MusicMoodPiece kMusicMoodTable[kMusicMoodTableCount][kMusicLevelCount];
