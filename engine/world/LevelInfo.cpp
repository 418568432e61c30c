// The table of the 17 levels, their movie tables and sound-bank lists.
#include "engine/world/LevelInfo.h"

#include <cstdio>

#include "engine/sound/SoundBankEntry.h"

namespace {

// Describes the 17 levels in constant tables and answers lookups by level, path and movie number.
// Each kLevelInfo row ties a level to a path table, a movie table and a sound-bank list, and
// several rows share the first two. A row's position is its level number, so rows can't be
// reordered without changing what the numbers mean. Paths and movies count from 1, and slot 0 of
// each movie table is blank. The lookups return null for a number outside the tables, while the
// camera name formatter checks the level but not the path or camera.
const MovieEntry kMoviesST[] = {
    {nullptr, 0, 0, 0, 0},         {"STMV01.STR", 1, 0, 0, 100}, {"STMV02.STR", 2, 0, 0, 100},
    {"PXNLOGO.STR", 3, 0, 0, 100}, {"STMV04.STR", 4, 0, 0, 100}, {"STMV05.STR", 5, 0, 0, 100},
    {nullptr, 0, 0, 0, 0},
};
// A movie table is indexed directly by movie number, and the second field repeats that index. Only
// the position counts for a lookup, not the file name: movie 3 of level 0 is PXNLOGO.STR. The
// closing entry with a null name is the sole mark of the end, so new movies go before it, and a
// null name in the middle would hide all movies after it from LevelInfo_GetMovie.
const MovieEntry kMoviesMI[] = {
    {nullptr, 0, 0, 0, 0},         {"MIMV01.STR", 1, 0, 0, 100},  {"MIMV02.STR", 2, 0, 0, 100},
    {"MIMV03.STR", 3, 0, 0, 100},  {"MIMV04.STR", 4, 0, 0, 100},  {"MIMV05.STR", 5, 0, 0, 100},
    {"MIMV06.STR", 6, 0, 0, 100},  {"MIMV07.STR", 7, 0, 0, 100},  {"MIMV08.STR", 8, 0, 0, 100},
    {"MIMV09.STR", 9, 0, 0, 100},  {"MIMV10.STR", 10, 0, 0, 100}, {"MIMV11.STR", 11, 0, 0, 100},
    {"MIMV12.STR", 12, 0, 0, 100}, {"MIMV13.STR", 13, 0, 0, 100}, {"MIMV14.STR", 14, 0, 0, 100},
    {"MIMV15.STR", 15, 0, 0, 100}, {"MIMV16.STR", 16, 0, 0, 100}, {"MIMV17.STR", 17, 0, 0, 100},
    {"MIMV18.STR", 18, 0, 0, 100}, {"MIMV19.STR", 19, 0, 0, 100}, {"MIMV20.STR", 20, 0, 0, 100},
    {"MIMV21.STR", 21, 0, 0, 100}, {"MIMV22.STR", 22, 0, 0, 100}, {"MIMV23.STR", 23, 0, 0, 100},
    {"MIMV24.STR", 24, 0, 0, 100}, {"MIMV25.STR", 25, 0, 0, 100}, {"MIMV26.STR", 26, 0, 0, 100},
    {"MIMV27.STR", 27, 0, 0, 100}, {"MIMV28.STR", 28, 0, 0, 100}, {"MIMV29.STR", 29, 0, 0, 100},
    {"MIMV30.STR", 30, 0, 0, 100}, {"MIMV31.STR", 31, 0, 0, 100}, {nullptr, 0, 0, 0, 0},
};
// The last movie here is 22; a request for 23 lands on the closing entry and gets null.
const MovieEntry kMoviesNE[] = {
    {nullptr, 0, 0, 0, 0},         {"NEMV01.STR", 1, 0, 0, 100},  {"NEMV02.STR", 2, 0, 0, 100},
    {"NEMV03.STR", 3, 0, 0, 100},  {"NEMV04.STR", 4, 0, 0, 100},  {"NEMV05.STR", 5, 0, 0, 100},
    {"NEMV06.STR", 6, 0, 0, 100},  {"NEMV07.STR", 7, 0, 0, 100},  {"NEMV08.STR", 8, 0, 0, 100},
    {"NEMV09.STR", 9, 0, 0, 100},  {"NEMV10.STR", 10, 0, 0, 100}, {"NEMV11.STR", 11, 0, 0, 100},
    {"NEMV12.STR", 12, 0, 0, 100}, {"NEMV13.STR", 13, 0, 0, 100}, {"NEMV14.STR", 14, 0, 0, 100},
    {"NEMV15.STR", 15, 0, 0, 100}, {"NEMV16.STR", 16, 0, 0, 100}, {"NEMV17.STR", 17, 0, 0, 100},
    {"NEMV18.STR", 18, 0, 0, 100}, {"NEMV19.STR", 19, 0, 0, 100}, {"NEMV20.STR", 20, 0, 0, 100},
    {"NEMV21.STR", 21, 0, 0, 100}, {"NEMV22.STR", 22, 0, 0, 100}, {nullptr, 0, 0, 0, 0},
};
// Rows 3 and 11 both point here, so an edit changes the movies of both levels.
const MovieEntry kMoviesPV[] = {
    {nullptr, 0, 0, 0, 0},        {"PVMV01.STR", 1, 0, 0, 100}, {"PVMV02.STR", 2, 0, 0, 100},
    {"PVMV03.STR", 3, 0, 0, 100}, {"PVMV04.STR", 4, 0, 0, 100}, {nullptr, 0, 0, 0, 0},
};
// Shared by rows 4 and 7, which differ only in their sound bank and .BSQ file.
const MovieEntry kMoviesSV[] = {
    {nullptr, 0, 0, 0, 0},        {"SVMV01.STR", 1, 0, 0, 100}, {"SVMV02.STR", 2, 0, 0, 100},
    {"SVMV03.STR", 3, 0, 0, 100}, {"SVMV04.STR", 4, 0, 0, 100}, {nullptr, 0, 0, 0, 0},
};
// Shared by rows 5 and 12.
const MovieEntry kMoviesFD[] = {
    {nullptr, 0, 0, 0, 0},        {"FDMV01.STR", 1, 0, 0, 100}, {"FDMV02.STR", 2, 0, 0, 100},
    {"FDMV03.STR", 3, 0, 0, 100}, {"FDMV04.STR", 4, 0, 0, 100}, {nullptr, 0, 0, 0, 0},
};
// Shared by rows 6 and 13.
const MovieEntry kMoviesBA[] = {
    {nullptr, 0, 0, 0, 0},        {"BAMV01.STR", 1, 0, 0, 100}, {"BAMV02.STR", 2, 0, 0, 100},
    {"BAMV03.STR", 3, 0, 0, 100}, {"BAMV04.STR", 4, 0, 0, 100}, {"BAMV05.STR", 5, 0, 0, 100},
    {nullptr, 0, 0, 0, 0},
};
// Shared by rows 8 and 14.
const MovieEntry kMoviesBW[] = {
    {nullptr, 0, 0, 0, 0},        {"BWMV01.STR", 1, 0, 0, 100}, {"BWMV02.STR", 2, 0, 0, 100},
    {"BWMV03.STR", 3, 0, 0, 100}, {"BWMV04.STR", 4, 0, 0, 100}, {"BWMV05.STR", 5, 0, 0, 100},
    {"BWMV06.STR", 6, 0, 0, 100}, {nullptr, 0, 0, 0, 0},
};
// Rows 9 and 10 share this table although level 10 has paths and disc files of its own, so its
// movies carry BR names while its level code is BM.
const MovieEntry kMoviesBR[] = {
    {nullptr, 0, 0, 0, 0},         {"BRMV01.STR", 1, 0, 0, 100},  {"BRMV02.STR", 2, 0, 0, 100},
    {"BRMV03.STR", 3, 0, 0, 100},  {"BRMV04.STR", 4, 0, 0, 100},  {"BRMV05.STR", 5, 0, 0, 100},
    {"BRMV06.STR", 6, 0, 0, 100},  {"BRMV07.STR", 7, 0, 0, 100},  {"BRMV08.STR", 8, 0, 0, 100},
    {"BRMV09.STR", 9, 0, 0, 100},  {"BRMV10.STR", 10, 0, 0, 100}, {"BRMV11.STR", 11, 0, 0, 100},
    {"BRMV12.STR", 12, 0, 0, 100}, {"BRMV13.STR", 13, 0, 0, 100}, {"BRMV14.STR", 14, 0, 0, 100},
    {"BRMV15.STR", 15, 0, 0, 100}, {"BRMV16.STR", 16, 0, 0, 100}, {"BRMV17.STR", 17, 0, 0, 100},
    {"BRMV18.STR", 18, 0, 0, 100}, {nullptr, 0, 0, 0, 0},
};
// The smallest form a table can take and still offer a movie: blank slot, movie 1, closing entry.
// Movie 2 gets null.
const MovieEntry kMoviesTL[] = {
    {nullptr, 0, 0, 0, 0},
    {"TLMV01.STR", 1, 0, 0, 100},
    {nullptr, 0, 0, 0, 0},
};
const MovieEntry kMoviesCR[] = {
    {nullptr, 0, 0, 0, 0},
    {"CRMV01.STR", 1, 0, 0, 100},
    {nullptr, 0, 0, 0, 0},
};

// Each bank list holds one .VH and .VB pair followed by an entry with null names that closes it.
// Unlike the movie tables these arrays are not const, so their entries can be changed while the
// program runs.
SoundBankEntry gBanksLevel0[] = {{"STSNDS.VH", "STSNDS.VB", -1, nullptr}, {nullptr, nullptr, -1, nullptr}};
// The names here don't follow the two-letter pattern of the other lists, so bank names can't be
// built from the level code.
SoundBankEntry gBanksLevel1[] = {{"MINES.VH", "MINES.VB", -1, nullptr}, {nullptr, nullptr, -1, nullptr}};
SoundBankEntry gBanksLevel2[] = {{"NESNDS.VH", "NESNDS.VB", -1, nullptr}, {nullptr, nullptr, -1, nullptr}};
SoundBankEntry gBanksLevel3[] = {{"PVSNDS.VH", "PVSNDS.VB", -1, nullptr}, {nullptr, nullptr, -1, nullptr}};
SoundBankEntry gBanksLevel4[] = {{"SVSNDS.VH", "SVSNDS.VB", -1, nullptr}, {nullptr, nullptr, -1, nullptr}};
SoundBankEntry gBanksLevel5[] = {{"FDSNDS.VH", "FDSNDS.VB", -1, nullptr}, {nullptr, nullptr, -1, nullptr}};
SoundBankEntry gBanksLevel6[] = {{"BASNDS.VH", "BASNDS.VB", -1, nullptr}, {nullptr, nullptr, -1, nullptr}};
// Level 7 has the code SV and the paths and movies of level 4, but this bank and SESEQ.BSQ are its
// own. Levels 11 to 14 are set up the same way, so sounds have to be chosen by level number and
// not by level code.
SoundBankEntry gBanksLevel7[] = {{"SESNDS.VH", "SESNDS.VB", -1, nullptr}, {nullptr, nullptr, -1, nullptr}};
SoundBankEntry gBanksLevel8[] = {{"BWSNDS.VH", "BWSNDS.VB", -1, nullptr}, {nullptr, nullptr, -1, nullptr}};
SoundBankEntry gBanksLevel9[] = {{"BRSNDS.VH", "BRSNDS.VB", -1, nullptr}, {nullptr, nullptr, -1, nullptr}};
SoundBankEntry gBanksLevel10[] = {{"BMSNDS.VH", "BMSNDS.VB", -1, nullptr}, {nullptr, nullptr, -1, nullptr}};
SoundBankEntry gBanksLevel11[] = {{"PESNDS.VH", "PESNDS.VB", -1, nullptr}, {nullptr, nullptr, -1, nullptr}};
SoundBankEntry gBanksLevel12[] = {{"FESNDS.VH", "FESNDS.VB", -1, nullptr}, {nullptr, nullptr, -1, nullptr}};
SoundBankEntry gBanksLevel13[] = {{"B2SNDS.VH", "B2SNDS.VB", -1, nullptr}, {nullptr, nullptr, -1, nullptr}};
SoundBankEntry gBanksLevel14[] = {{"B3SNDS.VH", "B3SNDS.VB", -1, nullptr}, {nullptr, nullptr, -1, nullptr}};
SoundBankEntry gBanksLevel15[] = {{"TLSNDS.VH", "TLSNDS.VB", -1, nullptr}, {nullptr, nullptr, -1, nullptr}};
// Level 16 has its own bank but names STSEQ.BSQ, the same sequence file as level 0.
SoundBankEntry gBanksLevel16[] = {{"CRSNDS.VH", "CRSNDS.VB", -1, nullptr}, {nullptr, nullptr, -1, nullptr}};

} // namespace

