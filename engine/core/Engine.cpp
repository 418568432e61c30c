// Engine main routine and frame loop.
#include "engine/core/Engine.h"

#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "engine/core/EngineCalls.h"
#include "engine/core/EventBoard.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectCensus.h"
#include "engine/core/PtrArrayIter.h"
#include "engine/core/WordMemory.h"
#include "engine/input/Controls.h"
#include "engine/input/PadInput.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DebugText.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/render/SpriteAnim.h"
#include "engine/services/FrontEndServices.h"
#include "engine/sound/AmbientSounds.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/state/Game.h"
#include "engine/world/Footsteps.h"
#include "engine/world/MapManager.h"
#include "platform/faults.h"

#include <cstdio>
#include <new>

// Builds the lists and services, repeats frames until something ends the loop, then deletes the
// objects and frees the lists. Within a frame, objects update first, then animations tick, the
// draw lists and camera background go into one ordering table, and the frame is presented. Objects
// that die are only marked Dead, and the delete pass frees them once drawing is over. A failed
// start-up step tears down what exists before it returns false, so Engine_Main has nothing left to
// undo.
GameObject* gUpdateLastObject = nullptr;
int16_t gStopUpdatePass = 0;
int16_t gQuitGame = 0;
int16_t gFreezeCounter = 0;
int32_t gFrameCounter = 0;
WordMemory* gWordMemory = nullptr;
GameObject* gCheatWatcher = nullptr;
void (*gEngineFrameHook)() = nullptr;

namespace {

// A list whose storage could not be allocated refuses every push, so it counts as not made.
bool Usable(const PtrArray* list)
{
    return list && list->capacity > 0;
}

// Either the array object or its item storage can fail to allocate. The second case leaves an
// array with capacity 0, which is deleted here so that callers need only a null test.
PtrArray* NewList(int16_t capacity)
{
    auto* list = new (std::nothrow) PtrArray(capacity);
    if (list && !Usable(list)) {
        delete list;
        list = nullptr;
    }
    return list;
}

// A service that could not join the object list or the id map would never be reached or deleted.
void Discard(GameObject* object)
{
    if (gObjectList) {
        // The GameObject destructor does not take the object off gObjectList, so it must leave the
        // list first or later walks would meet a freed pointer.
        gObjectList->Remove(object);
    }
    object->Destroy(1);
}

// A constructor cannot return a failure, so it sets ConstructionFailed, and this turns a flagged
// object into null. A null from a failed allocation passes through unchanged.
template <class T> T* Checked(T* object)
{
    if (object && object->Has(ObjectFlag::ConstructionFailed)) {
        Discard(object);
        object = nullptr;
    }
    return object;
}

template <class T> T* NewService()
{
    // A hit on the named fault point skips the allocation, so the caller takes the same path as
    // when memory runs out.
    return Checked<T>(Fault_Hit("Engine.NewService") ? nullptr : new (std::nothrow) T());
}

bool StartupFailed(const char* what)
{
    char text[160];
    std::snprintf(text, sizeof text, "Nicht genug Speicher beim Start: %s", what);
    EngineCall_ReportFatal(text);
    // Objects go before the lists, because Engine_DeleteAllObjects finds them through gObjectList
    // and Engine_Shutdown frees that list.
    Engine_DeleteAllObjects();
    Engine_Shutdown();
    return false;
}

// Takes the pointer by reference so that the global becomes null along with the deletion; a list
// never made, or already freed, is a harmless delete of null.
void FreeList(PtrArray*& list)
{
    delete list;
    list = nullptr;
}

// Update pass: returns whether the pass reached the deferred object with it passing every test.
bool UpdatePass()
{
    bool reachedDeferred = false;
    // Cleared at the start, so a stop request ends one pass and does not carry over into the next.
    gStopUpdatePass = 0;
    // The list pointer and the count are read again at each step, so the loop follows changes that
    // an Update makes to them.
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        if (gStopUpdatePass) {
            break;
        }
        auto* object = static_cast<GameObject*>(gObjectList->items[i]);
        if (!object) {
            break;
        }
        if (!object->Has(ObjectFlag::UpdateEnabled) || object->Has(ObjectFlag::Dead)) {
            continue;
        }
        if (gFreezeCounter != 0 && !object->Has(ObjectFlag::UpdateWhenFrozen)) {
            continue;
        }
        // The delay counts down only in passes that got past the tests above. With updateDelay 2
        // the object skips two such passes and updates in the third.
        if (object->updateDelay != 0) {
            --object->updateDelay;
            continue;
        }
        // This test comes last, so the deferred object obeys the same flags, freeze and delay as
        // the others before Engine_RunFrame updates it.
        if (object == gUpdateLastObject) {
            reachedDeferred = true;
            continue;
        }
        ObjectCensus_NoteUpdate(object);
        object->Update();
    }
    return reachedDeferred;
}

