#include "tools/mksample/SampleAmbience.h"

#include "engine/render/FrameCodec.h"
#include "engine/render/Vram.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/GlowLampRecord.h"
#include "engine/world/records/WaterDripRecord.h"
#include "tools/datakit/AnimWriter.h"
#include "tools/datakit/CameraEncoder.h"
#include "tools/datakit/ForegroundWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleArtCanvas.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SamplePictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace sample;

namespace {

// A map exit just past the left edge of a camera: only a hero walking in from the left stands in it when the
// change happens (walking out to the left he is already past the edge).
PathRecordDesc ExitInto(int camera, uint16_t transitionIndex)
{
    const int left = MinesCellLeft(camera);
    return PathRecord_MapExit(
        MapRect{int16_t(left + 1), int16_t(kMinesFloorY - 120), int16_t(left + 40), int16_t(kMinesFloorY + 10)}, 1, 1,
        int16_t(camera), 0, transitionIndex);
}

// The pillar's outline: its right edge bulges, so the last tile column is partly in front.
int PillarRight(int y)
{
    return kSamplePillarRight - 4 + int(4.0 * std::sin(y * 0.09));
}

// One frame set of 'frames' canvases, each centred on the effect's point, into an 'Anim' file.
bool AddLightFile(SampleFiles* out, const char* name, uint32_t id, uint32_t table, int bitsPerPixel,
                  FrameCompression kind, const std::vector<uint16_t>& palette, const std::vector<SampleCanvas>& frames,
                  uint16_t delay)
{
    AnimWriter w;
    if (!w.ReserveSet(table, uint16_t(frames.size()))) {
        return false;
    }
    const uint32_t paletteAt = w.AddPalette(palette);
    std::vector<AnimWriterFrame> records;
    for (const SampleCanvas& c : frames) {
        const size_t rowBytes = FrameCodec_RowBytes(c.Width(), bitsPerPixel);
        std::vector<uint8_t> rows(rowBytes * size_t(c.Height()), 0);
        for (int y = 0; y < c.Height(); ++y) {
            for (int x = 0; x < c.Width(); ++x) {
                const uint8_t v = c.At(x, y);
                if (bitsPerPixel == 4) {
                    rows[size_t(y) * rowBytes + size_t(x / 2)] |= uint8_t((v & 15) << ((x & 1) * 4));
                } else {
                    rows[size_t(y) * rowBytes + size_t(x)] = v;
                }
            }
        }
        AnimWriterFrame record;
        record.image = w.AddImage(paletteAt, c.Width(), c.Height(), bitsPerPixel, kind, rows);
        if (!record.image) {
            return false;
        }
        const int16_t ox = int16_t(-c.Width() / 2), oy = int16_t(-c.Height() / 2);
        record.points = {{ox, oy}, {ox, oy}, {int16_t(ox + c.Width() - 1), int16_t(oy + c.Height() - 1)}};
        records.push_back(record);
    }
    if (!w.AddSet(table, delay, 0, true, records)) {
        return false;
    }
    out->push_back({name, ResourceFileWriter().Add("Anim", id, w.Bytes()).Bytes()});
    return true;
}

// A palette ramp from black to the colour, entries 1-15.
std::vector<uint16_t> LightRamp(int r, int g, int b, int entries)
{
    std::vector<uint16_t> colours(size_t(entries), 0);
    for (int i = 1; i < entries; ++i) {
        colours[size_t(i)] = Palette_PackColour(r * i / (entries - 1), g * i / (entries - 1), b * i / (entries - 1), 1);
    }
    return colours;
}

// A soft round glow, brightest in the middle; 'flicker' shrinks the bright core a little.
SampleCanvas Glow(int w, int h, int flicker)
{
    SampleCanvas c(w, h);
    const int steps = 7;
    for (int k = steps; k > 0; --k) {
        const int rx = std::max(1, (w / 2) * k / steps), ry = std::max(1, (h / 2) * k / steps);
        c.Ellipse(w / 2, h / 2, rx, ry, uint8_t(std::min(15, 16 - k * 2 + (k < 3 ? flicker : 0))));
    }
    return c;
}

// Camera 5 of the mines: a gold and a green lamp by the door, and a leak from the ceiling by the right wall.
void AddMinesLightRecords(PathDescription& d)
{
    const int left = MinesCellLeft(5);
    GlowLampRecord gold;
    gold.kind = 1;
    gold.glowSize = 48;
    gold.notMirrored = 1;
    d.records.push_back(PathRecord_Of(
        MapRecordType::GlowLamp,
        MapRect{int16_t(left + 120), int16_t(kMinesFloorY - 110), int16_t(left + 130), int16_t(kMinesFloorY - 100)},
        gold));
    GlowLampRecord green;
    green.kind = 2;
    green.glowSize = 20;
    d.records.push_back(PathRecord_Of(
        MapRecordType::GlowLamp,
        MapRect{int16_t(left + 270), int16_t(kMinesFloorY - 120), int16_t(left + 280), int16_t(kMinesFloorY - 110)},
        green));
    WaterDripRecord water;
    water.count = 64;
    water.switchId = 1; // always on
    water.splashFrames = 6;
    water.drift = 24;
    d.records.push_back(PathRecord_Of(
        MapRecordType::WaterDrip,
        MapRect{int16_t(left + 320), int16_t(kMinesCellTop + 30), int16_t(left + 340), int16_t(kMinesFloorY)}, water));
}

} // namespace

