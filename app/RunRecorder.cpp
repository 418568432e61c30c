// Writes a digest of the world (place, camera, objects, a video-memory hash) at fixed frames and carries out a
// scripted map change, from the program's own frame loop.
#include "app/RunRecorder.h"

#include "POS/TMR.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/core/AnimatedObject.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectCensus.h"
#include "engine/core/PtrArray.h"
#include "engine/input/Controls.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/services/FrontEndServices.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/PathData.h"
#include "frontend/FrontEndMenu.h"
#include "frontend/PauseMenu.h"
#include "hero/Kiv.h"
#include "hero/KivAnimTable.h"
#include "platform/ErrorOutput.h"
#include "platform/winapi_kernel.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

FILE* gDigestFile = nullptr;
FILE* gCensusFile = nullptr;
uint64_t gDigestEvery = 30;
uint64_t gFrame = 0;
struct Goto
{
    uint64_t frame;
    int level, path, camera;
};
std::vector<Goto> gGotos;
// The change asked for last, checked once the map manager has carried it out.
const Goto* gGotoToCheck = nullptr;

uint64_t VramHash()
{
    // FNV-1a over the whole video memory.
    uint64_t h = 1469598103934665603ull;
    const bool wasLocked = PSXEMU_VramLocked();
    const uint16_t* vram = PSXEMU_VramLock();
    if (!vram) {
        return 0;
    }
    const size_t stride = size_t(_psxemu_videomem.pitch) / 2;
    for (int32_t y = 0; y < _psxemu_videomem.height; ++y) {
        for (int32_t x = 0; x < _psxemu_videomem.width; ++x) {
            h = (h ^ vram[size_t(y) * stride + size_t(x)]) * 1099511628211ull;
        }
    }
    if (!wasLocked) {
        PSXEMU_VramUnlock();
    }
    return h;
}

// The first floor of the current camera under x, scanning down from its top: true and the floor's y.
bool FloorBelow(int32_t x, uint32_t mask, int32_t* floorY)
{
    const int32_t top = gMapManager.cameraY >> 16;
    CollisionLine* line = nullptr;
    Fixed16 hitX, hitY;
    if (!gCollisionLines || !gCollisionLines->Raycast(Fx16(Units(x)), Fx16(Units(top)), Fx16(Units(x)),
                                                      Fx16(Units(top + kCameraViewHeight)), &line, &hitX, &hitY,
                                                      mask)) {
        return false;
    }
    *floorY = hitY.ToWhole().value;
    return true;
}

// A place entered straight away whose camera has no hero start gets its hero all the same: at the camera's
// checkpoint when it has one, else on its first floor from the left; full scale first, half scale behind else.
void PlaceHeroIfNone()
{
    if (gHero != kNoHero || gAttractMode || gMapManager.level == 0 || !gPathData) {
        return;
    }
    std::vector<int32_t> xs;
    if (const MapRecord checkpoint = gPathData->FindRecordOfTypeInCamera(MapRecordType::Checkpoint, 0)) {
        const MapRect r = checkpoint.rect();
        xs.push_back((r.left + r.right) / 2);
    }
    const int32_t left = gMapManager.cameraX >> 16;
    for (int32_t dx = 24; dx < kCameraViewWidth - 24; dx += 8) {
        xs.push_back(left + dx);
    }
    for (const uint32_t mask : {kLineMaskFloor, kLineMaskBgFloor}) {
        for (const int32_t x : xs) {
            int32_t floorY = 0;
            if (!FloorBelow(x, mask, &floorY)) {
                continue;
            }
            if (!gPauseMenu) {
                new (std::nothrow) PauseMenu();
            }
            auto* hero = new (std::nothrow) Kiv(kKivStartFrameSet, 85, 57, 55);
            if (!hero) {
                return;
            }
            gHero = hero;
            hero->x = Fx16(Units(x)).raw();
            hero->y = hero->lastFloorY = Fx16(Units(floorY)).raw();
            if (mask == kLineMaskBgFloor) {
                hero->scale = 0x8000;
                hero->layer = 0;
                hero->anim.layer = 13;
            }
            return;
        }
    }
}

void OnFrame()
{
    ++gFrame;
    if (gCensusFile) {
        ObjectCensus_NoteLive();
    }
    if (gDigestFile && gFrame % gDigestEvery == 0) {
        std::fprintf(gDigestFile, "%s\n", RunRecorder_DigestLine(gFrame).c_str());
        std::fflush(gDigestFile);
    }
    // A place entered without its data ends the run with the data's errors instead.
    if (const Goto* g = gGotoToCheck; g && !gMapManager.levelDataMissing) {
        gGotoToCheck = nullptr;
        const CameraRecord* current = gMapManager.cameras[0];
        if (gMapManager.level != g->level || gMapManager.path != g->path || !current || current->number != g->camera) {
            ErrorOutput_Printf("KIV_GOTO: level %d path %d has no camera %d in its grid (%s)\n", g->level, g->path,
                               g->camera, Resource_LastError());
            kiv_exit(2);
        }
        // Arriving in a level stands in for starting a game from the menu: the keys drive the pad from now on.
        if (g->level != 0) {
            Controls_StopTyping();
            PlaceHeroIfNone();
        }
    }
    for (const Goto& g : gGotos) {
        if (g.frame == gFrame &&
            gMapManager.RequestChange(int16_t(g.level), int16_t(g.path), int16_t(g.camera), 0, 0, 0)) {
            gGotoToCheck = &g;
            if (g.level != 0) {
                FrontEnd_EndMenus();
            }
        }
    }
}

