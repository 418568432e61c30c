// The door sheets ('Anim' 2012). Each level's doors read their own frame sets (the mines' 8692 and 8704 at
// 77 x 69, the works' 5436 and 5448 at 67 x 62, the depot's 7636 and 7648 at 62 x 70, the brewery's 6224 and
// 6236 at 64 x 68, the barracks' 5652 and 5664 (6604 and 6616 in its area 108) and the bone vale's 6304 and 6316),
// and the sheet a door finds may be another level's still in memory, so every sheet carries every row, drawn in
// its own look: the mines' shutter ("DOOR.BAN"), the works' barred gate ("SVZDOOR.BAN"), the depot's plank doors
// ("FDDOOR.BAN", which level 12 reads too), the brewery's ("BRDOOR.BAN"), the barracks' ("BADOOR.BAN",
// "SHDOOR.BAN") and the bone vale's ("BWDOOR.BAN").
#pragma once

#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

// The works' and the depot's rows of the mines' sheet, as shutters drawn with the mines' palette entries: a stone
// ramp and a blue ramp of that many shades.
void SampleDoorSheets_AddToMinesSheet(ArtAnim* minesSheet, uint8_t ink, uint8_t stone, uint8_t blue, int shades);
bool SampleDoorSheets_Works(SampleFiles* out, std::string* error);
bool SampleDoorSheets_Depot(SampleFiles* out, std::string* error);
bool SampleDoorSheets_Brewery(SampleFiles* out, std::string* error);
// The level list's rooms in the barracks (its two sheets) and the bone vale, with their own rows too.
bool SampleDoorSheets_Barracks(SampleFiles* out, std::string* error);
bool SampleDoorSheets_BoneVale(SampleFiles* out, std::string* error);
