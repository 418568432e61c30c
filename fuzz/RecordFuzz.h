// What the save-record fuzz targets share: the path an input's records are restored over, the input cut into
// save records and the path's own record ids put into them by their layouts, the frames of updates and the saves
// of what was made, and the small art of a creature's frame sets.
#pragma once

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/render/FrameCodec.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/RecordLayout.h"
#include "fuzz/ObjectFuzz.h"
#include "tools/datakit/AnimWriter.h"
#include "tools/datakit/PathWriter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The two path shapes the targets restore over: one camera on a grid of 8, or four (two by two) on a grid of 24.
struct FuzzPathShape
{
    PathInfo info;
    CollisionInfo lines;
    int cameras;
};
inline constexpr PathLayout kFuzzOneCameraLayout{750, 520, 8, 1024, 0, 0, 1};
inline constexpr PathLayout kFuzzFourCameraLayout{750, 520, 24, 1024, 0, 0, 4};
inline constexpr FuzzPathShape kFuzzOneCamera{PathInfo_FromLayout(kFuzzOneCameraLayout),
                                              CollisionInfo_FromLayout(kFuzzOneCameraLayout), 1};
inline constexpr FuzzPathShape kFuzzFourCameras{PathInfo_FromLayout(kFuzzFourCameraLayout),
                                                CollisionInfo_FromLayout(kFuzzFourCameraLayout), 4};

// A description of that level and path with the first cameras of the grid (camera n at its place, two across).
inline PathDescription FuzzPath_Description(int level, int path, int cameras)
{
    PathDescription d;
    d.level = level;
    d.path = path;
    for (int n = 0; n < cameras; ++n) {
        d.cameras.push_back({n % 2, n / 2, n + 1, ""});
    }
    return d;
}

// The same with a floor at 200 and a line of type 4 at 150 across the cameras (one, or two across).
inline PathDescription FuzzPath_Floored(int level, int path, int cameras)
{
    PathDescription d = FuzzPath_Description(level, path, cameras);
    const int16_t right = cameras == 1 ? 370 : 700;
    d.lines = {{0, 200, right, 200, 0}, {0, 150, right, 150, 4}};
    return d;
}

// A path written from its description and bound with its collision lines.
class FuzzPath
{
public:
    FuzzPath() = default;
    FuzzPath(const FuzzPath&) = delete;
    FuzzPath& operator=(const FuzzPath&) = delete;
    ~FuzzPath() { delete lines_; }

    // False when the description makes no path.
    bool Build(const PathDescription& d, const PathInfo* info, const CollisionInfo* lines)
    {
        std::string error;
        placed_.clear();
        if (!PathWriter_WriteData(d, *info, *lines, &bytes_, &error, &placed_) ||
            !path_.Bind(info, d.level, d.path, 1, bytes_.data(), bytes_.size())) {
            return false;
        }
        lines_ = CollisionLines_Create(lines, bytes_.data(), bytes_.size());
        level_ = int16_t(d.level);
        number_ = int16_t(d.path);
        return lines_ != nullptr;
    }

    // The current path: its data and lines, and the map manager at its level, path and first camera.
    void Bind()
    {
        gPathData = &path_;
        gCollisionLines = lines_;
        gMapManager.level = level_;
        gMapManager.path = number_;
        gMapManager.camera = 1;
    }

    // The id of the n-th record of the type in the first cell; 0 when none.
    MapRecordId IdOf(MapRecordType type, int n = 0) const
    {
        for (MapRecord r = path_.FirstRecordOfCell(0, 0); r; r = path_.NextRecord(r)) {
            if (r.type() == type && n-- == 0) {
                return path_.IdFromRecord(r);
            }
        }
        return 0;
    }

    bool Build(const PathDescription& d, const FuzzPathShape& shape) { return Build(d, &shape.info, &shape.lines); }

    // Built and bound; false when the description makes no path or leaves one of its records out.
    bool Open(const PathDescription& d, const FuzzPathShape& shape)
    {
        if (!Build(d, shape) || placed_.size() != d.records.size()) {
            return false;
        }
        Bind();
        return true;
    }

    // The id of the description's n-th record.
    MapRecordId IdOfPlaced(size_t n) const
    {
        return n < placed_.size() ? MapRecordId_Make(level_, number_, placed_[n].offset) : 0;
    }

    PathData& Data() { return path_; }

private:
    std::vector<uint8_t> bytes_;
    std::vector<PathRecordPlacement> placed_;
    PathData path_;
    CollisionLines* lines_ = nullptr;
    int16_t level_ = 0;
    int16_t number_ = 0;
};

// The start of an input: the process set up on the first one (and the path made by build, when given), then the
// path bound and a fresh resource heap holding the art; false when the set-up failed.
template <class Art> bool FuzzInput_Begin(Art&& art, FuzzPath* path = nullptr, bool (*build)() = nullptr)
{
    static const bool ready = FuzzObjects_SetUp() && (!build || build());
    if (!ready) {
        return false;
    }
    if (path) {
        path->Bind();
    }
    FuzzResources_Reset(art);
    return true;
}

// The input cut into save records of the given sizes, one after the other, each zero past the input's end.
inline std::vector<std::vector<uint8_t>> FuzzInput_Records(const uint8_t* data, size_t size,
                                                           std::initializer_list<size_t> sizes)
{
    std::vector<std::vector<uint8_t>> out;
    size_t at = 0;
    for (size_t n : sizes) {
        std::vector<uint8_t>& r = out.emplace_back(n, uint8_t(0));
        if (at < size) {
            std::memcpy(r.data(), data + at, std::min(size - at, n));
        }
        at += n;
    }
    return out;
}