void DrawPass(PtrArray* list, uint32_t* ot)
{
    for (int16_t i = 0; list && i < list->count; ++i) {
        auto* object = static_cast<GameObject*>(list->items[i]);
        if (!object) {
            break;
        }
        if (object->Has(ObjectFlag::Dead)) {
            // An object drawn last frame still carries the mark when it dies. Clearing it here
            // lets DeletePass take the object in this same frame.
            object->flags &= uint16_t(~ObjectFlag::DrawnThisFrame);
        } else if (object->Has(ObjectFlag::Drawable)) {
            // Set before Render, so an object that dies while drawing still has the mark and
            // DeletePass leaves it for a later frame.
            object->flags |= ObjectFlag::DrawnThisFrame;
            ObjectCensus_NoteDraw(object);
            object->Render(ot);
        }
    }
}

void DeletePass()
{
    PtrArrayIter it(gObjectList);
    while (auto* object = static_cast<GameObject*>(it.Next())) {
        if (object->Has(ObjectFlag::Dead) && !object->Has(ObjectFlag::DrawnThisFrame)) {
            // Removal goes through the iterator so that the walk keeps its place, and comes before
            // Destroy so that the destructor runs with the object already off the list.
            it.RemoveCurrent();
            object->Destroy(1);
        }
    }
}

} // namespace

bool Engine_Startup()
{
    EngineCall_PumpMessages();
    EngineCall_PumpMessages();
    EngineCall_SysReset();
    gDisplayBuffers.Init();
    EngineCall_CdStartup();
    EngineCall_CdSetOption(0);
    gPadInput.Init(1);
    EngineCall_SetInGame(0);

    // The lists come before the first objects, since a GameObject told to join a missing
    // gObjectList is flagged ConstructionFailed.
    gObjectList = NewList(50);
    gDrawList = NewList(30);
    gOverlayDrawList = NewList(4);
    gAnimationList = NewList(30);
    if (!gObjectList || !gDrawList || !gOverlayDrawList || !gAnimationList) {
        return StartupFailed("Objektlisten");
    }
    if (!EngineCall_CreateResourceLoader()) {
        return StartupFailed("Ressourcenlader");
    }
    Game_Init();
    // NewList did not make these three, so they get its capacity test here.
    if (!Usable(gPlatformList) || !Usable(gShadowZoneList) || !Usable(gCreatureList)) {
        return StartupFailed("Objektlisten");
    }

    // The start picture is on screen before the first map change.
    ResourceHandle picture = EngineCall_LoadStartPicture();
    // The background's constructor receives the address of cameraX, so the position is set before
    // it can be read.
    gMapManager.cameraX = 0;
    gMapManager.cameraY = 0;
    if (!Fault_Hit("Engine.NewService")) {
        gCameraBackground = new (std::nothrow) CameraBackground(picture, &gMapManager.cameraX);
    }
    if (gCameraBackground && gCameraBackground->Has(ObjectFlag::ConstructionFailed)) {
        Discard(gCameraBackground);
        gCameraBackground = nullptr;
    }
    if (!gCameraBackground) {
        // The archive and the picture's chunks are let go on this way out too, as on the
        // successful one.
        EngineCall_EndStartPicture();
        return StartupFailed("Kamerahintergrund");
    }
    gCameraBackground->LoadPicture(picture);
    gCameraBackground->ShowPicture();
    EngineCall_EndStartPicture();

    Controls_Init();
    gMapManager.Init(0, 1, 25, 0, 0, 0);
    if (gFrontEndServices.makeDevOverlay) {
        gFrontEndServices.makeDevOverlay();
    }
    gWordMemory = NewService<WordMemory>();
    if (!gWordMemory) {
        return StartupFailed("Wortspeicher");
    }
    // Without the front end linked in there is no watcher to make.
    if (gFrontEndServices.makeCheatWatcher) {
        gCheatWatcher = Checked(Fault_Hit("Engine.NewService") ? nullptr : gFrontEndServices.makeCheatWatcher());
    }
    if (gFrontEndServices.makeCheatWatcher && !gCheatWatcher) {
        return StartupFailed("Tastenfolgen");
    }
    LoadingIcon_Load();
    return true;
}

