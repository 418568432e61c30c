// Movie-frame decoding library: emulated decoder registers, set-up tables, run-length block decoding and the
// integer inverse transform.
#include "PSXEmu/LIBPRESS/LIBPRESS.h"

#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBCD.h"
#include "PSXEmu/PSXEMU_seams.h"
#include "platform/winapi_kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Decodes run-length movie data in software and mirrors each command into plain register fields.
// DecDCTin checks a block's header and stores the range of its data in gMdec; DecDCTrun walks that
// range six blocks at a time through MDEC_DecodeBlock and MDEC_IDCT, then moves gMdec.current on
// so the next run continues there. MDEC_Init has to come first, because the transform reads its
// samples from a clamp table that holds zeros until it is built. The quantisation factors are
// cached for one scale; the initial -1 matches no scale a block can carry (0 to 63), so the first
// block fills them.
MdecState gMdec = {{}, nullptr, nullptr, 0, nullptr, 0xFFFFFF, false, 0, -1, {}};

// Indexed by zig-zag position, the same k that MDEC_DecodeBlock counts, not by raster position.
const uint8_t kMdecQuantBase[64] = {2,  16, 16, 19, 16, 19, 22, 22, 22, 22, 22, 22, 26, 24, 26, 27,
                                    27, 27, 26, 26, 26, 26, 27, 27, 27, 29, 29, 29, 34, 34, 34, 29,
                                    29, 29, 27, 27, 29, 29, 32, 32, 34, 34, 37, 38, 37, 35, 35, 34,
                                    35, 38, 38, 40, 40, 40, 48, 48, 46, 46, 56, 56, 58, 69, 69, 83};

// Position 3, for example, maps to 16, which is row 2, column 0.
const uint8_t kMdecZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                                 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                                 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

int16_t gMdecCrToR[64], gMdecCbToB[64], gMdecCbToG[64], gMdecCrToG[64];
// Indexed by the value plus 128; Clamped does the shift.
uint8_t gMdecClamp[256];

