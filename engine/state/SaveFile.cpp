// Save-file helpers: world deletion before a load, double-byte titles, the checksum test and named saves.
#include "engine/state/SaveFile.h"

#include "PSXEmu/Arena.h"
#include "PSXEmu/ByteReader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/PtrArrayIter.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/state/QuikSave.h"
#include "engine/world/LevelInfo.h"
#include "PSXEmu/LIBGPU.h"
#include "platform/faults.h"
#include "platform/winapi.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

// Moves the 8,192-byte world block between memory and named .sav files, converts header texts to
// and from double-byte characters and shows the icons that saves carry. A load runs from name
// check to file read, block check and copy into gQuikSaveBlock; rebuilding the world from that
// block is QuikSave's work. A save goes the other way, through a temporary file. The icon
// functions share gSaveIcons: SaveIcons_Alloc must have succeeded before an upload or a draw has
// any effect, and gSaveList.iconFrame steps their animation.
SaveListState gSaveList = {-1, -1, -1, 0, 0, 0};
SaveIconState gSaveIcons;

namespace {

void PutPair(uint8_t* at, uint8_t first, uint8_t second)
{
    at[0] = first;
    at[1] = second;
}

// Writes the two-byte Shift-JIS full-width form. Digits and capitals sit 31 above ASCII in the
// second byte ('A', 65, gives 0x60), small letters 32 above ('a', 97, gives 0x81). Whatever has no
// case here, such as '-' or '!', becomes the full-width space, so it does not survive a round
// trip.
void ToConsoleChar(char c, uint8_t* at)
{
    if (c >= '0' && c <= '9') {
        PutPair(at, 0x82, uint8_t(c + 31));
    } else if (c >= 'A' && c <= 'Z') {
        PutPair(at, 0x82, uint8_t(c + 31));
    } else if (c >= 'a' && c <= 'z') {
        PutPair(at, 0x82, uint8_t(c + 32));
    } else if (c == ':') {
        PutPair(at, 0x81, 0x46);
    } else if (c == '"') {
        PutPair(at, 0x81, 0x67);
    } else {
        PutPair(at, 0x81, 0x40);
    }
}

} // namespace

void Objects_DeleteNonPersistent()
{
    if (gResourceLoader) {
        gResourceLoader->WaitUntilIdle(0);
    }
    // The second pass walks the list again from a new iterator, for non-persistent objects still
    // in it after the first.
    for (int pass = 0; pass < 2; ++pass) {
        PtrArrayIter it(gObjectList);
        while (auto* object = static_cast<GameObject*>(it.Next())) {
            if (!object->Has(ObjectFlag::Persistent)) {
                // Taken off the list before it is destroyed, so the list holds no pointer to the
                // object while Destroy runs.
                it.RemoveCurrent();
                object->Destroy(1);
            }
        }
    }
}

void SaveTitle_FormatPlayTime(char* buffer, size_t size)
{
    const int32_t frames = gFrameCounter - gPlayStartFrame;
    // 30 frames times 60 seconds make 1,800 frames a minute. 200,000 frames are 111 minutes,
    // printed as "001:51"; the hours start again at 000 after 999.
    const int32_t minutes = frames / 1800;
    std::snprintf(buffer, size, "%03d:%02d", int(minutes / 60 % 1000), int(minutes % 60));
}

void SaveTitle_WritePlayTime(uint8_t* destination)
{
    char text[16];
    SaveTitle_FormatPlayTime(text, sizeof text);
    // The usual text is six characters ("001:51"), so three full-width spaces fill the field and
    // all 18 bytes are written.
    for (size_t i = 0; i < 9; ++i) {
        // A negative play time would be longer than nine characters; the rest is cut.
        ToConsoleChar(i < std::strlen(text) ? text[i] : ' ', destination + 2 * i);
    }
}

void SaveTitle_ToConsoleText(const char* text, uint8_t* destination, size_t length)
{
    // A null text counts as empty and gives a field of spaces; a text longer than length is cut.
    const size_t n = text ? std::strlen(text) : 0;
    for (size_t i = 0; i < length; ++i) {
        ToConsoleChar(i < n ? text[i] : ' ', destination + 2 * i);
    }
}

