// Owner of the current level, path and camera: takes change requests, carries them out at the end of the frame,
// keeps the camera records of the current camera and its four neighbours, and answers where a point lies.
#pragma once

#include <cstdint>

#include "engine/core/PtrArray.h"
#include "engine/core/Units.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/world/MapRecord.h"
#include "engine/world/PathTables.h"

class GameObject;

inline constexpr uint32_t kResourceTypeBits = ResourceType_Make("Bits");
inline constexpr uint32_t kResourceTypeAnim = ResourceType_Make("Anim");
inline constexpr uint32_t kResourceTypePalt = ResourceType_Make("Palt");
inline constexpr uint32_t kResourceTypeFG1 = ResourceType_Make("FG1 ");
inline constexpr int kMaxPaths = 30;
inline constexpr int16_t kCameraViewWidth = 368;
inline constexpr int16_t kCameraViewHeight = 240;
inline constexpr uint32_t kLoadingIconAnimId = 8010;

// Where a rectangle lies relative to the current camera; also the index of MapManager::cameras.
enum class CameraSide : int16_t {
    Current = 0,
    Above = 1,
    Below = 2,
    Left = 3,
    Right = 4,
    Reset = 5,
};

enum class EdgeDirection : int16_t {
    Left = 0,
    Right = 1,
    Up = 2,
    Down = 3,
};

// One loaded camera: its file's blocks and the resources its records' factories asked for.
class CameraRecord
{
public:
    CameraRecord();
    // Releases the picture and every handle of the list.
    ~CameraRecord();
    CameraRecord(const CameraRecord&) = delete;
    CameraRecord& operator=(const CameraRecord&) = delete;

    bool IsLoaded() const { return (flags & 1) != 0; }

    PtrArray resources{3};
    ResourceHandle bits = nullptr;
    int32_t id = 0; // path * 100 + camera
    int16_t gridX = 0;
    int16_t gridY = 0;
    int16_t path = 0;
    int16_t level = 0;
    int16_t number = 0;
    char fileName[13] = {}; // 8-character cell name + ".CAM"
    uint16_t flags = 0;     // bit 0: loaded
};

// Load callback of a camera file: the picture found with a reference, the loaded bit set.
void CameraRecord_OnLoaded(uintptr_t record);

class MapManager
{
public:
    MapManager();
    ~MapManager();
    MapManager(const MapManager&) = delete;
    MapManager& operator=(const MapManager&) = delete;

    void ResetCameras();
    // Enters the given place at once. A start level whose archive is missing is entered without data (reported),
    // so that a run without data still starts.
    void Init(int16_t level, int16_t path, int16_t camera, int16_t transitionKind, uint16_t movieId, int16_t force);
    void Shutdown();
    // 0 and nothing scheduled when not forced and the place is the current one, or when the place is not in the
    // level tables; else 1.
    int16_t RequestChange(int16_t level, int16_t path, int16_t camera, int16_t transitionKind, uint16_t movieId,
                          int16_t force);
    // 1 when a change is scheduled: through a map exit at the object, or to the neighbour camera in that
    // direction; 0 when there is neither.
    int16_t RequestCameraChange(EdgeDirection direction, GameObject* object, int16_t transitionKind);
    // Carries out a pending change; called by the frame loop after the delete pass.
    void Update();

    void GetPathExtent(int16_t* right, int16_t* bottom) const;
    void GetCameraOrigin(int16_t* x, int16_t* y) const;
    void GetRecordOrigin(int16_t* x, int16_t* y) const;
    // Area id of the coming level and path (-1 when they are not in the tables).
    int16_t GetNextAreaId() const;
    CameraSide SideOfRect(const MapRect& rect) const;
    bool IsPointInCamera(int16_t level, int16_t path, Fixed16 x, Fixed16 y, int16_t margin) const;
    // 0 in view, 1-4 in the neighbour's view on that side, -1 otherwise.
    int16_t DirectionOfPoint(int16_t level, int16_t path, Fixed16 x, Fixed16 y) const;
    int16_t GetNeighbourRect(int16_t side, MapRect* rect) const;
    CameraRecord* GetCameraRecord(int16_t cellX, int16_t cellY);
    void LoadCamera(CameraRecord* record, int16_t wait);
    void CreateForegroundOverlays();
    void FlashVisibleObjects(int16_t hide);
    GameObject* CreateMovieTransition(ResourceHandle picture, int16_t level);

    // The change routine of every kind of change. False when the change was refused (bad target, camera not in
    // the grid, level archive never opened): the old place is kept where it still exists.
    bool ChangePath();
    void ChangeCamera();

    int16_t level = -1;
    int16_t path = -1;
    int16_t camera = -1;
    uint16_t pending = 0;
    int16_t restoreLevel = 0;
    int16_t nextLevel = -1;
    int16_t nextPath = -1;
    int16_t nextCamera = -1;
    int16_t transitionKind = 0;
    uint16_t movieId = 0;
    int16_t edgeDirection = 0;
    GameObject* mover = nullptr;
    int16_t requestedKind = 0;
    int16_t arriveAtDoor = 0;
    int16_t arriveAtTeleporter = 0;
    int16_t areaId = -1;
    int32_t cameraX = 0;
    int32_t cameraY = 0;
    CameraRecord* cameras[5] = {};
    CameraRecord* oldCameras[5] = {};
    ResourceHandle pathResources[kMaxPaths] = {};
    int16_t purgeAnimations = 0;
    int16_t gridX = 0;
    int16_t gridY = 0;
    const PathInfo* pathInfo = nullptr;
    const uint8_t* pendingObjectRecords = nullptr;
    // Where pendingObjectRecords ends (the end of the quick-save block).
    const uint8_t* pendingObjectRecordsEnd = nullptr;
    // Set when the current place was entered without its level data (archive never opened, path data missing
    // or bad): the game cannot go on there.
    int16_t levelDataMissing = 0;

private:
    bool LoadLevel(bool levelChanges, bool showIcon, bool mayPrompt);
    void UnloadLevel(bool levelChanges);
    void DestroyCameras(CameraRecord** set);
    void RunChangePasses();
    void StartTransition(ResourceHandle picture);
    bool initializing_ = false;
};

extern MapManager gMapManager;
extern CameraRecord* gLoadingCameraRecord;
extern int16_t gChangeFlash;
extern int32_t gChangeVoice;

// How many times a change prompts for the disc before it gives up (-1, the default: for ever, until the window
// is closed). For tests and scripted runs.
void MapManager_SetDiscPromptLimit(int32_t tries);
// The manager as a fresh process has it (no place, nothing missing); for a second start in one process, once
// Engine_Shutdown has given its resources back.
void MapManager_Reset();

void LoadingIcon_Load();
void LoadingIcon_Free();
void LoadingIcon_Show();