int32_t Engine_Main()
{
    if (!Engine_Startup()) {
        return 1;
    }
    // Without the start level's data there is nothing to play: the errors say why.
    const bool playable = !gMapManager.levelDataMissing;
    if (playable) {
        Engine_Loop();
    } else {
        // Engine_Loop deletes the objects on its way out. When it is skipped, that must happen
        // here, before Engine_Shutdown frees gObjectList.
        Engine_DeleteAllObjects();
    }
    // The flag is read again because a place entered during the loop can lack its data too.
    const bool failed = !playable || gMapManager.levelDataMissing;
    Engine_Shutdown();
    return failed ? 1 : 0;
}

bool Engine_RunFrame()
{
    // Flipped before the updates, so they read the posts of the last frame while new posts from
    // the whole of this frame gather in the other bank.
    EventBoard_Flip();
    Footsteps_Flip();

    const bool reachedDeferred = UpdatePass();

    // A negative freeze counter lets animations run, while UpdatePass and the frame counter treat
    // any value but 0 as frozen.
    if (gFreezeCounter <= 0) {
        SpriteAnim_TickAll(gAnimationList);
    }

    uint32_t* const ot = gDisplayBuffers.CurrentOrderTable();
    DrawPass(gDrawList, ot);
    DrawPass(gOverlayDrawList, ot);
    DebugText_Flush();
    EngineCall_DrawWait();
    if (gCameraBackground) {
        gCameraBackground->Render(ot);
    }
    EngineCall_PumpMessages();
    gDisplayBuffers.Present();

    // Waits until drawing is over, because DrawPass clears the mark that the deletion test reads.
    DeletePass();

    // A pass that stopped early, or a test the object failed, skips it for this frame. The pointer
    // is tested again since it may have been cleared after the pass.
    if (reachedDeferred && gUpdateLastObject) {
        ObjectCensus_NoteUpdate(gUpdateLastObject);
        gUpdateLastObject->Update();
    }
    gMapManager.Update();
    gPadInput.Update();
    if (gFreezeCounter == 0) {
        ++gFrameCounter;
    }
    if (gEngineFrameHook) {
        gEngineFrameHook();
    }
    // Tested at the end, so a quit set during an update still lets that frame be drawn and
    // presented.
    if (gQuitGame) {
        return false;
    }
    if (EngineCall_FastMode()) {
        EngineCall_LoaderWaitUntilIdle();
    }
    return true;
}

void Engine_Loop()
{
    gQuitGame = 0;
    while (gObjectList && gObjectList->count > 0) {
        if (!Engine_RunFrame() || gMapManager.levelDataMissing) {
            break;
        }
    }
    EngineCall_FillFrameBlack();
    EngineCall_DrawWait();
    EngineCall_VSync();
    // Pending loads are cancelled while the objects still exist; the deletion follows.
    EngineCall_LoaderCancelAll();
    Engine_DeleteAllObjects();
}

