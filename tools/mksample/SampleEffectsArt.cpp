// Effect art drawn by code: bright star flares and sparks, a white flash, the rising orb, red blood drops and grey
// birds whose wings flap; each written at the frame-set offsets its effect reads.
#include "tools/mksample/SampleEffectsArt.h"

#include "engine/render/FrameCodec.h"
#include "engine/render/Vram.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/BirdRecord.h"
#include "engine/world/records/ShadowZoneRecord.h"
#include "tools/datakit/AnimWriter.h"
#include "tools/datakit/PathWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleArtCanvas.h"
#include "tools/mksample/SampleDecorations.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SampleParticleArt.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using Frame = ArtFrame;
using Set = ArtSet;

bool AddFile(SampleFiles* out, const char* name, uint32_t id, int bitsPerPixel, FrameCompression kind,
             const std::vector<uint16_t>& palette, std::vector<Set> sets, std::string* error)
{
    return SampleAnim_AddFile(out, name, id, ArtAnim{name, bitsPerPixel, kind, palette, std::move(sets)}, error);
}

// A star: rays from the centre and a round core, brightest (15) in the middle.
SampleCanvas Star(int w, int h, int rays, int reach, int core)
{
    SampleCanvas c(w, h);
    const int cx = w / 2, cy = h / 2;
    static const int kDirs[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (int r = 0; r < rays && r < 8; ++r) {
        const int len = r < 4 ? reach : reach * 2 / 3;
        c.Line(cx, cy, cx + kDirs[r][0] * len, cy + kDirs[r][1] * len * h / std::max(w, 1), 0, 9);
    }
    for (int k = core; k > 0; --k) {
        c.Ellipse(cx, cy, k, std::max(1, k * h / std::max(w, 1)), uint8_t(15 - k * 6 / std::max(core, 1)));
    }
    return c;
}

Set StarSet(uint32_t offset, int w, int h, int frames)
{
    Set s{offset, 1, false, {}};
    for (int f = 0; f < frames; ++f) {
        const int grow = f < frames / 2 ? f + 1 : frames - f;
        s.frames.push_back({Star(w, h, 8, std::min(w, h * 2) * grow / (frames + 1), 2 + grow),
                            {int16_t(-w / 2), int16_t(-h / 2)}});
    }
    return s;
}

// A bird 41 x 20, facing right: body, head, beak; wings up, level or down by the phase.
SampleCanvas DrawBird(int wing, int peck)
{
    SampleCanvas c(41, 20);
    c.Ellipse(20, 13, 9, 5, 6);                      // body
    c.Ellipse(29, 9 + peck, 4, 4, 8);                // head
    c.Rect(33, 9 + peck, 35, 10 + peck, 12);         // beak
    c.Put(30, 8 + peck, 1);                          // eye
    c.Line(11, 13, 5, 15, 0, 5);                     // tail
    const int tipY = wing == 0 ? 1 : wing == 1 ? 11 : 19;
    c.Line(18, 11, 8, tipY, 1, 10);                  // near wing
    c.Line(21, 11, 13, std::max(0, tipY - 2), 0, 4); // far wing
    c.Line(18, 18, 18, 19, 0, 12);                   // legs
    c.Line(22, 18, 22, 19, 0, 12);
    return c;
}

ArtAnim BirdArt()
{
    std::vector<uint16_t> grey = SamplePalette_Ramp16(40, 40, 48, 230, 230, 235, false);
    grey[1] = Palette_PackColour(10, 10, 10, 0);   // eye
    grey[12] = Palette_PackColour(230, 150, 40, 0); // beak and legs
    Set perched{5580, 6, true, {}};
    for (int f = 0; f < 8; ++f) {
        perched.frames.push_back({DrawBird(1, (f == 3 || f == 4) ? 4 : 0), {-20, -20}});
    }
    Set flying{5516, 1, true, {}};
    static const int kFlap[8] = {0, 0, 1, 2, 2, 2, 1, 0};
    for (int f = 0; f < 8; ++f) {
        flying.frames.push_back({DrawBird(kFlap[f], 0), {-20, -20}});
    }
    return ArtAnim{"DOVBASIC.BAN", 4, FrameCompression::Raw, grey, {perched, flying}};
}

bool AddBirds(SampleFiles* out, std::string* error)
{
    return SampleAnim_AddFile(out, "DOVBASIC.BAN", 60, BirdArt(), error);
}

// A glowing orb that rises from the dead hero: a white core fading out to a dark rim, so that added to the scene
// it reads as a soft glow; it breathes in and out.
Set OrbSet()
{
    Set s{9940, 2, true, {}};
    static const int kBreath[6] = {0, 1, 2, 3, 2, 1};
    for (int f = 0; f < 6; ++f) {
        SampleCanvas c(32, 32);
        const int halo = 11 + kBreath[f];
        for (int k = halo; k > 0; --k) {
            c.Ellipse(16, 16, k, k, uint8_t(std::clamp(1 + (halo - k) * 20 / halo, 1, 15)));
        }
        s.frames.push_back({std::move(c), {-16, -16}});
    }
    return s;
}

bool AddBlood(SampleFiles* out, std::string* error)
{
    // 64 colours: a ramp of reds from dark to bright.
    std::vector<uint16_t> reds(64, 0);
    for (int i = 1; i < 64; ++i) {
        reds[size_t(i)] = Palette_PackColour(90 + i * 165 / 63, i / 9, i / 9, 1);
    }
    Set drops{308, 1, true, {}};
    for (int f = 0; f < 4; ++f) {
        SampleCanvas c(11, 7);
        c.Ellipse(5, 3, 3 + (f & 1), 2, uint8_t(30 + f * 6));
        c.Ellipse(4, 2, 1, 1, 63);
        drops.frames.push_back({std::move(c), {-5, -3}});
    }
    return AddFile(out, "BLOODROP.BAN", 366, 8, FrameCompression::Runs6, reds, {drops}, error);
}

} // namespace

