/*
 * Watches a switch and, when its value changes while the controlled character stands in the
 * record's box, sends him to another teleporter. Update runs one handler a frame: Wait starts the
 * flash and sparks, Leave waits for the flash to end and requests the map change, Arrive sets him
 * down at the record whose id matches the target, and Land shows him again with effects. He is
 * held by object id and marked Teleporting from Wait until GiveBack. One object makes the whole
 * trip, so it outlives the camera change it asked for.
 */
#include "mechanisms/Teleporter.h"

#include "effects/DebrisBurst.h"
#include "effects/EffectAnimation.h"
#include "effects/PaletteFlash.h"
#include "effects/SparkBurst.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Creature.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"
#include "engine/world/records/TeleporterRecord.h"
#include "hero/Kiv.h"

#include <new>

namespace {

constexpr int16_t kTransitions[8] = {5, 2, 1, 4, 3, 8, 6, 7};
constexpr int16_t kSparkOffsets[7][2] = {{-15, 46}, {-20, 29}, {-15, 12}, {0, 2}, {16, 12}, {19, 28}, {15, 45}};
constexpr int32_t kReach = 16000;

// Holds whole units to 16000 either way before the shift, so the 16.16 result fits in 32 bits with
// room for the small offsets added later: 20000 becomes 16000.0.
int32_t Fixed(int32_t units)
{
    return int32_t(uint32_t(units < -kReach ? -kReach : units > kReach ? kReach : units) << 16);
}

// The spark centre is stored like the other placed points of a record: relative to the path's record origin.
void SparkCentre(int16_t storedX, int16_t storedY, int32_t* x, int32_t* y)
{
    int16_t ox = 0, oy = 0;
    gMapManager.GetRecordOrigin(&ox, &oy);
    *x = Fixed(int32_t(storedX) - ox);
    *y = Fixed(int32_t(storedY) - oy);
}

void SetVisible(Creature* c, bool shown)
{
    if (shown) {
        c->anim.flags |= AnimFlag::Visible;
    } else {
        c->anim.flags &= uint16_t(~AnimFlag::Visible);
    }
}

} // namespace

Teleporter::Teleporter(MapRecord record, MapRecordId recordId_) : GameObject(1, 0)
{
    flags |= ObjectFlag::UpdateEnabled;
    recordId = int32_t(recordId_);
    originalId = recordId;
    const MapRect rect = record.rect();
    top = rect.top;
    left = rect.left;
    bottom = rect.bottom;
    right = rect.right;
    const TeleporterRecord r = RecordLayout_Read<TeleporterRecord>(record);
    teleporterId = r.teleporterId;
    targetId = r.targetId;
    destinationCamera = r.camera;
    destinationPath = r.path;
    destinationLevel = r.level;
    switchId = r.switchId;
    halfScale = r.halfScale;
    transition = r.transition;
    movie = r.movie;
    sparkX = r.sparkX;
    sparkY = r.sparkY;
    // Remembered from the start, so a switch that is already on does not set off a trip; it has to
    // change first.
    lastSwitch = int16_t(SwitchTable_Get(switchId));
}

Teleporter::~Teleporter()
{
    MapRecord_SetState(MapRecordId(recordId), -1, 0, 0);
    // If the teleporter goes in mid-trip, the character would stay hidden and marked Teleporting,
    // so he is handed back here.
    if (state == TeleporterState::Leaving || state == TeleporterState::Arriving) {
        gMapManager.arriveAtTeleporter = 0;
        if (Creature* c = Character()) {
            GiveBack(c);
        }
    }
}

// The index comes from the map record; one outside the table gives kind 0.
int16_t Teleporter::TransitionKind(int16_t index)
{
    return index >= 0 && index < 8 ? kTransitions[index] : 0;
}

void Teleporter::SparkPattern(int32_t x, int32_t y, bool half)
{
    for (const auto& o : kSparkOffsets) {
        // Halving rounds towards zero, so -15 becomes -7 and 15 becomes 7.
        const int32_t dx = half ? o[0] / 2 : o[0], dy = half ? o[1] / 2 : o[1];
        new (std::nothrow) SparkBurst(x + dx * kFixedOne, y + dy * kFixedOne, kFixedOne, 9, -31, 159, 1);
    }
}

