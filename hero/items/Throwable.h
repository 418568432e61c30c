// What the hero and the creatures call on a carried item without knowing its class: the throw, the state
// queries, the count it stands for and its consumption when picked up. Bone, Rock, Meat (and the grenade) derive
// from it; the count and the used mark come first after the creature part.
#pragma once

#include "engine/core/Creature.h"
#include "hero/items/ThrowableSave.h"

#include <cstddef>
#include <cstdint>

class Throwable : public Creature
{
public:
    Throwable(int16_t count, int16_t resourceSlotCount);
    // An item that goes without being picked up takes what it stood for off the inventory.
    ~Throwable() override;

    void OnPickUp() override { Consume(); }
    // Gone when the coming level or path is another.
    void OnCameraChange() override;

    virtual void Throw(int32_t throwVx, int32_t throwVy) = 0;
    virtual int16_t HasLanded() const = 0;
    virtual int16_t IsDroppingOut() const = 0;
    virtual void ShortenFuse() {}
    virtual int16_t GetCount() const { return count; }
    virtual void Consume();
    virtual int16_t IsInPlay() const { return 0; }

    // Below the bottom edge of the current path (never while there is no path).
    bool IsBelowPath() const;
    // The box the hero's hand tests: one block wide, one block high, standing on the item's point.
    void SetTakeBox();
    // The head of an item record read back into a newly made item; the record's flag bits.
    uint16_t ReadRecordHead(const ThrowableSaveHead& head);

    int16_t count = 0;
    int16_t used = 0;
    int32_t previousX = 0; // the position before the last flight step
    int32_t previousY = 0;
    int32_t glintFrame = 0;  // the next glint of a lying item
    int32_t expiryFrame = 0; // when a lying item out of sight goes

protected:
    // One flight step: the position kept as the previous one, gravity added, both speeds applied.
    void FlightMove(int32_t gravity);
    // The objects that overlap the item's box moved down, tested with the callback until it says stop.
    void TestObjects(OverlapCallback callback, int16_t down);
    // Sent back off an object: hit from above or below it turns vy, from the side vx, halving it.
    void BounceOff(const AnimatedObject* other);
    // A glint now and then while it lies off any platform.
    void Glint(bool onPlatform);
    // Gone once it has lain out of sight for that many frames.
    void ExpireOutOfSight(int32_t frames);
    // A lift (or, with trapDoorsToo, a trap door) right below the item takes it as a rider.
    void BoardPlatformBelow(bool trapDoorsToo);
    // After a restore: the line of the saved type within 10 units above or below becomes its floor line.
    void RefindSavedLine();
    // The head of every item record, type to count; classBits go above the four shared flag bits.
    ThrowableSaveHead RecordHead(uint16_t classBits, const CollisionLine* line) const;
};

// A newly made item, or null when its making failed: a failed one is never in play, takes nothing off the
// inventory and is left to the delete pass (or deleted when it never got onto the list).
Throwable* Throwable_Made(Throwable* item);
// The object as a throwable when it is one of the item classes, else null (also for null).
Throwable* Throwable_From(GameObject* object);
