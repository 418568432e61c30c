// Fuzz target: the collapse countdown's quick-save record restored, the countdown run past zero and saved again.
#include "engine/core/Engine.h"
#include "fuzz/ObjectFuzz.h"
#include "mechanisms/CollapseCountdown.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp();
    (void)ready;
    CollapseCountdown_Restore(data, size);
    if (CollapseCountdown* c = gCollapseCountdown) {
        // Bounded: a long saved time is cut short here rather than run out frame by frame.
        if (gCollapseFramesLeft > 64) {
            gCollapseFramesLeft = 64;
        }
        for (int f = 0; f < 70 && c->Has(ObjectFlag::UpdateEnabled); ++f) {
            ++gFrameCounter;
            c->Update();
        }
        std::vector<uint8_t> out(kCollapseCountdownRecordSize, 0);
        c->WriteSaveRecord(out.data());
    }
    FuzzObjects_DeleteAll();
    return 0;
}