// Looked up by id each time instead of keeping a pointer, so a character deleted during the trip
// gives null. The handlers then fall back to Waiting.
Creature* Teleporter::Character() const
{
    GameObject* o = characterId >= 0 && gObjectIds ? gObjectIds->Find(characterId) : nullptr;
    return o && o->Has(ObjectFlag::IsCreature) ? static_cast<Creature*>(o) : nullptr;
}

void Teleporter::GiveBack(Creature* c)
{
    SetVisible(c, true);
    c->creatureFlags &= uint16_t(~CreatureFlag::Teleporting);
}

void Teleporter::OnCameraChange()
{
    // A trip under way is finished in the new place, whatever level that is.
    const bool onTrip = state == TeleporterState::Leaving || state == TeleporterState::Arriving;
    if (!onTrip && gMapManager.nextLevel != gMapManager.level) {
        flags |= ObjectFlag::Dead;
        return;
    }
    // Does not remove the teleporter yet: Wait acts on it, so one on a trip finishes first and
    // goes after its state is back to Waiting.
    leaving = 1;
}

void Teleporter::Update()
{
    switch (state) {
    case TeleporterState::Waiting:
        Wait();
        break;
    case TeleporterState::Leaving:
        Leave();
        break;
    case TeleporterState::Arriving:
        Arrive();
        break;
    case TeleporterState::Landed:
        Land();
        break;
    }
}

void Teleporter::Wait()
{
    if (leaving) {
        flags |= ObjectFlag::Dead;
        return;
    }
    const int16_t now = int16_t(SwitchTable_Get(switchId));
    // A change in either direction counts, on or off.
    if (now == lastSwitch) {
        return;
    }
    // Noted before the character is checked, so a change with nobody in the box is used up and
    // walking in later starts nothing.
    lastSwitch = now;
    GameObject* o = gControlledCharacter;
    if (!o || !o->Has(ObjectFlag::IsCreature)) {
        return;
    }
    auto* c = static_cast<Creature*>(o);
    const int32_t cx = c->x / kFixedOne, cy = c->y / kFixedOne;
    // The edges belong to the box. A character already on a trip is refused, so two teleporters on
    // one switch cannot both take him.
    if (cx < left || cx > right || cy < top || cy > bottom || (c->creatureFlags & CreatureFlag::Teleporting)) {
        return;
    }
    state = TeleporterState::Leaving;
    characterId = c->id;
    auto* flash = new (std::nothrow) PaletteFlash(c, 1, 0);
    // With no flash the id is -1, and Leave goes straight on to the map change.
    flashId = flash ? flash->id : -1;
    Sfx_PlayPitched(SfxId::Zap, 60, -400, kFixedOne);
    c->creatureFlags |= CreatureFlag::Teleporting;
    burstDone = 0;
    int32_t sx = 0, sy = 0;
    SparkCentre(sparkX, sparkY, &sx, &sy);
    SparkPattern(sx, sy, halfScale != 0);
}

void Teleporter::Leave()
{
    Creature* c = Character();
    if (!c) {
        state = TeleporterState::Waiting;
        return;
    }
    GameObject* o = flashId >= 0 && gObjectIds ? gObjectIds->Find(flashId) : nullptr;
    auto* flash = o && !o->Has(ObjectFlag::Dead) ? static_cast<PaletteFlashBase*>(o) : nullptr;
    if (flash) {
        // Leave runs here in each frame the flash lives; burstDone limits the sparks to one burst.
        if (!burstDone && flash->FillFinished() == 0) {
            const bool half = c->scale < kFixedOne;
            const int32_t by = c->y - (half ? 9 : 18) * kFixedOne;
            Effect_SpawnSparkSpray(c->x, by, c->scale, 3, 128, 128, 128);
            new (std::nothrow) DebrisBurst(c->x, by, 9, half ? kFixedOne / 2 : kFixedOne, DebrisKind::OrangeSparks, 9);
            burstDone = 1;
        }
        return;
    }
    // Reached once the flash is gone or Dead, so he vanishes behind it and not before.
    SetVisible(c, false);
    gMapManager.arriveAtTeleporter = 1;
    const int16_t kind = TransitionKind(transition);
    gMapManager.RequestChange(destinationLevel, destinationPath, destinationCamera, kind, uint16_t(movie),
                              (kind == 5 || kind == 11) ? 1 : 0);
    c->updateDelay = 3;
    if (gHero != kNoHero) {
        gHero->travelWellId = targetId;
    }
    state = TeleporterState::Arriving;
}