void SaveTitle_FromConsoleText(const uint8_t* text, size_t textSize, char* destination, size_t length)
{
    size_t out = 0;
    ByteReader in(text, textSize);
    // The first byte decides for the whole text: with its high bit set, everything is read as
    // pairs, otherwise as plain bytes. An empty input takes the plain branch and gives an empty
    // string.
    if (in.Has(1) && (text[0] & 0x80)) {
        while (out < length && in.Has(2)) {
            const uint8_t first = in.U8();
            if (first == 0) {
                break;
            }
            const uint8_t second = in.U8();
            // Stays '-' for a lead byte other than 0x81 and 0x82, so an unknown character still
            // takes one place in the result.
            char c = '-';
            if (first == 0x82) {
                if ((second >= 0x4F && second <= 0x58) || (second >= 0x60 && second <= 0x79)) {
                    // Undoes ToConsoleChar: 0x60 - 31 is 65, 'A'. Small letters have their own
                    // range because their offset is 32.
                    c = char(second - 31);
                } else if (second >= 0x81 && second <= 0x9A) {
                    c = char(second - 32);
                } else {
                    c = ' ';
                }
            } else if (first == 0x81) {
                c = second == 0x46 ? ':' : (second == 0x67 ? '"' : ' ');
            }
            destination[out++] = c;
        }
    } else {
        while (out < length && in.Has(1)) {
            const uint8_t c = in.U8();
            if (c == 0) {
                break;
            }
            destination[out++] = char(c);
        }
    }
    destination[out] = 0;
}

// The words run from byte 516 to the block's end (516 + 4 * 1919 = 8192) and the sum wraps at 32
// bits. The first 512 bytes are outside it, so stamping an icon into the header does not change
// the result.
bool SaveBlock_Verify(const uint8_t* block)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < 1919; ++i) {
        sum += LoadLE32(block + 516 + 4 * i);
    }
    return sum == LoadLE32(block + 512);
}

void SaveList_Reset()
{
    gSaveList = SaveListState{-1, -1, -1, 0, 0, 0};
}

bool SaveFile_IsValidName(const char* name)
{
    if (!name) {
        return false;
    }
    const size_t n = std::strlen(name);
    if (n == 0 || n > kSaveNameLength) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!SaveFile_IsNameChar(uint8_t(name[i]))) {
            return false;
        }
    }
    // Names of devices on some hosts: "NUL.sav" would be no file there.
    char upper[8] = {};
    // Takes the first word in capitals, at most seven characters. "con 1" gives "CON" and is
    // refused; "CONSOLES" is cut off in mid-word, so the test below skips it.
    size_t stem = 0;
    while (stem < n && stem < sizeof upper - 1 && name[stem] != ' ') {
        upper[stem] = char(std::toupper(uint8_t(name[stem])));
        ++stem;
    }
    if (stem == n || name[stem] == ' ') {
        upper[stem] = 0;
        for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
            if (std::strcmp(upper, device) == 0) {
                return false;
            }
        }
        // Only the digits 1 to 9 make a device name: "com5" is refused, "com0" passes.
        if (stem == 4 && (std::strncmp(upper, "COM", 3) == 0 || std::strncmp(upper, "LPT", 3) == 0) &&
            upper[3] >= '1' && upper[3] <= '9') {
            return false;
        }
    }
    return true;
}

bool SaveFile_IsNameChar(uint8_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '!' || c == '~' || c == '_';
}

// Looser than SaveFile_IsValidName: dots and bytes above 127 pass. A listed file can therefore be
// tested for, deleted or have its icon shown under a name that SaveFile_LoadNamed refuses.
bool SaveFile_IsListedName(const char* name)
{
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        return false;
    }
    for (const char* c = name; *c; ++c) {
        // The cast keeps bytes above 127 from counting as negative, and so as control characters,
        // where char is signed.
        if (*c == '/' || *c == '\\' || *c == ':' || uint8_t(*c) < 32) {
            return false;
        }
    }
    return std::strlen(name) < 250;
}

bool SaveFile_Exists(const char* name)
{
    // The name check comes first, so a null name never reaches std::string.
    return SaveFile_IsListedName(name) && kiv_access((std::string(name) + ".sav").c_str(), 0) == 0;
}

bool SaveFile_DeleteNamed(const char* name)
{
    return SaveFile_IsListedName(name) && kiv_remove((std::string(name) + ".sav").c_str()) == 0;
}

bool SaveFile_CheckSnapshot(const uint8_t* block)
{
    if (!block) {
        return false;
    }
    const uint8_t* world = block + kSnapshotWorldOffset;
    const int16_t level = int16_t(LoadLE16(world + 4));
    const int16_t path = int16_t(LoadLE16(world + 6));
    const int16_t camera = int16_t(LoadLE16(world + 8));
    // The numbers are signed, so values below 1 are caught here; an all-zero snapshot already
    // fails on its path.
    if (path < 1 || camera < 1 || camera > 99 || !LevelInfo_IsValidPath(level, path)) {
        return false;
    }
    // Byte 44 of the world record has to be an index into the 21 rescue counters, 0 to 20.
    if (world[44] >= kRescueCounterCount) {
        return false;
    }
    // The hero's record, written by himself: a zero snapshot holds none.
    return LoadLE16(block + kSnapshotHeroOffset) == uint16_t(ObjectType::Kiv);
}

