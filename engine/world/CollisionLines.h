// The solid geometry of the current path: its collision lines plus spare slots for moving lines, with the
// segment cast, the neighbour search and the walk along a chain of lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Units.h"
#include "engine/world/PathTables.h"

enum class LineType : uint8_t {
    Floor = 0,
    WallA = 1,
    WallB = 2,
    Ceiling = 3,
    BgFloor = 4,
    BgWallA = 5,
    BgWallB = 6,
    BgCeiling = 7,
    Track = 8,
    BulletWall = 10,
    CarTrackA = 11,
    CarTrackB = 12,
    CarTrackC = 13,
    BgCarTrackA = 14,
    BgCarTrackB = 15,
    BgCarTrackC = 16,
    FlyerWall = 17,
    BgFlyerWall = 18,
    Platform = 32,   // answers the floor mask (32 mod 32 = 0)
    BgPlatform = 36, // answers the background floor mask
};

// Mask bit of a line type: 1 << (type mod 32).
inline constexpr uint32_t LineType_Mask(uint32_t type)
{
    return 1u << (type % 32);
}

inline constexpr uint32_t kLineMaskFloor = 0x1;
inline constexpr uint32_t kLineMaskWalls = 0x6;
inline constexpr uint32_t kLineMaskCeiling = 0x8;
inline constexpr uint32_t kLineMaskSolid = 0xF; // floor, walls and ceiling
inline constexpr uint32_t kLineMaskBgFloor = 0x10;
inline constexpr uint32_t kLineMaskBgWalls = 0x60;
inline constexpr uint32_t kLineMaskBgSolid = 0xF0;

// A line as the game uses it, decoded from the 20-byte record of the 'Path' data.
struct CollisionLine
{
    int16_t x1;
    int16_t y1;
    int16_t x2;
    int16_t y2;
    uint8_t type;
    uint8_t unused9;
    int16_t previous; // index of the line before, -1: search by end point
    int16_t next;     // index of the line after, -1: search by end point
    uint8_t extra[4]; // bytes 14-17, not read by the line code
    uint16_t length;  // whole units, for the flight-path movers

    bool IsEmpty() const { return x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0; }
    // Moves the 16.16 point by distance along the line (positive towards (x2, y2)), onto the neighbour
    // lines of gCollisionLines as far as needed. Returns the line it ends on, or null when the chain ends
    // (the point then keeps its last stored value).
    CollisionLine* MoveAlong(Fixed16* x, Fixed16* y, Fixed16 distance);
};

inline constexpr int32_t kCollisionSpareSlots = 40;
// Below this |D| a line counts as parallel to the cast.
inline constexpr int64_t kRaycastParallelThreshold = 256;
// Most lines a single MoveAlong may pass before it gives up on the chain.
inline constexpr int32_t kMoveAlongMaxLines = 256;

class CollisionLines
{
public:
    // Copies the path's lines from the 'Path' data and adds the empty spare slots. Failed() tells when
    // the data does not hold the lines the table promises or a link names no line.
    CollisionLines(const CollisionInfo* info, const uint8_t* pathData, size_t size);
    ~CollisionLines();
    CollisionLines(const CollisionLines&) = delete;
    CollisionLines& operator=(const CollisionLines&) = delete;

    bool Failed() const { return lines == nullptr; }
    const char* Error() const { return error_; }

    // Nearest hit of the segment with a line whose type is in mask: 1 and the line and point (16.16), or
    // 0 with *outLine null and the point untouched.
    int32_t Raycast(Fixed16 x1, Fixed16 y1, Fixed16 x2, Fixed16 y2, CollisionLine** outLine, Fixed16* outX,
                    Fixed16* outY, uint32_t mask) const;
    // The slot, or null for -1 or any index outside the table.
    CollisionLine* GetLine(int32_t index) const;
    CollisionLine* PrevLine(const CollisionLine* line) const;
    CollisionLine* NextLine(const CollisionLine* line) const;
    // A free spare slot holding the new line (links -1), or null when every spare slot is taken.
    CollisionLine* AddLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t type);
    int32_t IndexOf(const CollisionLine* line) const;

    CollisionLine* lines = nullptr;
    int32_t pathLineCount = 0;
    int32_t firstSpare = 0;
    int32_t totalSlots = 0;

private:
    const char* error_ = nullptr;
};

extern CollisionLines* gCollisionLines;

// Makes the table of a path into gCollisionLines (the old one is not deleted). Null when the allocation
// fails or the data is bad (the error is reported to the resource error log).
CollisionLines* CollisionLines_Create(const CollisionInfo* info, const uint8_t* pathData, size_t size);
// Empties the slot (null allowed) and returns it.
CollisionLine* CollisionLines_RemoveLine(CollisionLine* line);
