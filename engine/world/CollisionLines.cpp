// Collision lines of the current path: copy from the 'Path' data, the fixed-point segment cast, neighbour
// search and the walk along chains of lines.
#include "engine/world/CollisionLines.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "PSXEmu/ByteReader.h"
#include "engine/core/Math.h"
#include "engine/resources/ResourceHeap.h"

// Keeps the current path's collision lines in one table and answers geometry questions about them.
// The constructor decodes the records of the 'Path' data and appends empty spare slots, and
// CollisionLines_Create publishes the result through gCollisionLines. Raycast scans the slots for
// the nearest hit, while PrevLine and NextLine find what a line joins, by stored link or by end
// point. MoveAlong carries a point across such joins and looks them up in gCollisionLines, so a
// walk can't leave its first line until a table is published. Spare slots are taken with AddLine
// and freed with CollisionLines_RemoveLine.
CollisionLines* gCollisionLines = nullptr;

namespace {

// Whole units to 16.16 with the 32-bit wrap of the original arithmetic.
int32_t ToFixed(int32_t units)
{
    return int32_t(uint32_t(units) << 16);
}

int32_t Sign(int64_t v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

int64_t DivTrunc(int64_t a, int64_t b)
{
    // Rounds towards zero, where a right shift would round down: -1 / 256 is 0, but -1 >> 8 is -1.
    return a / b;
}

} // namespace

CollisionLines::CollisionLines(const CollisionInfo* info, const uint8_t* pathData, size_t size)
{
    if (!info) {
        error_ = "no collision info";
        return;
    }
    ByteReader reader(pathData, size);
    // Links are signed 16-bit indexes, which limits a path to 32767 lines. The whole block is
    // checked here, so the reads in the loop need no checks of their own.
    if (info->lineCount > uint32_t(INT16_MAX) || !reader.Seek(info->linesOffset) ||
        !reader.Has(size_t(info->lineCount) * kCollisionLineSize)) {
        error_ = "collision lines outside the 'Path' data";
        return;
    }
    const int32_t count = int32_t(info->lineCount);
    const int32_t total = count + kCollisionSpareSlots;
    // The trailing () zeroes the slots, which is what makes the spares pass IsEmpty.
    auto* table = new (std::nothrow) CollisionLine[size_t(total)]();
    if (!table) {
        error_ = "out of memory";
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        CollisionLine& l = table[i];
        l.x1 = reader.S16();
        l.y1 = reader.S16();
        l.x2 = reader.S16();
        l.y2 = reader.S16();
        l.type = reader.U8();
        l.unused9 = reader.U8();
        l.previous = reader.S16();
        l.next = reader.S16();
        reader.Bytes(l.extra, sizeof l.extra);
        l.length = reader.U16();
        // A link is followed without further checks, so one that names no line makes the path bad.
        if (l.previous < -1 || l.previous >= count || l.next < -1 || l.next >= count) {
            delete[] table;
            error_ = "collision line link names no line";
            return;
        }
    }
    for (int32_t i = count; i < total; ++i) {
        table[i].previous = -1;
        table[i].next = -1;
    }
    // Set only after all records have passed: Failed() tests lines for null, so each early return
    // above counts as a failure.
    lines = table;
    pathLineCount = count;
    firstSpare = count;
    totalSlots = total;
}

CollisionLines::~CollisionLines()
{
    delete[] lines;
}

CollisionLines* CollisionLines_Create(const CollisionInfo* info, const uint8_t* pathData, size_t size)
{
    auto* table = new (std::nothrow) CollisionLines(info, pathData, size);
    if (table && table->Failed()) {
        Resource_ReportError("CollisionLines", table->Error());
        delete table;
        table = nullptr;
    }
    // Assigned on failure too, so a bad path leaves the global null instead of pointing at the
    // former table. A caller that must delete that table needs its pointer before this call.
    gCollisionLines = table;
    return table;
}

int32_t CollisionLines::Raycast(Fixed16 x1, Fixed16 y1, Fixed16 x2, Fixed16 y2, CollisionLine** outLine, Fixed16* outX,
                                Fixed16* outY, uint32_t mask) const
{
    // The ray in 1/256 units and its box in whole units.
    const int64_t rx1 = x1.raw() / 256, ry1 = y1.raw() / 256, rx2 = x2.raw() / 256, ry2 = y2.raw() / 256;
    const int64_t dx = rx2 - rx1, dy = ry2 - ry1;
    const int64_t boxX1 = std::min(rx1 / 256, rx2 / 256), boxX2 = std::max(rx1 / 256, rx2 / 256);
    const int64_t boxY1 = std::min(ry1 / 256, ry2 / 256), boxY2 = std::max(ry1 / 256, ry2 / 256);

    // The largest value along can reach is 511 (d = t = 511 gives 511 / 1), so the first hit
    // always beats this start value.
    int64_t best = 512;
    const CollisionLine* winner = nullptr;
    for (int32_t i = 0; i < totalSlots; ++i) {
        const CollisionLine& l = lines[i];
        if (!(mask & LineType_Mask(l.type))) {
            continue;
        }
        if (std::max(l.x1, l.x2) < boxX1 || std::min(l.x1, l.x2) > boxX2 || std::max(l.y1, l.y2) < boxY1 ||
            std::min(l.y1, l.y2) > boxY2) {
            continue;
        }
        const int64_t lx = (int64_t(l.x2) - l.x1) * 256, ly = (int64_t(l.y2) - l.y1) * 256;
        const int64_t a = int64_t(l.x1) * 256 - rx1, b = int64_t(l.y1) * 256 - ry1;
        // d is the cross product of ray and line; t / d is then the hit's fraction along the ray
        // and u / d its fraction along the line. Each product is divided by 256 to stay in 1/256
        // units.
        const int64_t d = DivTrunc(dy * lx, 256) - DivTrunc(dx * ly, 256);
        // Empty slots drop out here as well: with all coordinates 0 their lx and ly are 0, and so
        // is d. The threshold also keeps d / 256 below from being zero.
        if (std::llabs(d) < kRaycastParallelThreshold) {
            continue;
        }
        const int64_t t = DivTrunc(b * lx, 256) - DivTrunc(a * ly, 256);
        const int64_t u = DivTrunc(b * dx, 256) - DivTrunc(a * dy, 256);
        // Both fractions must lie in 0 to 1. Comparing against d avoids a division, but a negative
        // d turns the inequalities round.
        const bool hit = d > 0 ? (t >= 0 && t <= d && u >= 0 && u <= d) : (t <= 0 && t >= d && u <= 0 && u >= d);
        if (!hit) {
            continue;
        }
        const int64_t along = t / (d / 256);
        // Strictly less, so of two lines hit at the same step the lower slot wins.
        if (along < best) {
            best = along;
            winner = &l;
        }
    }
    if (!winner) {
        if (outLine) {
            *outLine = nullptr;
        }
        return 0;
    }
    // The point is rebuilt from the 1/256 step along the ray, not from the line. A ray from (0, 0)
    // to (0, 100) against a line at y 40 gives best 102 and a y of 39.84.
    if (outX) {
        *outX = Fx16(int32_t((rx1 + DivTrunc(dx * best, 256)) * 256));
    }
    if (outY) {
        *outY = Fx16(int32_t((ry1 + DivTrunc(dy * best, 256)) * 256));
    }
    if (outLine) {
        *outLine = const_cast<CollisionLine*>(winner);
    }
    return 1;
}

CollisionLine* CollisionLines::GetLine(int32_t index) const
{
    if (index < 0 || index >= totalSlots) {
        return nullptr;
    }
    return &lines[index];
}

int32_t CollisionLines::IndexOf(const CollisionLine* line) const
{
    // Tests the pointer against the table's range, so a line that is not in this table gives -1.
    if (!line || !lines || line < lines || line >= lines + totalSlots) {
        return -1;
    }
    return int32_t(line - lines);
}

CollisionLine* CollisionLines::PrevLine(const CollisionLine* line) const
{
    if (!line) {
        return nullptr;
    }
    if (line->previous != -1) {
        return GetLine(line->previous);
    }
    // The line itself is never its own neighbour: a short line would otherwise chain onto itself.
    for (int32_t i = 0; i < totalSlots; ++i) {
        const CollisionLine& c = lines[i];
        // Without a stored link, the neighbour is the first slot whose end lies within 8 units of
        // this line's start on both axes. The type is reduced mod 32, so a Platform (32) joins
        // onto Floor (0) lines.
        if (&c != line && std::abs(c.x2 - line->x1) <= 8 && std::abs(c.y2 - line->y1) <= 8 &&
            c.type == line->type % 32) {
            return &lines[i];
        }
    }
    return nullptr;
}

CollisionLine* CollisionLines::NextLine(const CollisionLine* line) const
{
    if (!line) {
        return nullptr;
    }
    if (line->next != -1) {
        return GetLine(line->next);
    }
    for (int32_t i = 0; i < totalSlots; ++i) {
        const CollisionLine& c = lines[i];
        // Mirror of the PrevLine search: here the candidate's start must lie near this line's end.
        if (&c != line && std::abs(c.x1 - line->x2) <= 8 && std::abs(c.y1 - line->y2) <= 8 &&
            c.type == line->type % 32) {
            return &lines[i];
        }
    }
    return nullptr;
}

CollisionLine* CollisionLines::AddLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t type)
{
    // A full table gives no slot: sharing the last one would let one owner's removal delete the other's line.
    for (int32_t i = firstSpare; i < totalSlots; ++i) {
        CollisionLine& l = lines[i];
        // Only the four coordinates decide whether a slot is free. The length and extra fields are
        // not written here.
        if (l.IsEmpty()) {
            l.x1 = x1;
            l.y1 = y1;
            l.x2 = x2;
            l.y2 = y2;
            l.type = type;
            l.previous = -1;
            l.next = -1;
            return &l;
        }
    }
    return nullptr;
}

