// Fuzz target: the mine car's 104-byte quick-save record rebuilt, with and without a hero, then updated, saved
// again and removed.
#include "engine/core/Engine.h"
#include "fuzz/RecordFuzz.h"
#include "hero/Kiv.h"
#include "hero/MineCar.h"
#include "hero/MineCarSave.h"

#include <algorithm>
#include <new>
#include <vector>

// Restores a mine car twice from one input-built record, then runs whatever cars exist for a few
// frames and writes each back into a buffer of exactly the record's size. Bit 0 of byte 0 decides
// whether a hero exists, and bit 0 of byte 1 whether he is already driving.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzInput_Begin([] {})) {
        return 0;
    }
    constexpr size_t kSize = SaveLayout_Size<MineCarSaveRecord>();
    std::vector<uint8_t> record = FuzzInput_Records(data, size, {kSize})[0];
    if (size > 0 && (data[0] & 1)) {
        if (auto* hero = new (std::nothrow) Kiv(kKivStartFrameSet, 85, 57, 55)) {
            gHero = hero;
            if (size > 1 && (data[1] & 1)) {
                hero->currentMotion = KivMotion::MineCarDrive;
            }
        }
    }
    MineCar_Restore(record.data(), record.size());
    // An input shorter than the record makes this second call pass a truncated length.
    MineCar_Restore(record.data(), std::min(size, record.size()));
    FuzzObjects_RunEach<MineCar>(ObjectType::MineCar, 4, [](MineCar& car) {
        std::vector<uint8_t> out(SaveLayout_Size<MineCarSaveRecord>(), 0);
        car.WriteSaveRecord(out.data());
    });
    FuzzObjects_EndInput();
    gHero = kNoHero;
    return 0;
}
