#include "tools/mksample/SampleAmbience.h"

#include "tools/datakit/CameraEncoder.h"
#include "tools/datakit/ForegroundWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SamplePictures.h"

#include <cmath>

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

} // namespace

void SampleAmbience_MinesTransitions(PathDescription& d)
{
    d.records.push_back(ExitInto(6, 5)); // from a point
    d.records.push_back(ExitInto(7, 6)); // from the vertical centre line
}

void SampleAmbience_MinesForeground(SampleFiles* files)
{
    const std::string name = CameraEncoder_FileName("MI", 1, 4);
    for (SampleFile& f : *files) {
        if (f.name != name) {
            continue;
        }
        // A timber pillar over the tunnel, the hero's start just left of it.
        RgbPicture picture = SamplePicture_MinesCamera(4);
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
                      .Add("Bits", CameraEncoder_BitsId(1, 4), CameraEncoder_EncodePicture(picture))
                      .Add("FG1 ", CameraEncoder_BitsId(1, 4), fg.Chunk())
                      .Bytes();
    }
}
