/*
 * Runs a sack that tosses out an item when the hero touches it. The constructor turns the map
 * record and the kind's table into position, scale and launch speed. Update then waits for a
 * touch, calls Give, and plays the hit animation to its end before it looks for another touch.
 * Give shares the inventory count with the items themselves: it hands out nothing until the count
 * is back to 0, which happens as items are used up or destroyed.
 */
#include "hero/items/ThrowableDispenser.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CreatureShadow.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/sound/Sound.h"
#include "engine/world/records/ThrowableDispenserRecord.h"
#include "hero/Kiv.h"
#include "hero/items/Throwable.h"
#include "hero/items/ThrowableInventory.h"

#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kOne = 0x10000;
constexpr uint8_t kSackTint[] = {1,  127, 127, 127, 2,  137, 137, 137, 3,  127, 127, 127, 4,   127, 127, 127,
                                 5,  127, 127, 127, 6,  127, 127, 127, 7,  127, 127, 127, 8,   127, 127, 127,
                                 9,  127, 127, 127, 10, 127, 127, 127, 11, 127, 127, 127, 12,  127, 127, 127,
                                 13, 127, 127, 127, 14, 127, 127, 127, 255, 127, 127, 127};

// The idle set's frame delay made 0 in the loaded art, so that the idle animation does not step by itself.
void StopIdleDelay(ResourceHandle art, int32_t set)
{
    const ResourceHeader* header = art ? ResourceHeap_GetHeader(art) : nullptr;
    uint8_t* data = ResourceHeap_Data(art);
    // Writes only if both bytes of the delay lie inside the resource's data, which its size counts
    // together with the header.
    if (header && data && set >= 0 && uint32_t(set) + 2 <= header->size - sizeof(ResourceHeader)) {
        StoreLE16(data + set, 0);
    }
}

} // namespace

ThrowableDispenser::ThrowableDispenser(const DispenserKind& kind, MapRecord record, MapRecordId madeFrom)
    : Creature(0), kind_(kind)
{
    type = uint16_t(kind.objectType);
    ResourceHandle art = AttachResource(kAnim, kind.animId);
    if (kind.randomIdleSteps) {
        // Done before InitAnimation sets the animation up from this art; Update supplies the
        // delays instead.
        StopIdleDelay(art, kind.idleSet);
    }
    if (!InitAnimation(kind.idleSet, kind.maxWidth, kind.maxHeight, art, 1, 1)) {
        return;
    }
    if (kind.opaque) {
        anim.flags &= uint16_t(~AnimFlag::SemiTransparent);
    }
    if (kind.levelTint) {
        SetTintForLevel(kSackTint, gMapManager.level);
    }
    recordId = madeFrom;
    const MapRect rect = record.rect();
    if (kind.atRecordTopLeft) {
        // Shifting as unsigned keeps negative coordinates well defined: -5 becomes 0xFFFB0000,
        // which is -5 in 16.16.
        x = int32_t(uint32_t(int32_t(rect.left)) << 16);
        y = int32_t(uint32_t(int32_t(rect.top)) << 16);
    } else {
        // Middle of the bottom edge: a record from 100 to 140 puts x at 120.
        x = int32_t(uint32_t((int32_t(rect.left) + rect.right) / 2) << 16);
        y = int32_t(uint32_t(int32_t(rect.bottom)) << 16);
    }
    renderFlags &= int16_t(~kRenderTintByShadowZones);
    if (kind.flashBeforeMovie) {
        renderFlags |= kRenderFlashBeforeMovie;
    }
    const auto fields = RecordLayout_Read<ThrowableDispenserRecord>(record);
    // Record speeds are in 1/256 unit per frame, so 1280 becomes 5 units. Direction 0 throws left,
    // and upward speed is negative.
    launchVx = int32_t(fields.speedX) * 256;
    if (fields.direction == 0) {
        launchVx = -launchVx;
    }
    launchVy = -(int32_t(fields.speedUp) * 256);
    if (fields.scale == 0) {
        scale = kOne;
        layer = 1;
    } else if (fields.scale == 1) {
        scale = kOne / 2;
        layer = 0;
    }
    // Reads the scale, so it has to follow the choice above.
    if (kind.layerByScale) {
        anim.layer = int16_t(scale == kOne ? 27 : 8);
    }
    countPerHit = fields.countPerHit;
    shadow = new (std::nothrow) CreatureShadow();
}

