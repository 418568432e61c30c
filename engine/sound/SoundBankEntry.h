// One row of a level's sound-bank list: the bank's header and body files and, while it is open, its bank
// number and loaded header block.
#pragma once

#include <cstdint>

#include "engine/resources/ResourceHeap.h"

struct SoundBankEntry
{
    const char* headerFile; // such as "MINES.VH"; null ends the list
    const char* bodyFile;   // such as "MINES.VB"
    int32_t bankNumber;     // -1 while closed
    ResourceHandle header;
};