// Levels 7, 11, 12, 13 and 14 replay the paths and movies of levels 4, 3, 5, 6 and 8 with other sounds;
// level 10 uses the movies of level 9.
const LevelInfo kLevelInfo[kLevelCount] = {
    {gPathEntriesST,
     kMoviesST,
     gBanksLevel0,
     "STSEQ.BSQ",
     16,
     0,
     "ST",
     1,
     0,
     {{0, "\\ST.LVL;1"}, {0, "\\ST.OVL;1"}, {0, "\\ST.MOV;1"}},
     "ST.IDX",
     "STPATH.BND"},
    {gPathEntriesMI,
     kMoviesMI,
     gBanksLevel1,
     "MISEQ.BSQ",
     32,
     1,
     "MI",
     12,
     1,
     {{0, "\\MI.LVL;1"}, {0, "\\MI.OVL;1"}, {0, "\\MI.MOV;1"}},
     "MI.IDX",
     "MIPATH.BND"},
    {gPathEntriesNE,
     kMoviesNE,
     gBanksLevel2,
     "NESEQ.BSQ",
     24,
     8,
     "NE",
     7,
     1,
     {{0, "\\NE.LVL;1"}, {0, "\\NE.OVL;1"}, {0, "\\NE.MOV;1"}},
     "NE.IDX",
     "NEPATH.BND"},
    {gPathEntriesPV,
     kMoviesPV,
     gBanksLevel3,
     "PVSEQ.BSQ",
     32,
     2,
     "PV",
     15,
     1,
     {{0, "\\PV.LVL;1"}, {0, "\\PV.OVL;1"}, {0, "\\PV.MOV;1"}},
     "PV.IDX",
     "PVPATH.BND"},
    {gPathEntriesSV,
     kMoviesSV,
     gBanksLevel4,
     "SVSEQ.BSQ",
     32,
     3,
     "SV",
     14,
     1,
     {{0, "\\SV.LVL;1"}, {0, "\\SV.OVL;1"}, {0, "\\SV.MOV;1"}},
     "SV.IDX",
     "SVPATH.BND"},
    {gPathEntriesFD,
     kMoviesFD,
     gBanksLevel5,
     "FDSEQ.BSQ",
     32,
     4,
     "FD",
     14,
     2,
     {{0, "\\FD.LVL;1"}, {0, "\\FD.OVL;1"}, {0, "\\FD.MOV;1"}},
     "FD.IDX",
     "FDPATH.BND"},
    {gPathEntriesBA,
     kMoviesBA,
     gBanksLevel6,
     "BASEQ.BSQ",
     24,
     7,
     "BA",
     16,
     2,
     {{0, "\\BA.LVL;1"}, {0, "\\BA.OVL;1"}, {0, "\\BA.MOV;1"}},
     "BA.IDX",
     "BAPATH.BND"},
    {gPathEntriesSV,
     kMoviesSV,
     gBanksLevel7,
     "SESEQ.BSQ",
     32,
     3,
     "SV",
     14,
     1,
     {{0, "\\SV.LVL;1"}, {0, "\\SV.OVL;1"}, {0, "\\SV.MOV;1"}},
     "SV.IDX",
     "SVPATH.BND"},
    {gPathEntriesBW,
     kMoviesBW,
     gBanksLevel8,
     "BWSEQ.BSQ",
     32,
     6,
     "BW",
     14,
     2,
     {{0, "\\BW.LVL;1"}, {0, "\\BW.OVL;1"}, {0, "\\BW.MOV;1"}},
     "BW.IDX",
     "BWPATH.BND"},
    {gPathEntriesBR,
     kMoviesBR,
     gBanksLevel9,
     "BRSEQ.BSQ",
     32,
     5,
     "BR",
     29,
     2,
     {{0, "\\BR.LVL;1"}, {0, "\\BR.OVL;1"}, {0, "\\BR.MOV;1"}},
     "BR.IDX",
     "BRPATH.BND"},
    {gPathEntriesBM,
     kMoviesBR,
     gBanksLevel10,
     "BMSEQ.BSQ",
     16,
     5,
     "BM",
     1,
     2,
     {{0, "\\BM.LVL;1"}, {0, "\\BM.OVL;1"}, {0, "\\BM.MOV;1"}},
     "BM.IDX",
     "BMPATH.BND"},
    {gPathEntriesPV,
     kMoviesPV,
     gBanksLevel11,
     "PESEQ.BSQ",
     32,
     2,
     "PV",
     15,
     1,
     {{0, "\\PV.LVL;1"}, {0, "\\PV.OVL;1"}, {0, "\\PV.MOV;1"}},
     "PV.IDX",
     "PVPATH.BND"},
    {gPathEntriesFD,
     kMoviesFD,
     gBanksLevel12,
     "FESEQ.BSQ",
     32,
     4,
     "FD",
     14,
     2,
     {{0, "\\FD.LVL;1"}, {0, "\\FD.OVL;1"}, {0, "\\FD.MOV;1"}},
     "FD.IDX",
     "FDPATH.BND"},
    {gPathEntriesBA,
     kMoviesBA,
     gBanksLevel13,
     "B2SEQ.BSQ",
     24,
     7,
     "BA",
     16,
     2,
     {{0, "\\BA.LVL;1"}, {0, "\\BA.OVL;1"}, {0, "\\BA.MOV;1"}},
     "BA.IDX",
     "BAPATH.BND"},
    {gPathEntriesBW,
     kMoviesBW,
     gBanksLevel14,
     "B3SEQ.BSQ",
     32,
     6,
     "BW",
     14,
     2,
     {{0, "\\BW.LVL;1"}, {0, "\\BW.OVL;1"}, {0, "\\BW.MOV;1"}},
     "BW.IDX",
     "BWPATH.BND"},
    {gPathEntriesTL,
     kMoviesTL,
     gBanksLevel15,
     "TLSEQ.BSQ",
     16,
     1,
     "TL",
     2,
     1,
     {{0, "\\TL.LVL;1"}, {0, "\\TL.OVL;1"}, {0, "\\TL.MOV;1"}},
     "TL.IDX",
     "TLPATH.BND"},
    {gPathEntriesCR,
     kMoviesCR,
     gBanksLevel16,
     "STSEQ.BSQ",
     16,
     0,
     "CR",
     2,
     0,
     {{0, "\\CR.LVL;1"}, {0, "\\CR.OVL;1"}, {0, "\\CR.MOV;1"}},
     "CR.IDX",
     "CRPATH.BND"},
};

