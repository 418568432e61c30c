// The factory table of the map record types: one function per type that queues a record's files (load modes)
// or makes its object (create mode), and the walk that runs them over a camera cell.
#pragma once

#include <cstdint>

#include "engine/world/MapRecord.h"

class PathData;

enum class FactoryMode : int16_t {
    Create = 0,
    LoadAsync = 1,
    LoadWait = 2,
};

using MapRecordFactory = void (*)(MapRecord record, PathData* pathData, MapRecordId id, FactoryMode mode);

// The most birds one bird record makes: its count is outside data, and each bird is an object of the list.
inline constexpr int16_t kMaxBirdsPerRecord = 100;

// 256 slots indexed by MapRecordType; types above 111 have none. Empty until game/ installs the factories.
struct MapRecordFactoryTable
{
    MapRecordFactory slots[256];
};

extern MapRecordFactoryTable gMapRecordFactories;

// Runs the factories of the cell's records (only those of the type unless it is -1). In create mode a record
// marked Created or Done is skipped and the others are marked both before their factory runs; load modes
// ignore the marks. A record whose type has no factory is skipped.
void PathData_CreateCameraObjects(PathData* pathData, int32_t cellX, int32_t cellY, FactoryMode mode, int32_t type);

// Queues one resource of a file for gLoadingCameraRecord (its list, a reference each); nothing when skip is
// set. LoadWait waits for the loader after the request.
void Factory_QueueFile(const char* fileName, uint32_t type, uint32_t id, FactoryMode mode, int16_t skip);
// The same for a list: a u32 count, then that many (type, id) pairs; the list must outlive the request.
void Factory_QueueFiles(const char* fileName, const uint32_t* list, FactoryMode mode, int16_t skip);

// What the factories queued, for tests: every (file, type, id) in order, when enabled.
struct FactoryRequestLog
{
    const char* file;
    uint32_t type;
    uint32_t id;
};
void Factory_EnableRequestLog(bool on);
int Factory_RequestLogCount();
FactoryRequestLog Factory_RequestLogAt(int index);
