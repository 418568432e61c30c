// Fuzz target: the hero's quick-save record (the first 216 bytes, rebuilt with and without a hero present) and
// a door, train door, lever and well made from the rest as their map record, each updated once.
#include "engine/core/Engine.h"
#include "fuzz/ObjectFuzz.h"
#include "hero/Kiv.h"
#include "mechanisms/Door.h"
#include "mechanisms/Lever.h"
#include "mechanisms/TrainDoor.h"
#include "mechanisms/Well.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp();
    (void)ready;
    ResourceHeap_Init();
    std::vector<uint8_t> hero(size_t(kKivSaveRecordSize), 0);
    if (size > 0) {
        std::memcpy(hero.data(), data, std::min(size, hero.size()));
    }
    Kiv_Restore(hero.data(), hero.size());
    Kiv_Restore(hero.data(), hero.size());
    if (Kiv* k = Kiv_Get()) {
        k->Update();
        std::vector<uint8_t> out(size_t(kKivSaveRecordSize), 0);
        k->WriteSaveRecord(out.data());
    }

    // The map record reads only its own bytes; copy them so that reads past it are caught.
    const size_t rest = size > hero.size() ? size - hero.size() : 0;
    std::vector<uint8_t> record;
    if (rest > 0) {
        record.assign(data + (size - rest), data + size);
    }
    const MapRecord view(record.data(), uint32_t(record.size()));
    GameObject* made[] = {new (std::nothrow) Door(view, 1), new (std::nothrow) TrainDoor(view, 2),
                          new (std::nothrow) Lever(view, 3), new (std::nothrow) Well(view, 0, 0, 4)};
    for (GameObject* o : made) {
        if (o && !o->Has(ObjectFlag::Dead)) {
            o->Update();
            o->OnCameraChange();
        }
    }
    FuzzObjects_DeleteAll();
    gHero = kNoHero;
    return 0;
}