void Teleporter::Arrive()
{
    // Lowered first, so that none of the ways out below leaves it raised.
    gMapManager.arriveAtTeleporter = 0;
    Creature* c = Character();
    if (!c) {
        state = TeleporterState::Waiting;
        return;
    }
    MapRecord arrival = gPathData ? gPathData->FindRecordOfTypeInCamera(MapRecordType::Teleporter, 0) : MapRecord();
    // Walks the teleporter records until one carries the target id. A valid arrival means
    // gPathData was not null, so the loop can use it without asking again.
    while (arrival && RecordLayout_Read<TeleporterRecord>(arrival).teleporterId != targetId) {
        arrival = gPathData->FindNextRecordOfType(arrival, MapRecordType::Teleporter);
    }
    if (!arrival) {
        // Nowhere to arrive: he stays where he is, seen again.
        GiveBack(c);
        // Reads the switch afresh, so a change made during the trip does not start another one.
        lastSwitch = int16_t(SwitchTable_Get(switchId));
        state = TeleporterState::Waiting;
        return;
    }
    const TeleporterRecord r = RecordLayout_Read<TeleporterRecord>(arrival);
    const MapRect rect = arrival.rect();
    const bool half = r.halfScale != 0;
    Sfx_PlayPitched(SfxId::Zap, 60, -300, half ? kFixedOne / 2 : kFixedOne);
    int32_t sx = 0, sy = 0;
    SparkCentre(r.sparkX, r.sparkY, &sx, &sy);
    SparkPattern(sx, sy, half);
    const int32_t newScale = half ? kFixedOne / 2 : kFixedOne;
    // Compared before the new scale is stored. Speed follows size: going from full to half scale
    // turns a vx of 4.0 into 2.0, and coming back doubles it; equal scales leave it alone.
    if (newScale < c->scale) {
        c->vx /= 2;
        c->vy /= 2;
    } else if (newScale > c->scale) {
        c->vx *= 2;
        c->vy *= 2;
    }
    // The creature and its animation hold separate scales and layers, and both must change
    // together.
    c->scale = newScale;
    c->anim.scale = newScale;
    c->anim.layer = half ? 13 : 32;
    c->layer = half ? 0 : 1;
    c->level = gMapManager.level;
    c->path = gMapManager.path;
    c->x = Fixed((int32_t(rect.left) + rect.right) / 2);
    c->CheckCameraEdge(1);
    const int32_t rayTop = Fixed(rect.top), rayBottom = Fixed(rect.bottom);
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // Drops a ray through the height of the arrival box to find the floor. The mask takes the
    // upper four bits at half scale and the lower four at full scale.
    if (gCollisionLines && gCollisionLines->Raycast(Fx16(c->x), Fx16(rayTop), Fx16(c->x), Fx16(rayBottom), &line, &hx,
                                                    &hy, half ? 240u : 15u)) {
        c->y = hy.raw();
        c->floorLine = line;
    } else {
        // With no floor in the box he starts at its top, standing on nothing. The last floor
        // height moves too, so it no longer holds one from the place he left.
        c->y = rayTop;
        c->floorLine = nullptr;
        c->lastFloorY = rayTop;
    }
    state = TeleporterState::Landed;
}

void Teleporter::Land()
{
    Creature* c = Character();
    if (!c) {
        state = TeleporterState::Waiting;
        return;
    }
    const ObjectBox box = c->GetBoundingBox(1);
    const int32_t mx = (int32_t(box.left) + box.right) / 2 * kFixedOne;
    // The flash is centred 60 units below the middle of his box, or 30 at half scale.
    const int32_t my = (int32_t(box.top) + box.bottom) / 2 * kFixedOne + Math_FixedMul(60 * kFixedOne, c->scale);
    Effect_SpawnFlash(mx, my, c->scale);
    const bool half = c->scale < kFixedOne;
    new (std::nothrow) DebrisBurst(c->x, c->y - (half ? 9 : 18) * kFixedOne, 6, half ? kFixedOne / 2 : kFixedOne,
                                   DebrisKind::OrangeSparks, 9);
    burstDone = 0;
    GiveBack(c);
    // Changes made while he was travelling are swallowed here; otherwise Wait could send him off
    // again at once.
    lastSwitch = int16_t(SwitchTable_Get(switchId));
    state = TeleporterState::Waiting;
}
