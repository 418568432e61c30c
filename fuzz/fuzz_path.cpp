// Fuzz target: 'Path' data (byte 0 picks the table row) checked, bound, and every record and line query run.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"
#include "tools/datakit/PathFuzzSeeds.h"

namespace {

// Whole units to 16.16, kept inside 32 bits.
int32_t Fx(int64_t units)
{
    // The product needs 64 bits: 40000 * 65536 is 2621440000, which is over INT32_MAX and so
    // becomes 2147483647.
    const int64_t v = units * 65536;
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : int32_t(v));
}

// Both loops run from -1 up to and including the grid size, so the cells just outside each border
// are asked for as well.
void QueryRecords(PathData& data)
{
    // Volatile, so the compiler must keep the reads whose results are added here.
    volatile uint32_t sink = 0;
    for (int32_t cy = -1; cy <= data.gridHeight; ++cy) {
        for (int32_t cx = -1; cx <= data.gridWidth; ++cx) {
            sink = sink + uint32_t(data.CameraOfCell(cx, cy));
            int steps = 0;
            for (MapRecord r = data.FirstRecordOfCell(cx, cy); r; r = data.NextRecord(r)) {
                const MapRecordId id = data.IdFromRecord(r);
                // An id made from a record must lead back to that same record.
                if (data.RecordFromId(id) != r) {
                    __builtin_trap();
                }
                const MapRect rect = r.rect();
                // The U32 starts two bytes before Size(), so its four bytes straddle that limit.
                sink = sink + r.U32(r.Size() - 2) + r.U16(r.length()) + uint32_t(r.type());
                int hits = 0;
                MapRecord hit = data.FindRecordAt(
                    nullptr, Fixed16::FromWhole(Units(rect.left)), Fixed16::FromWhole(Units(rect.top)),
                    Fixed16::FromWhole(Units(rect.right)), Fixed16::FromWhole(Units(rect.bottom)));
                // Each hit is passed back in to continue the search. Reaching 10000 hits just ends
                // this loop, whereas the cell walk below traps on too many steps.
                while (hit && ++hits < 10000) {
                    hit = data.FindRecordAt(hit, Fixed16::FromWhole(Units(rect.left)),
                                            Fixed16::FromWhole(Units(rect.top)), Fixed16::FromWhole(Units(-1)),
                                            Fixed16::FromWhole(Units(-1)));
                }
                // The corners go in reversed, right and bottom first, so a normal rectangle
                // arrives inverted.
                data.FindRecordOfTypeAt(Units(rect.right), Units(rect.bottom), Units(rect.left), Units(rect.top),
                                        r.type());
                data.FindNextRecordOfType(r, r.type());
                if (++steps > 10000) {
                    __builtin_trap(); // a cell's records must end
                }
            }
        }
    }
    data.FirstRecordOfCamera(1, 0);
    data.FindRecordOfTypeInCamera(MapRecordType::Door, -1);
    // Tries each offset from 0 to 63, whether or not a record starts there.
    for (uint32_t offset = 0; offset < 64; ++offset) {
        data.RecordFromId(MapRecordId_Make(data.level, data.path, offset));
    }
}

void QueryLines(CollisionLines& lines)
{
    for (int32_t i = 0; i < lines.totalSlots; ++i) {
        CollisionLine* l = lines.GetLine(i);
        lines.PrevLine(l);
        lines.NextLine(l);
        Fixed16 x = Fx16(Units(l->x1)), y = Fx16(Units(l->y1));
        // Moves 300 units on from the first end; the second call goes 300 back from the other end,
        // so short lines are run off both ways.
        l->MoveAlong(&x, &y, Fx16(Units(300)));
        x = Fx16(Units(l->x2)), y = Fx16(Units(l->y2));
        l->MoveAlong(&x, &y, Fx16(Units(-300)));
        CollisionLine* hit = nullptr;
        Fixed16 hx, hy;
        // The ray overshoots both ends by 5 units on each axis. For a line from (0, 200) to (100,
        // 200) it runs from (-5, 195) to (105, 205) and crosses at (50, 200). Near 32767 the added
        // 5 would overflow 16.16, which Fx clamps.
        lines.Raycast(Fx16(Fx(l->x1 - 5)), Fx16(Fx(l->y1 - 5)), Fx16(Fx(l->x2 + 5)), Fx16(Fx(l->y2 + 5)), &hit, &hx,
                      &hy, 0xFFFFFFFF);
    }
    // Added after the loop, so the queries above see only the lines that came from the data.
    lines.AddLine(0, 0, 10, 10, 0);
}

} // namespace

// The same bytes go to the record reader and the line reader, each with its own layout from the
// chosen row. Either may refuse them without stopping the other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 1) {
        return 0;
    }
    PathInfo info;
    CollisionInfo lineInfo;
    PathFuzz_Row(bytes[0], &info, &lineInfo);
    // An exactly sized copy, writable like a heap block, so any read past its end is caught.
    std::vector<uint8_t> data(bytes + 1, bytes + size);

    PathData path;
    if (path.Bind(&info, 1, 3, 1, data.data(), data.size())) {
        QueryRecords(path);
    }
    CollisionLines* lines = CollisionLines_Create(&lineInfo, data.data(), data.size());
    if (lines) {
        QueryLines(*lines);
        delete lines;
        // The global outlives this call, so it must not keep pointing at the deleted lines when
        // the next input runs.
        gCollisionLines = nullptr;
    }
    return 0;
}
