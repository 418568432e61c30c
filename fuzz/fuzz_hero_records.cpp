// Fuzz target: the hero's quick-save record (the first 216 bytes, rebuilt with and without a hero present) and
// a door, train door, lever and well made from the rest as their map record, each updated once.
#include "engine/core/Engine.h"
#include "fuzz/RecordFuzz.h"
#include "hero/Kiv.h"
#include "hero/KivSave.h"
#include "mechanisms/Door.h"
#include "mechanisms/Lever.h"
#include "mechanisms/TrainDoor.h"
#include "mechanisms/Well.h"

#include <new>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzInput_Begin([] {})) {
        return 0;
    }
    constexpr size_t kSize = SaveLayout_Size<KivSaveRecord>();
    std::vector<uint8_t> hero = FuzzInput_Records(data, size, {kSize})[0];
    Kiv_Restore(hero.data(), hero.size());
    Kiv_Restore(hero.data(), hero.size());
    if (Kiv* k = Kiv_Get()) {
        k->Update();
        std::vector<uint8_t> out(kSize, 0);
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
    FuzzObjects_EndInput();
    gHero = kNoHero;
    return 0;
}