// The level is tested first because the last test indexes kLevelInfo with it; && stops before that
// read when the level is out of range. Path 0 is refused, and pathCount itself is the last valid
// path.
bool LevelInfo_IsValidPath(int level, int path)
{
    return level >= 0 && level < kLevelCount && path >= 1 && path <= kLevelInfo[level].pathCount;
}

const PathEntry* LevelInfo_GetPathEntry(int level, int path)
{
    // Levels and paths come from map exits, save blocks and menus: anything outside the table is refused.
    if (!LevelInfo_IsValidPath(level, path)) {
        return nullptr;
    }
    // The path number is the index as it stands, with no 1 subtracted, so a path table needs an
    // entry in slot 0 that this lookup never hands out.
    return &kLevelInfo[level].paths[path];
}

// Finds a movie without a stored count by walking the table from entry 1 and giving up at the
// first null name. Level 0 with movie 5 returns STMV05.STR; movie 6 or movie 900 both stop at
// entry 6 and return null.
const MovieEntry* LevelInfo_GetMovie(int level, int movie)
{
    if (level < 0 || level >= kLevelCount || movie < 1) {
        return nullptr;
    }
    const MovieEntry* movies = kLevelInfo[level].movies;
    // Testing movies[movie] directly would read past the end of the array for large numbers. The
    // walk starts at 1 because the blank slot 0 also has a null name and would end it at once.
    for (int i = 1; i <= movie; ++i) {
        if (!movies[i].fileName) {
            return nullptr;
        }
    }
    return &movies[movie];
}

// Builds a camera's file name from the level code and the two numbers: level 1, path 2, camera 7
// gives MIP02C07.CAM. Levels that share a code share camera files, so level 7 yields the same
// names as level 4.
void LevelInfo_FormatCameraName(char* buffer, size_t size, int level, int path, int camera)
{
    if (!buffer || size == 0) {
        return;
    }
    // A bad level gives an empty string, so the caller still finds a terminated buffer.
    if (level < 0 || level >= kLevelCount) {
        buffer[0] = 0;
        return;
    }
    // With one- or two-digit numbers the name takes 12 characters plus the terminator, so the
    // buffer needs 13 bytes. A smaller one gets a cut but terminated name. %02d sets a minimum
    // width, so a number above 99 makes the name longer.
    std::snprintf(buffer, size, "%sP%02dC%02d.CAM", kLevelInfo[level].code, path, camera);
}
