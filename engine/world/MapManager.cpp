// Map manager: requests, the end-of-frame change routine, the camera records and the view queries.
#include "engine/world/MapManager.h"

#include "POS/SYS.h"
#include "engine/core/AnimatedObject.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineCalls.h"
#include "engine/core/EventBoard.h"
#include "engine/core/PtrArrayIter.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CameraBackground.h"
#include "engine/resources/LvlArchive.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/services/FrontEndServices.h"
#include "engine/services/MechanismServices.h"
#include "engine/state/QuikSave.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManagerCalls.h"
#include "engine/world/MapRecordFactory.h"
#include "engine/world/PathData.h"
#include "engine/world/records/DoorRecord.h"
#include "engine/world/records/MapExitRecord.h"
#include "platform/ErrorOutput.h"

#include <cstdio>
#include <cstring>
#include <new>

// Moves the game between places, a place being a level, a path and a camera. Requests just note
// the wanted place and set pending; Update later runs the object passes and carries the change
// out. Edge and exit requests go through ChangeCamera, which works out the target and hands over
// to ChangePath; direct requests go to ChangePath at once. ChangePath loads the level if needed,
// binds gPathData, finds the camera's cell, fills the five camera records and starts the
// transition. The view queries read the grid position, pathInfo and cameras that ChangePath leaves
// behind.
MapManager gMapManager;
// Non-null only while LoadCamera runs the object factory, so that code called from there can tell
// which record is being filled.
CameraRecord* gLoadingCameraRecord = nullptr;
// Set by both request methods to 1 for the two movie kinds and to 0 otherwise. Update then flashes
// objects and treats the change like a level change for the sound, even within one level.
int16_t gChangeFlash = 0;
// The voices of the change sound, 0 when there are none to stop. Whoever stops them also sets it
// back to 0, so they are not stopped twice.
int32_t gChangeVoice = 0;

namespace {

// Negative means no limit. With 2, LoadLevel prompts at tries 0 and 1 and gives up at try 2; with
// 0 it never prompts.
int32_t gDiscPromptLimit = -1;

// Transition kinds of a map exit's transition index.
constexpr int16_t kExitTransitionKinds[8] = {5, 2, 1, 4, 3, 8, 6, 7};
// Kind 5 builds the movie after the new place is loaded and hands it the new picture.
constexpr int16_t kKindMovie = 5;
// Kind 11 plays the movie to its end before anything is loaded. The exit table above does not
// contain it, so a map exit never yields this kind.
constexpr int16_t kKindMovieFirst = 11;
// The last index of the level table. Entering it plays no change sound, and leaving it waits for
// the loader without the icon flag.
constexpr int16_t kCreditsLevel = 16;
constexpr int16_t kLoadingIconWaitFlag = 1;

void Report(const char* text)
{
    Resource_ReportError("MapManager", text);
}

// Blocks until the loader has no work left; without a loader it returns at once.
void WaitLoader(bool icon)
{
    if (gResourceLoader) {
        gResourceLoader->WaitUntilIdle(icon ? kLoadingIconWaitFlag : 0);
    }
}

// The shift rounds towards minus infinity: raw -98304 (-1.5) gives -2, where a division by 65536
// would give -1. Camera positions depend on this rounding in SideOfRect.
int16_t WholeFloor(int32_t fixed)
{
    return int16_t(fixed >> 16);
}

// A map exit's target, checked against the level tables. False for an exit that names no path, a camera
// outside 0-99, a transition index outside the table or, for a movie transition, a movie the level lacks.
struct ExitTarget
{
    // The kind is already translated through kExitTransitionKinds, while movie is still the packed
    // id that SplitMovies takes apart. The values count only if ReadExit returned true.
    int16_t level, path, camera, kind, scale;
    uint16_t movie;
};

// Declared ahead because ReadExit needs it before its definition below.
bool MovieNumberValid(int level, uint32_t number);

// Copies the fields out before checking them, so a false return can leave out partly filled; kind
// is written only once the index is known to be inside the table.
bool ReadExit(MapRecord exit, ExitTarget* out)
{
    const MapExitRecord fields = RecordLayout_Read<MapExitRecord>(exit);
    out->level = fields.level;
    out->path = fields.path;
    out->camera = fields.camera;
    out->movie = fields.movie;
    const uint16_t index = fields.transition;
    out->scale = fields.scale;
    // The index is unsigned, so a negative value in the record shows up as a large one and fails
    // the same test. This must come before the table lookup.
    if (index >= 8 || !LevelInfo_IsValidPath(out->level, out->path) || out->camera < 0 || out->camera > 99) {
        return false;
    }
    out->kind = kExitTransitionKinds[index];
    // The movie number is checked for movie kinds alone; other exits may hold anything there.
    // Transition 0 maps to kind 5 and so needs a valid movie.
    if ((out->kind == kKindMovie || out->kind == kKindMovieFirst) && !MovieNumberValid(out->level, out->movie)) {
        return false;
    }
    return true;
}

// The map exit at an object's position, or null.
MapRecord ExitAt(const GameObject* object)
{
    Fixed16 x, y;
    if (!gPathData || !gPathData->IsBound() || !MapCall_ObjectPosition(object, &x, &y)) {
        return nullptr;
    }
    // The same whole point is passed as both corners, so the search is for the exit under the
    // object's position, not under its bounding box.
    return gPathData->FindRecordOfTypeAt(x.ToWhole(), y.ToWhole(), x.ToWhole(), y.ToWhole(), MapRecordType::MapExit);
}

// The movies of a movie id in decimal pairs: one up to 100, two up to 10,000, three above.
int SplitMovies(uint32_t number, uint32_t movies[3])
{
    // 100 stays a single movie, since splitting it would give 1 and 0. Above that, 305 gives 3 and
    // 5, and 10203 gives 1, 2 and 3.
    if (number <= 100) {
        movies[0] = number;
        return 1;
    }
    if (number <= 10000) {
        movies[0] = number / 100;
        movies[1] = number % 100;
        return 2;
    }
    movies[0] = number / 10000;
    movies[1] = number / 100 % 100;
    movies[2] = number % 100;
    return 3;
}

// True only if every movie packed in the id exists. Movie 0 is refused wherever it appears: id 0
// fails, and so does 10000, which splits into 100 and 0.
bool MovieNumberValid(int level, uint32_t number)
{
    uint32_t movies[3] = {};
    const int count = SplitMovies(number, movies);
    for (int i = 0; i < count; ++i) {
        // The entry is tested as well as its name, because the table ends with an entry whose name
        // is null.
        const MovieEntry* entry = movies[i] == 0 ? nullptr : LevelInfo_GetMovie(level, int(movies[i]));
        if (!entry || !entry->fileName) {
            return false;
        }
    }
    return true;
}

// The camera number of a camera file name's last two digits ("MIP03C07" gives 7), or -1.
int16_t NameDigits(const char* name, int at)
{
    // Reads two characters without checking the length, so the caller must know that the name
    // reaches that far; GetCameraRecord asks for eight characters first.
    if (name[at] < '0' || name[at] > '9' || name[at + 1] < '0' || name[at + 1] > '9') {
        return -1;
    }
    return int16_t((name[at] - '0') * 10 + (name[at + 1] - '0'));
}

// Takes the handle by reference and clears it, so a second call on the same slot does nothing.
void ReleaseHandle(ResourceHandle& handle)
{
    if (handle) {
        ResourceHeap_Release(handle);
        handle = nullptr;
    }
}

} // namespace

