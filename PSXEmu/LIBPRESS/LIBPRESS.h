// Movie-frame decoding library of the console interface: decoder reset and tables, the completion callback, and the
// run-length block decoding (dequantisation and 8x8 inverse transform) in software.
#pragma once

#include "PSXEmu/PSXEMU.h"

#include <cstdint>

inline constexpr uint16_t kMdecEndOfBlock = 0xFE00;
inline constexpr uint32_t kMdecBlockTag = 0x3800;
inline constexpr int32_t kMdecRefused = -11;
inline constexpr uint32_t kMdecQuantCommand = 0x40000001;
inline constexpr uint32_t kMdecScaleCommand = 0x60000000;
inline constexpr uint32_t kMdecResetCommand = 0x80000000;
inline constexpr int kMdecSetupBlockWords = 32;

// Emulated decoder registers, written as the hardware would be.
struct MdecRegisters
{
    uint32_t command;
    uint32_t blockAddress; // arena address of the last block sent (0 outside the arena)
    uint32_t blockSize;    // 32-bit words
    uint32_t control;
    uint32_t status;
};

// Called when a run has finished, with the number of bytes of run-length data consumed.
using DecDCTCallback = void (*)(int32_t bytes);

struct MdecState
{
    MdecRegisters regs;
    const uint16_t* current; // run-length words of the current block (after its header)
    const uint16_t* end;     // end of the current block as its header gives it
    int32_t status;          // 0, or -11 after a refused block, -1 after bad data
    DecDCTCallback callback;
    uint32_t vlcLimit;
    bool tablesBuilt;
    DispType dispType;
    int32_t quantScale; // scale of the factors in quantFactors, -1 before the first
    int32_t quantFactors[64];
};
extern MdecState gMdec;

extern const uint8_t kMdecQuantBase[64]; // default intra matrix in zig-zag order, DC entry 2
extern const uint8_t kMdecZigZag[64];    // zig-zag position -> raster position
extern int16_t gMdecCrToR[64], gMdecCbToB[64], gMdecCbToG[64], gMdecCrToG[64]; // for a = -32..31
extern uint8_t gMdecClamp[256];                                                // for j = -128..127

// Option 0 also resets the system first; builds the tables the first time; remembers the display type.
void MDEC_Init(int option);
// 0: reset and send the quantisation and scale tables; 1: reset only; anything else ends the program.
void MDEC_rest(int option);
int DecDCTsetCallback(DecDCTCallback callback);
// Takes a block: a header word (0x3800 in the upper half, size in 32-bit words in the lower) and its data.
// 0, or -11 for a block without the tag (reported on the error stack).
int DecDCTin(uint32_t* block, int options);
// Decodes macroblocks of the current block until n (128 per macroblock) is used up. 0, or -1 when the data is bad
// (reported; the run stops there) or no block is current.
int DecDCTrun(int32_t n);

// Dequantises one block into 64 coefficients (raster order). Returns the word after its end-of-block word, or null
// for padding (two end words), for a run past the 64 positions, or for data that reaches end without an end word.
const uint16_t* MDEC_DecodeBlock(const uint16_t* words, const uint16_t* end, int32_t* coefficients);
// The word after the block's end-of-block word, or null when end comes first.
const uint16_t* MDEC_SkipBlock(const uint16_t* words, const uint16_t* end);
void MDEC_SetQuant(int32_t scale);
// Separable integer 8x8 inverse transform; outputs come from the clamp table.
void MDEC_IDCT(const int32_t* in, uint8_t* out);
// The largest number of run-length words a bitstream decode may produce is 2n (0: no limit); returns the previous.
uint32_t MDEC_SetVlcSize(uint32_t n);

// Emulated registers.
void MDEC_SendBlock(const uint32_t* words, uint32_t count);
void MDEC_WriteReg(int reg, uint32_t value);
uint32_t MDEC_ReadReg(int reg);
