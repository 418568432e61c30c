// The level table: its rows, the levels that share paths and movies, bounds of the lookups and camera names.
#include "engine/world/LevelInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Compares the constant level table and its lookup functions with values written out by hand. The
// first two tests read kLevelInfo directly, by content and then by pointer identity, while the
// others go through the lookups and the camera name formatter. Levels count from 0, but paths and
// movies count from 1, so the bounds are tried at both ends. The tests change no shared state and
// can run in any order.
TEST(LevelInfo, RowsAreThoseOfTheLevelData)
{
    struct Row
    {
        const char* code;
        const char* archive;
        const char* bundle;
        const char* sequences;
        int paths, disc, depth, ambience;
    };
    // The position in this array is the level number, so the order matters. Rows 7 and 11 to 14
    // repeat the code, archive and path bundle of an earlier level and differ in the sequence
    // bundle. A level without a row here would have null strings and fail the comparisons below.
    const Row rows[kLevelCount] = {
        {"ST", "\\ST.LVL;1", "STPATH.BND", "STSEQ.BSQ", 1, 0, 16, 0},
        {"MI", "\\MI.LVL;1", "MIPATH.BND", "MISEQ.BSQ", 12, 1, 32, 1},
        {"NE", "\\NE.LVL;1", "NEPATH.BND", "NESEQ.BSQ", 7, 1, 24, 8},
        {"PV", "\\PV.LVL;1", "PVPATH.BND", "PVSEQ.BSQ", 15, 1, 32, 2},
        {"SV", "\\SV.LVL;1", "SVPATH.BND", "SVSEQ.BSQ", 14, 1, 32, 3},
        {"FD", "\\FD.LVL;1", "FDPATH.BND", "FDSEQ.BSQ", 14, 2, 32, 4},
        {"BA", "\\BA.LVL;1", "BAPATH.BND", "BASEQ.BSQ", 16, 2, 24, 7},
        {"SV", "\\SV.LVL;1", "SVPATH.BND", "SESEQ.BSQ", 14, 1, 32, 3},
        {"BW", "\\BW.LVL;1", "BWPATH.BND", "BWSEQ.BSQ", 14, 2, 32, 6},
        {"BR", "\\BR.LVL;1", "BRPATH.BND", "BRSEQ.BSQ", 29, 2, 32, 5},
        {"BM", "\\BM.LVL;1", "BMPATH.BND", "BMSEQ.BSQ", 1, 2, 16, 5},
        {"PV", "\\PV.LVL;1", "PVPATH.BND", "PESEQ.BSQ", 15, 1, 32, 2},
        {"FD", "\\FD.LVL;1", "FDPATH.BND", "FESEQ.BSQ", 14, 2, 32, 4},
        {"BA", "\\BA.LVL;1", "BAPATH.BND", "B2SEQ.BSQ", 16, 2, 24, 7},
        {"BW", "\\BW.LVL;1", "BWPATH.BND", "B3SEQ.BSQ", 14, 2, 32, 6},
        {"TL", "\\TL.LVL;1", "TLPATH.BND", "TLSEQ.BSQ", 2, 1, 16, 1},
        {"CR", "\\CR.LVL;1", "CRPATH.BND", "STSEQ.BSQ", 2, 0, 16, 0},
    };
    for (int level = 0; level < kLevelCount; ++level) {
        SCOPED_TRACE(level);
        const LevelInfo& info = kLevelInfo[level];
        const Row& row = rows[level];
        EXPECT_STREQ(info.code, row.code);
        EXPECT_STREQ(info.archives[0].name, row.archive);
        EXPECT_STREQ(info.pathBundle, row.bundle);
        EXPECT_STREQ(info.sequenceBundle, row.sequences);
        EXPECT_EQ(info.pathCount, row.paths);
        EXPECT_EQ(info.discNumber, row.disc);
        EXPECT_EQ(info.effectDepth, row.depth);
        EXPECT_EQ(info.ambienceRow, row.ambience);
        // The row holds no expected value for these two tables, so they are just required to
        // exist.
        ASSERT_NE(info.soundBanks, nullptr);
        ASSERT_NE(info.movies, nullptr);
    }
}

TEST(LevelInfo, ReplayedLevelsShareThePathsAndMoviesOfTheirOriginals)
{
    // Each pair is the replayed level, then its original.
    const int pairs[][2] = {{7, 4}, {11, 3}, {12, 5}, {13, 6}, {14, 8}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p[0]);
        // These compare addresses: both levels must point to the same table, and a copy with equal
        // contents would fail. The sound banks must be separate tables.
        EXPECT_EQ(kLevelInfo[p[0]].paths, kLevelInfo[p[1]].paths);
        EXPECT_EQ(kLevelInfo[p[0]].movies, kLevelInfo[p[1]].movies);
        EXPECT_NE(kLevelInfo[p[0]].soundBanks, kLevelInfo[p[1]].soundBanks);
    }
    // Level 10 borrows only the movies of level 9; its paths are its own, 1 against 29.
    EXPECT_EQ(kLevelInfo[10].movies, kLevelInfo[9].movies);
    EXPECT_NE(kLevelInfo[10].paths, kLevelInfo[9].paths);
}