bool SampleAmbience_MinesLightArt(SampleFiles* out)
{
    std::vector<SampleCanvas> gold, green, drop, splash;
    for (int f = 0; f < 4; ++f) {
        gold.push_back(Glow(33, 15, f));
        green.push_back(Glow(8, 6, f & 1));
    }
    SampleCanvas d(11, 7);
    d.Ellipse(5, 3, 2, 3, 40);
    d.Ellipse(5, 2, 1, 1, 63);
    drop.push_back(std::move(d));
    for (int f = 0; f < 4; ++f) {
        SampleCanvas c(17, 7);
        for (int side = -1; side <= 1; side += 2) {
            c.Line(8, 6, 8 + side * (2 + f * 2), 5 - f, 0, 12);
        }
        c.Line(8, 6, 8, std::max(0, 4 - f), 0, 15);
        splash.push_back(std::move(c));
    }
    return AddLightFile(out, "GOLDGLOW.BAN", 6011, 356, 4, FrameCompression::Raw, LightRamp(255, 200, 90, 16), gold,
                        3) &&
           AddLightFile(out, "GRENGLOW.BAN", 6010, 112, 4, FrameCompression::Raw, LightRamp(90, 255, 110, 16), green,
                        3) &&
           AddLightFile(out, "WDROP.BAN", 368, 104, 8, FrameCompression::Runs6, LightRamp(150, 200, 255, 64), drop,
                        1) &&
           AddLightFile(out, "SPLASH.BAN", 369, 332, 4, FrameCompression::Raw, LightRamp(170, 210, 255, 16), splash, 1);
}

void SampleAmbience_MinesTransitions(PathDescription& d)
{
    d.records.push_back(ExitInto(6, 5)); // from a point
    d.records.push_back(ExitInto(7, 6)); // from the vertical centre line
    AddMinesLightRecords(d);
}

void SampleAmbience_MinesForeground(SampleFiles* files)
{
    const std::string name = CameraEncoder_FileName("MI", 1, kSamplePillarCamera);
    for (SampleFile& f : *files) {
        if (f.name != name) {
            continue;
        }
        // A timber pillar over the tunnel, the hero's start just left of it.
        RgbPicture picture = SamplePicture_MinesCamera(kSamplePillarCamera);
        for (int y = 0; y < 240; ++y) {
            for (int x = kSamplePillarLeft; x < PillarRight(y); ++x) {
                const int grain = (x * 7 + y / 3) % 11;
                picture.Set(x, y, uint8_t(120 + grain * 4), uint8_t(82 + grain * 2), uint8_t(40));
            }
        }
        // Whole tiles in front go to the layer-redraw set; the bulging edge is a column of mask sprites, the
        // lower half of them in a packed block.
        ForegroundWriter fg;
        fg.Rect(3, kSamplePillarLeft, 0, 32, 240);
        ForegroundWriter lower;
        for (int row = 0; row < 15; ++row) {
            std::vector<uint32_t> masks(16);
            for (int r = 0; r < 16; ++r) {
                const int width = PillarRight(row * 16 + r) - (kSamplePillarLeft + 32);
                masks[size_t(r)] = width <= 0 ? 0u : width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
            }
            (row < 8 ? fg : lower).Sprite(3, kSamplePillarLeft + 32, row * 16, 32, masks);
        }
        fg.Packed(lower);
        f.bytes = ResourceFileWriter()
                      .Add("Bits", CameraEncoder_BitsId(1, kSamplePillarCamera), CameraEncoder_EncodePicture(picture))
                      .Add("FG1 ", CameraEncoder_BitsId(1, kSamplePillarCamera), fg.Chunk())
                      .Bytes();
    }
}
