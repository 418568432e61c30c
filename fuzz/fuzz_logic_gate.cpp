// Fuzz target: a logic gate built from an arbitrary map record and run for a frame.
#include "engine/core/Engine.h"
#include "engine/core/LogicGate.h"
#include "engine/core/PtrArrayIter.h"
#include "fuzz/ObjectFuzz.h"

#include <cstddef>
#include <cstdint>
#include <new>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzObjects_SetUpList();
    auto* gate = new (std::nothrow) LogicGate(data, size, 1);
    if (!gate) {
        return 0;
    }
    if (!gate->Has(ObjectFlag::Dead)) {
        gate->Update();
        gate->OnCameraChange();
    }
    gObjectList->Remove(gate);
    gate->Destroy(1);
    return 0;
}
