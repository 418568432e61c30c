// The kinds of throwable by area, the loading of a path's throwable art, the item the hero throws, and the
// hero's links to them.
#pragma once

#include <cstdint>

class GameObject;
class Throwable;

enum class ThrowableKind : int16_t {
    None = 0,
    Bone = 11,
    BareGrenade = 24, // grenades whose art comes without the explosion art
    Grenade = 65,
    Meat = 84,
    Rock = 105,
};

inline constexpr int kThrowableAreaCount = 252;

// The kind thrown in an area; None for an id outside the table.
ThrowableKind ThrowableKind_ForArea(int32_t areaId);
// The kind of the current area of the map manager.
ThrowableKind ThrowableKind_Current();

// The 'Anim' ids of a kind's art in the order they are attached, ended by 0; its 'Palt' id (0: none).
const uint32_t* ThrowableKind_AnimIds(ThrowableKind kind);
uint32_t ThrowableKind_PaletteId(ThrowableKind kind);
// The file that holds an 'Anim' of the throwables' art; null when the id is none of them.
const char* Throwables_FileOfAnim(uint32_t animId);

// The hero's two sets and the art of the path's kind queued when missing, waiting for the loader when any was.
void Throwables_LoadForPath(int16_t level, int16_t path);
// The item of the current area's kind at a 16.16 point with a count; null for kind None or no memory. The
// inventory is not touched.
Throwable* Throwables_CreateThrown(int32_t x, int32_t y, int16_t count);

// Fills the hero's slots: the thrown item, the consumption of one never thrown, the carried count taken off.
void Throwables_InstallLinks();
