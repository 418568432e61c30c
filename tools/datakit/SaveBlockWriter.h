// Writes quick-save blocks (8,192 bytes) from a small description, and 'NxtP' save files that carry one.
#pragma once

#include <cstdint>
#include <vector>

struct SaveBlockDesc
{
    int32_t nextObjectId = 1;
    int32_t frameCounter = 0;
    int16_t level = 1;
    int16_t path = 1;
    int16_t camera = 1;
    uint8_t rescueIndex = 0;
    int16_t tessuksRescued = 0;
    int16_t tessuksKilled = 0;
    std::vector<uint8_t> switches;             // bytes for switches 0.. (the rest 0)
    std::vector<std::vector<uint8_t>> objects; // object records, each beginning with its u16 type
    std::vector<uint16_t> recordWords;         // map-record words after the terminator
    bool terminate = true;                     // write the u32 0 after the object records
};

// The block; records that would pass the 8,192 bytes are cut off (for fixtures that want a bad block).
std::vector<uint8_t> SaveBlockWriter_Write(const SaveBlockDesc& desc);
// An object record: type, then the payload bytes.
std::vector<uint8_t> SaveBlockWriter_Record(uint16_t type, const std::vector<uint8_t>& payload);
// A level-skip or attract save: a resource file whose 'NxtP' resource 0 is the block.
std::vector<uint8_t> SaveBlockWriter_NxtPFile(const std::vector<uint8_t>& block);

// A save header image carrying an icon: its frames (16 x 16 colour indices 0-15, row by row; at most three) and
// 16 colours (16-bit video-memory colours, 0 transparent). The rest of the 512 bytes is 0.
std::vector<uint8_t> SaveBlockWriter_IconHeader(const std::vector<std::vector<uint8_t>>& frames,
                                                const std::vector<uint16_t>& colours);
// The resource file the game's saves take their icon from ("SAVEICON.BAN", 'SvIc' 1).
std::vector<uint8_t> SaveBlockWriter_IconFile(const std::vector<uint8_t>& header);
