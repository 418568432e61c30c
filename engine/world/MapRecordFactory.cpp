// The factory table's storage and the walk that runs the factories over a camera cell, with the queueing helpers
// the factories use. The factories themselves, which know every class, are in game/.
#include "engine/world/MapRecordFactory.h"

#include "engine/resources/ResourceLoader.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"

#include <vector>

namespace {

// Walks the records of one camera cell and hands each to the factory of its type, either to queue
// files or to make an object. The helpers below are what factories call to queue: they note the
// request in a shared log when it is on, then pass it to the resource loader, tied to
// gLoadingCameraRecord. That global must already name the camera being loaded, or the request goes
// out with no owner and no list. Create mode marks records so that a second walk makes nothing
// twice.
bool gLogOn = false;
std::vector<FactoryRequestLog> gLog;

} // namespace

MapRecordFactoryTable gMapRecordFactories = {};

void PathData_CreateCameraObjects(PathData* pathData, int32_t cellX, int32_t cellY, FactoryMode mode, int32_t type)
{
    if (!pathData || !pathData->IsBound()) {
        return;
    }
    // The table comes from the bound path's own row, so a path may have a different table or none;
    // without one, no record runs a factory.
    const MapRecordFactoryTable* table = pathData->pathInfo->factories;
    for (MapRecord record = pathData->FirstRecordOfCell(cellX, cellY); record; record = pathData->NextRecord(record)) {
        const uint32_t recordType = uint32_t(record.type());
        // The type is a raw number here: -1 lets every type through, while 5 leaves only records
        // of type 5.
        if (type != -1 && uint32_t(type) != recordType) {
            continue;
        }
        if (mode == FactoryMode::Create && (record.Has(MapRecordFlag::Created) || record.Has(MapRecordFlag::Done))) {
            continue;
        }
        // The range test comes before the lookup, because the table has slots 0 to 255 only.
        MapRecordFactory factory = table && recordType < 256 ? table->slots[recordType] : nullptr;
        if (!factory) {
            continue;
        }
        if (mode == FactoryMode::Create) {
            // OR keeps the other flags, among them LastInCell, on which NextRecord ends this walk.
            record.SetFlags(record.flags() | MapRecordFlag::Created | MapRecordFlag::Done);
        }
        factory(record, gPathData, pathData->IdFromRecord(record), mode);
    }
}

void Factory_QueueFile(const char* fileName, uint32_t type, uint32_t id, FactoryMode mode, int16_t skip)
{
    if (skip) {
        return;
    }
    // Logged ahead of the loader test, so requests are recorded even when no loader exists. The
    // log keeps the file name's pointer, so the text must outlive the entry.
    if (gLogOn) {
        gLog.push_back(FactoryRequestLog{fileName, type, id});
    }
    if (!gResourceLoader) {
        return;
    }
    // Without a camera being loaded there is no list to fill, and the owner passed below is 0.
    PtrArray* out = gLoadingCameraRecord ? &gLoadingCameraRecord->resources : nullptr;
    gResourceLoader->RequestResource(fileName, type, id, out, reinterpret_cast<uintptr_t>(gLoadingCameraRecord),
                                     nullptr, 1);
    if (mode == FactoryMode::LoadWait) {
        gResourceLoader->WaitUntilIdle(0);
    }
}

void Factory_QueueFiles(const char* fileName, const uint32_t* list, FactoryMode mode, int16_t skip)
{
    if (skip || !list) {
        return;
    }
    if (gLogOn) {
        for (uint32_t i = 0; i < list[0]; ++i) {
            // Pairs follow the count: with list[0] == 2 they sit at indices 1, 2 and 3, 4.
            gLog.push_back(FactoryRequestLog{fileName, list[1 + 2 * i], list[2 + 2 * i]});
        }
    }
    if (!gResourceLoader) {
        return;
    }
    PtrArray* out = gLoadingCameraRecord ? &gLoadingCameraRecord->resources : nullptr;
    gResourceLoader->RequestResources(fileName, list, out, reinterpret_cast<uintptr_t>(gLoadingCameraRecord), nullptr,
                                      1);
    if (mode == FactoryMode::LoadWait) {
        gResourceLoader->WaitUntilIdle(0);
    }
}

void Factory_EnableRequestLog(bool on)
{
    gLogOn = on;
    // Switching either way empties the log, so read it before turning it off.
    gLog.clear();
}

int Factory_RequestLogCount()
{
    return int(gLog.size());
}

FactoryRequestLog Factory_RequestLogAt(int index)
{
    // An index outside the log gives an entry with a null file name, which callers can test for.
    return index >= 0 && index < int(gLog.size()) ? gLog[size_t(index)] : FactoryRequestLog{nullptr, 0, 0};
}
