// The route's doors: records for both ends of each link and their frames painted into the camera pictures.
#include "tools/mksample/SampleRoute.h"

#include "PSXEmu/PSXEMU.h"
#include "engine/render/CameraImage.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/CheckpointRecord.h"
#include "engine/world/records/DoorRecord.h"
#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/CameraEncoder.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleYard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <span>
#include <vector>

using namespace sample;

namespace {

// The vault's way out (level 1 path 7, door 52) is drawn and recorded by the vault itself.
constexpr RouteLink kLinks[] = {
    // The mines' side paths: guard beat, kennel, Vorsk den, beasts' cave, minefield, vault.
    {{1, 9, 3, 1062, 460}, {1, 6, 1, 62, 460}, 240, 241},
    {{1, 6, 3, 1062, 460}, {1, 5, 1, 62, 460}, 242, 243},
    {{1, 5, 3, 1062, 460}, {1, 4, 1, 62, 460}, 244, 245},
    {{1, 4, 3, 1062, 460}, {1, 8, 1, 60, 460}, 246, 247},
    {{1, 8, 3, 787, 460}, {1, 7, 1, 62, 200}, 248, 249},
    {{1, 7, 2, 712, 200}, {1, 10, 1, 62, 360}, 52, kRouteVaultArrivalId},
    // The possession and gas rooms, the car run, the power works; then the works' gate hall.
    {{1, 10, 3, 1087, 460}, {1, 11, 1, 62, 460}, 252, 253},
    {{1, 11, 3, 1087, 360}, {1, 12, 1, 62, 460}, 254, 255},
    {{1, 12, 3, 937, 460}, {2, 7, 1, 62, 200}, 256, 257},
    // The works: gate hall, crawlers, flyers, executives, Zubble pit, cave of stones, guard room, drill hall.
    {{2, 7, 1, 312, 200}, {2, 1, 1, 62, 200}, 258, 259},
    {{2, 1, 2, 637, 200}, {2, 2, 1, 62, 200}, 260, 261},
    {{2, 2, 2, 687, 200}, {2, 3, 1, 62, 200}, 262, 263},
    {{2, 3, 2, 687, 200}, {2, 4, 1, 62, 200}, 264, 265},
    {{2, 4, 3, 1062, 200}, {2, 5, 1, 62, 110}, 266, 267},
    {{2, 5, 3, 1062, 232}, {2, 6, 1, 62, 200}, 268, 269},
    {{2, 6, 2, 687, 200}, {2, 6, 4, 62, 460}, 270, 271},
    // The drill hall to the depot's workers' hall and store yard, through the bone vale to the brewery's end.
    // The depot's doors carry its hub ids, which the places visited open and close.
    {{2, 6, 6, 1062, 460}, {5, 2, 1, 62, 200}, 272, kDepotHallArrivalId},
    {{5, 2, 3, 1087, 200}, {5, 3, 1, 62, 200}, 30000, 30001},
    // The door to the bone vale opens once the yard's lever has counted a pull; the vale's door shuts behind him.
    {.from = {5, 3, 3, 1012, 200},
     .to = {kBoneValeLevel, kBoneValePath, 1, kBoneValeArrivalX, kBoneValeFloorY},
     .fromId = 30002,
     .toId = 278,
     .fromSwitch = kYardValeDoorSwitch,
     .fromKind = 3,
     .fromInput = kYardCountSwitch,
     .toClosesBehind = true},
    // The vale's way on opens, with a fanfare, once its lever is pulled; at the brewery's end the door shuts
    // behind him, muffled.
    {.from = {kBoneValeLevel, kBoneValePath, 1, kBoneValeExitX, kBoneValeFloorY},
     .to = {10, 1, 1, 62, 200},
     .fromId = 306,
     .toId = 277,
     .fromSwitch = kBoneValeExitSwitch,
     .fromKind = 2,
     .fromInput = kBoneValeSwitch,
     .toKind = 1,
     .toClosesBehind = true},
};

constexpr int kDoorReach = 30;

// A checkpoint where each link comes out, so that a death there starts him again in that place rather than at
// his level's start; and one at the guard's beat, where the workshop's wheel brings him.
constexpr RouteDoorAt kWheelArrival{1, 9, 1, 48, 460};

PathRecordDesc CheckpointAt(const RouteDoorAt& at)
{
    const MapRect rect{int16_t(at.x - 16), int16_t(at.floorY - 60), int16_t(at.x + 16), int16_t(at.floorY)};
    return PathRecord_Of(MapRecordType::Checkpoint, rect, CheckpointRecord{.scales = 0, .continuePoint = 1});
}

bool DrawnElsewhere(const RouteDoorAt& at)
{
    return at.level == 1 && at.path == 7 && at.camera == 2;
}

PathRecordDesc DoorRecordAt(const RouteDoorAt& at, int16_t id, const RouteDoorAt& to, int16_t toId,
                            int16_t switchId = 0, int16_t kind = 0, int16_t input = 0, bool closesBehind = false)
{
    DoorRecord door;
    door.switchId = switchId;
    door.openWhenOn = switchId != 0 ? 1 : 0;
    door.kind = kind;
    if (input != 0) {
        door.inputSwitches.fill(input);
    }
    door.closeBehind = closesBehind ? 1 : 0;
    door.destinationLevel = int16_t(to.level);
    door.destinationPath = int16_t(to.path);
    door.destinationCamera = int16_t(to.camera);
    door.doorId = id;
    door.targetDoorId = toId;
    // Up works from the step at its middle and from the steps either side, which show him in its frame.
    const MapRect rect{int16_t(at.x - kDoorReach), int16_t(at.floorY - 70), int16_t(at.x + kDoorReach),
                       int16_t(at.floorY)};
    return PathRecord_Of(MapRecordType::Door, rect, door);
}

// ---- The frames ----

constexpr int kFrameHalfWidth = 26, kFrameHeight = 80;
constexpr int kOpeningHalfWidth = 19, kOpeningHeight = 72;

// A timber frame with a lintel, the dark way through and a lamp above it; (wx, floorY) in world units, the
// camera's view starting at (left, top). Each pixel of it goes to set(px, py, r, g, b); none is read.
template <typename Set> void ForFramePixels(int left, int top, int wx, int floorY, Set&& set)
{
    const double unitsPerPixel = double(kViewWidth) / kCameraImageWidth;
    for (int py = 0; py < kCameraImageHeight; ++py) {
        const int wy = top + py;
        if (wy >= floorY || wy < floorY - kFrameHeight - 12) {
            continue;
        }
        for (int px = 0; px < kCameraImageWidth; ++px) {
            const double dx = left + (px + 0.5) * unitsPerPixel - wx;
            const int up = floorY - wy; // height above the floor
            if (up > kFrameHeight) {
                // The lamp: a warm disc over the lintel's middle.
                const double ly = up - (kFrameHeight + 6);
                if (dx * dx + ly * ly * 3 < 20) {
                    set(px, py, 255, 214, 120);
                } else if (dx * dx + ly * ly * 3 < 36) {
                    set(px, py, 150, 96, 40);
                }
                continue;
            }
            if (std::abs(dx) >= kFrameHalfWidth) {
                continue;
            }
            if (std::abs(dx) < kOpeningHalfWidth && up <= kOpeningHeight) {
                // Darkest in the middle, a little light where the frame meets it.
                const int shade = int(10 + 10 * std::abs(dx) / kOpeningHalfWidth);
                set(px, py, shade, shade - 2, shade - 4);
                continue;
            }
            const bool edge = std::abs(dx) > kFrameHalfWidth - 2 || up > kFrameHeight - 2 ||
                              (std::abs(dx) >= kOpeningHalfWidth && std::abs(dx) < kOpeningHalfWidth + 1.5);
            const int grain = int(std::fmod(std::abs(dx) * 7.0 + up * 0.3, 9.0));
            if (edge) {
                set(px, py, 60, 38, 20);
            } else {
                set(px, py, 128 + grain * 3, 88 + grain * 2, 48 + grain);
            }
        }
    }
}

void PaintFrame(RgbPicture* picture, int left, int top, int wx, int floorY)
{
    ForFramePixels(left, top, wx, floorY, [&](int px, int py, int r, int g, int b) {
        picture->Set(px, py, uint8_t(r), uint8_t(g), uint8_t(b));
    });
}

std::mutex gDecodeLock;

// Builds the decoder's shared tables for the current pixel layout, as the game builds them, unless they already
// hold it (entry 33 of a colour table is the component value 1 in place; the lookup table is the same for every
// layout). Called with gDecodeLock held; gives the layout's component shifts.
void HoldDecodeTables(int32_t shift[3])
{
    static bool built = false;
    std::copy_n(PSXEMU_ComponentShifts, 3, shift);
    bool held = built;
    for (size_t c = 0; c < 3; ++c) {
        held = held && CameraImage_ColourTables[c][33] == uint16_t(1u << shift[c]);
    }
    if (!held) {
        CameraImage_BuildTables();
        built = true;
    }
}

// The 'Bits' payload of a camera file as CameraEncoder_CameraFile writes it: the first resource's bytes.
bool CameraBits(const std::vector<uint8_t>& file, std::span<const uint8_t>* bits)
{
    if (file.size() < 32) {
        return false;
    }
    uint32_t size = 0;
    std::copy_n(file.data(), 4, reinterpret_cast<uint8_t*>(&size));
    if (size < 16 || size > file.size()) {
        return false;
    }
    *bits = std::span<const uint8_t>(file.data() + 16, size - 16);
    return true;
}

bool DecodeCamera(const std::vector<uint8_t>& file, RgbPicture* out)
{
    std::span<const uint8_t> bits;
    if (!CameraBits(file, &bits)) {
        return false;
    }
    std::vector<uint16_t> pixels(size_t(kCameraImageWidth) * kCameraImageHeight);
    std::vector<uint16_t> work(kCameraImageWorkWords);
    int32_t shift[3];
    {
        std::lock_guard<std::mutex> hold(gDecodeLock);
        HoldDecodeTables(shift);
        if (CameraImage_DecodePicture(bits, work, CameraImageTarget{pixels, size_t(kCameraImageWidth)}) !=
            CameraImageStatus::Ok) {
            return false;
        }
    }
    *out = RgbPicture(kCameraImageWidth, kCameraImageHeight);
    for (int y = 0; y < kCameraImageHeight; ++y) {
        for (int x = 0; x < kCameraImageWidth; ++x) {
            const uint16_t p = pixels[size_t(y) * kCameraImageWidth + size_t(x)];
            out->Set(x, y, uint8_t(((p >> shift[0]) & 31) << 3), uint8_t(((p >> shift[1]) & 31) << 3),
                     uint8_t(((p >> shift[2]) & 31) << 3));
        }
    }
    return true;
}

// The door's frame painted into its camera file by coding again only the strips the frame covers. The encoder
// codes the top five bits of each component without loss (every value of its quadtree stays within -62..62), so
// a strip the frame leaves alone decodes and codes again to the bytes it has: those are kept. False, with the
// file unchanged, where the file is not laid out as the encoder writes it or a strip does not decode.
bool RepaintStrips(std::vector<uint8_t>* file, const RouteDoorAt& at, int left, int top, RgbPicture* picture,
                   std::vector<uint16_t>* pixels)
{
    std::span<const uint8_t> bits;
    if (!CameraBits(*file, &bits)) {
        return false;
    }
    std::array<std::span<const uint8_t>, kCameraImageStripCount> streams;
    size_t read = 0;
    for (auto& stream : streams) {
        if (read + 2 > bits.size()) {
            return false;
        }
        const size_t length = size_t(bits[read]) | size_t(bits[read + 1]) << 8;
        read += 2;
        if ((length & 1) || read + length > bits.size()) {
            return false;
        }
        stream = bits.subspan(read, length);
        read += length;
    }
    int from = kCameraImageWidth, to = -1;
    ForFramePixels(left, top, at.x, at.floorY, [&](int px, int, int, int, int) {
        from = std::min(from, px);
        to = std::max(to, px);
    });
    // Strips the frame covers; none where it falls outside the picture.
    const int firstStrip = from / kCameraImageStripWidth, lastStrip = to < 0 ? -1 : to / kCameraImageStripWidth;
    std::vector<uint16_t> work(kCameraImageWorkWords);
    int32_t shift[3];
    {
        std::lock_guard<std::mutex> hold(gDecodeLock);
        HoldDecodeTables(shift);
        for (int strip = firstStrip; strip <= lastStrip; ++strip) {
            if (CameraImage_DecodeStrip(streams[size_t(strip)], work,
                                        CameraImageTarget{*pixels, size_t(kCameraImageWidth)},
                                        strip * kCameraImageStripWidth) != CameraImageStatus::Ok) {
                return false;
            }
        }
    }
    for (int y = 0; y < kCameraImageHeight; ++y) {
        for (int x = firstStrip * kCameraImageStripWidth; x < (lastStrip + 1) * kCameraImageStripWidth; ++x) {
            const uint16_t p = (*pixels)[size_t(y) * kCameraImageWidth + size_t(x)];
            picture->Set(x, y, uint8_t(((p >> shift[0]) & 31) << 3), uint8_t(((p >> shift[1]) & 31) << 3),
                         uint8_t(((p >> shift[2]) & 31) << 3));
        }
    }
    PaintFrame(picture, left, top, at.x, at.floorY);
    ByteWriter w;
    w.Reserve(bits.size() + 1024);
    for (int strip = 0; strip < kCameraImageStripCount; ++strip) {
        if (strip >= firstStrip && strip <= lastStrip) {
            const auto stream = CameraEncoder_EncodeValues(
                CameraEncoder_StripValues(*picture, strip * kCameraImageStripWidth));
            w.U16(uint32_t(stream.size())).Raw(stream);
        } else {
            const std::span<const uint8_t> kept = streams[size_t(strip)];
            w.U16(uint32_t(kept.size())).Raw(kept.data(), kept.size());
        }
    }
    *file = ResourceFileWriter().Add("Bits", CameraEncoder_BitsId(at.path, at.camera), w.Bytes()).Bytes();
    return true;
}

std::vector<RouteDoorAt> DoorsOf(int level)
{
    std::vector<RouteDoorAt> doors;
    for (const RouteLink& link : kLinks) {
        for (const RouteDoorAt& at : {link.from, link.to}) {
            if (at.level == level && !DrawnElsewhere(at)) {
                doors.push_back(at);
            }
        }
    }
    return doors;
}

bool PaintExits(int level, SampleFiles* files, std::string* error, bool reference)
{
    RgbPicture picture(kCameraImageWidth, kCameraImageHeight);
    std::vector<uint16_t> pixels(size_t(kCameraImageWidth) * kCameraImageHeight);
    for (const RouteDoorAt& at : DoorsOf(level)) {
        const std::string name = CameraEncoder_FileName(kLevelInfo[level].code, at.path, at.camera);
        auto file = std::find_if(files->begin(), files->end(), [&](const SampleFile& f) { return f.name == name; });
        const int cellX = at.x / kCellWidth, cellY = (at.floorY - 1) / kCellHeight;
        const int left = cellX * kCellWidth, top = cellY * kCellHeight;
        if (file != files->end() && !reference && RepaintStrips(&file->bytes, at, left, top, &picture, &pixels)) {
            continue;
        }
        RgbPicture whole;
        if (file == files->end() || !DecodeCamera(file->bytes, &whole)) {
            if (error) {
                *error = "the route's door in " + name + ": the camera picture is missing or damaged";
            }
            return false;
        }
        PaintFrame(&whole, left, top, at.x, at.floorY);
        file->bytes = CameraEncoder_CameraFile(whole, at.path, at.camera);
    }
    return true;
}

} // namespace

