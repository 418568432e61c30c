// What the engine calls in the level mechanisms and effects. The engine never includes their headers: game/
// fills this table at start-up (Game_Install), and an empty slot means that class is not linked in, so the
// engine goes on without it.
#pragma once

#include <cstdint>

#include "engine/core/Units.h"
#include "engine/resources/ResourceHeap.h"

class GameObject;

// One movie of a movie transition: the located file and the four values of its movie entry.
struct TransitionMovie
{
    const char* fileName;
    int16_t discPosition;
    int16_t flags;
    int16_t extraFlags;
    int16_t volume;
};

// The bird-portal fields that creatures and the ending selector read.
struct PortalFields
{
    int16_t state;
    int32_t x; // 16.16
    int32_t y; // the floor under the portal, where a creature stands to go in
    int16_t side;         // 1: the creature comes out facing left
    int16_t refusing = 0; // the portal turns the hero away
};

struct MechanismServices
{
    // The transition at the end of a change that is not a movie transition (x, y in view units).
    void (*makeCameraTransition)(ResourceHandle picture, int16_t kind, int16_t x, int16_t y);
    // A transition through one to three movies; null when it could not be made.
    GameObject* (*makeMovieTransition)(ResourceHandle picture, const TransitionMovie* movies, int16_t count);
    // One foreground layer of the current camera from its 'FG1 ' block.
    void (*makeForegroundOverlay)(ResourceHandle fg1);
    // A one-shot animation at a 16.16 point (the loading icon uses it).
    GameObject* (*makeEffectAnimation)(Fixed16 x, Fixed16 y, int16_t frameTable, int16_t width, int16_t height,
                                       ResourceHandle anim);
    // The flash that hides an object before a movie, at a 16.16 point; null when none was made.
    GameObject* (*spawnFlash)(Fixed16 x, Fixed16 y, int32_t scale);
    // Darkens the colour of a point (whole units) of the layer by the shadow zones that hold it.
    void (*applyShadowZones)(WholeUnits x, WholeUnits y, int16_t layer, int16_t* red, int16_t* green, int16_t* blue);
    // Reads a bird portal's fields; false when the object is not a portal.
    bool (*portalFields)(const GameObject* portal, PortalFields* out);
    // Makes the portal's screen-edge clip objects; with requireOpen 0 unless the portal is open.
    int16_t (*portalOpenEdges)(GameObject* portal, int16_t requireOpen);
};

extern MechanismServices gMechanismServices;
