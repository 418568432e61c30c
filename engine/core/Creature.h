// Base of everything that walks, falls, rides platforms or takes damage, with the shared movement helpers:
// the falling step, wall and gap probes, floor search and platform boarding, and camera following.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

struct CollisionLine;
class Platform;

struct CreatureFlag
{
    enum : uint16_t {
        ClassBit1 = 0x0001,
        MotionChanged = 0x0002,
        Possessable = 0x0004,
        Possessed = 0x0008,
        Zapped = 0x0010,
        TriggersMines = 0x0020,
        Dead = 0x0040,
        Invisible = 0x0080,
        JustRestored = 0x0100,
        Teleporting = 0x0200,
        ColourOverridden = 0x0400,
    };
};

// Where a creature enters the new camera after a camera or path change: x, y and the kind of entry
// (1 from above, 2 from below, 3 from the left edge, 4 from the right edge; others keep the position).
struct CreatureEntry
{
    int32_t x;
    int32_t y;
    int32_t kind;
};

class Creature : public AnimatedObject
{
public:
    explicit Creature(int16_t resourceSlotCount);
    ~Creature() override;

    virtual void OnReleased() {}
    virtual void OnPossessed() {}
    virtual void SetMotion(int16_t motion);
    virtual void PlaceAfterPathChange(const CreatureEntry& entry);
    virtual int16_t TakeDamage(GameObject* attacker)
    {
        (void)attacker;
        return 0;
    }
    virtual void OnMapRecords(MapRecord firstRecord) { (void)firstRecord; }
    virtual void RefindFloor(int16_t distance);
    virtual GameObject* FindPortalAhead(int16_t blocks);
    virtual void LeavePlatform() {}
    // The class operation after the creature ones, called by frame-event entry 16 with the event's argument words
    // (the Zubble sets its tongue's origin from them); nothing by default.
    virtual void OwnerHook(ByteReader args) { (void)args; }

    // One airborne step; 1 when the movement hit a line (the line and the hit point in the outputs).
    int16_t FallStep(CollisionLine** outLine, Fixed16* outX, Fixed16* outY, int32_t gravity);
    int16_t IsWallAhead(int32_t height, int32_t distance) const;
    int16_t IsGapAhead(int16_t direction, int16_t blocks) const;
    int16_t TryBoardPlatform(AnimatedObject* platform);
    void FollowCamera();
    int16_t CheckCameraEdge(int16_t snap);

    void OnLoadDone() { --pendingLoads; }
    void Nop() {}

    // Line masks of the creature's layer.
    uint32_t SolidMask() const;
    uint32_t FloorMask() const;
    uint32_t WallMask() const;

    int32_t takeRect[4] = {0, 0, 0, 0}; // left, top, right, bottom, 16.16
    int16_t restoreMotion = 0;
    int16_t restoreFrame = 0;
    int32_t lastFloorY = 0;
    MapRecord currentRecord;
    CollisionLine* floorLine = nullptr;
    int16_t savedLineType = -1;
    int16_t currentMotion = 0;
    int16_t nextMotion = 0;
    int16_t pendingLoads = 0;
    int32_t health = 0x10000;
    int32_t platformId = -1;
    uint16_t creatureFlags = 0;
    // Brain state of the classes that have one; saved by value in their quick-save records.
    int16_t brain = 0;
    int16_t brainIndex = 0;
    int16_t brainSubState = 0;
    int32_t brainTimer = 0;
};

int16_t Creature_AlwaysFalse();
// The platform of gPlatformList with that id, or null.
Platform* Platform_FromId(int32_t id);
