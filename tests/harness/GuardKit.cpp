#include "tests/harness/GuardKit.h"

#include "engine/core/ControlledCharacter.h"
#include "tools/datakit/AnimWriter.h"
#include "tools/datakit/PathWriter.h"

#include <cstring>

ResourceHandle GuardArt_MakeSlot(int16_t slot, const std::vector<GuardArtEvent>& events)
{
    if (slot < 0 || slot >= kGrelResourceSlots || kGrelSlots[size_t(slot)].animId == 0) {
        return nullptr;
    }
    AnimWriter w;
    std::vector<uint16_t> colours(16);
    for (size_t c = 0; c < colours.size(); ++c) {
        colours[c] = uint16_t(c * 0x0421);
    }
    const uint32_t paletteAt = w.AddPalette(colours);
    // Motions that share a frame set write it once.
    auto sharedWithEarlier = [slot](int m) {
        for (int o = 0; o < m; ++o) {
            if (kGrelMotions[size_t(o)].slot == slot && kGrelMotions[size_t(o)].frameSet == kGrelMotions[size_t(m)].frameSet) {
                return true;
            }
        }
        return false;
    };
    for (int m = 0; m < kGrelMotionCount; ++m) {
        const GrelMotionDef& def = kGrelMotions[size_t(m)];
        if (def.slot == slot && !sharedWithEarlier(m) && !w.ReserveSet(uint32_t(def.frameSet), def.frames)) {
            return nullptr;
        }
    }
    const int width = 16, height = 40;
    std::vector<uint8_t> rows(size_t(FrameCodec_RowBytes(width, 4)) * height, 0x11);
    const uint32_t image = w.AddImage(paletteAt, width, height, 4, FrameCompression::Raw, rows);
    for (int m = 0; m < kGrelMotionCount; ++m) {
        const GrelMotionDef& def = kGrelMotions[size_t(m)];
        if (def.slot != slot) {
            continue;
        }
        if (sharedWithEarlier(m)) {
            continue;
        }
        std::vector<AnimWriterFrame> frames(def.frames);
        for (int f = 0; f < def.frames; ++f) {
            frames[size_t(f)].image = image;
            frames[size_t(f)].points = {{-8, -40}, {-8, -40}, {8, 0}};
            for (const GuardArtEvent& e : events) {
                if (kGrelMotions[size_t(e.motion)].frameSet == def.frameSet && e.frame == f) {
                    frames[size_t(f)].events.push_back(e.words);
                }
            }
        }
        if (!w.AddSet(uint32_t(def.frameSet), 1, 0, true, frames)) {
            return nullptr;
        }
    }
    const std::vector<uint8_t>& bytes = w.Bytes();
    ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Anim"), kGrelSlots[size_t(slot)].animId,
                                          uint32_t(bytes.size()));
    if (h) {
        std::memcpy(ResourceHeap_Data(h), bytes.data(), bytes.size());
    }
    return h;
}

bool GuardArt_MakeAll()
{
    for (int16_t slot = 0; slot <= 9; ++slot) {
        if (!GuardArt_MakeSlot(slot)) {
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> GuardKit_Record(const GrelRecord& fields, int16_t startX, int16_t startY, MapRecordType type)
{
    std::vector<uint8_t> out(kGrelRecordSize, 0);
    out[2] = uint8_t(kGrelRecordSize);
    const uint32_t t = uint32_t(type);
    std::memcpy(&out[4], &t, 4);
    const int16_t rect[4] = {startX, startY, int16_t(startX + 20), int16_t(startY + 20)};
    std::memcpy(&out[8], rect, 8);
    RecordLayout_ForEachValue(fields, [&out](uint32_t offset, uint32_t size, uint32_t value) {
        std::memcpy(&out[offset], &value, size);
    });
    return out;
}

void GuardTrace::Record(const Grel* g, int32_t frame)
{
    rows.push_back(GuardTraceRow{frame, g->x, g->y, g->vx, g->vy, g->brain, g->brainSubState, g->currentMotion,
                                 g->anim.frameIndex, g->nextMotion, g->brainTimer, g->motionTimer,
                                 gControlledCharacter == g, g->FacesLeft(), g->floorLine != nullptr, g->health});
}

std::vector<int16_t> GuardTrace::Motions() const
{
    std::vector<int16_t> out;
    for (const GuardTraceRow& r : rows) {
        if (out.empty() || out.back() != r.motion) {
            out.push_back(r.motion);
        }
    }
    return out;
}

std::vector<int16_t> GuardTrace::Brains() const
{
    std::vector<int16_t> out;
    for (const GuardTraceRow& r : rows) {
        if (out.empty() || out.back() != r.brain) {
            out.push_back(r.brain);
        }
    }
    return out;
}

int GuardTrace::First(int16_t motion, size_t from) const
{
    for (size_t i = from; i < rows.size(); ++i) {
        if (rows[i].motion == motion) {
            return int(i);
        }
    }
    return -1;
}

std::vector<size_t> GuardTrace::Turns() const
{
    std::vector<size_t> out;
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].facesLeft != rows[i - 1].facesLeft) {
            out.push_back(i);
        }
    }
    return out;
}
