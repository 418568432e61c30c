// Compressed-sprite quad renderers: textured quads drawn straight from 6-bit and 4-bit run streams.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/LIBGPU_raster.h"

#include <cstddef>
#include <cstdint>

// Semi-transparency of 6-bit run sprites; 1 from the start and never cleared by the game.
extern int32_t gSemiTransEnabled;

// Whether blends by the standard rule go eight pixels at a time in vector arithmetic (the same pixels); false
// sends every pixel through the blend tables, the reference the vector paths are checked against.
extern bool gCompSpriteVectorBlend;

// Whether scaled rows decode a group's codes eight from each unchecked word where the whole group lies below the
// reader's fast bound (the same codes); false reads every code on its own, the reference for that path.
extern bool gCompSpriteWordDecode;

// Whether scaled calls build their column tables in one walk over the quad's columns (the same tables); false
// steps each texel's first column on its own, the reference for that.
extern bool gCompSpriteTablesByColumn;

// Whether opaque unscaled runs go sixteen texels a step in AVX2 (chosen by the processor test; the same pixels);
// false keeps the code-at-a-time path, the reference for that one.
extern bool gCompSpriteWideRuns;

// Whether scaled rows decode their texels sixteen at a time and pick each eight columns by a byte shuffle in AVX2,
// where no eight columns span more than eight texels: opaque ones, and blended ones whose blends the vector rule or
// the OR shortcut gives (the same pixels); false keeps the group-at-a-time path, the reference for that one.
extern bool gCompSpriteWideScaled;

// Pixel layouts of the members, in the order of their dispatch.
enum class CompSpriteLayout : uint8_t { Red565, Red555, Blue565, Blue555 };
inline constexpr int kCompSpriteLayouts = 4;

// Dispatchers: pick the member for the current pixel layout and the quad's semi-transparency.
void CompSpriteCLUT64_Draw(PolyState* state, int32_t width, int32_t height, ArenaAddr runs);
void CompSpriteCLUT16_Draw(PolyState* state, int32_t width, int32_t height, ArenaAddr runs);

// One member: codeBits 6 or 4; null for anything else.
CompSpriteFn CompSprite_Member(int codeBits, CompSpriteLayout layout, bool semiTransparent);

// Checks that a run frame (the s16 width, s16 rows and the stream) read with its own width and row count stays
// within size bytes; the number of bytes its fields cover, or -1 when it would read past them or the header is
// bad. The renderers read exactly this much of a frame whose quad spans its width and height, and never more:
// their rows end at the stream's own width and row count whatever the quad spans.
int32_t CompSprite_RunsLength(int codeBits, const uint8_t* data, size_t size);

// Puts the dispatchers into gCompSpriteRenderer6 and gCompSpriteRenderer4 (also done at start-up).
void CompSprite_Install();
