// Fuzz target: the ending selector's quick-save record and a music trigger built from an arbitrary map record.
#include "engine/core/Engine.h"
#include "engine/sound/MusicTrigger.h"
#include "engine/state/EndingSelector.h"
#include "fuzz/ObjectFuzz.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzObjects_SetUpList();
    // The restore reads only the record it is given; copy it so that reads past it are caught.
    std::vector<uint8_t> record(data, data + size);
    EndingSelector_Restore(record.data(), record.size());
    auto* trigger = new (std::nothrow) MusicTrigger(MapRecord(record.data(), uint32_t(record.size())), 1);
    if (trigger && !trigger->Has(ObjectFlag::Dead)) {
        trigger->Update();
        trigger->OnCameraChange();
    }
    FuzzObjects_DeleteAll();
    return 0;
}
