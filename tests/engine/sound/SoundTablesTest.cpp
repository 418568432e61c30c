// Spot checks of the static sound and music tables against their published rows.
#include "engine/sound/SoundTables.h"
#include "engine/sound/MusicTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Compares chosen rows of the constant effect, sequence and music tables with literal values, so
// that a shifted or mistyped row shows up without any sound being played. The tables refer to each
// other by index: moods and background phases name pieces, and pieces name sequence rows.
TEST(SoundTablesTest, EffectRows)
{
    struct Row
    {
        int id, program, note, volume, min, max;
    };
    // The sample mixes rows without a pitch change, with a fixed one, with a range and with
    // nothing but zeros. In row 102 the minimum, -2500, is the larger number, so the two columns
    // are not to be taken as sorted.
    const Row rows[] = {
        {0, 0, 66, 75, 0, 0},         {14, 7, 64, 70, -255, -255}, {38, 0, 44, 70, -900, -900},
        {64, 4, 65, 90, 0, 0},        {90, 6, 61, 20, 2667, 3175}, {102, 1, 58, 127, -2500, -2800},
        {112, 9, 62, 60, 3048, 3048}, {121, 6, 64, 127, 0, 0},     {122, 0, 0, 0, 0, 0},
        {145, 0, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const SoundEffectDef& d = kSoundEffectTable[r.id];
        EXPECT_EQ(d.bankIndex, 0);
        EXPECT_EQ(d.program, r.program);
        EXPECT_EQ(d.note, r.note);
        EXPECT_EQ(d.defaultVolume, r.volume);
        EXPECT_EQ(d.pitchMin, r.min);
        EXPECT_EQ(d.pitchMax, r.max);
    }
}

TEST(SoundTablesTest, SequenceRows)
{
    struct Row
    {
        int row;
        const char* file;
        int volume;
    };
    const Row rows[] = {
        {0, "OPTAMB.SEQ", 60},     {5, "BREWAMB.SEQ", 40},   {25, "SKLAPANT.SEQ", 35}, {32, "POSITIV9.SEQ", 60},
        {33, "NE_1_1.SEQ", 100},   {57, "PVEND_9.SEQ", 100}, {80, "FE_8_1.SEQ", 100},  {106, "BWEND_3.SEQ", 127},
        {122, "BREND_1.SEQ", 100}, {132, "MI_5_1.SEQ", 115}, {137, "OP_3_1.SEQ", 100}, {143, "MI_10_1.SEQ", 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        // Compares the text, not the pointers.
        EXPECT_STREQ(gSequenceTableRows[r.row].fileName, r.file);
        EXPECT_EQ(gSequenceTableRows[r.row].volume, r.volume);
        EXPECT_EQ(gSequenceTableRows[r.row].bankIndex, 0);
    }
    // Every name is distinct but the last two.
    std::set<std::string> names;
    for (int i = 0; i < kSequenceCount; ++i) {
        names.insert(gSequenceTableRows[i].fileName);
    }
    // One name fewer than rows means exactly one repeat.
    EXPECT_EQ(names.size(), size_t(kSequenceCount - 1));
}

TEST(SoundTablesTest, MusicRows)
{
    EXPECT_EQ(kMusicPieceTable[0].row, 27);
    EXPECT_EQ(kMusicPieceTable[0].length, 320);
    EXPECT_EQ(kMusicPieceTable[26].row, 54);
    EXPECT_EQ(kMusicPieceTable[26].length, 112);
    EXPECT_EQ(kMusicPieceTable[108].row, 135);
    EXPECT_EQ(kMusicPieceTable[108].length, 2048);
    EXPECT_EQ(kMusicPieceTable[116].row, 141);
    // A row of -1 names no sequence.
    EXPECT_EQ(kMusicPieceTable[117].row, -1);

    const MusicBackground& mines = kMusicBackgroundTable[1];
    EXPECT_EQ(mines.phases[0].length, 320);
    EXPECT_EQ(mines.phases[0].firstPiece, 103);
    EXPECT_EQ(mines.phases[1].length, 1280);
    // A phase of length -1 still names pieces, so it is not an empty entry. Level 7 has one as its
    // very first phase.
    EXPECT_EQ(mines.phases[2].length, -1);
    EXPECT_EQ(mines.phases[2].lastPiece, 101);
    // Level 15 must match level 1 byte for byte, so a change to one has to be made to both.
    EXPECT_EQ(std::memcmp(&kMusicBackgroundTable[15], &mines, sizeof mines), 0);
    EXPECT_EQ(kMusicBackgroundTable[10].phases[1].firstPiece, 96);
    EXPECT_EQ(kMusicBackgroundTable[10].phases[1].lastPiece, 97);
    EXPECT_EQ(kMusicBackgroundTable[7].phases[0].length, -1);

    EXPECT_EQ(kMusicMoodTable[0][4].piece, 34); // tension, level 4
    EXPECT_EQ(kMusicMoodTable[4][6].piece, 64); // chase, level 6
    // No piece and no flag here, whereas other entries of this mood and of mood 5 set flag 1.
    EXPECT_EQ(kMusicMoodTable[1][6].piece, -1);
    EXPECT_EQ(kMusicMoodTable[1][6].flags, 0);
    EXPECT_EQ(kMusicMoodTable[1][0].flags, 1); // level 0 keeps its background
    EXPECT_EQ(kMusicMoodTable[5][16].flags, 1);
    EXPECT_EQ(kMusicMoodTable[5][14].piece, 82);
}

} // namespace
