// Fuzz target: the mine car's 104-byte quick-save record rebuilt, with and without a hero, then updated, saved
// again and removed.
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "fuzz/ObjectFuzz.h"
#include "hero/Kiv.h"
#include "hero/MineCar.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp();
    (void)ready;
    ResourceHeap_Init();
    std::vector<uint8_t> record(size_t(kMineCarRecordSize), 0);
    if (size > 0) {
        std::memcpy(record.data(), data, std::min(size, record.size()));
    }
    if (size > 0 && (data[0] & 1)) {
        if (auto* hero = new (std::nothrow) Kiv(kKivStartFrameSet, 85, 57, 55)) {
            gHero = hero;
            if (size > 1 && (data[1] & 1)) {
                hero->currentMotion = KivMotion::MineCarDrive;
            }
        }
    }
    MineCar_Restore(record.data(), record.size());
    MineCar_Restore(record.data(), size < record.size() ? size : record.size());
    std::vector<GameObject*> cars;
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o->type == uint16_t(ObjectType::MineCar)) {
            cars.push_back(o);
        }
    }
    for (GameObject* o : cars) {
        for (int i = 0; i < 4 && !o->Has(ObjectFlag::Dead); ++i) {
            o->Update();
        }
        std::vector<uint8_t> out(size_t(kMineCarRecordSize), 0);
        o->WriteSaveRecord(out.data());
    }
    FuzzObjects_DeleteAll();
    gControlledCharacter = nullptr;
    gHero = kNoHero;
    return 0;
}
