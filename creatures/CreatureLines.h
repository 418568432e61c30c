// The collision line kinds a walking creature's motions ask about, the same for the guard, the crawler, the
// executive and the worker.
#pragma once

#include "engine/world/CollisionLines.h"

namespace creature_lines {

// A floor of either layer, a lift's or platform's included.
inline bool IsFloorType(const CollisionLine* line)
{
    return line && (line->type == 0 || line->type == 4 || line->type == 32 || line->type == 36);
}

// A wall of either layer: a fall bounces off a background wall as off a foreground one.
inline bool IsWallType(const CollisionLine* line)
{
    return line && (line->type == 1 || line->type == 2 || line->type == 5 || line->type == 6);
}

// A lift's or platform's floor.
inline bool IsPlatformType(const CollisionLine* line)
{
    return line && (line->type == 32 || line->type == 36);
}

} // namespace creature_lines
