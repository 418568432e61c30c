// Start-up logo movies.
#include "frontend/StartLogos.h"

#include "POS/SYS.h"
#include "PSXEmu/LIBCD.h"
#include "engine/core/ObjectFlag.h"
#include "engine/core/Shell.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/world/LevelInfo.h"
#include "frontend/movie/MovieObject.h"
#include "platform/winapi.h"

#include <filesystem>
#include <new>
#include <string>
#include <system_error>

namespace {

constexpr int kLogoEntry = 3;
constexpr int kMovieDisc = 3;
constexpr int kPromptRefused = 1;

bool IsFolder(const std::string& path)
{
    std::string host;
    std::error_code ec;
    return Kernel_TranslatePath(path.c_str(), false, &host) && std::filesystem::is_directory(host, ec);
}

// The "movies" folder under the CD data directory, else on another CD-ROM drive (which then becomes the CD data
// directory's drive); without one the disc prompt of kind 1 answers at once.
void FindMovieFolder()
{
    if (IsFolder(std::string(gCdDataDir2) + "movies")) {
        return;
    }
    for (const char* letter = gShellState.cdDrives; *letter && gCdDataDir3[0]; ++letter) {
        std::string dir = gCdDataDir3;
        dir[0] = *letter;
        if (IsFolder(dir + "movies")) {
            gCdDataDir2[0] = *letter;
            return;
        }
    }
    ResourceLoader_PromptScreen(kMovieDisc, kPromptRefused);
}

} // namespace

bool FrontEnd_RunMovie(const char* name, const MovieEntry& entry)
{
    while (KEY_IsDown(VK_RETURN)) {
        Shell_PumpMessages();
        Sleep(1);
    }
    uint32_t token = 0;
    Movie_LocateFiles(name, nullptr, nullptr, &token, nullptr, nullptr);
    auto* movie =
        new (std::nothrow) MovieObject(entry.discPosition, token, entry.flags, entry.extraFlags, entry.volume);
    if (!movie) {
        return false;
    }
    while (gMovieObjectCount > 0 && !movie->Has(ObjectFlag::Dead)) {
        movie->Update();
    }
    // A movie object that could not join the object list is nobody else's to delete.
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        if (gObjectList->items[i] == movie) {
            return true;
        }
    }
    delete movie;
    return true;
}

void FrontEnd_PlayStartLogos()
{
    FindMovieFolder();
    const MovieEntry* logo = LevelInfo_GetMovie(0, kLogoEntry);
    if (!logo) {
        return;
    }
    gMovieDiscLevel = 0; // a missing logo asks for the start level's disc
    FrontEnd_RunMovie(logo->fileName, *logo);
    FrontEnd_RunMovie("QVLOGO.STR", *logo);
}