// At the end of the run, whichever way it ends: the census of every object type the run made.
void WriteCensus()
{
    if (gCensusFile) {
        std::fputs(ObjectCensus_Text().c_str(), gCensusFile);
        std::fclose(gCensusFile);
        gCensusFile = nullptr;
    }
}

bool ParseCount(const char* text, uint64_t* out)
{
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (!end || end == text || *end || v == 0) {
        return false;
    }
    *out = v;
    return true;
}

} // namespace

std::string RunRecorder_DigestLine(uint64_t frame)
{
    char head[192];
    // Shown counts every presented frame, those of the start and of map changes included; a skipped one is not.
    std::snprintf(head, sizeof head, "frame %" PRIu64 " shown %u place %d/%d/%d camera %d,%d", frame,
                  unsigned(TMR_GetFrameCount()), gMapManager.level, gMapManager.path, gMapManager.camera,
                  int(gMapManager.cameraX >> 16), int(gMapManager.cameraY >> 16));
    std::string line = head;
    int count = 0;
    std::string objects;
    if (gObjectList) {
        for (int16_t i = 0; i < gObjectList->count; ++i) {
            const auto* object = static_cast<const GameObject*>(gObjectList->items[i]);
            if (!object) {
                continue;
            }
            ++count;
            char item[64];
            if (object->flags & ObjectFlag::Animated) {
                const auto* animated = static_cast<const AnimatedObject*>(object);
                std::snprintf(item, sizeof item, " %u@%d,%d", unsigned(object->type), int(animated->x >> 16),
                              int(animated->y >> 16));
            } else {
                std::snprintf(item, sizeof item, " %u", unsigned(object->type));
            }
            objects += item;
        }
    }
    // The hero, once there is one: where he is, his motion and its frame.
    std::string hero;
    if (gHero != kNoHero) {
        char item[96];
        std::snprintf(item, sizeof item, " hero %d,%d motion %d frame %d", int(gHero->x >> 16), int(gHero->y >> 16),
                      int(gHero->currentMotion), int(gHero->anim.frameIndex));
        hero = item;
    }
    char tail[64];
    std::snprintf(tail, sizeof tail, " vram %016" PRIx64, VramHash());
    line += " objects " + std::to_string(count) + objects + hero + tail;
    return line;
}

bool RunRecorder_InstallFromEnvironment(std::string* error)
{
    if (const char* every = std::getenv("KIV_DIGEST_EVERY"); every && *every) {
        if (!ParseCount(every, &gDigestEvery)) {
            *error = std::string("KIV_DIGEST_EVERY: expected a positive number, got \"") + every + "\"";
            return false;
        }
    }
    if (const char* to = std::getenv("KIV_GOTO"); to && *to) {
        // One or more changes, separated by spaces.
        for (const char* at = to; *at;) {
            unsigned long long frame = 0;
            int level = 0, path = 0, camera = 0, used = 0;
            if (std::sscanf(at, "%llu:%d,%d,%d%n", &frame, &level, &path, &camera, &used) != 4 || frame == 0 ||
                (at[used] != '\0' && at[used] != ' ')) {
                *error = std::string("KIV_GOTO: expected frame:level,path,camera[ ...], got \"") + to + "\"";
                return false;
            }
            if (!LevelInfo_IsValidPath(level, path) || camera < 0 || camera > 99) {
                *error = "KIV_GOTO: no camera " + std::to_string(camera) + " of level " + std::to_string(level) +
                         " path " + std::to_string(path) + " (levels 0-" + std::to_string(kLevelCount - 1) +
                         ", paths from 1, cameras 0-99), in \"" + to + "\"";
                return false;
            }
            gGotos.push_back(Goto{frame, level, path, camera});
            at += used;
            while (*at == ' ') {
                ++at;
            }
        }
    }
    if (const char* path = std::getenv("KIV_DIGEST"); path && *path) {
        gDigestFile = std::fopen(path, "w");
        if (!gDigestFile) {
            *error = std::string("KIV_DIGEST: cannot write ") + path;
            return false;
        }
    }
    if (const char* path = std::getenv("KIV_CENSUS"); path && *path) {
        gCensusFile = std::fopen(path, "w");
        if (!gCensusFile) {
            *error = std::string("KIV_CENSUS: cannot write ") + path;
            return false;
        }
        ObjectCensus_Enable(true);
        std::atexit(&WriteCensus);
    }
    if (gDigestFile || gCensusFile || !gGotos.empty()) {
        gEngineFrameHook = &OnFrame;
    }
    return true;
}
