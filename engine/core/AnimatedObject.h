// Base of every object with a place in the world and a picture: position, velocity, scale, tint, collision
// layer, shadow, and the queries objects use to find and judge one another.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/render/SpriteAnim.h"
#include "engine/world/MapManager.h"

#include <cstdint>

class CreatureShadow;
struct CollisionLine;

// A box in world units, edges included.
struct ObjectBox
{
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

class AnimatedObject : public GameObject
{
public:
    // Called with the object found; returning 0 ends the walk.
    using OverlapCallback = int16_t (AnimatedObject::*)(AnimatedObject* other);

    explicit AnimatedObject(int16_t resourceSlotCount);
    ~AnimatedObject() override;

    // 0 on failure (the object is then marked failed and dead).
    int16_t InitAnimation(int32_t animSetOffset, int16_t maxWidth, int16_t maxHeight, ResourceHandle resource,
                          int16_t joinDrawList, int16_t ownPalette);
    CameraSide GetOffscreenSide() const;
    void ClearDrawableFlag() { flags &= uint16_t(~ObjectFlag::Drawable); }
    AnimatedObject* FindObjectOfTypeAt(int16_t objectType, Fixed16 atX, Fixed16 atY) const;
    AnimatedObject* FindNextObjectOfTypeAt(int32_t afterId, int16_t objectType, Fixed16 atX, Fixed16 atY) const;
    // The object's own position moved by distance along the line and on over its neighbours
    // (CollisionLine::MoveAlong): the line it ends on, or null at the end of the chain.
    CollisionLine* MoveAlongLine(CollisionLine* line, Fixed16 distance);
    // Rows of {key, red, green, blue}, ended by the row with key 255 (the default colours).
    void SetTintForLevel(const uint8_t* table, int16_t forLevel);
    int16_t SetTintAndPalette(const uint8_t* table, int16_t forLevel, uint32_t paletteId);
    int16_t IsInHidingZone(const AnimatedObject* object) const;

    void Render(uint32_t* orderingTable) override;
    virtual void ForEachOverlapping(const ObjectBox& area, PtrArray* list, int16_t boxIndex, OverlapCallback callback);
    virtual ObjectBox GetBoundingBox(int16_t boxIndex) const;
    virtual int16_t IsWithinX(int32_t distance, const AnimatedObject* other) const;
    virtual int16_t IsApproaching(const AnimatedObject* other) const;
    virtual int16_t IsFacing(const AnimatedObject* other) const;
    virtual int16_t IsAtSameHeight(const AnimatedObject* other) const;
    // Sets drawOffsetX so that up to six like objects at one spot stand side by side; returns the offset.
    virtual int16_t StaggerAmongSameType(int16_t objectType);
    virtual void OnPickUp() {}
    virtual void OnThrowableHit(AnimatedObject* item) { (void)item; }

    bool FacesLeft() const { return (anim.flags & AnimFlag::FlipX) != 0; }

    SpriteAnim anim;
    int32_t x = 0;
    int32_t y = 0;
    int16_t path = 0;
    int16_t level = 0;
    int32_t vx = 0;
    int32_t vy = 0;
    int32_t scale = 0x10000;
    int16_t red = 127;
    int16_t green = 127;
    int16_t blue = 127;
    int16_t layer = 1;
    int16_t drawOffsetY = 0;
    int16_t drawOffsetX = 0;
    int16_t renderFlags = 0;
    CreatureShadow* shadow = nullptr;
};

// renderFlags bits.
inline constexpr int16_t kRenderTintByShadowZones = 0x1;
inline constexpr int16_t kRenderFlashBeforeMovie = 0x2;