ThrowableDispenser::~ThrowableDispenser()
{
    // Made again on the next visit.
    if (recordId) {
        MapRecord_SetState(recordId, -1, 0, 0);
    }
}

void ThrowableDispenser::OnCameraChange()
{
    // Unlike an item, the sack goes on every camera change, even within the same path.
    flags |= ObjectFlag::Dead;
}

void ThrowableDispenser::Creak()
{
    // Any frame other than 2 arms the creak. On frame 2 each update draws a number until one under
    // 40 comes up, then stays silent until armed again; with firstCreak at 1 no luck is needed.
    if (anim.frameIndex != 2) {
        creakArmed = 1;
        return;
    }
    if (!creakArmed) {
        return;
    }
    const uint8_t chance = gRandomTable[gRandomIndex++];
    if (chance < 40 || firstCreak == 1) {
        creakArmed = 0;
        firstCreak = 0;
        Sfx_PlayPitched(29, 24, int16_t(Math_Random(-2400, -2200)), kOne);
    }
}

void ThrowableDispenser::Give()
{
    // An item that stands for nothing could only unbalance the count.
    if (countPerHit <= 0) {
        return;
    }
    ThrowableInventory* inventory = ThrowableInventory_Get();
    if (!inventory || inventory->count != 0) {
        return;
    }
    // Counted before the item exists, because from its making on the item's destructor may take
    // the same count off.
    inventory->Add(countPerHit);
    // The item appears 30 units above the sack's own point.
    Throwable* item = Throwable_Made(kind_.makeItem(x, y - 30 * kOne, countPerHit));
    if (!item) {
        // Nothing came out: what was counted for it goes again, so that the next touch gives.
        inventory->Remove(countPerHit);
        return;
    }
    if (kind_.itemTakesScale) {
        item->scale = scale;
        item->layer = layer;
    }
    // Comes after scale and layer are set. The count is above 0 here, so a rock starts as Tossed
    // and hits no objects.
    item->Throw(launchVx, launchVy);
    Sfx_Play(25, 0, kOne);
    Kiv_PlayMoveSound(7, 0, 0x7FFF, nullptr);
}

void ThrowableDispenser::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    Creak();
    // No touch is tested during the hit animation, so one long touch does not call Give every
    // frame.
    if (state == 1) {
        if (anim.state & AnimState::LastFrame) {
            anim.SetAnimation(kind_.idleSet, nullptr);
            state = 0;
        }
        return;
    }
    // Each idle frame gets a new random length once its delay has run out.
    if (kind_.randomIdleSteps && anim.delayCount == 0) {
        anim.delayCount = uint16_t(Math_Random(2, 10));
    }
    if (gHero == kNoHero || !Hero_Object()) {
        return;
    }
    const auto* hero = static_cast<const AnimatedObject*>(gHero);
    const ObjectBox a = hero->GetBoundingBox(1);
    const ObjectBox b = GetBoundingBox(1);
    // Boxes that just meet count as touching. Scales must be equal, so a hero at another depth
    // passes by.
    if (a.left > b.right || a.right < b.left || a.top > b.bottom || a.bottom < b.top || hero->scale != scale) {
        return;
    }
    Give();
    const bool runJump = gHero->currentMotion == KivMotion::RunJump;
    // The hit animation plays even when Give handed out nothing.
    anim.SetAnimation(runJump && kind_.runJumpHitSet ? kind_.runJumpHitSet : kind_.hitSet, nullptr);
    state = 1;
}
