// Picks the process's host from the environment (KIV_HOST) and applies the headless run options.
#include "platform/ErrorOutput.h"
#include "platform/host/Host.h"
#include "platform/host/headless.h"
#include "platform/host/sdl2.h"
#include "platform/winapi_kernel.h"
#include "platform/winapi_user.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

HeadlessHost* gShotHost = nullptr;
std::string gShotPath;
uint64_t gShotDoneAt = UINT64_MAX; // the frame whose showing writes the shot

void WriteShotAtExit()
{
    if (gShotHost && !gShotPath.empty() && gShotHost->FrameCount() < gShotDoneAt &&
        !gShotHost->WriteBmp(gShotPath.c_str())) {
        ErrorOutput_Printf("KIV_SHOT: no frame was shown, or %s cannot be written\n", gShotPath.c_str());
    }
}

// Frames shown after the close request before the run is ended without the program's consent.
constexpr uint64_t kCloseGrace = 600;

// A program started for a player on a machine without a display runs this many frames headless and leaves
// its last frame in this file: the title is still fully up then, before its fade to the logos.
constexpr const char* kFallbackFrames = "120";
constexpr const char* kFallbackShot = "kiv2-headless.bmp";

const char* EnvOr(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

void ConfigureHeadless(HeadlessHost* host, bool fallback)
{
    if (const char* input = std::getenv("KIV_INPUT"); input && *input) {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            ErrorOutput_Printf("KIV_INPUT: cannot read %s\n", input);
            std::exit(2);
        }
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        if (!host->LoadScript(text, &error)) {
            ErrorOutput_Printf("KIV_INPUT: %s: %s\n", input, error.c_str());
            std::exit(2);
        }
    }
    if (const char* shot = EnvOr("KIV_SHOT", fallback ? kFallbackShot : nullptr)) {
        gShotHost = host;
        gShotPath = shot;
        // Registered before the program's own handlers, so it runs after them and sees the last frame.
        std::atexit(WriteShotAtExit);
    }
    if (const char* frames = EnvOr("KIV_FRAMES", fallback ? kFallbackFrames : nullptr)) {
        uint64_t n = 0;
        if (!Host_ParseFrameCount(frames, &n)) {
            std::exit(2); // refused before the host was made
        }
        // The shot is the last frame asked for, not one the program shows while it closes; a run that ends
        // before it leaves its last frame at exit.
        gShotDoneAt = n;
        Headless_EndRunAt(host, n, gShotHost ? gShotPath : std::string());
    }
}

std::string StartDirectory()
{
    static std::once_flag once;
    static std::string dir;
    std::call_once(once, [] {
        char buf[4096];
        dir = ::getcwd(buf, sizeof buf) ? buf : ".";
    });
    return dir;
}

} // namespace

void Headless_EndRunAt(HeadlessHost* host, uint64_t frames, const std::string& shot)
{
    host->SetFrameHook([host, frames, shot](uint64_t count) {
        if (count == frames) {
            if (!shot.empty() && !host->WriteBmp(shot.c_str())) {
                ErrorOutput_Printf("KIV_SHOT: no frame was shown, or %s cannot be written\n", shot.c_str());
            }
            host->QueueAnswer(IDYES);
            host->CloseNow();
        } else if (count == frames + kCloseGrace) {
            ErrorOutput_Printf("KIV_FRAMES: the program did not close %llu frames after the request; "
                               "ending the run\n",
                               static_cast<unsigned long long>(kCloseGrace));
            kiv_exit(0);
        }
    });
}

bool Host_ParseFrameCount(const char* text, uint64_t* out)
{
    constexpr uint64_t kMax = 0xFFFFFFFFu;
    uint64_t n = 0;
    bool ok = text && *text;
    for (const char* p = text; ok && *p; ++p) {
        ok = *p >= '0' && *p <= '9';
        n = ok ? n * 10 + uint64_t(*p - '0') : n;
        ok = ok && n <= kMax;
    }
    if (!ok || n == 0) {
        return false;
    }
    *out = n;
    return true;
}

HostDrive Host_DefaultDrive(char letter)
{
    if (letter == 'C') {
        return HostDrive{DRIVE_FIXED, StartDirectory()};
    }
    if (letter == 'D') {
        if (const char* cd = std::getenv("KIV_CDROM"); cd && *cd) {
            return HostDrive{DRIVE_CDROM, cd};
        }
    }
    return HostDrive{DRIVE_NO_ROOT_DIR, ""};
}

Host* Host_CreateFromEnvironment()
{
    StartDirectory();
    if (const char* frames = std::getenv("KIV_FRAMES"); frames && *frames) {
        uint64_t n = 0;
        if (!Host_ParseFrameCount(frames, &n)) {
            ErrorOutput_Printf("KIV_FRAMES: expected a number of shown frames from 1 to 4294967295, got \"%s\"\n",
                               frames);
            std::exit(2);
        }
    }
    if (const char* cd = std::getenv("KIV_CDROM"); cd && *cd) {
        std::error_code ec;
        if (!std::filesystem::is_directory(cd, ec)) {
            ErrorOutput_Printf("KIV_CDROM: \"%s\" is not a directory (%s)\n", cd,
                               std::filesystem::exists(cd, ec) ? "a file" : "not found");
            std::exit(2);
        }
    }
    const char* which = std::getenv("KIV_HOST");
    if (which && *which && std::strcmp(which, "headless") != 0 && std::strcmp(which, "sdl") != 0) {
        ErrorOutput_Printf("KIV_HOST: unknown host \"%s\" (sdl or headless); using headless\n", which);
    }
    const bool chosen = which && *which;
    bool fallback = false;
#if defined(KIV_HAVE_SDL2)
    // SDL by default, when a display lets its video start.
    if (!chosen || std::strcmp(which, "sdl") == 0) {
        if (Host* sdl = Host_CreateSdl2()) {
            return sdl;
        }
        if (chosen) {
            ErrorOutput_Printf("KIV_HOST=sdl: no display; using headless\n");
        }
        fallback = !chosen;
    }
#else
    if (chosen && std::strcmp(which, "sdl") == 0) {
        ErrorOutput_Printf("KIV_HOST=sdl: built without SDL2; using headless\n");
    }
    fallback = !chosen;
#endif
    if (fallback) {
        std::string shot = EnvOr("KIV_SHOT", kFallbackShot);
        if (shot[0] != '/') {
            shot = StartDirectory() + "/" + shot;
        }
        ErrorOutput_Printf("no display; running %s frames headless, the last one goes to %s\n",
                           EnvOr("KIV_FRAMES", kFallbackFrames), shot.c_str());
    }
    auto* host = new HeadlessHost();
    ConfigureHeadless(host, fallback);
    return host;
}
