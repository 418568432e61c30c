// Helpers around the quick-save block: deleting the world before a load, the double-byte header texts, the
// block's checksum test, the save-list state and named save files.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/render/Vram.h"
#include "engine/resources/ResourceHeader.h"

#include <cstddef>
#include <cstdint>

// Waits for the loader, then deletes every object without ObjectFlag::Persistent (two passes).
void Objects_DeleteNonPersistent();

// "%03d:%02d" hours and minutes of play since gPlayStartFrame (30 frames a second).
void SaveTitle_FormatPlayTime(char* buffer, size_t size);
// The play time as 9 double-byte characters (18 bytes, no terminator).
void SaveTitle_WritePlayTime(uint8_t* destination);
// Exactly length characters as double-byte characters (2 * length bytes).
void SaveTitle_ToConsoleText(const char* text, uint8_t* destination, size_t length);
// The reverse for digits, letters and spaces, at most length characters, always terminated (destination holds
// length + 1 bytes).
void SaveTitle_FromConsoleText(const uint8_t* text, size_t textSize, char* destination, size_t length);
// True when the 32-bit sum of the 1,919 words from byte 516 equals the word at byte 512.
bool SaveBlock_Verify(const uint8_t* block);

struct SaveListState
{
    int16_t selected;
    int16_t value1;
    int16_t value2;
    int16_t iconFrame;
    int16_t count1;
    int16_t count2;
};
extern SaveListState gSaveList;
void SaveList_Reset();

// The save list's icons: a 12 x 256 area of 16-bit units holding 16 x 16 4-bit frames (three across a row of
// 16 lines per entry), a 256-colour slot holding each entry's 16 colours, a texture page and one sprite per entry
// for each buffer set.
inline constexpr int kSaveIconEntries = 15;
struct SaveIconPrims
{
    TPagePrim pages[2];
    SpriteP sprites[2 * kSaveIconEntries]; // entry k: sprites 2k and 2k + 1, one per buffer set
};
struct SaveIconState
{
    VramSlotRect rect;
    PaletteSlot palette;
    SaveIconPrims* prims = nullptr; // in the arena, where ordering tables can link them
    uint8_t frames[kSaveIconEntries] = {}; // frames uploaded for each entry; 0 is not drawn
};
extern SaveIconState gSaveIcons;
// Reserves the area and the colour slot and prepares the primitives; nothing when they are reserved already or
// either cannot be had (then nothing is kept).
void SaveIcons_Alloc();
void SaveIcons_Free();

// The icon a save's 512-byte header may carry: its frame count (1-3; any other value: none) at byte 2, 16 colours
// at byte 96 and 16 x 16 frames of 4-bit pixels (two a byte, the left one in the low half) from byte 128.
inline constexpr size_t kSaveHeaderSize = 512;
inline constexpr size_t kSaveIconCountOffset = 2;
inline constexpr size_t kSaveIconPaletteOffset = 96;
inline constexpr size_t kSaveIconFramesOffset = 128;
inline constexpr size_t kSaveIconFrameBytes = 128;
inline constexpr int kSaveIconMaxFrames = 3;
int SaveIcons_FrameCount(const uint8_t* header);
// The resource of the icon the game's saves carry: a header image as above ("SAVEICON.BAN").
inline constexpr uint32_t kSaveIconResourceType = ResourceType_Make("SvIc");
inline constexpr uint32_t kSaveIconResourceId = 1;
inline constexpr const char* kSaveIconFile = "SAVEICON.BAN";
// Uploads a header's icon for a list entry (colours and frames); an entry whose header has none is not drawn.
void SaveIcons_Upload(int entry, const uint8_t* header);
// The same from the first 512 bytes of name + ".sav"; nothing is drawn for a file that cannot be read.
void SaveIcons_UploadFile(int entry, const char* name);
void SaveIcons_Clear(int entry);
// Links the sprites of entries 0 to count - 1 at screen points (x[k], y[k]) into an ordering-table entry: each
// shows the frame of the list's animation counter (advanced once a call, wrapping after 23), the selected entry
// brighter than the others. buffer chooses the primitive set.
void SaveIcons_Draw(uint32_t* entry, const int16_t* x, const int16_t* y, int count, int selected, int buffer);
// Copies the icon part of a header image (size bytes; nothing when it holds no icon) into a block's header.
void SaveIcons_Stamp(uint8_t* block, const uint8_t* icon, size_t size);

// Save names typed by the player: letters, digits, space, '!', '-', '~' and '_', 1 to 20 characters, no device name.
// The file is name + ".sav" in the current directory; no such name can reach outside it.
inline constexpr size_t kSaveNameLength = 20;
bool SaveFile_IsValidName(const char* name);
bool SaveFile_IsNameChar(uint8_t c);
// A name read from the save directory's listing (without ".sav"): no separators, no "." or "..".
bool SaveFile_IsListedName(const char* name);
bool SaveFile_Exists(const char* name);
bool SaveFile_DeleteNamed(const char* name);
// The file a save is written to before it is renamed to its own name.
inline constexpr const char* kSaveTempName = "kivsave.tmp";
// The restart snapshot of the last continue point: its world record, the hero's record and the switches.
inline constexpr size_t kSnapshotWorldOffset = 580;
inline constexpr size_t kSnapshotHeroOffset = 644;
inline constexpr size_t kSnapshotSwitchesOffset = 860;
// True when the block holds a snapshot: a real level, path and camera and a hero record.
bool SaveFile_CheckSnapshot(const uint8_t* block);
// Reads name + ".sav" into gQuikSaveBlock. False, with the block untouched, for a bad name, a file that is not
// exactly 8,192 bytes or a block that cannot be read.
bool SaveFile_LoadNamed(const char* name);
// Writes gQuikSaveBlock to name + ".sav" through a temporary file; true when all 8,192 bytes were written.
// On failure the old file (if any) is left as it was.
bool SaveFile_SaveNamed(const char* name);
// Takes a block read from outside (a file or an 'NxtP' resource): exactly 8,192 bytes that pass the block
// check are copied into gQuikSaveBlock.
bool SaveFile_AcceptBlock(const uint8_t* bytes, size_t size);
// Why such a block is refused, or null when it would be taken.
const char* SaveFile_BlockError(const uint8_t* bytes, size_t size);
