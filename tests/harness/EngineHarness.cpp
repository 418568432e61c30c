// Headless engine runner shared by the game tests.
#include "tests/harness/EngineHarness.h"

#include "POS/SYS.h"
#include "PSXEmu/LIBCD.h"
#include "PSXEmu/LIBGPU.h"
#include "engine/core/Shell.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/state/Game.h"
#include "engine/world/MapManager.h"
#include "platform/host/headless.h"
#include "platform/winapi_kernel.h"

#include <algorithm>
#include <new>

namespace {

// Set only when Harness_Boot finds no host and installs its own. Harness_Shutdown leaves it alone,
// so a later boot in the same process goes on with the same host.
HeadlessHost* gHarnessHost = nullptr;

} // namespace

bool Harness_StartShell(const char* commandLine, std::string* error)
{
    // With this on, a process exit arrives here as a ProcessExit exception, which can be turned
    // into an error text. Both the failure and the success path switch it off again before
    // returning.
    Kernel_SetExitThrows(true);
    try {
        Shell_Init(commandLine, commandLine);
    } catch (const ProcessExit& exit) {
        Kernel_SetExitThrows(false);
        *error = "the shell's start ended the process with " + std::to_string(exit.code) + ":";
        // The entries are walked from the last to the first. With entries A and B and exit code 1
        // the text ends "with 1: B; A;".
        for (int i = SYS_ErrorStack.count - 1; i >= 0; --i) {
            *error += std::string(" ") + SYS_ErrorStack.entries[i].text + ";";
        }
        return false;
    }
    Kernel_SetExitThrows(false);
    return true;
}

void Harness_EndShell()
{
    SYS_Shutdown();
    SYS_SetWindowHook(nullptr);
    SYS_SetOutputDevice(nullptr);
    SYS_DestroyWindow();
    CdResetDataDirs();
    // A fresh value puts every field back to its default, so nothing of this start is left for the
    // next.
    gShellState = ShellState{};
}

HeadlessHost* Harness_Host()
{
    return gHarnessHost;
}

bool Harness_Boot(HarnessBoot boot)
{
    // The host is a function-local static, so the pointer given to Host_Set stays valid after this
    // function returns and through later boots.
    if (!Host_Get()) {
        static HeadlessHost host;
        gHarnessHost = &host;
        Host_Set(&host);
    }
    // The map manager as a fresh process has it: an earlier test's place or missing data is not this one's.
    MapManager_Reset();
    // An earlier test may have left this at 1, as RecordingObject does with quitInUpdate.
    gQuitGame = 0;
    ObjectIds_StaticInit();
    // A frame skipped by an earlier test's pacing leaves the present suppressed; the shell's presentation hook,
    // which clears it, does not run here.
    PSXEMU_SuppressPresent = 0;
    gDrawThisFrame = 1;
    if (boot == HarnessBoot::Full) {
        return Engine_Startup();
    }
    // The lists-only boot makes by hand the lists that Harness_Objects and RecordingObject work
    // on. The nothrow form gives null when memory runs out, so the return below reports false
    // instead of an exception leaving the boot.
    gObjectList = new (std::nothrow) PtrArray(50);
    gDrawList = new (std::nothrow) PtrArray(30);
    gOverlayDrawList = new (std::nothrow) PtrArray(4);
    gAnimationList = new (std::nothrow) PtrArray(30);
    Game_InitLists();
    return gObjectList && gDrawList && gOverlayDrawList && gAnimationList;
}

int Harness_StepFrames(int n)
{
    int run = 0;
    // The list is checked again before each frame, as a frame can empty it or leave it null. The
    // frame that returns false is counted too: with n = 5 and a false from the third frame, the
    // result is 3.
    while (run < n && gObjectList && gObjectList->count > 0) {
        ++run;
        if (!Engine_RunFrame()) {
            break;
        }
    }
    return run;
}

void Harness_Shutdown()
{
    // Objects go first, while the lists still exist: a RecordingObject takes itself off gDrawList
    // in its destructor.
    Engine_DeleteAllObjects();
    Engine_Shutdown();
}

std::vector<GameObject*> Harness_Objects()
{
    std::vector<GameObject*> out;
    // The walk ends at the count or at the first null entry, whichever comes first; without a list
    // the result is empty.
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        out.push_back(static_cast<GameObject*>(gObjectList->items[i]));
    }
    return out;
}

std::vector<GameObject*> Harness_ObjectsOfType(ObjectType type)
{
    std::vector<GameObject*> out = Harness_Objects();
    std::erase_if(out, [type](GameObject* o) { return o->type != uint16_t(type); });
    return out;
}

bool Harness_IsLive(const GameObject* object)
{
    // Only addresses are compared and the object is never read, so a pointer to an already deleted
    // object may be passed. A new object at the same address would count as live.
    const std::vector<GameObject*> all = Harness_Objects();
    return std::find(all.begin(), all.end(), object) != all.end();
}

RecordingObject::RecordingObject(std::vector<std::string>* log_, std::string name_, bool drawable)
    : GameObject(1, 0), log(log_), name(std::move(name_))
{
    if (drawable) {
        flags |= ObjectFlag::Drawable;
        // Remembers whether the push succeeded, so that the destructor removes only what was
        // added.
        onDrawList = gDrawList && gDrawList->Push(this);
    }
}

RecordingObject::~RecordingObject()
{
    // Without this the draw list would keep a pointer to a destroyed object. The list itself may
    // be gone by now, hence the second test.
    if (onDrawList && gDrawList) {
        gDrawList->Remove(this);
    }
    if (log) {
        log->push_back("destroy " + name);
    }
}

void RecordingObject::Update()
{
    ++updates;
    if (log) {
        log->push_back("update " + name);
    }
    // The count and the log entry come before these actions, so the update in which the object
    // dies or quits is recorded as well.
    if (dieInUpdate) {
        flags |= ObjectFlag::Dead;
    }
    if (stopPassInUpdate) {
        gStopUpdatePass = 1;
    }
    if (quitInUpdate) {
        gQuitGame = 1;
    }
}

void RecordingObject::Render(uint32_t*)
{
    ++renders;
    if (log) {
        log->push_back("render " + name);
    }
    if (dieInRender) {
        flags |= ObjectFlag::Dead;
    }
}

void RecordingObject::OnCameraChange()
{
    GameObject::OnCameraChange();
}
