// The movie object and the registered movie names.
#include "frontend/movie/MovieObject.h"

#include "PSXEmu/LIBCD_stream.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/LIBPRESS/LIBPRESS.h"
#include "engine/core/ObjectFlag.h"
#include "engine/core/ObjectType.h"
#include "engine/input/DemoPlayer.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/Sound.h"
#include "engine/world/LevelInfo.h"

#include <cstring>

// Keeps the registered movie names and plays one for each MovieObject. Movie_LocateFiles fills the
// slots and points next at the first; an object's Update plays that slot and moves next on. The
// number and position given to an object are only stored, so the order of updates alone decides
// which movie plays.
MovieNameSlots gMovieNames = {};
int16_t gMovieObjectCount = 0;
int16_t gMovieDiscLevel = 0;
int16_t gMovieStopsSounds = 1;

namespace {

constexpr uint32_t kTokens[kMovieSlotCount] = {kMovieToken1, kMovieToken2, kMovieToken3};
constexpr int kPromptRefused = 1; // the disc prompt kind that answers no at once

} // namespace

void Movie_LocateFiles(const char* name1, const char* name2, const char* name3, uint32_t* token1, uint32_t* token2,
                       uint32_t* token3)
{
    const char* names[kMovieSlotCount] = {name1, name2, name3};
    uint32_t* outs[kMovieSlotCount] = {token1, token2, token3};
    for (int i = 0; i < kMovieSlotCount; ++i) {
        uint32_t token = 0;
        if (names[i]) {
            std::strncpy(gMovieNames.names[i], names[i], kMovieNameSize - 1);
            // strncpy writes no terminator when the name fills the space, so a 70-character name
            // is cut to 63 here.
            gMovieNames.names[i][kMovieNameSize - 1] = '\0';
            token = kTokens[i];
        } else {
            // Clears a name left by an earlier call. Movie_Play returns true for an empty name, so
            // an object passes over such a slot without a disc prompt.
            gMovieNames.names[i][0] = '\0';
        }
        gMovieNames.tokens[i] = token;
        if (outs[i]) {
            *outs[i] = token;
        }
    }
    gMovieNames.next = 0;
}

int16_t Movie_LocateFiles(const MovieEntry* const* entries, int16_t count, const char** names)
{
    const char* given[kMovieSlotCount] = {};
    int16_t missing = 0;
    for (int16_t i = 0; i < count; ++i) {
        names[i] = entries[i] ? entries[i]->fileName : nullptr;
        // Entries past the third still get their place in names and count as missing when null,
        // but are not registered.
        if (i < kMovieSlotCount) {
            given[i] = names[i];
        }
        if (!names[i]) {
            ++missing;
        }
    }
    Movie_LocateFiles(given[0], given[1], given[2], nullptr, nullptr, nullptr);
    return missing;
}

MovieObject::MovieObject(int32_t number, uint32_t position, int16_t flags_, int16_t extraFlags, int16_t volume_)
    : GameObject(1, 0)
{
    CdPos pos = {};
    CdSectorToPos(int32_t(position), &pos);
    SetUp(number, pos, flags_, extraFlags, volume_);
}

MovieObject::MovieObject(int32_t number, const CdPos& position, int16_t flags_, int16_t extraFlags, int16_t volume_)
    : GameObject(1, 0)
{
    SetUp(number, position, flags_, extraFlags, volume_);
}

void MovieObject::SetUp(int32_t number, const CdPos& position, int16_t flags_, int16_t extraFlags, int16_t volume_)
{
    flags |= ObjectFlag::Persistent | ObjectFlag::UpdateWhenFrozen;
    type = uint16_t(ObjectType::MovieObject);
    ++gMovieObjectCount;
    movieFlags = (flags_ & 1) ? 4 : 0;
    movieNumber = number;
    discPosition[0] = position.minute;
    discPosition[1] = position.second;
    discPosition[2] = position.sector;
    volume = volume_;
    // The setting is shared: if two objects are made before either updates, the second one's
    // choice holds for both.
    gMovieStopsSounds = (extraFlags & kMovieKeepsSounds) ? 0 : 1;
    ResourceHeap_Compact(0);
}

void MovieObject::Update()
{
    // A second run would play another slot and lower the count twice.
    if (Has(ObjectFlag::Dead)) {
        return;
    }
    if (gMovieStopsSounds) {
        Sound_StopAll();
    }
    const int8_t slot = gMovieNames.next;
    if (slot >= 0 && slot < kMovieSlotCount) {
        // Tries again for as long as the file is not found and the prompt returns non-zero; during
        // a demo there is no prompt.
        while (!Movie_Play(gMovieNames.names[slot]) && !gDemoPlayer &&
               ResourceLoader_PromptScreen(gMovieDiscLevel, kPromptRefused)) {
        }
        // The slots go 0, 1, 2, 0, and next moves on even when the movie was not found.
        gMovieNames.next = int8_t(slot == kMovieSlotCount - 1 ? 0 : slot + 1);
    }
    MDEC_Init(1);
    DecDCTsetCallback(nullptr);
    StClear();
    CdSendCommand(9);
    VSync(2);
    // Lowered after the movie and the resets, since others wait on this count, and also when next
    // named no slot, so that they are not left waiting.
    --gMovieObjectCount;
    flags |= ObjectFlag::Dead;
}
