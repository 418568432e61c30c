// Fuzz target: the fart cloud's 60-byte quick-save record rebuilt, with and without a hero, then updated, saved
// again and removed.
#include "engine/core/Engine.h"
#include "fuzz/RecordFuzz.h"
#include "hero/FartCloud.h"
#include "hero/FartCloudSave.h"
#include "hero/Kiv.h"

#include <algorithm>
#include <new>
#include <vector>

// Restores the same record twice, first at full length and then cut to the bytes the input
// brought, so both the field checks and the length check are reached. Clouds from either call are
// run and saved by one loop.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzInput_Begin([] {})) {
        return 0;
    }
    constexpr size_t kSize = SaveLayout_Size<FartCloudSaveRecord>();
    std::vector<uint8_t> record = FuzzInput_Records(data, size, {kSize})[0];
    // Bit 0 of the first byte decides on the hero; an empty input runs without one.
    if (size > 0 && (data[0] & 1)) {
        if (auto* hero = new (std::nothrow) Kiv(kKivStartFrameSet, 85, 57, 55)) {
            gHero = hero;
        }
    }
    FartCloud_Restore(record.data(), record.size());
    FartCloud_Restore(record.data(), std::min(size, record.size()));
    FuzzObjects_RunEach<FartCloud>(ObjectType::FartCloud, 3, [](FartCloud& cloud) {
        std::vector<uint8_t> out(SaveLayout_Size<FartCloudSaveRecord>(), 0);
        cloud.WriteSaveRecord(out.data());
    });
    FuzzObjects_EndInput();
    // The global outlives this call, so it is reset to keep this hero out of the next input.
    gHero = kNoHero;
    return 0;
}