void MapManager_Reset()
{
    // Rebuilds the manager in place, so its address stays valid. The destructor releases nothing
    // and the constructor just clears the pointers: handles and cameras still held would be lost,
    // so Shutdown has to come first.
    gMapManager.~MapManager();
    new (&gMapManager) MapManager();
}

void MapManager_SetDiscPromptLimit(int32_t tries)
{
    gDiscPromptLimit = tries;
}

// ---- Camera records ----

CameraRecord::CameraRecord() = default;

// Gives back the picture handle and every handle in the resource list. The loader must be done
// with the record by then, since LoadCamera gives it the addresses of the record and of its list.
CameraRecord::~CameraRecord()
{
    ReleaseHandle(bits);
    for (int16_t i = 0; i < resources.count; ++i) {
        if (resources.items[i]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[i]));
        }
    }
}

// Completion callback of the asynchronous load in LoadCamera; value is the record's address. The
// picture is found by the record's id, and a handle already held is kept, so that no second one is
// taken.
void CameraRecord_OnLoaded(uintptr_t value)
{
    auto* record = reinterpret_cast<CameraRecord*>(value);
    if (!record) {
        return;
    }
    if (!record->bits) {
        record->bits = ResourceHeap_Find(kResourceTypeBits, uint32_t(record->id), 1, 0);
    }
    record->flags |= 1;
}

// ---- Life cycle ----

MapManager::MapManager()
{
    ResetCameras();
}

MapManager::~MapManager()
{
    // Engine_Shutdown has already given everything back. At exit the heap and the archives may be destroyed
    // before this object, so nothing is released here; what is left is reachable and ends with the process.
}

// Forgets the pointers without freeing anything. Call it on a fresh manager or, as Shutdown does,
// after the records and handles have been given back.
void MapManager::ResetCameras()
{
    for (int i = 0; i < 5; ++i) {
        cameras[i] = nullptr;
        oldCameras[i] = nullptr;
    }
    for (ResourceHandle& h : pathResources) {
        h = nullptr;
    }
    purgeAnimations = 0;
    pendingObjectRecords = nullptr;
    pendingObjectRecordsEnd = nullptr;
}

void MapManager::Init(int16_t level_, int16_t path_, int16_t camera_, int16_t kind, uint16_t movie, int16_t force)
{
    if (!gPathData) {
        gPathData = new (std::nothrow) PathData();
    }
    for (int i = 0; i < 5; ++i) {
        cameras[i] = nullptr;
    }
    // With -1 no requested place equals the current one, so the first change counts as a level
    // change, and ChangePath skips unloading because the level is negative.
    level = path = camera = areaId = -1;
    restoreLevel = 0;
    levelDataMissing = 0;
    if (RequestChange(level_, path_, camera_, kind, movie, force)) {
        // While this is set, ChangePath tells LoadLevel not to prompt for a disc: a missing
        // archive is reported at once and the place is entered without data.
        initializing_ = true;
        ChangePath();
        initializing_ = false;
    }
    // RequestChange left pending at 2, but the change has already been made here; without this the
    // next Update would run it again.
    pending = 0;
}

void MapManager::Shutdown()
{
    bool released = false;
    gLvlArchive.Close();
    gSpareLvlArchive.Close();
    for (ResourceHandle& h : pathResources) {
        // Remembers whether anything was held, so that a repeated Shutdown does not compact the
        // heap for nothing.
        released = released || h;
        ReleaseHandle(h);
    }
    released = released || cameras[0] || cameras[1] || cameras[2] || cameras[3] || cameras[4];
    DestroyCameras(cameras);
    DestroyCameras(oldCameras);
    // With the pointer cleared, the next ChangePath creates a background again.
    gCameraBackground = nullptr;
    if (gPathData) {
        delete gPathData;
        gPathData = nullptr;
        released = true;
    }
    if (gCollisionLines) {
        delete gCollisionLines;
        gCollisionLines = nullptr;
    }
    if (released) {
        ResourceHeap_Compact(0);
    }
    ResetCameras();
}

// The set must have five slots. Empty ones are fine, as deleting null does nothing, and each slot
// is cleared so that a second call is harmless.
void MapManager::DestroyCameras(CameraRecord** set)
{
    for (int i = 0; i < 5; ++i) {
        delete set[i];
        set[i] = nullptr;
    }
}

// ---- Requests ----

int16_t MapManager::RequestChange(int16_t level_, int16_t path_, int16_t camera_, int16_t kind, uint16_t movie,
                                  int16_t force)
{
    // Asking for the current place is no change unless force is set, which allows a reload of the
    // same camera.
    if (!force && level_ == level && path_ == path && camera_ == camera) {
        return 0;
    }
    // Path 0 stands for path 1. It is only checked as 1 here; ChangePath makes the replacement
    // itself.
    if (!LevelInfo_IsValidPath(level_, path_ == 0 ? 1 : path_)) {
        Report("change to a place outside the level tables refused");
        return 0;
    }
    nextLevel = level_;
    nextPath = path_;
    nextCamera = camera_;
    transitionKind = kind;
    movieId = movie;
    // 2 sends Update straight to ChangePath. Nothing of the current place has changed yet, and a
    // later request before that Update simply overwrites this one.
    pending = 2;
    gChangeFlash = (kind == kKindMovie || kind == kKindMovieFirst) ? 1 : 0;
    return 1;
}