// The bytes of the input from at on, up to count of them, as a map record's fields from offset 16.
inline void FuzzInput_MapFields(PathRecordDesc& record, const uint8_t* data, size_t size, size_t at, size_t count)
{
    for (size_t i = 0; at + i < size && i < count; ++i) {
        record.U8(uint32_t(16 + i), data[at + i]);
    }
}

// The record id a save record names, put at the offset of its layout's field.
template <class Layout> void FuzzRecord_SetId(std::vector<uint8_t>& record, int32_t Layout::*field, MapRecordId id)
{
    StoreLE32(record.data() + RecordLayout_Offset(field), uint32_t(id));
}
// The save record made right where a real save is: its first word the object's type, its record id the path's.
template <class Layout>
void FuzzRecord_Name(std::vector<uint8_t>& record, ObjectType type, int32_t Layout::*field, MapRecordId id)
{
    StoreLE16(record.data(), uint16_t(type));
    FuzzRecord_SetId(record, field, id);
}

// The record restored whole, then again cut where the input ends (a save shorter than its layout).
template <class Restore> void FuzzRecord_Restore(Restore restore, std::vector<uint8_t>& record, size_t inputSize)
{
    restore(record.data(), record.size());
    restore(record.data(), std::min(inputSize, record.size()));
}

// Frames of updates of every live object; one counting down its update delay waits as in the frame loop, unless
// all is set. Before each frame, beforeFrame(frame).
template <class BeforeFrame> void FuzzObjects_Update(int frames, bool all, BeforeFrame beforeFrame)
{
    for (int frame = 0; frame < frames; ++frame) {
        beforeFrame(frame);
        for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            if (o && !o->Has(ObjectFlag::Dead) && (all || o->updateDelay == 0)) {
                o->Update();
            }
        }
        ++gFrameCounter;
    }
}
inline void FuzzObjects_Update(int frames, bool all = false)
{
    FuzzObjects_Update(frames, all, [](int) {});
}

// Every object that passes the test writes its save record into a buffer of the size.
template <class Accept> void FuzzObjects_Save(size_t size, Accept accept)
{
    std::vector<uint8_t> out(size, 0);
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o && accept(o)) {
            std::fill(out.begin(), out.end(), uint8_t(0));
            o->WriteSaveRecord(out.data());
        }
    }
}

// Each live object of the type, in list order, one at a time: up to frames updates while it lives (the frame
// counter stepping before each), then then(object) to hit it, save it or update it again.
template <class C, class Then> void FuzzObjects_RunEach(ObjectType type, int frames, Then then)
{
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (!o || o->type != uint16_t(type) || o->Has(ObjectFlag::Dead)) {
            continue;
        }
        auto* c = static_cast<C*>(o);
        for (int f = 0; f < frames && !c->Has(ObjectFlag::Dead); ++f) {
            ++gFrameCounter;
            c->Update();
        }
        then(*c);
    }
}

// The end of an input: the pad back with the hero, every object made deleted, no change of map pending and no
// path bound (an input's own path goes with it).
inline void FuzzObjects_EndInput()
{
    gControlledCharacter = nullptr;
    FuzzObjects_DeleteAll();
    gMapManager.pending = 0;
    gPathData = nullptr;
    gCollisionLines = nullptr;
}

// Frame sets as (byte offset in the 'Anim', frame count).
using FuzzFrameSets = std::vector<std::pair<int32_t, int>>;

// The distinct frame sets of a motion table's rows, of one resource slot unless slot is -1.
template <class Table> FuzzFrameSets FuzzArt_Sets(const Table& table, int slot = -1)
{
    FuzzFrameSets sets;
    for (const auto& def : table) {
        const std::pair<int32_t, int> set{int32_t(def.frameSet), int(def.frames)};
        if constexpr (requires { def.slot; }) {
            if (slot != -1 && def.slot != slot) {
                continue;
            }
        }
        if (std::find_if(sets.begin(), sets.end(), [&](const auto& s) { return s.first == set.first; }) == sets.end()) {
            sets.push_back(set);
        }
    }
    return sets;
}

// One 'Anim' with the frame sets, every frame the same small image standing on its feet (width x height pixels,
// bits 4 or 8), looping one frame a step.
inline std::vector<uint8_t> FuzzArt_Anim(const FuzzFrameSets& sets, int width, int height, int bits = 4,
                                         uint16_t colour = 0x0421, uint8_t fill = 0x11)
{
    AnimWriter w;
    const uint32_t palette = w.AddPalette(std::vector<uint16_t>(bits == 8 ? 64 : 16, colour));
    const std::vector<uint8_t> rows(size_t(FrameCodec_RowBytes(width, bits)) * size_t(height), fill);
    const uint32_t image = w.AddImage(palette, width, height, bits, FrameCompression::Raw, rows);
    for (const auto& [offset, frames] : sets) {
        w.ReserveSet(uint32_t(offset), uint16_t(frames));
    }
    const int16_t half = int16_t(width / 2);
    for (const auto& [offset, count] : sets) {
        std::vector<AnimWriterFrame> frames{size_t(count)};
        for (AnimWriterFrame& f : frames) {
            f.image = image;
            f.points = {{int16_t(-half), int16_t(-height)}, {int16_t(-half), int16_t(-height)}, {half, 0}};
        }
        w.AddSet(uint32_t(offset), 1, 0, true, frames);
    }
    return w.Bytes();
}

// The same, added to the resources every input starts with under 'Anim' animId.
inline void FuzzArt_Add(uint32_t animId, const FuzzFrameSets& sets, int width, int height, int bits = 4,
                        uint16_t colour = 0x0421, uint8_t fill = 0x11)
{
    const std::vector<uint8_t> bytes = FuzzArt_Anim(sets, width, height, bits, colour, fill);
    FuzzResources_Add(ResourceType_Make("Anim"), animId, bytes.data(), bytes.size());
}