CollisionLine* CollisionLines_RemoveLine(CollisionLine* line)
{
    // Zero coordinates are what IsEmpty tests, so AddLine can hand a spare slot out again. Type
    // and links keep their old values.
    if (line) {
        line->x1 = 0;
        line->y1 = 0;
        line->x2 = 0;
        line->y2 = 0;
    }
    return line;
}

namespace {

// Walks the raw 16.16 point line by line. When a step overshoots, d becomes the distance left
// over, the point jumps to the near end of the neighbour and the loop goes on from there; a
// negative d walks towards the start.
CollisionLine* MoveAlongRaw(CollisionLine* line, int32_t* x, int32_t* y, int32_t distance)
{
    const CollisionLines* table = gCollisionLines;
    int64_t d = distance;
    // Each pass is one line of the chain; the cap ends loops of lines that make no progress.
    for (int32_t passed = 0; passed < kMoveAlongMaxLines; ++passed) {
        const int64_t lx1 = int64_t(line->x1) << 16, ly1 = int64_t(line->y1) << 16;
        const int64_t lx2 = int64_t(line->x2) << 16, ly2 = int64_t(line->y2) << 16;
        CollisionLine* neighbour = nullptr;

        if (line->x1 == line->x2 && line->y1 != line->y2) {
            const bool down = line->y1 <= line->y2;
            const int64_t ny = down ? *y + d : *y - d;
            if (down ? ny > ly2 : ny < ly2) {
                neighbour = table ? table->NextLine(line) : nullptr;
                if (!neighbour) {
                    return nullptr;
                }
                // On a line from y 0 to 100, a point at 90 moved by 25 reaches 115, so 15 is left
                // for the neighbour, counted from its start.
                d = down ? ny - ly2 : ly2 - ny;
                *x = int32_t(int64_t(neighbour->x1) << 16);
                *y = int32_t(int64_t(neighbour->y1) << 16);
            } else if (down ? ny < ly1 : ny > ly1) {
                neighbour = table ? table->PrevLine(line) : nullptr;
                if (!neighbour) {
                    return nullptr;
                }
                // The remainder comes out negative, so the walk continues backwards from the
                // neighbour's end.
                d = down ? ny - ly1 : ly1 - ny;
                *x = int32_t(int64_t(neighbour->x2) << 16);
                *y = int32_t(int64_t(neighbour->y2) << 16);
            } else {
                *y = int32_t(ny);
                return line;
            }
            line = neighbour;
            continue;
        }

        const int32_t dir = line->x2 < line->x1 ? -1 : 1;
        int64_t nx, ny;
        if (line->y1 == line->y2) {
            nx = *x + dir * d;
            ny = *y;
        } else {
            const int32_t dx = line->x2 - line->x1, dy = line->y2 - line->y1;
            int32_t len;
            // With the sum at most 180, the squares total at most 32400, which fits signed 16.16.
            // Longer lines take the whole-unit root and lose the fraction of the length.
            if (std::abs(dx) + std::abs(dy) <= 180) {
                uint32_t sq = uint32_t(Math_FixedMul(ToFixed(dx), ToFixed(dx))) +
                              uint32_t(Math_FixedMul(ToFixed(dy), ToFixed(dy)));
                len = int32_t(Math_SqrtFixed(sq));
            } else {
                len = int32_t(Math_Sqrt(uint32_t(int64_t(dx) * dx + int64_t(dy) * dy)) << 16);
            }
            if (len < 0x10000) {
                len = 0x10000;
            }
            const int32_t inv = Math_FixedDiv(0x10000, len);
            // The unit direction of the line: dx 3 and dy 4 give a length of 5 and a step of about
            // (0.6, 0.8) per unit.
            const int32_t ux = Math_FixedMul(ToFixed(dx), inv), uy = Math_FixedMul(ToFixed(dy), inv);
            nx = int64_t(*x) + Math_FixedMul(int32_t(d), ux);
            ny = int64_t(*y) + Math_FixedMul(int32_t(d), uy);
        }
        const int64_t moved = d < 0 ? -d : d;
        // Progress is judged on x alone, which works because vertical lines were handled above.
        if (Sign(nx - lx2) == dir) {
            neighbour = table ? table->NextLine(line) : nullptr;
            if (!neighbour) {
                return nullptr;
            }
            d = moved - Math_DistanceExact(*x, *y, int32_t(lx2), int32_t(ly2));
            *x = int32_t(int64_t(neighbour->x1) << 16);
            *y = int32_t(int64_t(neighbour->y1) << 16);
        } else if (Sign(nx - lx1) == -dir) {
            neighbour = table ? table->PrevLine(line) : nullptr;
            if (!neighbour) {
                return nullptr;
            }
            // Distance to the start minus distance moved: 10 units from the start and a move of
            // -25 leave -15.
            d = Math_DistanceExact(*x, *y, int32_t(lx1), int32_t(ly1)) - moved;
            *x = int32_t(int64_t(neighbour->x2) << 16);
            *y = int32_t(int64_t(neighbour->y2) << 16);
        } else {
            *x = int32_t(nx);
            *y = int32_t(ny);
            return line;
        }
        line = neighbour;
    }
    return nullptr;
}

} // namespace

CollisionLine* CollisionLine::MoveAlong(Fixed16* x, Fixed16* y, Fixed16 distance)
{
    int32_t rawX = x->raw(), rawY = y->raw();
    // The point is written back even when the result is null. If the first line has no neighbour
    // it is unchanged; after a crossing it sits at the end where the last line was entered.
    CollisionLine* end = MoveAlongRaw(this, &rawX, &rawY, distance.raw());
    *x = Fx16(rawX);
    *y = Fx16(rawY);
    return end;
}
