// Developer overlay: without the developer keys its update only resets the line count.
#include "frontend/DevOverlay.h"

#include "PSXEmu/LIBGPU.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Creature.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineCalls.h"
#include "engine/input/PadInput.h"
#include "engine/render/CameraBackground.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathTables.h"
#include "frontend/movie/MovieObject.h"
#include "hero/Kiv.h"
#include "mechanisms/TrainDoor.h"

#include <algorithm>
#include <new>

// Prints a debug text overlay and handles its controls, with the work split over two pads: the
// active pad switches free movement and the readouts, the other one drives the teleport and movie
// pages. Update first completes a teleport left pending, then treats free movement and the
// position readout, and last passes the other pad's bits to the page in use. A teleport therefore
// spans two updates, joined by the TeleportPending flag. Targets and repeat state are globals
// outside the object, while textLines is counted afresh on each update and decides whether the
// background is marked dirty.
int16_t gCreatureDebugLines = 0;
int16_t gDevShowPosition = 0;
// Levels count from 0, paths and cameras from 1; TeleportPage clamps all three as they are
// stepped.
int16_t gTeleportLevel = 1, gTeleportPath = 1, gTeleportCamera = 1;
int32_t gMovieTesterIndex = 1;

// Indexed by level number. If kLevelCount grows without a name added here, the new entry is a null
// pointer that the teleport page would hand to %s.
const char* const kDevLevelNames[kLevelCount] = {
    "Start screen", "Mines",          "Cindre",         "Skellion Vault", "Vorsk Vault",    "Yallo Depot",
    "Grel Barracks", "Vorsk Ender",   "Ossuvale",       "Brightmaw Brewery", "Brewery Ender", "Skellion Ender",
    "Yallo Ender",  "Barracks Ender", "Ossuvale Ender", "Test Level",     "Credits"};

DevWatchRow gDevWatches[kDevWatchRows] = {};

namespace {

// The held bits at the last read; any difference from them restarts the repeat delay.
uint32_t gRepeatHeld = 0;
int32_t gRepeatCountdown = 0;
// The tester changes disc positions of its own copy: the level's table stays as it is.
MovieEntry gMovieCopy = {};
// -1 matches no valid level, so the first visit to the movie page fills the copy.
int16_t gMovieCopyLevel = -1;
int32_t gMovieCopyIndex = -1;

// Lets lastFloorY follow the hero's height while it is moved without a floor, instead of keeping
// the height at which it left the ground.
void PinToFloor(Kiv* hero)
{
    hero->kivFlags |= 0x40;
    hero->floorLine = nullptr;
    hero->lastFloorY = hero->y;
}

// The number of cameras across and down the target path's grid, or 0 when it is not known.
void GridOf(int16_t level, int16_t path, int32_t* width, int32_t* height)
{
    *width = 0;
    *height = 0;
    const PathEntry* entry = LevelInfo_GetPathEntry(level, path);
    if (entry && entry->pathInfo) {
        // Camera sizes below 1 count as 1, so the division cannot be by zero. Bounds 0 to 1500
        // with cameras 375 wide give 4 across.
        const PathInfo* info = entry->pathInfo;
        *width = (info->right - info->left) / std::max<int32_t>(1, info->cameraWidth);
        *height = (info->bottom - info->top) / std::max<int32_t>(1, info->cameraHeight);
    }
}

} // namespace

DevOverlay::DevOverlay() : GameObject(1, 0)
{
    type = uint16_t(ObjectType::DevOverlay);
    flags |= ObjectFlag::Persistent | ObjectFlag::UpdateWhenFrozen;
    // The rows keep addresses, not numbers, so PrintWatches shows the value of the moment;
    // whatever a row points at must outlive its use.
    gDevWatches[0] = {&gTweakX, "Tweak X"};
    gDevWatches[1] = {&gTweakY, "Tweak Y"};
}

// Call it once an update, since each call advances the repeat countdown. With an unchanged set of
// buttons the tenth read after the press repeats them, then every second read does.
uint32_t DevOverlay::ReadOverlayInput()
{
    const PadState& pad = gPadInput.pads[gActivePadIndex == 1 ? 0 : 1];
    uint32_t bits = pad.pressed;
    if (pad.held != gRepeatHeld || pad.held == 0) {
        gRepeatHeld = pad.held;
        gRepeatCountdown = 10;
    } else if (--gRepeatCountdown <= 0) {
        bits |= pad.held;
        gRepeatCountdown = 2;
    }
    inputBits = int32_t(bits);
    return bits;
}