// A map exit under the object takes precedence over the screen edge. Without one, the target is
// the neighbouring camera in the given direction, and the request is refused with 0 if there is
// none.
int16_t MapManager::RequestCameraChange(EdgeDirection direction, GameObject* object, int16_t kind)
{
    MapRecord exit = object ? ExitAt(object) : MapRecord();
    if (exit) {
        ExitTarget target{};
        if (!ReadExit(exit, &target)) {
            // A bad exit refuses the whole request; it does not fall back to the neighbouring
            // camera.
            Report("map exit with a bad target ignored");
            return 0;
        }
        nextLevel = target.level;
        nextPath = target.path;
        nextCamera = target.camera;
        // A negative kind means the exit's own transition, which also decides below whether
        // objects flash.
        if (kind < 0) {
            kind = target.kind;
        }
    } else {
        // Turns a direction into an index of cameras as ChangePath fills them: 0 to 3 lead to
        // slots 3, 4, 1 and 2, the cells to the left, right, above and below.
        static constexpr int kSideOf[4] = {3, 4, 1, 2};
        const int d = int(direction);
        if (d < 0 || d > 3 || !cameras[kSideOf[d]]) {
            return 0;
        }
        nextLevel = level;
        nextPath = path;
        nextCamera = cameras[kSideOf[d]]->number;
    }
    // ChangeCamera works the target out again from the direction and the mover at the end of the
    // frame. The next place stored above still matters, because Update compares nextLevel with
    // level before that.
    edgeDirection = int16_t(direction);
    mover = object;
    requestedKind = kind;
    pending = 1;
    gChangeFlash = (kind == kKindMovie || kind == kKindMovieFirst) ? 1 : 0;
    return 1;
}

// ---- The end-of-frame change ----

void MapManager::RunChangePasses()
{
    // Each surviving object gets OnCameraChange twice, so handlers must bear a repeated call. The
    // second pass also catches an object that another one killed after its own turn in the first.
    for (int pass = 0; pass < 2; ++pass) {
        PtrArrayIter it(gObjectList);
        while (auto* object = static_cast<GameObject*>(it.Next())) {
            object->OnCameraChange();
            if (object->Has(ObjectFlag::Dead)) {
                // Taken out of the list before it is destroyed, so the list never holds a pointer
                // to a destroyed object.
                it.RemoveCurrent();
                object->Destroy(1);
            }
        }
    }
}

void MapManager::Update()
{
    // A file of the level archive that cannot be read leaves the place without its data.
    if (gLvlArchiveDamagedFiles > 0) {
        levelDataMissing = 1;
    }
    if (!pending) {
        return;
    }
    MapCall_Trace("update");
    // The flash draws frames of its own, so it has to run while the old objects still exist,
    // before the passes remove the dead ones.
    if (gChangeFlash) {
        FlashVisibleObjects(1);
    }
    EngineCall_DrawWait();
    MapCall_Trace("passes");
    RunChangePasses();
    // A steered creature or vehicle may have died in the passes: never touch it again, and give the pad back.
    if (mover && !GameObject_IsLive(mover)) {
        mover = nullptr;
    }
    if (gControlledCharacter && !GameObject_IsLive(gControlledCharacter)) {
        ControlledCharacter_HandBack();
    }
    // Must be worked out before the change, because ChangePath overwrites level.
    const bool levelChanges = nextLevel != level;
    if (gChangeFlash || levelChanges) {
        if (levelChanges) {
            MapCall_ReleaseAllVoices();
        }
        // No sound on the way to the credits level or for a change within level 0. ChangePath
        // applies the same rule after a movie that plays first.
        if (nextLevel != kCreditsLevel && !(level == 0 && nextLevel == 0)) {
            gChangeVoice = MapCall_PlayChangeSound();
        }
    }
    ResourceHeap_Compact(0);
    if (pending == 1) {
        ChangeCamera();
    } else if (pending == 2) {
        ChangePath();
    }
    // Cleared even if the change was refused, so a bad request is not tried again every frame.
    pending = 0;
    // ChangePath stops the sound itself when it succeeds; this covers its early returns.
    if (gChangeVoice) {
        MapCall_StopVoices(gChangeVoice);
    }
    gChangeVoice = 0;
}

void MapManager::ChangeCamera()
{
    // The exit is looked up again, as the mover may have moved or died since the request. If there
    // is no usable exit now, the change goes by direction.
    MapRecord exit = mover ? ExitAt(mover) : MapRecord();
    ExitTarget target{};
    if (exit && ReadExit(exit, &target)) {
        nextLevel = target.level;
        nextPath = target.path;
        nextCamera = target.camera;
        movieId = target.movie;
        transitionKind = target.kind;
        // Done before ChangePath, which asks MapCall_HeroIsOn about the new place while it runs.
        MapCall_SetObjectPlace(mover, nextLevel, nextPath);
        // When the change fails, the mover's scale and position are left alone, since the grid
        // position may not belong to the target.
        if (!ChangePath()) {
            return;
        }
        MapCall_SetHeroScale(target.scale);
        static constexpr int16_t kEntrySide[4] = {3, 4, 1, 2};
        const int16_t side = edgeDirection >= 0 && edgeDirection < 4 ? kEntrySide[edgeDirection] : 0;
        // gridX and gridY are already those of the new camera here, so this is the corner of the
        // cell being entered.
        MapCall_PlaceAfterPathChange(mover, Units(int32_t(gridX) * kCameraCellWidth),
                                     Units(int32_t(gridY) * kCameraCellHeight), side);
        return;
    }
    int16_t cellX = gridX;
    int16_t cellY = gridY;
    // Steps one cell and picks the matching transition: from cell (2, 1), Right leads to (3, 1)
    // with kind 1. The cell may lie outside the grid or be empty; the lookup below decides.
    switch (EdgeDirection(edgeDirection)) {
    case EdgeDirection::Left:
        --cellX;
        transitionKind = 2;
        break;
    case EdgeDirection::Right:
        ++cellX;
        transitionKind = 1;
        break;
    case EdgeDirection::Up:
        --cellY;
        transitionKind = 4;
        break;
    case EdgeDirection::Down:
        ++cellY;
        transitionKind = 3;
        break;
    }
    const int32_t number = gPathData ? gPathData->CameraOfCell(cellX, cellY) : -1;
    if (number < 0) {
        Report("camera change to a cell without camera refused");
        return;
    }
    nextLevel = level;
    nextPath = path;
    nextCamera = int16_t(number);
    ChangePath();
}