namespace {

constexpr const char* kSource = "PSXEmu\\LIBPRESS\\LIBPRESS";

void BuildTables()
{
    for (int i = 0; i < 64; ++i) {
        const double a = i - 32;
        // Conversions to an integer round toward zero.
        gMdecCrToR[i] = int16_t(a * 1.402);
        // Rounding toward zero keeps the table symmetric: a = 1 gives 1 and a = -1 gives -1, where
        // rounding down would give -2.
        gMdecCbToB[i] = int16_t(a * 1.772);
        gMdecCbToG[i] = int16_t(a * -0.3437);
        gMdecCrToG[i] = int16_t(a * -0.7143);
    }
    // Maps a signed sample to 0..63 with zero at 32: j = -40 gives 0, j = 0 gives 32, j = 40 gives
    // 63.
    for (int j = -128; j < 128; ++j) {
        gMdecClamp[j + 128] = uint8_t(std::clamp(j + 32, 0, 63));
    }
    gMdec.tablesBuilt = true;
}

// The block that loads the quantisation table: the command, then the base table packed four entries a word.
void SendQuantTable()
{
    // The command and 16 table words fill 17 of the 32 words; the other 15 stay zero.
    uint32_t block[kMdecSetupBlockWords] = {kMdecQuantCommand};
    for (int i = 0; i < 64; i += 4) {
        // The lowest entry goes into the lowest byte: 2, 16, 16, 19 becomes 0x13101002.
        block[1 + i / 4] = uint32_t(kMdecQuantBase[i]) | uint32_t(kMdecQuantBase[i + 1]) << 8 |
                           uint32_t(kMdecQuantBase[i + 2]) << 16 | uint32_t(kMdecQuantBase[i + 3]) << 24;
    }
    // A local array will do, since MDEC_SendBlock records the address, count and first word but
    // does not keep the pointer.
    MDEC_SendBlock(block, kMdecSetupBlockWords);
}

void SendScaleTable()
{
    // The software transform keeps its constants in code; the block only carries the command.
    const uint32_t block[kMdecSetupBlockWords] = {kMdecScaleCommand};
    MDEC_SendBlock(block, kMdecSetupBlockWords);
}

// Reads the low ten bits as -512..511: 0x1FF stays 511, 0x3FF becomes -1. The upper six bits
// (scale or run) are dropped.
int32_t SignExtend10(uint16_t w)
{
    const int32_t v = w & 0x3FF;
    return v >= 0x200 ? v - 0x400 : v;
}

// Limits v before the lookup, so the index stays within 0..255 however large the transform's
// result is: 500 is looked up as 127 and gives 63.
int64_t Clamped(int64_t v)
{
    return gMdecClamp[std::clamp<int64_t>(v, -128, 127) + 128];
}

// First pass: one column of eight inputs (stride 8), results >> 8.
void IdctColumn(const int32_t* in, int64_t* out)
{
    // Wk is 2048 * sqrt(2) * cos(k * pi / 16), rounded. The factor for input 4 is 2048, hence the
    // shift by 11 below.
    constexpr int64_t W1 = 2841, W2 = 2676, W3 = 2408, W5 = 1609, W6 = 1108, W7 = 565;
    int64_t x1 = int64_t(in[8 * 4]) << 11, x2 = in[8 * 6], x3 = in[8 * 2], x4 = in[8 * 1], x5 = in[8 * 7],
            x6 = in[8 * 5], x7 = in[8 * 3];
    // With just the first input set, the full path gives (in[0] * 2048 + 128) >> 8 = in[0] * 8, so
    // the shortcut changes no result.
    if (!(x1 | x2 | x3 | x4 | x5 | x6 | x7)) {
        for (int k = 0; k < 8; ++k) {
            out[8 * k] = int64_t(in[0]) * 8;
        }
        return;
    }
    // 128 is half of 256, so the final >> 8 rounds to nearest instead of down.
    int64_t x0 = (int64_t(in[0]) << 11) + 128;
    // The shared product saves a multiplication: x4 becomes W1 * x4 + W7 * x5, and x5 becomes W7 *
    // x4 - W1 * x5, both from the old values. x8 must be formed before either is overwritten.
    int64_t x8 = W7 * (x4 + x5);
    x4 = x8 + (W1 - W7) * x4;
    x5 = x8 - (W1 + W7) * x5;
    x8 = W3 * (x6 + x7);
    x6 = x8 - (W3 - W5) * x6; // 799
    x7 = x8 - (W3 + W5) * x7; // 4017
    x8 = x0 + x1;
    x0 -= x1;
    x1 = W6 * (x3 + x2);
    x2 = x1 - (W2 + W6) * x2;
    x3 = x1 + (W2 - W6) * x3;
    x1 = x4 + x6;
    x4 -= x6;
    x6 = x5 + x7;
    x5 -= x7;
    x7 = x8 + x3;
    x8 -= x3;
    x3 = x0 + x2;
    x0 -= x2;
    // 181 / 256 approximates 1 / sqrt(2); 128 rounds the shift.
    x2 = (181 * (x4 + x5) + 128) >> 8;
    x4 = (181 * (x4 - x5) + 128) >> 8;
    // Outputs k and 7 - k are the sum and difference of the same even and odd parts.
    out[8 * 0] = (x7 + x1) >> 8;
    out[8 * 1] = (x3 + x2) >> 8;
    out[8 * 2] = (x0 + x4) >> 8;
    out[8 * 3] = (x8 + x6) >> 8;
    out[8 * 4] = (x8 - x6) >> 8;
    out[8 * 5] = (x0 - x4) >> 8;
    out[8 * 6] = (x3 - x2) >> 8;
    out[8 * 7] = (x7 - x1) >> 8;
}

// Second pass: one row, results >> 14 through the clamp table.
void IdctRow(const int64_t* in, uint8_t* out)
{
    constexpr int64_t W1 = 2841, W2 = 2676, W3 = 2408, W5 = 1609, W6 = 1108, W7 = 565;
    // Inputs are scaled by 256 here, not 2048, so the products below are shifted right by 3 to
    // match (2048 / 8 = 256). 8192 is half of 1 << 14 and rounds the final shift.
    int64_t x0 = (in[0] << 8) + 8192, x1 = in[4] << 8, x2 = in[6], x3 = in[2], x4 = in[1], x5 = in[7], x6 = in[5],
            x7 = in[3];
    // The 4 rounds the >> 3 of both results that use x8.
    int64_t x8 = W7 * (x4 + x5) + 4;
    x4 = (x8 + (W1 - W7) * x4) >> 3;
    x5 = (x8 - (W1 + W7) * x5) >> 3;
    x8 = W3 * (x6 + x7) + 4;
    x6 = (x8 - (W3 - W5) * x6) >> 3;
    x7 = (x8 - (W3 + W5) * x7) >> 3;
    x8 = x0 + x1;
    x0 -= x1;
    x1 = W6 * (x3 + x2) + 4;
    x2 = (x1 - (W2 + W6) * x2) >> 3;
    x3 = (x1 + (W2 - W6) * x3) >> 3;
    x1 = x4 + x6;
    x4 -= x6;
    x6 = x5 + x7;
    x5 -= x7;
    x7 = x8 + x3;
    x8 -= x3;
    x3 = x0 + x2;
    x0 -= x2;
    x2 = (181 * (x4 + x5) + 128) >> 8;
    x4 = (181 * (x4 - x5) + 128) >> 8;
    // A block whose sole coefficient is a first value of 10 arrives as 80: (80 * 256 + 8192) >> 14
    // = 1, which the clamp table turns into 33.
    out[0] = uint8_t(Clamped((x7 + x1) >> 14));
    out[1] = uint8_t(Clamped((x3 + x2) >> 14));
    out[2] = uint8_t(Clamped((x0 + x4) >> 14));
    out[3] = uint8_t(Clamped((x8 + x6) >> 14));
    out[4] = uint8_t(Clamped((x8 - x6) >> 14));
    out[5] = uint8_t(Clamped((x0 - x4) >> 14));
    out[6] = uint8_t(Clamped((x3 - x2) >> 14));
    out[7] = uint8_t(Clamped((x7 - x1) >> 14));
}

// The caller passes its own line, so the error entry points at the place that found the damage.
void ReportBadData(int32_t line)
{
    PsxSeam_ErrorPush(kSource, line, -1, "DecDCTrun: bad run-length data !");
    gMdec.status = -1;
}

} // namespace