void DevOverlay::Update()
{
    // Cleared before the key test, so the count is 0 and not stale when the developer keys are
    // off.
    textLines = 0;
    if (!EngineCall_DebugKeys()) {
        return;
    }
    Kiv* hero = Kiv_Get();
    // Set by TeleportPage in an earlier update. It is cleared at once, so the hero is placed a
    // single time, from the camera origin the map reports now.
    if (overlayFlags & DevOverlayFlag::TeleportPending) {
        overlayFlags &= int16_t(~DevOverlayFlag::TeleportPending);
        if (hero) {
            int16_t ox = 0, oy = 0;
            gMapManager.GetCameraOrigin(&ox, &oy);
            // Positions are 16.16 fixed point: a camera origin of 1000 puts the hero at pixel
            // 1184, stored as 1184 * 65536.
            hero->x = (ox + 184) * 65536;
            hero->y = (oy + 60) * 65536;
            hero->SetMotion(3);
            hero->level = gTeleportLevel;
            hero->path = gTeleportPath;
            PinToFloor(hero);
        }
        gKivFreeMove = 0;
        overlayFlags &= int16_t(~DevOverlayFlag::Shown);
    }
    const PadState& active = gPadInput.pads[gActivePadIndex == 1 ? 1 : 0];
    if (gMapManager.level != 0 && hero && (active.pressed & PadBit::DevPage)) {
        gKivFreeMove = int16_t(!gKivFreeMove);
        if (!gKivFreeMove) {
            gCreatureDebugLines = 0;
            // Leaving free movement gives the controlled creature a motion chosen by its type. The
            // cast yields null for no object or for one that is not a Creature, and other types
            // keep their motion.
            if (auto* who = dynamic_cast<Creature*>(gControlledCharacter)) {
                switch (ObjectType(who->type)) {
                case ObjectType::Kiv:
                    who->SetMotion(3);
                    break;
                case ObjectType::Morbath:
                case ObjectType::Grel:
                    who->SetMotion(7);
                    break;
                case ObjectType::Vorsk:
                    who->SetMotion(8);
                    break;
                default:
                    break;
                }
            }
        }
    }
    if (gKivFreeMove && hero) {
        PinToFloor(hero);
    }
    if (gKivFreeMove || gCreatureDebugLines || gDevShowPosition) {
        const char* code = gMapManager.level >= 0 && gMapManager.level < kLevelCount
                               ? kLevelInfo[gMapManager.level].code
                               : "";
        DbgPrintf("\n%sP%dC%d gnframe=%5d", code, int(gMapManager.path), int(gMapManager.camera),
                  int(gFrameCounter));
        DbgPrintf("\nheroxy=%4d,%4d", hero ? int(hero->x / 65536) : 0, hero ? int(hero->y / 65536) : 0);
        textLines += 6;
        if (gKivFreeMove) {
            if (active.pressed & PadBit::Action) {
                gCreatureDebugLines = int16_t(!gCreatureDebugLines);
            }
            if (active.pressed & PadBit::Throw) {
                gResourceHeapPeak = gResourceHeapUsed;
            }
            // This switch outlasts free movement and keeps the position readout on, whereas
            // gCreatureDebugLines is cleared when free movement is switched off.
            if (active.pressed & PadBit::Jump) {
                gDevShowPosition = int16_t(!gDevShowPosition);
            }
        }
    }

    const uint32_t input = ReadOverlayInput();
    const PadState& other = gPadInput.pads[gActivePadIndex == 1 ? 0 : 1];
    if (input & PadBit::Pause) {
        overlayFlags ^= DevOverlayFlag::Shown;
    }
    if (overlayFlags & DevOverlayFlag::Shown) {
        if (other.held & PadBit::DevPage) {
            page = 0;
        }
        // Reads the pad's own pressed bits rather than the repeated ones, so holding the button
        // does not flip the chooser again and again.
        if (other.pressed & PadBit::DevPage) {
            overlayFlags ^= DevOverlayFlag::Choosing;
            pageCursor = page;
        }
        if (overlayFlags & DevOverlayFlag::Choosing) {
            // With two pages, up and down both simply move to the other one.
            if (input & (PadBit::Down | PadBit::Up)) {
                pageCursor = int16_t(pageCursor == 0 ? 1 : 0);
            }
            if (input & PadBit::MenuConfirm) {
                page = pageCursor;
                overlayFlags &= int16_t(~DevOverlayFlag::Choosing);
            }
            DbgPrintf("\n[Page]\n%s teleport\n%s movies\n", pageCursor == 0 ? ">" : " ", pageCursor == 1 ? ">" : " ");
            textLines += 4;
        } else if (page == 0) {
            TeleportPage(input);
        } else {
            MoviePage(input);
        }
        PrintWatches();
    }
    if (textLines > 0 && gCameraBackground) {
        gCameraBackground->MarkDirtyNow(0, 0, 640, 240);
    }
}

