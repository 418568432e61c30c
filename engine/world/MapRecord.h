// Placement records of a path: a view of one record's bytes inside a 'Path' resource, record ids and the
// functions that keep a record's flags and state byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "PSXEmu/ByteReader.h"
#include "engine/world/MapRecordType.h"

struct MapRecordFlag
{
    enum : uint8_t {
        Created = 0x01,
        Done = 0x02,
        LastInCell = 0x04,
    };
};

// Bits 0-15: offset of the record from the start of its path's record area; bits 16-23 level; 24-31 path.
using MapRecordId = uint32_t;

inline constexpr MapRecordId MapRecordId_Make(uint32_t level, uint32_t path, uint32_t offset)
{
    return ((path * 256 + level) * 65536) + (offset & 0xFFFF);
}
inline constexpr uint32_t MapRecordId_Level(MapRecordId id)
{
    return (id >> 16) & 0xFF;
}
inline constexpr uint32_t MapRecordId_Path(MapRecordId id)
{
    return id >> 24;
}
inline constexpr uint32_t MapRecordId_Offset(MapRecordId id)
{
    return id & 0xFFFF;
}

inline constexpr uint32_t kMapRecordHeaderSize = 16;

inline constexpr int16_t kMapRectReach = 24000;

struct MapRect
{
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

// One record in place. The view carries the record's size (its validated length), so the type-specific
// fields of a short record read as 0 instead of reaching into the next record or past the resource.
// The bytes live in a movable heap block: a view is valid until the next compaction.
class MapRecord
{
public:
    MapRecord() = default;
    MapRecord(std::nullptr_t) {}
    MapRecord(uint8_t* bytes, uint32_t size) : bytes_(size >= kMapRecordHeaderSize ? bytes : nullptr), size_(size) {}

    explicit operator bool() const { return bytes_ != nullptr; }
    bool operator==(const MapRecord& other) const { return bytes_ == other.bytes_; }
    bool operator==(std::nullptr_t) const { return bytes_ == nullptr; }
    uint8_t* Bytes() const { return bytes_; }
    uint32_t Size() const { return bytes_ ? size_ : 0; }

    uint8_t flags() const { return U8(0); }
    void SetFlags(uint8_t value) { SetU8(0, value); }
    uint8_t state() const { return U8(1); }
    void SetState(uint8_t value) { SetU8(1, value); }
    uint16_t length() const { return U16(2); }
    MapRecordType type() const { return MapRecordType(U32(4)); }
    // Corners are kept within kMapRectReach, far beyond any path, so that the classes can shift them to 16.16
    // and add their offsets without overflow.
    MapRect rect() const { return MapRect{Corner(8), Corner(10), Corner(12), Corner(14)}; }
    // Flags in the low byte, state in the high byte: the word the quick save keeps.
    uint16_t FlagsAndState() const { return U16(0); }
    void SetFlagsAndState(uint16_t word)
    {
        SetU8(0, uint8_t(word));
        SetU8(1, uint8_t(word >> 8));
    }
    bool Has(uint8_t flag) const { return (flags() & flag) != 0; }

    // Fields by byte offset from the start of the record; 0 outside the record.
    uint8_t U8(uint32_t offset) const { return Fits(offset, 1) ? bytes_[offset] : 0; }
    int16_t S16(uint32_t offset) const { return int16_t(U16(offset)); }
    int16_t Corner(uint32_t offset) const
    {
        const int16_t v = S16(offset);
        return v > kMapRectReach ? kMapRectReach : v < -kMapRectReach ? int16_t(-kMapRectReach) : v;
    }
    uint16_t U16(uint32_t offset) const { return Fits(offset, 2) ? LoadLE16(bytes_ + offset) : 0; }
    int32_t S32(uint32_t offset) const { return int32_t(U32(offset)); }
    uint32_t U32(uint32_t offset) const { return Fits(offset, 4) ? LoadLE32(bytes_ + offset) : 0; }
    void SetU8(uint32_t offset, uint8_t value)
    {
        if (Fits(offset, 1)) {
            bytes_[offset] = value;
        }
    }
    void SetU16(uint32_t offset, uint16_t value)
    {
        if (Fits(offset, 2)) {
            StoreLE16(bytes_ + offset, value);
        }
    }

private:
    bool Fits(uint32_t offset, uint32_t n) const { return bytes_ && offset <= size_ && n <= size_ - offset; }

    uint8_t* bytes_ = nullptr;
    uint32_t size_ = 0;
};

// Sets the Created and Done marks of a record of the current level from bit 0 of created and done (other
// flag bits kept), and its state byte unless state is -1. Works for any path whose 'Path' resource is
// resident; ids of other levels, of absent paths or that name no record change nothing.
void MapRecord_SetState(MapRecordId id, int32_t state, int32_t created, int32_t done);
// Clears the state byte and the Created and Done marks of every record of that path of the current level.
void MapRecord_ResetPath(int32_t path);

// The 256 switches, then the flag-and-state word of every record of every resident path of the current level
// (paths in order, cells in index order); a Created record is stored with its Created and Done bits clear.
// Returns the bytes written, or -1 when the buffer is too small (nothing is written then).
int32_t MapRecord_SaveLevelFlags(uint8_t* buffer, size_t size);
// Writes the switches and words back in the same order. A cell ends at a word with bit 2 set or at its last
// record; the LastInCell bits of the data are kept, so a save of other data cannot break the record chains.
// False when the buffer ends early (what was read stays applied).
bool MapRecord_LoadLevelFlags(const uint8_t* buffer, size_t size);
