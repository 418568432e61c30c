// The dog spawner: interval with a random spread, the live limit, the total kept in the record's state byte.
#include "mechanisms/BrakSpawner.h"

#include "creatures/brak/Brak.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/Sound.h"

// Turns one map record into a timed source of Brak dogs. The constructor resumes the count from
// the record's state and puts the spawn point at the top left corner of the record's rectangle.
// Update makes a dog once the frame, live-limit and switch tests all pass, and reaching the total
// or leaving the camera writes the count back before the object is marked dead.
BrakSpawner::BrakSpawner(MapRecord record, MapRecordId id_) : GameObject(1, 0)
{
    type = uint16_t(ObjectType::None);
    recordId = int32_t(id_);
    if (record) {
        count = record.state();
        x = record.rect().left * kFixedOne;
        y = record.rect().top * kFixedOne;
        fields = RecordLayout_Read<BrakSpawnerRecord>(record);
    }
}

void BrakSpawner::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (gFrameCounter <= nextFrame || gLiveBrakCount >= int32_t(fields.mostAlive) || !SwitchTable_Get(fields.switchId)) {
        return;
    }
    // With interval 30 and a remainder of 5, a dog made at frame 100 sets 135; the test above uses
    // <=, so the next can come at frame 136.
    nextFrame = gFrameCounter + fields.interval + gRandomTable[gRandomIndex] % 8;
    ++gRandomIndex;
    if (Brak* dog = Brak::BrakAtPoint(x, y, fields.halfScale ? 0x8000 : 0x10000, fields.answersHeel,
                                      fields.chaseDelay)) {
        dog->anim.flags = uint16_t((fields.faceBits & 1) ? dog->anim.flags | AnimFlag::FlipX
                                                         : dog->anim.flags & ~AnimFlag::FlipX);
    }
    ++count;
    Sfx_Play(kBrakSpawnerSound, 0, 0x10000);
    if (count >= fields.total) {
        MapRecord_SetState(MapRecordId(recordId), count, 0, 1);
        flags |= ObjectFlag::Dead;
    }
}

void BrakSpawner::OnCameraChange()
{
    MapRecord_SetState(MapRecordId(recordId), count, 0, 0);
    flags |= ObjectFlag::Dead;
}
