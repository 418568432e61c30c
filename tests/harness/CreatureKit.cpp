/*
 * Builds one slot's art in a local writer, then copies the finished bytes into a heap resource, so
 * the handle does not depend on the writer. Frame sets are reserved at their offsets in a first
 * pass and filled in a second, both skipping the same motions.
 */
#include "tests/harness/CreatureKit.h"

#include "engine/render/FrameCodec.h"
#include "tools/datakit/AnimWriter.h"

ResourceHandle CreatureKit_MakeSlotArt(uint32_t animId, int16_t slot, const std::vector<KitMotionSet>& motions,
                                       uint8_t fill, const std::vector<KitFrameEvent>& events, int width,
                                       int height)
{
    AnimWriter w;
    std::vector<uint16_t> colours(16);
    for (size_t c = 0; c < colours.size(); ++c) {
        colours[c] = uint16_t(c * 0x0421);
    }
    const uint32_t paletteAt = w.AddPalette(colours);
    // True when an earlier motion of this slot names the same set; the first one's frame count
    // therefore stands for all that share it.
    auto sharedWithEarlier = [&motions, slot](size_t m) {
        for (size_t o = 0; o < m; ++o) {
            if (motions[o].slot == slot && motions[o].frameSet == motions[m].frameSet) {
                return true;
            }
        }
        return false;
    };
    for (size_t m = 0; m < motions.size(); ++m) {
        const KitMotionSet& def = motions[m];
        if (def.slot == slot && !sharedWithEarlier(m) && !w.ReserveSet(uint32_t(def.frameSet), def.frames)) {
            return nullptr;
        }
    }
    // At 4 bits a pixel each byte covers two pixels, so a fill of 0x11 paints index 1 throughout.
    std::vector<uint8_t> rows(size_t(FrameCodec_RowBytes(width, 4)) * height, fill);
    const uint32_t image = w.AddImage(paletteAt, width, height, 4, FrameCompression::Raw, rows);
    for (size_t m = 0; m < motions.size(); ++m) {
        const KitMotionSet& def = motions[m];
        if (def.slot != slot || sharedWithEarlier(m)) {
            continue;
        }
        std::vector<AnimWriterFrame> frames(def.frames);
        for (int f = 0; f < def.frames; ++f) {
            frames[size_t(f)].image = image;
            // At 16 x 40 the points are (-8, -40) twice, then (8, 0).
            const int16_t half = int16_t(width / 2), top = int16_t(-height);
            frames[size_t(f)].points = {{int16_t(-half), top}, {int16_t(-half), top}, {half, 0}};
            for (const KitFrameEvent& e : events) {
                // Matched by frame set, not motion index, so an event named for a motion that
                // shares an earlier one's set still lands; out-of-range motions are ignored.
                if (e.motion >= 0 && size_t(e.motion) < motions.size() &&
                    motions[size_t(e.motion)].frameSet == def.frameSet && e.frame == f) {
                    frames[size_t(f)].events.push_back(e.words);
                }
            }
        }
        if (!w.AddSet(uint32_t(def.frameSet), 1, 0, true, frames)) {
            return nullptr;
        }
    }
    const std::vector<uint8_t>& bytes = w.Bytes();
    ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Anim"), animId, uint32_t(bytes.size()));
    if (h) {
        std::memcpy(ResourceHeap_Data(h), bytes.data(), bytes.size());
    }
    return h;
}
