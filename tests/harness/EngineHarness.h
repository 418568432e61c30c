// Headless engine runner for game tests: boots the engine's lists and services, steps frames through the
// frame loop's own frame function, and inspects the objects.
#pragma once

#include "engine/core/GameObject.h"

#include <cstdint>
#include <string>
#include <vector>

enum class HarnessBoot {
    ListsOnly, // the object lists and the id map, no service objects
    Full,      // the engine's whole start-up, first map change included
};

class HeadlessHost;

// Installs the headless host (unless a test set its own) and starts the engine. False when start-up failed.
bool Harness_Boot(HarnessBoot boot = HarnessBoot::Full);
// The headless host the harness installed, or null when a test installed another one.
HeadlessHost* Harness_Host();
// Runs up to n frames; stops early where the frame loop would end (empty object list or quit). Returns the
// number of frames run.
int Harness_StepFrames(int n);
// Ends the run as the frame loop does (every object deleted) and frees the lists and services.
void Harness_Shutdown();

// Starts the program's shell as WinMain does (window, display, video memory, data directories). The program
// starts it once a process and ends the process when it cannot; here that end is a failure naming the shell's
// errors, never a silent exit.
bool Harness_StartShell(const char* commandLine, std::string* error);
// Takes down what a shell start made (SYS_Shutdown, the window and its class, the data directories' map), so
// that the next start in the process works.
void Harness_EndShell();

// Live objects of gObjectList in list order, optionally only those of one type.
std::vector<GameObject*> Harness_Objects();
std::vector<GameObject*> Harness_ObjectsOfType(ObjectType type);
bool Harness_IsLive(const GameObject* object);

// A plain object that writes what happens to it into a shared log, for tests of the frame and the lists.
class RecordingObject : public GameObject
{
public:
    RecordingObject(std::vector<std::string>* log, std::string name, bool drawable = false);
    ~RecordingObject() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;

    std::vector<std::string>* log;
    std::string name;
    int updates = 0;
    int renders = 0;
    // Actions run inside the next Update / Render.
    bool dieInUpdate = false;
    bool dieInRender = false;
    bool stopPassInUpdate = false;
    bool quitInUpdate = false;
    bool onDrawList = false;
};
