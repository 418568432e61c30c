// Quick-save block and 'NxtP' file writer.
#include "tools/datakit/SaveBlockWriter.h"

#include "tools/datakit/ResourceFileWriter.h"

#include <algorithm>

namespace {

// Lays out save data with numbers low byte first, through two helpers that store at a given offset
// without a bounds check, so callers must keep offsets in range. The block writer fills fields at
// fixed places, then lets object records, terminator and record words follow one another from a
// running position. The remaining functions build one record or an icon header, or wrap finished
// bytes as a resource file.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}

} // namespace

std::vector<uint8_t> SaveBlockWriter_Write(const SaveBlockDesc& desc)
{
    std::vector<uint8_t> b(8192, 0);
    Put32(b, 512, uint32_t(desc.nextObjectId));
    const size_t w = 516;
    Put32(b, w + 0, uint32_t(desc.frameCounter));
    Put16(b, w + 4, uint16_t(desc.level));
    Put16(b, w + 6, uint16_t(desc.path));
    Put16(b, w + 8, uint16_t(desc.camera));
    Put16(b, w + 18, uint16_t(desc.tessuksRescued));
    Put16(b, w + 20, uint16_t(desc.tessuksKilled));
    b[w + 44] = desc.rescueIndex;
    std::copy_n(desc.switches.begin(), std::min<size_t>(desc.switches.size(), 256), b.begin() + 1116);
    // Records start right after the 256 switch bytes (1116 + 256 = 1372), which leaves 6,820 bytes
    // for everything of varying length.
    size_t pos = 1372;
    for (const auto& record : desc.objects) {
        for (uint8_t byte : record) {
            if (pos >= b.size()) {
                return b;
            }
            b[pos++] = byte;
        }
    }
    if (desc.terminate) {
        // A terminator that does not fit whole is left out, and the record words with it; the last
        // bytes, three at most, stay 0.
        if (pos + 4 > b.size()) {
            return b;
        }
        Put32(b, pos, 0);
        pos += 4;
    } else {
        // Fill the rest so that no zero word can stand for the terminator.
        for (size_t i = pos; i < b.size(); ++i) {
            b[i] = 0xEE;
        }
        return b;
    }
    for (uint16_t word : desc.recordWords) {
        if (pos + 2 > b.size()) {
            break;
        }
        Put16(b, pos, word);
        pos += 2;
    }
    return b;
}

std::vector<uint8_t> SaveBlockWriter_Record(uint16_t type, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> r(payload.size() + 2);
    r[0] = uint8_t(type);
    r[1] = uint8_t(type >> 8);
    std::copy(payload.begin(), payload.end(), r.begin() + 2);
    return r;
}

std::vector<uint8_t> SaveBlockWriter_NxtPFile(const std::vector<uint8_t>& block)
{
    ResourceFileWriter file;
    file.Add("NxtP", 0, block);
    return file.Bytes();
}

std::vector<uint8_t> SaveBlockWriter_IconHeader(const std::vector<std::vector<uint8_t>>& frames,
                                                const std::vector<uint16_t>& colours)
{
    std::vector<uint8_t> header(512, 0);
    const size_t count = std::min<size_t>(frames.size(), 3);
    header[2] = uint8_t(count);
    for (size_t i = 0; i < colours.size() && i < 16; ++i) {
        header[96 + 2 * i] = uint8_t(colours[i]);
        header[97 + 2 * i] = uint8_t(colours[i] >> 8);
    }
    for (size_t f = 0; f < count; ++f) {
        // Two pixels share a byte, the first in the low four bits: indices 1 and 2 give 0x21. A
        // full frame takes 128 bytes, so three frames from offset 128 end exactly at 512.
        for (size_t p = 0; p + 1 < frames[f].size() && p < 256; p += 2) {
            header[128 + 128 * f + p / 2] = uint8_t((frames[f][p] & 15) | (frames[f][p + 1] & 15) << 4);
        }
    }
    return header;
}

std::vector<uint8_t> SaveBlockWriter_IconFile(const std::vector<uint8_t>& header)
{
    ResourceFileWriter file;
    file.Add("SvIc", 1, header);
    return file.Bytes();
}