void Engine_DeleteAllObjects()
{
    // Destructors can add objects during a walk, so walks repeat until the count is 0.
    while (gObjectList && gObjectList->count > 0) {
        PtrArrayIter it(gObjectList);
        for (;;) {
            auto* object = static_cast<GameObject*>(it.Next());
            if (!object) {
                // A null item would end every walk here and the list would never empty: take it off too.
                if (it.index < gObjectList->count) {
                    // RemoveCurrent takes the item just before the index, so the index steps past
                    // the null first: for a null at 3 it becomes 4, and item 3 goes.
                    ++it.index;
                    it.RemoveCurrent();
                    continue;
                }
                break;
            }
            it.RemoveCurrent();
            object->Destroy(1);
        }
    }
}

void Engine_FillScreenGrey(uint32_t* orderingTable)
{
    // One polygon and one texture-page primitive per buffer set, kept in the arena for the table walk.
    static PolyF4* polys[2] = {nullptr, nullptr};
    static TPagePrim* modes[2] = {nullptr, nullptr};
    if (!orderingTable) {
        return;
    }
    if (!polys[0]) {
        // One block holds two polygons followed by two texture-page primitives, so modes[1] starts
        // at 2 * sizeof(PolyF4) + sizeof(TPagePrim). It is allocated once; after a failure the
        // pointers stay null and the next call tries again.
        auto* block = Arena_As<uint8_t>(Arena_Alloc(2 * (sizeof(PolyF4) + sizeof(TPagePrim))));
        if (!block) {
            return;
        }
        for (int i = 0; i < 2; ++i) {
            polys[i] = reinterpret_cast<PolyF4*>(block + i * sizeof(PolyF4));
            modes[i] = reinterpret_cast<TPagePrim*>(block + 2 * sizeof(PolyF4) + i * sizeof(TPagePrim));
        }
    }
    // Each display buffer has its own pair, so writing this one leaves the primitives linked into
    // the other buffer's table alone.
    const int buffer = gDisplayBuffers.currentBuffer & 1;
    PolyF4* poly = polys[buffer];
    InitPolyFlat4(poly);
    poly->c.r = poly->c.g = poly->c.b = 25;
    const int16_t corners[4][2] = {{0, 0}, {640, 0}, {0, 240}, {640, 240}};
    for (int i = 0; i < 4; ++i) {
        poly->p[i].x = corners[i][0];
        poly->p[i].y = corners[i][1];
    }
    SetPrimSemiTrans(poly, 1);
    AddPrimToList(orderingTable + 39, poly);
    // Added after the polygon, so walked first: selects the subtracting blend for it.
    SetTPagePrim(modes[buffer], 0, 0, MakeTPage(0, 2, 0, 0));
    AddPrimToList(orderingTable + 39, modes[buffer]);
    if (gCameraBackground) {
        gCameraBackground->MarkDirty(0, 0, 640, 240);
    }
}

// Callers empty gObjectList first, as the objects are not destroyed here.
void Engine_Shutdown()
{
    LoadingIcon_Free();
    if (gFrontEndServices.clearDevOverlayWatches) {
        gFrontEndServices.clearDevOverlayWatches();
    }
    gMapManager.Shutdown();
    FreeList(gAnimationList);
    FreeList(gDrawList);
    FreeList(gOverlayDrawList);
    FreeList(gObjectList);
    FreeList(gPlatformList);
    FreeList(gSpareList);
    FreeList(gShadowZoneList);
    FreeList(gCreatureList);
    EngineCall_FreeCollisionLines();
    gMusicController = nullptr;
    Music_Destroy();
    AmbientSounds_StopAll();
    Sound_Shutdown();
    EngineCall_CdSendCommand(8, 0, 0);
    EngineCall_SysReset();
    EngineCall_SysStop();
    gPadInput.Shutdown();
    EngineCall_GpuReset(3);
}
