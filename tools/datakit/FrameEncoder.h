// Encoders for every frame compression kind: each writes exactly the stream the matching FrameCodec decoder reads.
#pragma once

#include "engine/render/FrameCodec.h"

#include <cstdint>
#include <span>
#include <vector>

// Image data as an AnimImage stores it from offset 8, for a decoded frame of height rows of
// FrameCodec_RowBytes (width, bitsPerPixel) bytes each (padding bytes and nibbles zero). Refused (false) when
// the frame does not fit the kind: run kinds need 8-bit (Runs6) or 4-bit (NibbleRuns) frames, 6-bit kinds pixel
// values below 64, and the frame must have exactly the decoded size.
bool FrameEncoder_Encode(FrameCompression kind, const FrameImageInfo& image, std::span<const uint8_t> frame,
                         std::vector<uint8_t>& data);

// The streams on their own; those returning bool refuse input that does not fit the kind.

// Control and literal bytes (without the u32 input length); trailing zeros are left to the cleared output.
std::vector<uint8_t> FrameEncoder_ByteRuns(std::span<const uint8_t> frame);

// Four pixels below 64 in three bytes; the last size % 4 bytes as they are.
bool FrameEncoder_Pack6(std::span<const uint8_t> frame, std::vector<uint8_t>& out);

// s16 width, s16 rows and the 6-bit runs of an 8-bit frame (rows of FrameCodec_RowBytes (width, 8) bytes); 0 is
// transparent. The stream is padded to the word loads of a reader that fetches a u32 and then a u16.
bool FrameEncoder_Runs6(int width, int height, std::span<const uint8_t> frame, std::vector<uint8_t>& out);

// s16 width, s16 rows and the 4-bit runs of a 4-bit frame; the stream is padded to a multiple of 4 bytes.
bool FrameEncoder_NibbleRuns(int width, int height, std::span<const uint8_t> frame, std::vector<uint8_t>& out);

// A whole LZ block: u32 output length, then the stream (greedy matches, up to 34 bytes from up to 1024 back).
std::vector<uint8_t> FrameEncoder_Lz(std::span<const uint8_t> bytes);

// The dictionary stream of 6- or 8-bit symbols and its symbol count (without the u32 count). The stream is
// padded to the last u16 its reader loads.
bool FrameEncoder_Dict(std::span<const uint8_t> frame, int symbolBits, std::vector<uint8_t>& out,
                       uint32_t& symbolCount);
