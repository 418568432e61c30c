// Little-endian fields of a quick-save record, read and written by byte offset.
#pragma once

#include "PSXEmu/ByteReader.h"

#include <cstddef>
#include <cstdint>

namespace SaveRecordFields {

inline void Put16(uint8_t* b, size_t at, int32_t v)
{
    StoreLE16(b + at, uint16_t(v));
}
inline void Put32(uint8_t* b, size_t at, int32_t v)
{
    StoreLE32(b + at, uint32_t(v));
}
inline int16_t Get16(const uint8_t* b, size_t at)
{
    return int16_t(LoadLE16(b + at));
}
inline int32_t Get32(const uint8_t* b, size_t at)
{
    return int32_t(LoadLE32(b + at));
}

} // namespace SaveRecordFields
