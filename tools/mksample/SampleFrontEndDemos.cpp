// Records the sample world's attract demos on the engine, so they always match the build that plays them.
#include "tools/mksample/SampleFrontEndDemos.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/world/MapManager.h"
#include "platform/host/Host.h"
#include "platform/host/headless.h"
#include "tools/datakit/DemoRecorder.h"
#include "tools/datakit/PadScript.h"
#include "tools/mksample/SampleGeometry.h"

#include <cstdio>
#include <memory>

namespace {

// Where a new game puts the hero.
constexpr int16_t kNewGameHeroX = 837;
constexpr int16_t kNewGameHeroY = 1300;

bool Fail(std::string* error, const std::string& text)
{
    if (error) {
        *error = text;
    }
    return false;
}

// Restores the working directory however the recording ends.
struct WorkingDirectory
{
    explicit WorkingDirectory(const std::filesystem::path& to, std::error_code& ec)
        : home(std::filesystem::current_path(ec))
    {
        if (!ec) {
            std::filesystem::current_path(to, ec);
        }
    }
    ~WorkingDirectory()
    {
        std::error_code ignored;
        std::filesystem::current_path(home, ignored);
    }
    std::filesystem::path home;
};

} // namespace

const std::vector<SampleDemoScript>& SampleDemos_Scripts()
{
    // Every demo starts where a new game starts and stays in the first two cameras.
    static const std::vector<SampleDemoScript> kScripts = {
        {0, "wait 20; hold Right 70; wait 30; hold Left 40; wait 30"},
        {1, "wait 10; hold Right+Run 45; wait 40; hold Left 20; wait 20"},
        {2, "wait 15; tap Jump at 15; wait 60; hold Right 30; tap Jump at 100; wait 60"},
        {3, "wait 10; hold Left 30; wait 30; hold Right 20; wait 30"},
        {4, "wait 10; hold Right+Sneak 60; wait 40"},
        {5, "wait 10; hold Right 25; wait 20; hold Right 30; wait 40"},
        {6, "wait 20; hold Left 15; wait 20; hold Right+Run 30; wait 50"},
    };
    return kScripts;
}

bool SampleDemos_GoToStart(std::string* error)
{
    if (!DemoRecorder_EnterPlace(1, 1, sample::kMinesFirstCamera, error)) {
        return false;
    }
    // Until the sample world carries the hero's whole art no hero can be made there, and the demos run without
    // him; with it, each demo begins with him standing at the new game's start.
    bool artMissing = false;
    return DemoRecorder_PlaceHero(kNewGameHeroX, kNewGameHeroY, &artMissing, error) || artMissing;
}

bool SampleDemos_Record(const std::filesystem::path& directory, SampleFiles* out, std::string* error)
{
    if (!out) {
        return false;
    }
    out->clear();
    std::error_code ec;
    WorkingDirectory cwd(directory, ec);
    if (ec) {
        return Fail(error, "cannot work in " + directory.string() + ": " + ec.message());
    }
    std::unique_ptr<Host> host(Host_CreateHeadless());
    if (!host) {
        return Fail(error, "no headless host for the demo recorder");
    }
    Host* before = Host_Get();
    Host_Set(host.get());
    ObjectIds_StaticInit();
    MapManager_SetDiscPromptLimit(0);
    bool ok = Engine_Startup();
    if (!ok) {
        Fail(error, "the engine did not start on the sample world");
    }
    for (const SampleDemoScript& demo : SampleDemos_Scripts()) {
        if (!ok) {
            break;
        }
        DemoTake take;
        std::string why;
        ok = SampleDemos_GoToStart(&why) && DemoRecorder_Record(PadScript_Parse(demo.script), &take, &why);
        if (!ok) {
            Fail(error, "demo " + std::to_string(demo.number) + ": " + why);
            break;
        }
        char name[16];
        std::snprintf(name, sizeof name, "ATTR%04d.SAV", demo.number);
        out->push_back({name, DemoRecorder_AttractFile(take)});
    }
    Engine_DeleteAllObjects();
    Engine_Shutdown();
    Host_Set(before);
    return ok;
}
