// The level change trigger: waiting for its switch, fading, then the change requested once.
#include "mechanisms/LevelChangeTrigger.h"

#include "effects/ScreenFade.h"
#include "engine/core/EventBoard.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "engine/world/records/LevelChangeTriggerRecord.h"

#include <new>

namespace {

// Sends the player to another place after a fade, in three steps that state counts through. Update
// starts the fade when the switch is on, then looks at it each frame and requests the change when
// it is done. In state 2 neither branch runs, so the request is not repeated.
constexpr int16_t kMovieTransition = 5;

} // namespace

LevelChangeTrigger::LevelChangeTrigger(MapRecord record, MapRecordId recordId_) : GameObject(1, 0)
{
    originalId = int32_t(recordId_);
    recordId = recordId_;
    flags |= ObjectFlag::UpdateEnabled;
    const LevelChangeTriggerRecord f = RecordLayout_Read<LevelChangeTriggerRecord>(record);
    switchId = f.switchId;
    destinationLevel = f.level;
    destinationPath = f.path;
    destinationCamera = f.camera;
    movieId = f.movie;
}

void LevelChangeTrigger::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
        return;
    }
    if (state == 0) {
        if (SwitchTable_Get(switchId)) {
            auto* fade = new (std::nothrow) ScreenFade(40, 1, 1, 32, 2);
            // Without a fade the id is -1, and the next update goes straight to the change.
            fadeId = fade && !fade->Has(ObjectFlag::ConstructionFailed) ? fade->id : -1;
            state = 1;
        }
    } else if (state == 1) {
        // The fade is looked up by id because it may have gone since the last frame; a missing or
        // dead one counts as finished.
        GameObject* o = fadeId != -1 && gObjectIds ? gObjectIds->Find(fadeId) : nullptr;
        auto* fade = o && !o->Has(ObjectFlag::Dead) ? static_cast<ScreenFade*>(o) : nullptr;
        if (!fade || fade->done) {
            gMapManager.RequestChange(destinationLevel, destinationPath, destinationCamera,
                                      movieId ? kMovieTransition : 0, uint16_t(movieId), 0);
            state = 2;
            gChangeFlash = 0;
        }
    }
}