// The size is tested first because QuikSave_CheckBlock is given no length and has to rely on a
// full block. The result is a fixed text that the caller must not free.
const char* SaveFile_BlockError(const uint8_t* bytes, size_t size)
{
    if (!bytes || size != kQuikSaveBlockSize) {
        return "save block of the wrong size refused";
    }
    return QuikSave_CheckBlock(bytes);
}

bool SaveFile_AcceptBlock(const uint8_t* bytes, size_t size)
{
    if (const char* error = SaveFile_BlockError(bytes, size)) {
        Resource_ReportError("SaveFile", error);
        return false;
    }
    // memmove allows bytes to be gQuikSaveBlock itself or to overlap it. A refused block returns
    // earlier, so the old contents stay.
    std::memmove(gQuikSaveBlock, bytes, kQuikSaveBlockSize);
    return true;
}

bool SaveFile_LoadNamed(const char* name)
{
    if (!SaveFile_IsValidName(name)) {
        return false;
    }
    const std::string path = std::string(name) + ".sav";
    FILE* file = kiv_fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    // One byte larger than a block, so a file that is too long reads as 8,193 bytes and is refused
    // by its size instead of being cut to fit.
    static uint8_t bytes[kQuikSaveBlockSize + 1];
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    return SaveFile_AcceptBlock(bytes, got);
}

bool SaveFile_SaveNamed(const char* name)
{
    if (!SaveFile_IsValidName(name)) {
        return false;
    }
    // Written aside and renamed over the old file, so that a write that fails leaves the old save whole.
    const std::string path = std::string(name) + ".sav";
    FILE* file = kiv_fopen(kSaveTempName, "wb");
    if (!file) {
        return false;
    }
    size_t put = std::fwrite(gQuikSaveBlock, 1, kQuikSaveBlockSize, file);
    if (Fault_Hit("SaveFile.Write")) {
        put = 0; // the disk is full
    }
    // Flush and close are both run before the results are tested, so the file is closed even after
    // a short write, and errors that appear only when buffered data goes out are still noticed.
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    // The rename comes last in the chain and is tried only when all earlier steps succeeded, so an
    // incomplete file never replaces the old save.
    if (put != kQuikSaveBlockSize || !flushed || !closed || kiv_rename(kSaveTempName, path.c_str()) != 0) {
        kiv_remove(kSaveTempName);
        Resource_ReportError("SaveFile", "save file could not be written; the old one is kept");
        return false;
    }
    return true;
}

void SaveIcons_Alloc()
{
    // A set prims pointer stands for all three reservations: area, colours and primitives are held
    // together or not at all.
    if (gSaveIcons.prims) {
        return;
    }
    // Built in a local copy and stored in gSaveIcons only at the end; each failure gives back what
    // was taken before it.
    SaveIconState icons;
    if (!Vram_Alloc16(12, 256, &icons.rect)) {
        return;
    }
    if (!Palette_Alloc(&icons.palette, 256)) {
        Vram_Free(icons.rect);
        return;
    }
    icons.prims = Arena_As<SaveIconPrims>(Arena_Alloc(uint32_t(sizeof(SaveIconPrims)), 16));
    if (!icons.prims) {
        Palette_Free(icons.palette);
        Vram_Free(icons.rect);
        return;
    }
    const TPageWord page = MakeTPage(0, 0, icons.rect.x, icons.rect.y);
    for (TPagePrim& p : icons.prims->pages) {
        SetTPagePrim(&p, 0, 0, page);
    }
    for (int i = 0; i < 2 * kSaveIconEntries; ++i) {
        SpriteP& s = icons.prims->sprites[i];
        const int entry = i / 2;
        InitSprite(&s);
        s.c.r = s.c.g = s.c.b = 128;
        s.w = 16;
        s.h = 16;
        // A texture page is 64 units wide and a unit holds four 4-bit pixels: an area at x = 76
        // starts at u = 12 * 4 = 48. The whole area must lie within one page, as u is a single
        // byte.
        s.u = uint8_t((icons.rect.x % 64) * 4);
        s.v = uint8_t(icons.rect.y + 16 * entry);
        s.clut = MakeClut(icons.palette.x + 16 * entry, icons.palette.y);
    }
    gSaveIcons = icons;
}

void SaveIcons_Free()
{
    if (!gSaveIcons.prims) {
        return;
    }
    Arena_Free(Arena_AddrOf(gSaveIcons.prims));
    Palette_Free(gSaveIcons.palette);
    Vram_Free(gSaveIcons.rect);
    // Clears the pointer and the frame counts, so a second call does nothing and no entry is
    // drawn.
    gSaveIcons = SaveIconState{};
}