TEST(LevelInfo, PathEntriesAreBoundedAndCarryTheirRows)
{
    EXPECT_EQ(LevelInfo_GetPathEntry(-1, 1), nullptr);
    EXPECT_EQ(LevelInfo_GetPathEntry(kLevelCount, 1), nullptr);
    EXPECT_EQ(LevelInfo_GetPathEntry(1, 0), nullptr);
    // Level 1 has 12 paths, so 13 is the first number past its end; for level 9 that is 30, with
    // 29 still found.
    EXPECT_EQ(LevelInfo_GetPathEntry(1, 13), nullptr);
    EXPECT_EQ(LevelInfo_GetPathEntry(9, 30), nullptr);
    ASSERT_NE(LevelInfo_GetPathEntry(9, 29), nullptr);

    const PathEntry* mines = LevelInfo_GetPathEntry(1, 1);
    ASSERT_NE(mines, nullptr);
    EXPECT_STREQ(mines->fileName, "MIP1.BLY");
    const PathInfo& info = *mines->pathInfo;
    // The path's extent divided by the camera size gives a grid of 15 by 9 cameras.
    EXPECT_EQ((info.right - info.left) / info.cameraWidth, 15);
    EXPECT_EQ((info.bottom - info.top) / info.cameraHeight, 9);
    EXPECT_EQ(mines->collisionInfo->lineCount, 95u);
    EXPECT_EQ(mines->collisionInfo->linesOffset, 1080u);
    // The offsets fit together: 95 lines of 20 bytes take 1900 bytes, and 1080 + 1900 = 2980, so
    // the records begin right behind the lines.
    EXPECT_EQ(info.recordsOffset, 2980u);
    EXPECT_EQ(info.cameraIndexOffset, 11796u);
    EXPECT_EQ(info.recordOriginX, 1875);
    EXPECT_EQ(info.recordOriginY, 0);

    const PathEntry* start = LevelInfo_GetPathEntry(0, 1);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->pathInfo->right, 2625);
    EXPECT_EQ(start->pathInfo->bottom, 2340);
    // A path without lines still has a collision info with a create function, so it can be loaded
    // like the others.
    EXPECT_EQ(start->collisionInfo->lineCount, 0u);
    EXPECT_EQ(start->pathInfo->recordsOffset, 504u);
    EXPECT_EQ(start->pathInfo->cameraIndexOffset, 660u);
    EXPECT_EQ(start->pathInfo->recordOriginX, 375);
    EXPECT_EQ(start->pathInfo->recordOriginY, 260);
    EXPECT_EQ(start->collisionInfo->create, &CollisionLines_Create);
}

TEST(LevelInfo, MoviesEndWithTheirTable)
{
    const MovieEntry* logo = LevelInfo_GetMovie(0, 3);
    ASSERT_NE(logo, nullptr);
    EXPECT_STREQ(logo->fileName, "PXNLOGO.STR");
    EXPECT_NE(LevelInfo_GetMovie(0, 5), nullptr);
    EXPECT_EQ(LevelInfo_GetMovie(0, 6), nullptr);
    // A number far beyond the end must be refused too, not just the one directly after the last
    // movie.
    EXPECT_EQ(LevelInfo_GetMovie(0, 99), nullptr);
    EXPECT_EQ(LevelInfo_GetMovie(0, 0), nullptr);
    EXPECT_NE(LevelInfo_GetMovie(1, 24), nullptr);
    // The last level is 16, so this tests the level bound and not the movie number.
    EXPECT_EQ(LevelInfo_GetMovie(17, 1), nullptr);
}

TEST(LevelInfo, FormatsCameraFileNames)
{
    char name[kCameraFileNameSize];
    LevelInfo_FormatCameraName(name, sizeof name, 1, 3, 7);
    EXPECT_STREQ(name, "MIP03C07.CAM");
    LevelInfo_FormatCameraName(name, sizeof name, 0, 1, 25);
    EXPECT_STREQ(name, "STP01C25.CAM");
    // The buffer still holds the previous name, so an unknown level must actively empty it.
    LevelInfo_FormatCameraName(name, sizeof name, 99, 1, 1);
    EXPECT_STREQ(name, "");
    // Room for four characters and the terminator: the name is cut to "MIP0" but still ends
    // properly.
    char tiny[5];
    LevelInfo_FormatCameraName(tiny, sizeof tiny, 1, 3, 7);
    EXPECT_STREQ(tiny, "MIP0");
}

} // namespace
