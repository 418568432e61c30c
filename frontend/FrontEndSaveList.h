// The list of the named save files in the current directory, shared by the menu's load page and the pause menu.
#pragma once

#include <cstdint>

inline constexpr int kSaveListCapacity = 128;
inline constexpr int kSaveShownLength = 20;

struct FrontEndSave
{
    char shown[32];      // the name without ".sav", cut to 20 characters for the list
    char fileName[260];  // the whole name without ".sav": the file that is opened
    int32_t writeTime;
};

struct FrontEndSaveList
{
    FrontEndSave entries[kSaveListCapacity];
    int32_t count;
    int32_t shownPosition; // the entry the list is centred on and a confirm loads; -1 when empty
    int32_t cursor;
};

extern FrontEndSaveList gFrontEndSaves;

// Lists the newest 128 "*.sav" files (no directories, no bare ".sav"), newest first and by name when equal.
void FrontEnd_ScanSaves();
// Reads the entry's file into a scratch block and takes it only when it is a whole, valid save block.
bool FrontEnd_LoadSave(const FrontEndSave& save);