// The order matters: the level sets the range of paths, and level and path together set the range
// of cameras, so each choice is clamped after the ones it depends on.
void DevOverlay::TeleportPage(uint32_t pressed)
{
    if (pressed & PadBit::Word1) {
        gTeleportLevel = int16_t(std::max(gTeleportLevel - 1, 0));
    } else if (pressed & PadBit::Word2) {
        gTeleportLevel = int16_t(std::min(gTeleportLevel + 1, kLevelCount - 1));
    }
    // The path and camera stay inside the target level's tables and grid.
    const int16_t paths = std::max<int16_t>(1, kLevelInfo[gTeleportLevel].pathCount);
    if (pressed & PadBit::Up) {
        ++gTeleportPath;
    } else if (pressed & PadBit::Down) {
        --gTeleportPath;
    }
    gTeleportPath = std::clamp<int16_t>(gTeleportPath, 1, paths);
    int32_t width = 0, height = 0;
    GridOf(gTeleportLevel, gTeleportPath, &width, &height);
    // An unknown grid gives 0 * 0 and so one camera; 5 by 4 gives 20, and 12 by 10 is cut from 120
    // to 99.
    const int32_t cameras = std::max<int32_t>(1, std::min<int32_t>(99, width * height));
    if (pressed & PadBit::Left) {
        --gTeleportCamera;
    } else if (pressed & PadBit::Right) {
        ++gTeleportCamera;
    }
    gTeleportCamera = int16_t(std::clamp<int32_t>(gTeleportCamera, 1, cameras));
    // Comes after the clamps, so the current place is shown and used as it is in this update.
    if (pressed & PadBit::Sneak) {
        gTeleportLevel = gMapManager.level;
        gTeleportPath = gMapManager.path;
        gTeleportCamera = gMapManager.camera;
    }
    DbgPrintf("\n[Teleport]\n");
    DbgPrintf("Level (1,2):         %s\n", kDevLevelNames[gTeleportLevel]);
    DbgPrintf("Path    (Up/Down):   %d\n", int(gTeleportPath));
    DbgPrintf("Camera (Left/Right): %d\n", int(gTeleportCamera));
    DbgPrintf("Teleport = Enter Reset = Alt\n");
    textLines += 6;
    if (pressed & PadBit::MenuConfirm) {
        // Free movement stays on from the request until the pending step in Update switches it off
        // again.
        gKivFreeMove = 1;
        gMapManager.RequestChange(gTeleportLevel, gTeleportPath, gTeleportCamera, 0, 0, 0);
        overlayFlags |= DevOverlayFlag::TeleportPending;
    }
}

void DevOverlay::MoviePage(uint32_t pressed)
{
    const int16_t level = gMapManager.level;
    if (level < 0 || level >= kLevelCount) {
        return;
    }
    const auto entryAt = [level](int32_t index) { return LevelInfo_GetMovie(level, int(index)); };
    if (pressed & (PadBit::Left | PadBit::Right)) {
        gMovieTesterIndex += (pressed & PadBit::Right) ? 1 : -1;
        // The new index is tried against the level's table; stepping left from 1 or past the last
        // usable entry goes back to 1.
        const MovieEntry* e = entryAt(gMovieTesterIndex);
        if (gMovieTesterIndex < 1 || !e || !e->fileName || e->discPosition == 0) {
            gMovieTesterIndex = 1;
        }
    }
    const MovieEntry* e = entryAt(gMovieTesterIndex);
    if (!e || !e->fileName) {
        return;
    }
    // Copied again just when the level or index changes, so a disc position altered below survives
    // from one update to the next.
    if (gMovieCopyLevel != level || gMovieCopyIndex != gMovieTesterIndex) {
        gMovieCopy = *e;
        gMovieCopyLevel = level;
        gMovieCopyIndex = gMovieTesterIndex;
    }
    if (pressed & PadBit::Down) {
        --gMovieCopy.discPosition;
    }
    if (pressed & PadBit::Up) {
        uint32_t token = 0;
        Movie_LocateFiles(gMovieCopy.fileName, nullptr, nullptr, &token, nullptr, nullptr);
        gMovieDiscLevel = level;
        // With nothrow a failed allocation gives null and the constructor is not run, so no movie
        // object is made.
        new (std::nothrow) MovieObject(gMovieTesterIndex, token, gMovieCopy.flags, gMovieCopy.extraFlags,
                                       gMovieCopy.volume);
    }
    DbgPrintf("\n<- Movie -> %d %d %s \n", int(gMovieTesterIndex), int(gMovieCopy.discPosition),
              gMovieCopy.fileName);
    textLines += 6;
}

void DevOverlay_Create()
{
    new (std::nothrow) DevOverlay();
}

void DevOverlay::PrintWatches()
{
    // Rows in use need not be adjacent, so the whole table is walked and empty rows are skipped.
    for (const DevWatchRow& row : gDevWatches) {
        if (row.value) {
            DbgPrintf("%s: %d\n", row.label ? row.label : "", int(*row.value));
            ++textLines;
        }
    }
}

void DevOverlay_ClearWatches()
{
    for (DevWatchRow& row : gDevWatches) {
        // Clearing the value is enough, as the label is not looked at without it. Rows 0 and 1 are
        // filled again when another overlay is constructed.
        row.value = nullptr;
    }
}
