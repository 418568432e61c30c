// The resource loader: queued requests for files of the open level archive, read sector-wise one file at a time
// and split into resident heap blocks, one step per update.
#pragma once

#include <cstdint>

#include "PSXEmu/LIBCD.h"
#include "engine/core/GameObject.h"
#include "engine/resources/ResourceHeap.h"

enum class LoaderState : uint16_t {
    Idle = 0,
    Reserve = 1,
    Seek = 2,
    Read = 3,
    Wait = 4,
    Split = 5,
    Deliver = 6,
};

// One asker: type and id (both 0: every block of the file), where the handles go, and what to call.
struct LoadRequest
{
    uint32_t type;
    uint32_t id;
    PtrArray* output;
    uintptr_t userValue;
    ResourceLoadCallback callback;
    int16_t addRef;
};

// One queued file. list is the caller's: a u32 count and that many (type, id) pairs; it must outlive the request.
struct LoadQueueEntry
{
    char* name;
    const uint32_t* list;
    uint32_t type;
    uint32_t id;
    PtrArray requests{3};
};

class ResourceLoader : public GameObject
{
public:
    ResourceLoader();
    ~ResourceLoader() override;

    void Update() override;
    void OnCameraChange() override {}

    void RequestResource(const char* fileName, uint32_t type, uint32_t id, PtrArray* output, uintptr_t userValue,
                         ResourceLoadCallback callback, int16_t addRef);
    void RequestResources(const char* fileName, const uint32_t* list, PtrArray* output, uintptr_t userValue,
                          ResourceLoadCallback callback, int16_t addRef);
    void RequestFile(const char* fileName, PtrArray* output, uintptr_t userValue, ResourceLoadCallback callback,
                     int16_t addRef);
    void WaitUntilIdle(int16_t showIcon);
    void CancelAll();
    void CancelByUserValue(uintptr_t userValue);
    void ShowPrompt();

    PtrArray queue{3};
    LoadQueueEntry* current = nullptr;
    int32_t sector = 0;
    int32_t sectorCount = 0;
    ResourceHandle readBlock = nullptr;
    ResourceHeader* readHeader = nullptr;
    uint8_t retryCount = 0;
    uint16_t state = uint16_t(LoaderState::Idle);
    CdPos position = {};
    PtrArray chunks{3};
    uint8_t reserveFailures = 0; // failed reservations of the current file (a full compaction after the first)

private:
    LoadQueueEntry* NewEntry(const char* fileName, const uint32_t* list, uint32_t type, uint32_t id);
    bool AddRequest(LoadQueueEntry* entry, uint32_t type, uint32_t id, PtrArray* output, uintptr_t userValue,
                    ResourceLoadCallback callback, int16_t addRef);
    // Delivers the current entry (its requests get what chunks holds), then takes it off the queue.
    void Deliver();
    // Ends the current entry without reading it: its requests get nothing, their callbacks still run. A damaged
    // entry of the archive (one it lists but that cannot be read) is counted as damage.
    void Drop(const char* why, bool damaged = false);
    void Finish();
    static void FreeEntry(LoadQueueEntry* entry);
};

extern ResourceLoader* gResourceLoader;
extern int16_t gResourceLoaderBusy;
extern int32_t gLoadWaitFrames;
extern int16_t gLoadingIconShown;

// The disc prompt: kind 0 (Enter goes on, one second), 1 (refused at once), 2 (Enter or Esc, with a second line
// about the demo), 3 (a blank message, five seconds). The disc number is not shown. True unless Esc or kind 1.
bool ResourceLoader_PromptScreen(int discNumber, int kind);
bool ResourceLoader_ShowPromptKind(int discNumber);

// The prompt texts (code page 850).
inline constexpr const char* kLoaderPromptInsertDisc = "Legen Sie die CD abspielen, dr\x81"
                                                       "cken Sie Eingabe";
inline constexpr const char* kLoaderPromptSkipDemo = "oder Esc, um die Demo zu \x81"
                                                     "bersprigen";