int SaveIcons_FrameCount(const uint8_t* header)
{
    const int frames = header ? header[kSaveIconCountOffset] : 0;
    // A count above three is not cut down to three but means no icon, which keeps every frame read
    // inside the 512-byte header (128 + 3 * 128 = 512).
    return frames >= 1 && frames <= kSaveIconMaxFrames ? frames : 0;
}

void SaveIcons_Clear(int entry)
{
    if (entry >= 0 && entry < kSaveIconEntries) {
        gSaveIcons.frames[entry] = 0;
    }
}

void SaveIcons_Upload(int entry, const uint8_t* header)
{
    if (!gSaveIcons.prims || entry < 0 || entry >= kSaveIconEntries) {
        return;
    }
    const int frames = SaveIcons_FrameCount(header);
    // Stored even when it is zero, so an entry reused for a save without an icon stops showing the
    // old one.
    gSaveIcons.frames[entry] = uint8_t(frames);
    if (frames == 0) {
        return;
    }
    uint16_t colours[16];
    for (int i = 0; i < 16; ++i) {
        colours[i] = LoadLE16(header + kSaveIconPaletteOffset + 2 * i);
    }
    const PaletteSlot slot{int16_t(gSaveIcons.palette.x + 16 * entry), gSaveIcons.palette.y, 16};
    Palette_Upload(slot, colours, nullptr);
    // A 16-pixel row of 4-bit pixels is four 16-bit units, copied as they are (they are no colours).
    for (int f = 0; f < frames; ++f) {
        uint16_t units[64];
        const uint8_t* frame = header + kSaveIconFramesOffset + kSaveIconFrameBytes * size_t(f);
        for (int i = 0; i < 64; ++i) {
            units[i] = LoadLE16(frame + 2 * i);
        }
        // Frames lie side by side and entries one below the other: frame 1 of entry 2 goes to x +
        // 4, y + 32.
        const VramRect rect{int16_t(gSaveIcons.rect.x + 4 * f), int16_t(gSaveIcons.rect.y + 16 * entry), 4, 16};
        LoadImage(rect, reinterpret_cast<const NativePixel*>(units));
    }
}

void SaveIcons_UploadFile(int entry, const char* name)
{
    // Cleared first, so each early return below, and a file shorter than a header, leaves the
    // entry undrawn.
    SaveIcons_Clear(entry);
    if (!SaveFile_IsListedName(name)) {
        return;
    }
    const std::string path = std::string(name) + ".sav";
    FILE* file = kiv_fopen(path.c_str(), "rb");
    if (!file) {
        return;
    }
    uint8_t header[kSaveHeaderSize];
    const size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    if (got == sizeof header) {
        SaveIcons_Upload(entry, header);
    }
}

void SaveIcons_Draw(uint32_t* entry, const int16_t* x, const int16_t* y, int count, int selected, int buffer)
{
    SaveIconPrims* prims = gSaveIcons.prims;
    if (!prims || !entry) {
        return;
    }
    const int counter = gSaveList.iconFrame;
    gSaveList.iconFrame = int16_t(counter >= 23 ? 0 : counter + 1);
    bool any = false;
    for (int k = 0; k < count && k < kSaveIconEntries; ++k) {
        const int frames = gSaveIcons.frames[k];
        if (frames == 0) {
            continue;
        }
        // Only the set chosen by buffer is changed; a list built from the other set keeps its
        // values.
        SpriteP& s = prims->sprites[2 * k + (buffer & 1)];
        s.x = x[k];
        s.y = y[k];
        // Spreads an icon's frames evenly over 24 calls: three frames last eight calls each, two
        // last twelve. At counter 17 with three frames, 17 * 3 / 24 is 2, so u moves 32 pixels to
        // the third frame.
        s.u = uint8_t((gSaveIcons.rect.x % 64) * 4 + 16 * (counter * frames / 24));
        s.c.r = s.c.g = s.c.b = uint8_t(k == selected ? 159 : 95);
        AddPrimToList(entry, &s);
        any = true;
    }
    // Linked last, so drawn first: the sprites take their pixels from the icon area's page.
    if (any) {
        AddPrimToList(entry, &prims->pages[buffer & 1]);
    }
}

void SaveIcons_Stamp(uint8_t* block, const uint8_t* icon, size_t size)
{
    if (!block || !icon || size < kSaveHeaderSize || SaveIcons_FrameCount(icon) == 0) {
        return;
    }
    block[kSaveIconCountOffset] = icon[kSaveIconCountOffset];
    // Copies bytes 96 to 511, colours and frames. The camera name at byte 32 and the play time in
    // bytes 50 to 67 lie before them and are kept.
    std::memcpy(block + kSaveIconPaletteOffset, icon + kSaveIconPaletteOffset,
                kSaveHeaderSize - kSaveIconPaletteOffset);
}