// Opens the level's archive, prompting if allowed, then loads the path bundle and the level's
// sounds. Returns false only when the archive cannot be opened. nextLevel indexes the table
// unchecked, so ChangePath has to validate it first.
bool MapManager::LoadLevel(bool levelChanges, bool showIcon, bool mayPrompt)
{
    const LevelInfo& info = kLevelInfo[nextLevel];
    MapCall_Trace("load-level");
    const char* name = info.archives[0].name;
    for (int32_t tries = 0;; ++tries) {
        // A demo plays in its own cut-down archive where there is one, before the level's.
        if (gAttractMode) {
            char attract[64];
            std::snprintf(attract, sizeof attract, "ATTRACT%s", name);
            if (gLvlArchive.Open(attract)) {
                break;
            }
        }
        if (gLvlArchive.Open(name)) {
            break;
        }
        // Only a missing archive asks for the disc: one that is there but damaged stays so.
        const bool damaged = !gLvlArchive.notFound;
        // Gives up without a prompt during Init, for a damaged archive, or once the limit is
        // reached. notFound describes the last Open, which is that of the level's own archive and
        // not of the demo's.
        if (!mayPrompt || damaged || (gDiscPromptLimit >= 0 && tries >= gDiscPromptLimit)) {
            char file[64];
            LvlArchive_FileName(name, file, sizeof file);
            char prompts[32] = "";
            if (tries > 0) {
                std::snprintf(prompts, sizeof prompts, " after %d disc prompts", int(tries));
            }
            char text[192];
            std::snprintf(text, sizeof text, "%s cannot be opened%s: level %d is entered without its data", file,
                          prompts, int(nextLevel));
            Report(text);
            return false;
        }
        if (tries == 0) {
            // The prompt may wait as long as the player likes: the terminal hears why at once, and only once.
            char file[64];
            LvlArchive_FileName(name, file, sizeof file);
            ErrorOutput_Printf("%s: not found in the data directories; the disc prompt asks for it\n", file);
        }
        // The prompt pumps through the shell, so closing the window ends the program here too.
        ResourceLoader_ShowPromptKind(info.discNumber);
    }
    ResourceHeap_LoadFile(info.pathBundle, nullptr);
    // Every path of the level is kept by its number, starting at 1 because entry 0 is empty. That
    // is why ChangePath can check a camera on another path of the level without loading anything.
    for (int i = 1; i <= info.pathCount && i < kMaxPaths; ++i) {
        pathResources[i] = ResourceHeap_Find(kResourceTypePath, uint32_t(i), 1, 0);
    }
    // A restore within the same level kept its sounds in UnloadLevel, so only the music needs
    // asking for.
    if (levelChanges) {
        MapCall_LoadLevelSounds(nextLevel);
    } else {
        MapCall_RequestMusicMood0();
    }
    // Switches 2 to 255 start afresh on entering a level, while 0 and 1 survive. A restore must
    // keep its switch values, so it skips this.
    if (!restoreLevel) {
        MapCall_Trace("clear-switches");
        SwitchTable_ClearRange(2, 255);
    }
    // A one-time request: the flag is cleared once both resource types are freed.
    if (purgeAnimations) {
        ResourceHeap_FreeAllOfType(kResourceTypeAnim);
        ResourceHeap_FreeAllOfType(kResourceTypePalt);
        purgeAnimations = 0;
    }
    (void)showIcon;
    return true;
}

void MapManager::UnloadLevel(bool levelChanges)
{
    MapCall_Trace("unload-level");
    gLvlArchive.Close();
    gSpareLvlArchive.Close();
    // Works on the level being left, not on nextLevel. For a level outside the table all slots are
    // walked; empty ones are skipped by ReleaseHandle.
    const int count = level >= 0 && level < kLevelCount ? kLevelInfo[level].pathCount : kMaxPaths - 1;
    for (int i = 1; i <= count && i < kMaxPaths; ++i) {
        ReleaseHandle(pathResources[i]);
    }
    if (gPathData) {
        gPathData->Free();
    }
    if (levelChanges) {
        MapCall_FreeLevelSounds();
    }
    ResourceHeap_Compact(0);
}