std::span<const RouteLink> sample::SampleRoute_Links()
{
    return kLinks;
}

bool sample::SampleRoute_Reaches(int level, int path)
{
    return std::any_of(std::begin(kLinks), std::end(kLinks), [&](const RouteLink& link) {
        return (link.from.level == level && link.from.path == path) || (link.to.level == level && link.to.path == path);
    });
}

void SampleRoute_AddExits(PathDescription* path)
{
    for (const RouteLink& link : kLinks) {
        const RouteDoorAt& a = link.from;
        const RouteDoorAt& b = link.to;
        if (a.level == path->level && a.path == path->path && !DrawnElsewhere(a)) {
            path->records.push_back(
                DoorRecordAt(a, link.fromId, b, link.toId, link.fromSwitch, link.fromKind, link.fromInput));
        }
        if (b.level == path->level && b.path == path->path) {
            path->records.push_back(DoorRecordAt(b, link.toId, a, link.fromId, 0, link.toKind, 0, link.toClosesBehind));
            path->records.push_back(CheckpointAt(b));
        }
    }
    if (path->level == kWheelArrival.level && path->path == kWheelArrival.path) {
        path->records.push_back(CheckpointAt(kWheelArrival));
    }
}

bool SampleRoute_PaintExits(int level, SampleFiles* files, std::string* error)
{
    return PaintExits(level, files, error, false);
}

bool SampleRoute_PaintExitsReference(int level, SampleFiles* files, std::string* error)
{
    return PaintExits(level, files, error, true);
}