bool SampleEffectsArt_Add(SampleFiles* out, std::string* error)
{
    const std::vector<uint16_t> white = SamplePalette_Ramp16(60, 60, 40, 255, 255, 235, true);
    const std::vector<uint16_t> gold = SamplePalette_Ramp16(80, 40, 0, 255, 250, 160, true);
    const std::vector<uint16_t> spark = SamplePalette_Ramp16(40, 40, 120, 230, 240, 255, true);
    return AddFile(out, "OMMFLARE.BAN", 312, 4, FrameCompression::Raw, gold,
                   {StarSet(1632, 39, 21, 6), StarSet(1672, 39, 21, 4)}, error) &&
           AddFile(out, "SQBSMK.BAN", 354, 4, FrameCompression::Raw, spark, {StarSet(5084, 61, 44, 6)}, error) &&
           AddFile(out, "DEADFLR.BAN", 349, 4, FrameCompression::Raw, white, {StarSet(9912, 122, 43, 5), OrbSet()}, error) &&
           AddBlood(out, error) && AddBirds(out, error) && SampleParticleArt_Add(out, error) &&
           SampleDecorations_AddArt(out, error);
}

bool SampleEffectsArt_BirdAnim(std::vector<uint8_t>* out, std::string* error)
{
    return SampleAnim_Build(BirdArt(), out, error);
}

void SampleEffectsArt_AddRecords(PathDescription* path)
{
    SampleDecorations_AddRecords(path);
    using namespace sample;
    const int left = MinesCellLeft(6);
    // A dark blue shade over the Tessuk for foreground characters, and a warm one for the background.
    ShadowZoneRecord shade;
    shade.red = -60;
    shade.green = -50;
    shade.blue = -10;
    shade.layerFilter = 2;
    path->records.push_back(PathRecord_Of(MapRecordType::ShadowZone,
                                          MapRect{int16_t(left + 60), int16_t(kMinesCellTop + 40),
                                                  int16_t(left + 300), int16_t(kMinesFloorY)},
                                          shade));
    ShadowZoneRecord warm;
    warm.red = 40;
    warm.green = 10;
    warm.blue = -30;
    warm.layerFilter = 1;
    path->records.push_back(PathRecord_Of(MapRecordType::ShadowZone,
                                          MapRect{int16_t(left + 120), int16_t(kMinesCellTop + 40),
                                                  int16_t(left + 360), int16_t(kMinesFloorY)},
                                          warm));
    BirdRecord birds;
    birds.count = 5;
    path->records.push_back(PathRecord_Of(MapRecordType::Bird,
                                          MapRect{int16_t(left + 250), int16_t(kMinesFloorY - 12),
                                                  int16_t(left + 340), int16_t(kMinesFloorY - 10)},
                                          birds));
}