// Enters the next place and returns true only when that is complete. A false before the unloading
// step leaves the old place in force; a false after it means that the new place has been entered
// without its data, records or cameras.
bool MapManager::ChangePath()
{
    if (nextPath == 0) {
        nextPath = 1;
    }
    if (!LevelInfo_IsValidPath(nextLevel, nextPath)) {
        Report("change to a place outside the level tables refused");
        return false;
    }
    if (!gPathData) {
        gPathData = new (std::nothrow) PathData();
        if (!gPathData) {
            return false;
        }
    }
    // Judged by the level being left: no icon at the start, from level 0 or from the credits.
    const bool showIcon = level != -1 && level != 0 && level != kCreditsLevel;
    const bool levelChanges = nextLevel != level;
    const bool pathChanges = nextPath != path;
    const bool restoring = restoreLevel != 0;
    const PathEntry* entry = LevelInfo_GetPathEntry(nextLevel, nextPath);
    char cameraName[kCameraFileNameSize];
    LevelInfo_FormatCameraName(cameraName, sizeof cameraName, nextLevel, nextPath, nextCamera);

    // Within the level the new path is resident: a camera that its grid lacks refuses the change at once.
    if (!levelChanges && !restoring && pathResources[nextPath]) {
        // A separate PathData does the check, so a refusal leaves the bound gPathData untouched.
        PathData probe;
        if (!probe.Init(entry->pathInfo, nextLevel, nextPath, nextCamera, pathResources[nextPath]) ||
            probe.FindCameraCell(cameraName) < 0) {
            Report("camera not in the path's grid: change refused");
            return false;
        }
    }

    // A running gas countdown belongs to its level and path: leaving them drops it, from whichever camera, so
    // that it never carries its expiry into the clock of another place. A restore brings back its saved one.
    if ((levelChanges || pathChanges) && !restoring) {
        gGasStartFrame = 0;
    }

    if (transitionKind == kKindMovieFirst) {
        // The old level is still current, so the movie number is looked up in its table, and there
        // is no new picture to hand over yet.
        GameObject* movie = CreateMovieTransition(nullptr, level);
        // The main loop is not running here, so this loop pumps messages and updates the objects
        // until the movie object dies or the player quits. Without a movie object it is skipped.
        while (movie && !movie->Has(ObjectFlag::Dead) && !gQuitGame) {
            if (SYS_PumpMessages()) {
                gQuitGame = 1;
                break;
            }
            // The count is read again on every step, because an object's Update may add others to
            // the list.
            for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
                auto* object = static_cast<GameObject*>(gObjectList->items[i]);
                if (!object->Has(ObjectFlag::UpdateEnabled) || object->Has(ObjectFlag::Dead)) {
                    continue;
                }
                if (gFreezeCounter != 0 && !object->Has(ObjectFlag::UpdateWhenFrozen)) {
                    continue;
                }
                // The delay loses one per round: an object with 3 sits out three rounds and
                // updates in the fourth.
                if (object->updateDelay > 0) {
                    --object->updateDelay;
                    continue;
                }
                object->Update();
            }
        }
        if (gChangeVoice) {
            MapCall_StopVoices(gChangeVoice);
            gChangeVoice = 0;
        }
        if (nextLevel != kCreditsLevel && !(level == 0 && nextLevel == 0)) {
            gChangeVoice = MapCall_PlayChangeSound();
        }
    }
    if (level != 0 && (levelChanges || restoring || (pathChanges && transitionKind == kKindMovie))) {
        LoadingIcon_Show();
    }
    if (levelChanges || pathChanges || restoring) {
        // Set before loading, so the area is right even if the level's data turns out to be
        // missing.
        areaId = entry->areaId;
    }
    if (levelChanges || restoring) {
        // Loads under way were given addresses of camera records, so the loader has to be idle
        // before the records are deleted.
        WaitLoader(showIcon);
        DestroyCameras(cameras);
        // Negative only for the first change after Init, when there is nothing to unload.
        if (level >= 0) {
            UnloadLevel(levelChanges);
        }
        WaitLoader(showIcon);
        levelDataMissing = 0;
        if (!LoadLevel(levelChanges, showIcon, !initializing_)) {
            // Nothing of the old level is left: the place is entered without data.
            levelDataMissing = 1;
            // The place is recorded even without data, so that later requests and queries compare
            // against where the player now is. pathInfo comes from the tables and still provides
            // the sizes.
            level = nextLevel;
            path = nextPath;
            camera = nextCamera;
            pathInfo = entry->pathInfo;
            restoreLevel = 0;
            pendingObjectRecords = nullptr;
            return false;
        }
    }

    const int16_t oldLevel = level;
    const int16_t oldPath = path;
    level = nextLevel;
    path = nextPath;
    camera = nextCamera;
    pathInfo = entry->pathInfo;
    MapCall_Trace("bind");
    // Rebinds on every change, even for another camera on the same path. The path's resource has
    // been in pathResources since LoadLevel.
    if (!gPathData->Init(pathInfo, level, path, camera, pathResources[path])) {
        char file[64];
        LvlArchive_FileName(kLevelInfo[level].archives[0].name, file, sizeof file);
        char text[192];
        std::snprintf(text, sizeof text, "%s in %s: path %d missing or bad: entered without records",
                      kLevelInfo[level].pathBundle, file, int(path));
        Report(text);
        levelDataMissing = 1;
        restoreLevel = 0;
        pendingObjectRecords = nullptr;
        return false;
    }
    if (QuikSave_StashCount() > 0) {
        QuikSave_RestorePathRestartStates();
    }

    const int32_t cell = gPathData->FindCameraCell(cameraName);
    // The width test also protects the division below.
    if (cell < 0 || gPathData->gridWidth == 0) {
        Report("camera not in the path's grid");
        restoreLevel = 0;
        pendingObjectRecords = nullptr;
        return false;
    }
    // Cells are numbered row by row: with a grid 10 wide, cell 23 is column 3, row 2.
    gridX = int16_t(cell % gPathData->gridWidth);
    gridY = int16_t(cell / gPathData->gridWidth);
    // Fixed point with 16 fraction bits: column 3 with a cameraWidth of 100 gives 300 * 65536.
    cameraX = int32_t(gridX) * pathInfo->cameraWidth * 65536;
    cameraY = int32_t(gridY) * pathInfo->cameraHeight * 65536;
    MapCall_Trace("camera");

    // The collision lines belong to the path, so a mere camera change keeps them.
    if (pathChanges || levelChanges || oldLevel != level || oldPath != path) {
        MapCall_Trace("lines");
        delete gCollisionLines;
        gCollisionLines = nullptr;
        if (entry->collisionInfo && entry->collisionInfo->create) {
            gCollisionLines =
                entry->collisionInfo->create(entry->collisionInfo, gPathData->Data(), gPathData->DataSize());
        }
    }
    // Saved objects come back once the path and its lines are in place, and before the factory
    // creates those of the camera.
    if (pendingObjectRecords) {
        MapCall_Trace("restore");
        QuikSave_RestoreObjects(pendingObjectRecords, pendingObjectRecordsEnd);
        pendingObjectRecords = nullptr;
        pendingObjectRecordsEnd = nullptr;
    }

    // The records move aside so that GetCameraRecord can take back those that are still needed;
    // whatever stays in oldCameras is deleted below.
    for (int i = 0; i < 5; ++i) {
        oldCameras[i] = cameras[i];
        cameras[i] = nullptr;
    }
    // Slot 0 is the current cell, 1 above, 2 below, 3 left and 4 right. CameraSide values and edge
    // directions are turned into these indices elsewhere.
    cameras[0] = GetCameraRecord(gridX, gridY);
    cameras[3] = GetCameraRecord(int16_t(gridX - 1), gridY);
    cameras[4] = GetCameraRecord(int16_t(gridX + 1), gridY);
    cameras[1] = GetCameraRecord(gridX, int16_t(gridY - 1));
    cameras[2] = GetCameraRecord(gridX, int16_t(gridY + 1));
    for (CameraRecord* old : oldCameras) {
        if (old && gResourceLoader) {
            // Only records that were not taken back are still in this set. Their loads are
            // cancelled by the record's address, the value LoadCamera passed in.
            gResourceLoader->CancelByUserValue(reinterpret_cast<uintptr_t>(old));
        }
    }
    // Cancelling may not stop a load already running, so wait for the loader before the records it
    // could write to are deleted.
    WaitLoader(showIcon);
    DestroyCameras(oldCameras);

    MapCall_Trace("load-cameras");
    // The current camera is loaded and waited for first, as its picture and overlays are needed
    // now. The neighbours follow in the background.
    LoadCamera(cameras[0], 0);
    WaitLoader(showIcon);
    LoadCamera(cameras[3], 0);
    LoadCamera(cameras[4], 0);
    LoadCamera(cameras[1], 0);
    LoadCamera(cameras[2], 0);

    ResourceHandle picture = cameras[0] ? cameras[0]->bits : nullptr;
    if (!gCameraBackground) {
        gCameraBackground = new (std::nothrow) CameraBackground(picture, &cameraX);
    }
    MapCall_Trace("create");
    PathData_CreateCameraObjects(gPathData, gridX, gridY, FactoryMode::Create, -1);
    // The hero's floor was part of the old collision lines, which have been replaced, so it has to
    // be found again.
    if ((pathChanges || levelChanges) && MapCall_HeroIsOn(level, path)) {
        MapCall_RefindHeroFloor();
    }
    CreateForegroundOverlays();
    if (transitionKind == kKindMovie) {
        // A movie transition without a movie to play (a door with movie 0) is a cut: the new picture at once.
        if (!CreateMovieTransition(picture, level) && gCameraBackground) {
            gCameraBackground->LoadPicture(picture);
            gCameraBackground->MarkForced(0, 0, 640, 240);
        }
    } else if (transitionKind == kKindMovieFirst && gCameraBackground) {
        gCameraBackground->LoadPicture(picture);
        MapCall_ReactivateBackground();
    }
    // After a level change the neighbours are waited for too, before the transition begins.
    if (levelChanges) {
        WaitLoader(false);
    }
    // Movie kinds have already dealt with the picture above.
    if (transitionKind != kKindMovie && transitionKind != kKindMovieFirst) {
        StartTransition(picture);
    }
    gLoadingIconShown = 0;
    gLoadWaitFrames = 0;
    restoreLevel = 0;
    if (gChangeVoice) {
        MapCall_StopVoices(gChangeVoice);
        gChangeVoice = 0;
    }
    return true;
}

