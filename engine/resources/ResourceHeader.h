// The 16-byte header that starts every resource-heap block and every chunk of a resource file.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// Four-character type code with the first character in the lowest byte ('Anim' is stored as 41 6E 69 6D).
constexpr uint32_t ResourceType_Make(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) | (uint32_t(uint8_t(code[1])) << 8) | (uint32_t(uint8_t(code[2])) << 16) |
           (uint32_t(uint8_t(code[3])) << 24);
}

// Types the heap itself gives a meaning to.
inline constexpr uint32_t kResourceTypeFree = ResourceType_Make("Free");
inline constexpr uint32_t kResourceTypePend = ResourceType_Make("Pend");
inline constexpr uint32_t kResourceTypeEnd = ResourceType_Make("End!");

struct ResourceFlag
{
    enum : uint16_t {
        Locked = 0x0001,           // compaction never moves the block
        HeaderOnly = 0x0002,       // compaction carries only the header; the contents are scratch
        KeepOnFreeByType = 0x0004, // ResourceHeap_FreeAllOfType leaves the block alone
    };
};

// In-memory layout of a heap block header. Chunks read from files land on these bytes, so the file
// layout must equal this one; the splitter validates every header with the byte reader first.
struct ResourceHeader
{
    uint32_t size; // whole block, header included; a multiple of 4
    int16_t refCount;
    uint16_t flags;
    uint32_t type;
    uint32_t id;
};
static_assert(sizeof(ResourceHeader) == 16);
static_assert(std::endian::native == std::endian::little, "file bytes become headers in place");
static_assert(offsetof(ResourceHeader, size) == 0 && offsetof(ResourceHeader, refCount) == 4 &&
              offsetof(ResourceHeader, flags) == 6 && offsetof(ResourceHeader, type) == 8 &&
              offsetof(ResourceHeader, id) == 12);

inline constexpr uint32_t kResourceHeaderSize = 16;