void MDEC_Init(int option)
{
    if (option == 0) {
        SysReset();
    }
    // Comes before the table set-up, so an option other than 0 or 1 ends the program here.
    MDEC_rest(option);
    if (!gMdec.tablesBuilt) {
        BuildTables();
    }
    gMdec.dispType = PSXEMU_DispType;
}

void MDEC_rest(int option)
{
    if (option != 0 && option != 1) {
        std::printf("MDEC_rest:bad option(%d)\n", option);
        std::fflush(stdout);
        kiv_exit(1);
    }
    MDEC_WriteReg(1, kMdecResetCommand);
    // Cleared by hand because MDEC_WriteReg has no register number that reaches the status field.
    // The current block, the callback and the cached factors survive a reset.
    gMdec.regs.status = 0;
    gMdec.status = 0;
    if (option == 0) {
        SendQuantTable();
        SendScaleTable();
    }
}

// A null callback turns the notification off. The result is a constant 1, not the previous
// callback.
int DecDCTsetCallback(DecDCTCallback callback)
{
    gMdec.callback = callback;
    return 1;
}

int DecDCTin(uint32_t* block, int options)
{
    // A refused block leaves gMdec.current and gMdec.end on the earlier block.
    if (!block || (block[0] >> 16) != kMdecBlockTag) {
        PsxSeam_ErrorPush(kSource, __LINE__, 0, "DecDCTin: not a valid block !");
        gMdec.status = kMdecRefused;
        return kMdecRefused;
    }
    uint32_t header = block[0];
    header = (options & 1) ? (header & ~(1u << 27)) : (header | (1u << 27));
    header = (options & 2) ? (header | (1u << 25)) : (header & ~(1u << 25));
    // The option bits go into the caller's own header: bit 0 clears bit 27 and bit 1 sets bit 25.
    // Either changes the upper half, which then no longer equals the tag tested above.
    block[0] = header;
    const uint32_t size = header & 0xFFFF;
    MDEC_SendBlock(block, size);
    gMdec.current = reinterpret_cast<const uint16_t*>(block + 1);
    // The size counts 32-bit words after the header, each holding two run-length words, so size
    // 256 gives 512. The caller's buffer must hold that many and stay in place until the runs are
    // done.
    gMdec.end = gMdec.current + size_t(size) * 2;
    gMdec.status = 0;
    return 0;
}

void MDEC_SetQuant(int32_t scale)
{
    gMdec.quantScale = scale;
    // The factor 8 cancels the >> 3 in MDEC_DecodeBlock and leaves the scale out of the first
    // coefficient: a level of 100 becomes 100 * 16 >> 3 = 200.
    gMdec.quantFactors[0] = kMdecQuantBase[0] * 8;
    for (int i = 1; i < 64; ++i) {
        gMdec.quantFactors[i] = scale * kMdecQuantBase[i];
    }
}