void MapManager::StartTransition(ResourceHandle picture)
{
    // This point stays when the hero does not arrive by door or teleporter, or when no record of
    // the cell matches.
    int16_t x = 184;
    int16_t y = 120;
    if ((arriveAtDoor || arriveAtTeleporter) && gPathData) {
        const MapRecordType wanted = arriveAtDoor ? MapRecordType::Door : MapRecordType::Teleporter;
        constexpr uint32_t kTeleporterIdOffset = 16;
        // The id to compare sits at a different place in each record type: the door's comes from
        // its layout, the teleporter's is at byte 16.
        const uint32_t idOffset = arriveAtDoor ? RecordLayout_Offset(&DoorRecord::doorId) : kTeleporterIdOffset;
        const uint16_t arrival = uint16_t(MapCall_HeroArrivalId());
        for (MapRecord r = gPathData->FirstRecordOfCell(gridX, gridY); r; r = gPathData->NextRecord(r)) {
            if (r.type() == wanted && r.U16(idOffset) == arrival) {
                const MapRect rect = r.rect();
                // The transition is centred on the middle of the record's top edge, relative to
                // the camera: a record from 500 to 540 with the camera at 375 gives x = 145.
                x = int16_t((rect.left + rect.right) / 2 - WholeFloor(cameraX));
                y = int16_t(rect.top - WholeFloor(cameraY));
                break;
            }
        }
    }
    MapCall_Trace("transition");
    if (gMechanismServices.makeCameraTransition) {
        gMechanismServices.makeCameraTransition(picture, transitionKind, x, y);
    }
}

// ---- Camera records ----

CameraRecord* MapManager::GetCameraRecord(int16_t cellX, int16_t cellY)
{
    // Cells outside the grid have no record, so cameras at the border simply get empty neighbour
    // slots.
    if (!gPathData || cellX < 0 || cellY < 0 || cellX >= gPathData->gridWidth || cellY >= gPathData->gridHeight) {
        return nullptr;
    }
    // A record from before the change is handed over instead of being built again. After a step to
    // the right, the old right neighbour becomes the current camera with its data. Level and path
    // must match too, because every path numbers its cells from zero.
    for (CameraRecord*& old : oldCameras) {
        if (old && old->level == level && old->path == path && old->gridX == cellX && old->gridY == cellY) {
            CameraRecord* kept = old;
            // Ownership passes to the caller; if the slot were not cleared, DestroyCameras would
            // delete a record still in use.
            old = nullptr;
            return kept;
        }
    }
    const char* name = gPathData->CellName(cellX, cellY);
    if (!name || !name[0]) {
        return nullptr;
    }
    auto* record = new (std::nothrow) CameraRecord();
    if (!record) {
        return nullptr;
    }
    size_t n = 0;
    // A full-length cell name has no terminator, so the copy stops at the size of the field as
    // well.
    while (n < kCameraCellNameSize && name[n]) {
        record->fileName[n] = name[n];
        ++n;
    }
    // Five bytes: the extension and its terminator.
    std::memcpy(record->fileName + n, ".CAM", 5);
    // "MIP03C07" gives path 3 and camera 7, and so id 307. Shorter or different names fall back to
    // the current path and the camera number of the cell.
    const int16_t pathDigits = n >= 8 ? NameDigits(name, 3) : -1;
    const int16_t cameraDigits = n >= 8 ? NameDigits(name, 6) : -1;
    record->number = cameraDigits >= 0 ? cameraDigits : int16_t(gPathData->CameraOfCell(cellX, cellY));
    record->id = int32_t(pathDigits >= 0 ? pathDigits : path) * 100 + record->number;
    record->gridX = cellX;
    record->gridY = cellY;
    record->path = path;
    record->level = level;
    return record;
}

// Loads a camera's file and lets the factory request what its objects need. Records taken over
// with their data return at once. With wait set the data is there on return; otherwise
// CameraRecord_OnLoaded finishes the record later.
void MapManager::LoadCamera(CameraRecord* record, int16_t wait)
{
    if (!record || record->IsLoaded()) {
        return;
    }
    FactoryMode mode = FactoryMode::LoadAsync;
    if (wait) {
        ResourceHeap_LoadFile(record->fileName, &record->resources);
        if (!record->bits) {
            record->bits = ResourceHeap_Find(kResourceTypeBits, uint32_t(record->id), 1, 0);
        }
        record->flags |= 1;
        mode = FactoryMode::LoadWait;
    } else {
        // The loader keeps working with the record after this returns, so the record must stay
        // alive until the load is done or cancelled.
        ResourceHeap_LoadFileAsync(record->fileName, &CameraRecord_OnLoaded, reinterpret_cast<uintptr_t>(record),
                                   &record->resources);
    }
    gLoadingCameraRecord = record;
    PathData_CreateCameraObjects(gPathData, record->gridX, record->gridY, mode, -1);
    gLoadingCameraRecord = nullptr;
}

