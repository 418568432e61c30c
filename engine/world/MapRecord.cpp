// Record state kept in the 'Path' resources of the current level: Created and Done marks and state bytes.
#include "engine/world/MapRecord.h"

#include "engine/core/SwitchTable.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/PathData.h"

#include <cstring>
#include <vector>

namespace {

// Binds view to the resident 'Path' resource of a path of the current level, holding a reference in
// *handle; false when the level is not current, the path is not in the table or the data is absent or bad.
bool BindResidentPath(int level, int path, PathData* view, ResourceHandle* handle)
{
    if (!gPathData || !gPathData->IsBound() || level != gPathData->level) {
        return false;
    }
    const PathEntry* entry = LevelInfo_GetPathEntry(level, path);
    if (!entry) {
        return false;
    }
    *handle = ResourceHeap_Find(kResourceTypePath, uint32_t(path), 1, 0);
    if (!*handle) {
        return false;
    }
    // The view takes and drops its own reference; the caller's is released at the end.
    if (!view->Init(entry->pathInfo, level, path, 0, *handle)) {
        ResourceHeap_Release(*handle);
        *handle = nullptr;
        return false;
    }
    return true;
}

// Visits every record of every resident path of the current level in save order; visit returns false to
// end the current cell early.
template <class Visit> void ForEachLevelRecord(Visit visit)
{
    if (!gPathData || !gPathData->IsBound() || gPathData->level >= kLevelCount) {
        return;
    }
    const int level = gPathData->level;
    for (int path = 1; path <= kLevelInfo[level].pathCount; ++path) {
        PathData view;
        ResourceHandle handle = nullptr;
        if (!BindResidentPath(level, path, &view, &handle)) {
            continue;
        }
        for (int32_t cy = 0; cy < view.gridHeight; ++cy) {
            for (int32_t cx = 0; cx < view.gridWidth; ++cx) {
                for (MapRecord r = view.FirstRecordOfCell(cx, cy); r; r = view.NextRecord(r)) {
                    if (!visit(r)) {
                        break;
                    }
                }
            }
        }
        view.Free();
        ResourceHeap_Release(handle);
    }
}

} // namespace

void MapRecord_SetState(MapRecordId id, int32_t state, int32_t created, int32_t done)
{
    PathData view;
    ResourceHandle handle = nullptr;
    if (!BindResidentPath(int(MapRecordId_Level(id)), int(MapRecordId_Path(id)), &view, &handle)) {
        return;
    }
    MapRecord record = view.RecordFromId(id);
    if (record) {
        uint8_t flags = record.flags() & uint8_t(~(MapRecordFlag::Created | MapRecordFlag::Done));
        if (created & 1) {
            flags |= MapRecordFlag::Created;
        }
        if (done & 1) {
            flags |= MapRecordFlag::Done;
        }
        record.SetFlags(flags);
        if (state != -1) {
            record.SetState(uint8_t(state));
        }
    }
    view.Free();
    ResourceHeap_Release(handle);
}

void MapRecord_ResetPath(int32_t path)
{
    PathData view;
    ResourceHandle handle = nullptr;
    if (!gPathData || !BindResidentPath(gPathData->level, path, &view, &handle)) {
        return;
    }
    for (int32_t cy = 0; cy < view.gridHeight; ++cy) {
        for (int32_t cx = 0; cx < view.gridWidth; ++cx) {
            for (MapRecord record = view.FirstRecordOfCell(cx, cy); record; record = view.NextRecord(record)) {
                record.SetFlags(record.flags() & uint8_t(~(MapRecordFlag::Created | MapRecordFlag::Done)));
                record.SetState(0);
            }
        }
    }
    view.Free();
    ResourceHeap_Release(handle);
}

int32_t MapRecord_SaveLevelFlags(uint8_t* buffer, size_t size)
{
    std::vector<uint8_t> out(gSwitches, gSwitches + kSwitchCount);
    ForEachLevelRecord([&](MapRecord r) {
        uint16_t word = r.FlagsAndState();
        if (word & MapRecordFlag::Created) {
            word &= uint16_t(~(MapRecordFlag::Created | MapRecordFlag::Done));
        }
        out.push_back(uint8_t(word));
        out.push_back(uint8_t(word >> 8));
        return true;
    });
    if (!buffer || out.size() > size || out.size() > size_t(INT32_MAX)) {
        return -1;
    }
    std::memcpy(buffer, out.data(), out.size());
    return int32_t(out.size());
}

bool MapRecord_LoadLevelFlags(const uint8_t* buffer, size_t size)
{
    ByteReader in(buffer, size);
    if (!in.Has(kSwitchCount)) {
        return false;
    }
    in.Bytes(gSwitches, kSwitchCount);
    bool complete = true;
    ForEachLevelRecord([&](MapRecord r) {
        if (!in.Has(2)) {
            complete = false;
            return false;
        }
        const uint16_t word = in.U16();
        const uint8_t last = r.flags() & MapRecordFlag::LastInCell;
        r.SetFlagsAndState(uint16_t((word & ~MapRecordFlag::LastInCell) | last));
        return (word & MapRecordFlag::LastInCell) == 0;
    });
    return complete;
}