const uint16_t* MDEC_DecodeBlock(const uint16_t* words, const uint16_t* end, int32_t* coefficients)
{
    // One end word in first place can be real data (scale 63, level -512), so it takes two in a
    // row to mean padding.
    if (end - words < 1 || (words[0] == kMdecEndOfBlock && end - words >= 2 && words[1] == kMdecEndOfBlock)) {
        return nullptr;
    }
    std::memset(coefficients, 0, 64 * sizeof(int32_t));
    const int32_t scale = words[0] >> 10;
    // The factors depend on the scale alone, so they are rebuilt just when it changes.
    if (scale != gMdec.quantScale) {
        MDEC_SetQuant(scale);
    }
    auto place = [coefficients](int k, int32_t level) {
        const int32_t factor = gMdec.quantFactors[k];
        // The factor is picked by zig-zag position, the target by raster position. Scale 2 at k =
        // 1 gives factor 32, so level 3 stores 96 >> 3 = 12 at index 1.
        coefficients[kMdecZigZag[k]] = level == -1 ? -factor : (level * factor) >> 3;
    };
    place(0, SignExtend10(words[0]));
    int k = 0;
    for (const uint16_t* p = words + 1; p < end; ++p) {
        // Tested before the run is taken, since the end word would otherwise read as a run of 63.
        if (*p == kMdecEndOfBlock) {
            return p + 1;
        }
        // The upper six bits count the zeros skipped: from k = 0, a run of 2 leads to k = 3.
        k += (*p >> 10) + 1;
        if (k > 63) {
            return nullptr; // a run past the block: the data is damaged
        }
        place(k, SignExtend10(*p));
    }
    return nullptr;
}

// Starts at the second word, because the first may equal the end word and still be data.
const uint16_t* MDEC_SkipBlock(const uint16_t* words, const uint16_t* end)
{
    for (const uint16_t* p = words + 1; p < end; ++p) {
        if (*p == kMdecEndOfBlock) {
            return p + 1;
        }
    }
    return nullptr;
}

// Columns go first and leave values scaled by 8 in mid; the row pass removes that scale as it
// clamps.
void MDEC_IDCT(const int32_t* in, uint8_t* out)
{
    int64_t mid[64];
    for (int c = 0; c < 8; ++c) {
        IdctColumn(in + c, mid + c);
    }
    for (int r = 0; r < 8; ++r) {
        IdctRow(mid + 8 * r, out + 8 * r);
    }
}

int DecDCTrun(int32_t n)
{
    if (!gMdec.current) {
        return -1;
    }
    const uint16_t* start = gMdec.current;
    const uint16_t* p = start;
    const uint16_t* end = gMdec.end;
    int32_t coefficients[64];
    uint8_t blocks[6][64];
    uint16_t firstWord[2] = {0, 0};
    bool havePrevious = false;
    bool bad = false;
    // A partly used 128 still costs a whole macroblock: n = 300 decodes three.
    while (n > 0 && p < end && *p != kMdecEndOfBlock) {
        for (int b = 0; b < 6; ++b) {
            // A colour block that starts as in the previous macroblock is taken as the same block.
            if (b < 2 && havePrevious && p < end && *p == firstWord[b]) {
                p = MDEC_SkipBlock(p, end);
            } else {
                // Read before p moves on, to be compared with the next macroblock's block b.
                const uint16_t first = p < end ? *p : 0;
                p = MDEC_DecodeBlock(p, end, coefficients);
                if (p) {
                    MDEC_IDCT(coefficients, blocks[b]);
                    if (b < 2) {
                        firstWord[b] = first;
                    }
                }
            }
            if (!p) {
                bad = true;
                break;
            }
        }
        if (bad) {
            ReportBadData(__LINE__);
            // Drops the rest of the block, so a later run finds no data and returns 0.
            p = end;
            break;
        }
        havePrevious = true;
        n -= 128;
    }
    // Skipped end words count as consumed in the callback's byte total.
    while (p < end && *p == kMdecEndOfBlock) {
        ++p;
    }
    // Stored before the callback, which may therefore hand in a new block without having it
    // overwritten here.
    gMdec.current = p;
    if (gMdec.callback) {
        gMdec.callback(int32_t((p - start) * 2));
    }
    return bad ? -1 : 0;
}

// The value returned is the stored limit in words, not the n passed before: after a call with 100
// the next one returns 200.
uint32_t MDEC_SetVlcSize(uint32_t n)
{
    const uint32_t previous = gMdec.vlcLimit;
    gMdec.vlcLimit = n == 0 ? 0xFFFFFF : n * 2;
    return previous;
}

// Records the transfer in the registers and decodes nothing; null words give command 0.
void MDEC_SendBlock(const uint32_t* words, uint32_t count)
{
    gMdec.regs.blockAddress = Arena_AddrOf(words);
    gMdec.regs.blockSize = count;
    gMdec.regs.command = words ? words[0] : 0;
}

void MDEC_WriteReg(int reg, uint32_t value)
{
    switch (reg) {
    case 0:
        gMdec.regs.command = value;
        break;
    case 1:
        gMdec.regs.control = value;
        break;
    default:
        break;
    }
}

// Register 1 reads back the status, not the control value written to it; other numbers read as 0.
uint32_t MDEC_ReadReg(int reg)
{
    return reg == 0 ? gMdec.regs.command : reg == 1 ? gMdec.regs.status : 0;
}