// Relies on the current camera's file being loaded already; ChangePath waits for it before
// calling. The old layers are cleared first, so a place without a camera ends up with none.
void MapManager::CreateForegroundOverlays()
{
    MapCall_ClearForegroundLayers();
    CameraRecord* current = cameras[0];
    if (!current) {
        return;
    }
    for (int16_t i = 0; i < current->resources.count; ++i) {
        auto handle = static_cast<ResourceHandle>(current->resources.items[i]);
        const ResourceHeader* header = handle ? ResourceHeap_GetHeader(handle) : nullptr;
        if (header && header->type == kResourceTypeFG1) {
            if (gMechanismServices.makeForegroundOverlay) {
                gMechanismServices.makeForegroundOverlay(handle);
            }
        }
    }
}

// Returns null if the level lacks one of the movies or no movie service is set. ChangePath then
// cuts to the new picture, or for a movie that plays first just goes on.
GameObject* MapManager::CreateMovieTransition(ResourceHandle picture, int16_t level_)
{
    uint32_t numbers[3] = {};
    const int count = SplitMovies(movieId, numbers);
    // Once this passes, none of the entries fetched below is null, which the loop that fills
    // movies depends on.
    if (!MovieNumberValid(level_, movieId)) {
        Report("movie transition with a movie the level lacks skipped");
        return nullptr;
    }
    const MovieEntry* entries[3] = {};
    for (int i = 0; i < count; ++i) {
        entries[i] = LevelInfo_GetMovie(level_, int(numbers[i]));
    }
    const char* names[3] = {};
    if (gFrontEndServices.locateMovieFiles) {
        gFrontEndServices.locateMovieFiles(entries, int16_t(count), names);
    }
    TransitionMovie movies[3] = {};
    for (int i = 0; i < count; ++i) {
        movies[i] = TransitionMovie{names[i], entries[i]->discPosition, entries[i]->flags, entries[i]->extraFlags,
                                    entries[i]->volume};
    }
    if (!gMechanismServices.makeMovieTransition) {
        return nullptr;
    }
    return gMechanismServices.makeMovieTransition(picture, movies, int16_t(count));
}

// Puts a flash on each marked, visible object in view and plays twelve frames on the spot. With
// hide set, the objects vanish behind their flashes from the fifth frame on.
void MapManager::FlashVisibleObjects(int16_t hide)
{
    PtrArray targets(16);
    PtrArray flashes(16);
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* object = static_cast<GameObject*>(gObjectList->items[i]);
        const uint16_t want = ObjectFlag::Animated | ObjectFlag::Drawable;
        if ((object->flags & want) != want || object->Has(ObjectFlag::Dead) || object == gControlledCharacter) {
            continue;
        }
        auto* animated = static_cast<AnimatedObject*>(object); // the Animated flag says so
        if (!(animated->renderFlags & kRenderFlashBeforeMovie) || !(animated->anim.flags & AnimFlag::Visible)) {
            continue;
        }
        const ObjectBox box = animated->GetBoundingBox(1);
        if (SideOfRect(MapRect{box.left, box.top, box.right, box.bottom}) != CameraSide::Current) {
            continue;
        }
        const Fixed16 centreX = Fx16(Units((int32_t(box.left) + box.right) / 2));
        const Fixed16 centreY = Fx16(Units((int32_t(box.top) + box.bottom) / 2));
        // The scale has 16 fraction bits: half size, 32768, gives 1966080, which is 30 units.
        const int32_t below = int32_t(int64_t(animated->scale) * 60); // 60 units at the object's scale
        GameObject* flash = gMechanismServices.spawnFlash
                                ? gMechanismServices.spawnFlash(centreX, Fx16(centreY.raw() + below), animated->scale)
                                : nullptr;
        if (flash) {
            // Only objects that got a flash are remembered, so nothing disappears without one.
            targets.Push(animated);
            flashes.Push(flash);
        }
    }
    if (flashes.count == 0) {
        return;
    }
    MapCall_PlayFlashSound();
    auto setVisible = [&targets](bool on) {
        for (int16_t i = 0; i < targets.count; ++i) {
            auto* target = static_cast<AnimatedObject*>(targets.items[i]);
            if (on) {
                target->anim.flags |= AnimFlag::Visible;
            } else {
                target->anim.flags &= uint16_t(~AnimFlag::Visible);
            }
        }
    };
    // The normal object loop does not run meanwhile, so the flashes are updated and their
    // animations stepped here.
    for (int frame = 0; frame < 12; ++frame) {
        if (frame == 4 && hide) {
            setVisible(false);
        }
        for (int16_t i = 0; i < flashes.count; ++i) {
            auto* flash = static_cast<GameObject*>(flashes.items[i]);
            if (!flash->Has(ObjectFlag::Dead)) {
                flash->Update();
                if (flash->Has(ObjectFlag::Animated)) {
                    static_cast<AnimatedObject*>(flash)->anim.Step();
                }
            }
        }
        MapCall_DrawFlashFrame();
    }
    // All targets were visible when chosen, so setting the flag on each of them restores the state
    // from before.
    if (hide) {
        setVisible(true);
    }
}

// ---- Queries ----

void MapManager::GetPathExtent(int16_t* right, int16_t* bottom) const
{
    *right = pathInfo ? pathInfo->right : 0;
    *bottom = pathInfo ? pathInfo->bottom : 0;
}

// Falls back to the standard cell size while no path has been entered.
void MapManager::GetCameraOrigin(int16_t* x, int16_t* y) const
{
    *x = int16_t(gridX * (pathInfo ? pathInfo->cameraWidth : kCameraCellWidth));
    *y = int16_t(gridY * (pathInfo ? pathInfo->cameraHeight : kCameraCellHeight));
}

void MapManager::GetRecordOrigin(int16_t* x, int16_t* y) const
{
    *x = pathInfo ? pathInfo->recordOriginX : 0;
    *y = pathInfo ? pathInfo->recordOriginY : 0;
}

