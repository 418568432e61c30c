// Map record bytes for effect tests: the shared header with the rectangle, then the fields of a record layout.
#pragma once

#include "PSXEmu/ByteReader.h"
#include "engine/world/MapRecord.h"
#include "tools/datakit/PathWriter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

template <class Fields>
std::vector<uint8_t> RecordBytes(MapRecordType type, MapRect rect, const Fields& fields, uint32_t size = 0)
{
    const PathRecordDesc desc = PathRecord_Of(type, rect, fields);
    // Sized once and copied into: an insert at the end makes GCC 12 see a copy past the 16 bytes.
    std::vector<uint8_t> bytes(16 + desc.fields.size(), 0);
    std::copy(desc.fields.begin(), desc.fields.end(), bytes.begin() + 16);
    StoreLE16(&bytes[8], uint16_t(rect.left));
    StoreLE16(&bytes[10], uint16_t(rect.top));
    StoreLE16(&bytes[12], uint16_t(rect.right));
    StoreLE16(&bytes[14], uint16_t(rect.bottom));
    if (bytes.size() < size) {
        bytes.resize(size, 0);
    }
    return bytes;
}
