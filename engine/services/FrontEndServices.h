// What the engine calls in the front end, the pause menu and the movie player: filled by game/ at start-up
// (Game_Install); an empty slot means that part is not linked in.
#pragma once

#include <cstddef>
#include <cstdint>

class GameObject;
struct MovieEntry;

struct FrontEndServices
{
    // Finds the files of the movies; fills names (null where absent) and returns how many were found.
    int16_t (*locateMovieFiles)(const MovieEntry* const* entries, int16_t count, const char** names);
    // The developer overlay made at start-up, and the release of its watches at shut-down.
    void (*makeDevOverlay)();
    void (*clearDevOverlayWatches)();
    // The watcher of the button-sequence cheats made at start-up (constructed, maybe with a failed flag).
    GameObject* (*makeCheatWatcher)();
    // The demo player hands the front end its callback.
    void (*registerCallback)(void (*callback)());
    // The shell's calls into the movie player: its file back-end (MOV_SetFileBackEnd), its picture-quality
    // switch, and its sound stopped (false when none plays) and restarted around the close question.
    int32_t (*selectMovieFileBackEnd)(int32_t kind) = nullptr;
    // The shell's own file functions, the movie player's file back-end until it chooses one of its own.
    void (*setMovieFileFunctions)(void* (*open)(const char* name), void (*close)(void* file),
                                  int32_t (*read)(void* file, void* buffer, size_t size), int32_t (*wait)(void* file),
                                  int32_t (*seek)(void* file, long offset, int origin)) = nullptr;
    void (*setMoviePictureQuality)(int32_t on) = nullptr;
    bool (*stopMovieSound)() = nullptr;
    void (*restartMovieSound)() = nullptr;
};

extern FrontEndServices gFrontEndServices;

// Front-end state that the engine reads and writes.
// Set while the attract demos run: archives are also tried with the prefix "ATTRACT", no hero or pause menu is
// made, and the demo player's record makes its object.
extern int16_t gAttractMode;
// Set while the main menu chains attract demos; a button that ends a demo clears it.
extern int16_t gAttractChain;
// Set while a demo picked from the menu's list plays: the demo then returns to the list's camera.
extern int16_t gDemoFromMenu;