// Treats path 0 as path 1, like the change itself, and gives -1 for a place outside the tables.
int16_t MapManager::GetNextAreaId() const
{
    const PathEntry* entry = LevelInfo_GetPathEntry(nextLevel, nextPath == 0 ? 1 : nextPath);
    return entry ? int16_t(entry->areaId) : -1;
}

// The first test that fits decides: a rectangle off both to the right and below counts as Right.
// One that just touches the border still counts as Current, as the comparisons are strict.
CameraSide MapManager::SideOfRect(const MapRect& rect) const
{
    const int32_t cx = WholeFloor(cameraX);
    const int32_t cy = WholeFloor(cameraY);
    // During a reset no rectangle counts as in view, whatever its position.
    if (EventBoard_Get(Event::Reset)) {
        return CameraSide::Reset;
    }
    if (rect.left > cx + kCameraViewWidth) {
        return CameraSide::Right;
    }
    if (rect.top > cy + kCameraViewHeight) {
        return CameraSide::Below;
    }
    if (rect.right < cx) {
        return CameraSide::Left;
    }
    if (rect.bottom < cy) {
        return CameraSide::Above;
    }
    return CameraSide::Current;
}

bool MapManager::IsPointInCamera(int16_t level_, int16_t path_, Fixed16 fx, Fixed16 fy, int16_t margin) const
{
    const int32_t x = fx.raw(), y = fy.raw();
    if (level_ != level || path_ != path) {
        return false;
    }
    // The margin acts as a switch: any value but 0 widens the point by 6 units to each side, so x
    // = 100 is tested as 94 to 106. The height is not widened.
    const int32_t m = margin ? 6 * 65536 : 0;
    const MapRect rect{int16_t((x - m) / 65536), int16_t(y / 65536), int16_t((x + m) / 65536), int16_t(y / 65536)};
    return SideOfRect(rect) == CameraSide::Current;
}

// Returns 0 for the current view, 1 to 4 for the neighbour above, below, left or right, and -1 for
// a point that is on another path or in none of these views.
int16_t MapManager::DirectionOfPoint(int16_t level_, int16_t path_, Fixed16 fx16, Fixed16 fy16) const
{
    const int32_t x = fx16.raw(), y = fy16.raw();
    if (level_ != level || path_ != path) {
        return -1;
    }
    const int16_t px = int16_t(x / 65536);
    const int16_t py = int16_t(y / 65536);
    const CameraSide side = SideOfRect(MapRect{px, py, px, py});
    if (side == CameraSide::Current) {
        return 0;
    }
    MapRect view{};
    // No neighbour on that side means that the point is out of reach.
    if (side == CameraSide::Reset || !GetNeighbourRect(int16_t(side), &view)) {
        return -1;
    }
    const int64_t fx = x;
    const int64_t fy = y;
    const int64_t left = int64_t(view.left) * 65536;
    const int64_t top = int64_t(view.top) * 65536;
    const int64_t right = int64_t(view.right) * 65536;
    const int64_t bottom = int64_t(view.bottom) * 65536;
    switch (side) {
    case CameraSide::Right:
        if (fx > right || fy < top || fy > bottom) {
            return -1;
        }
        // A cell can be larger than the view, which leaves a strip between two neighbouring views.
        // A point in that strip counts as the current camera, here and in the other three cases.
        return fx < left ? 0 : 4;
    case CameraSide::Left:
        if (fx < left || fy < top || fy > bottom) {
            return -1;
        }
        return fx > right ? 0 : 3;
    case CameraSide::Below:
        if (fy > bottom || fx < left || fx > right) {
            return -1;
        }
        return fy < top ? 0 : 2;
    case CameraSide::Above:
        if (fy < top || fx < left || fx > right) {
            return -1;
        }
        return fy > bottom ? 0 : 1;
    default:
        return -1;
    }
}

// Returns 0 for a bad side or an empty slot. rect may be null when the caller only wants to know
// whether the neighbour exists.
int16_t MapManager::GetNeighbourRect(int16_t side, MapRect* rect) const
{
    if (side < 0 || side > 4 || !cameras[side]) {
        return 0;
    }
    if (rect) {
        const int16_t w = pathInfo ? pathInfo->cameraWidth : kCameraCellWidth;
        const int16_t h = pathInfo ? pathInfo->cameraHeight : kCameraCellHeight;
        // Position follows the spacing of the cells, while the size is that of the view, so the
        // rectangles of two neighbours need not touch.
        const int16_t left = int16_t(cameras[side]->gridX * w);
        const int16_t top = int16_t(cameras[side]->gridY * h);
        *rect = MapRect{left, top, int16_t(left + kCameraViewWidth), int16_t(top + kCameraViewHeight)};
    }
    return 1;
}

// ---- Loading icon ----

void LoadingIcon_Load()
{
    // The file is read only if the animation is not in the heap already. The flag set below is
    // there to keep the icon when LoadLevel frees all animations by type.
    ResourceHandle icon = ResourceHeap_Find(kResourceTypeAnim, kLoadingIconAnimId, 1, 0);
    if (!icon) {
        ResourceHeap_LoadFile("LOADING.BAN", nullptr);
        icon = ResourceHeap_Find(kResourceTypeAnim, kLoadingIconAnimId, 1, 0);
    }
    if (icon) {
        ResourceHeap_SetFlags(icon, ResourceFlag::KeepOnFreeByType);
    }
}

void LoadingIcon_Free()
{
    if (ResourceHandle icon = ResourceHeap_Find(kResourceTypeAnim, kLoadingIconAnimId, 0, 0)) {
        ResourceHeap_Release(icon);
    }
}

void LoadingIcon_Show()
{
    // Looked up with 0 as the third argument and not released. The lookups here that pass 1 are
    // the ones matched by a release later.
    ResourceHandle icon = ResourceHeap_Find(kResourceTypeAnim, kLoadingIconAnimId, 0, 0);
    if (!icon) {
        return;
    }
    GameObject* effect = gMechanismServices.makeEffectAnimation
                             ? gMechanismServices.makeEffectAnimation(Fx16(0), Fx16(0), 900, 50, 38, icon)
                             : nullptr;
    if (effect) {
        MapCall_DrawLoadingIcon(effect);
        // The icon is drawn once, directly, and marked dead at once, so it does not live on as an
        // ordinary object.
        effect->flags |= ObjectFlag::Dead;
    }
    gLoadingIconShown = 1;
}
