#include "tests/harness/WorkerKit.h"

#include "creatures/tessuk/TessukLinks.h"
#include "hero/KivLinks.h"
#include "tests/harness/CreatureKit.h"
#include "tests/harness/HeroFakes.h"
#include "tools/datakit/ByteWriter.h"

#include <algorithm>
#include <cstring>

namespace {

FakeWorkerLinks* gWorkerLinks = nullptr;

void Note(const std::string& what)
{
    if (gWorkerLinks) {
        gWorkerLinks->calls.push_back(what);
    }
}

} // namespace

ResourceHandle WorkerArt_MakeSlot(int16_t slot)
{
    if (slot < 0 || slot >= int16_t(kTessukSlots.size())) {
        return nullptr;
    }
    return CreatureKit_MakeSlotArt(kTessukSlots[size_t(slot)].animId, slot, CreatureKit_Sets(kTessukMotions), 0x22);
}

bool WorkerArt_MakeAll()
{
    for (int16_t slot = 0; slot < int16_t(kTessukSlots.size()); ++slot) {
        if (!WorkerArt_MakeSlot(slot)) {
            return false;
        }
    }
    for (uint32_t id = 530; id <= 534; ++id) {
        ByteWriter p;
        p.U32(16);
        for (int c = 0; c < 16; ++c) {
            p.U16(uint32_t(0x8000 | ((id - 530) * 0x0421 + c)));
        }
        ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Palt"), id, uint32_t(p.Bytes().size()));
        if (!h) {
            return false;
        }
        std::memcpy(ResourceHeap_Data(h), p.Bytes().data(), p.Bytes().size());
    }
    return true;
}

std::vector<uint8_t> WorkerKit_Record(const TessukRecord& fields, int16_t left, int16_t top, int16_t bottom)
{
    return CreatureKit_Record(fields, MapRecordType::Tessuk, 48, left, top, int16_t(left + 20), bottom);
}

VoiceNote WorkerKit_VoiceNote(int16_t voice)
{
    struct Row
    {
        int16_t voice, program, note;
    };
    static constexpr Row kRows[] = {{3, 24, 60},  {5, 24, 62},  {9, 24, 56},  {10, 24, 57}, {12, 24, 59},
                                    {13, 24, 58}, {15, 24, 65}, {16, 24, 64}, {18, 23, 68}, {19, 23, 69},
                                    {20, 23, 70}, {21, 23, 72}, {22, 23, 73}, {23, 23, 58}, {24, 23, 64},
                                    {28, 23, 62}};
    for (const Row& r : kRows) {
        if (r.voice == voice) {
            return {r.program, r.note};
        }
    }
    return {-1, -1};
}

void WorkerTrace::Record(const Tessuk* t, int32_t frame)
{
    rows.push_back(WorkerTraceRow{frame, t->x, t->y, t->vx, t->vy, t->brain, t->brainSubState, t->currentMotion,
                                  t->anim.frameIndex, t->nextMotion, t->mood, t->paletteKind, t->brainTimer,
                                  t->health, t->scale, t->FacesLeft(), t->floorLine != nullptr});
}

std::vector<int16_t> WorkerTrace::Motions() const
{
    return CreatureKit_Runs(rows, &WorkerTraceRow::motion);
}

std::vector<int16_t> WorkerTrace::Brains() const
{
    return CreatureKit_Runs(rows, &WorkerTraceRow::brain);
}

int WorkerTrace::First(int16_t motion, size_t from) const
{
    return CreatureKit_First(rows, motion, from);
}

FakePortal::FakePortal(int32_t atX, int32_t atY) : BirdPortal(MapRecord(nullptr), 0)
{
    type = uint16_t(ObjectType::BirdPortal);
    x = atX;
    y = atY;
    floorY = atY; // where creatures stand to go in
}

int16_t FakePortal::OpenEdges(int16_t)
{
    ++opens;
    return 1;
}

FakeCreatureAttacker::FakeCreatureAttacker(ObjectType as, int32_t atX, int32_t atY, int16_t motion) : Creature(0)
{
    type = uint16_t(as);
    x = atX;
    y = atY;
    currentMotion = motion;
}

FakeMine::FakeMine(ObjectType as, int32_t atX, int32_t atY) : Creature(0)
{
    type = uint16_t(as);
    x = atX;
    y = atY;
}

int16_t FakeMine::TakeDamage(GameObject*)
{
    ++hits;
    return 1;
}

ObjectBox FakeMine::GetBoundingBox(int16_t) const
{
    const int16_t wx = int16_t(x >> 16), wy = int16_t(y >> 16);
    return ObjectBox{int16_t(wx - 5), int16_t(wy - 5), int16_t(wx + 5), wy};
}

FakeWorkerLinks::FakeWorkerLinks()
{
    gWorkerLinks = this;
    gTessukLinks.startWheel = [](GameObject* wheel) {
        Note("wheel start");
        if (wheel && wheel->type == uint16_t(ObjectType::WorkWheel)) {
            static_cast<FakeWorkWheel*>(wheel)->StartTurning();
        }
    };
    gKivLinks.workWheel = [](GameObject* wheel, int16_t how) {
        Note("wheel stop " + std::to_string(how));
        if (wheel && wheel->type == uint16_t(ObjectType::WorkWheel)) {
            static_cast<FakeWorkWheel*>(wheel)->StopTurning(how);
        }
    };
    gTessukLinks.useCharge = [](GameObject*) { Note("charge"); };
    gTessukLinks.gibs = [](int32_t, int32_t, int16_t kind, int32_t) { Note("gibs " + std::to_string(kind)); };
    gTessukLinks.particleLoad = []() { return gWorkerLinks ? gWorkerLinks->particleLoad : 0; };
    gTessukLinks.chantPuff = [](int32_t, int32_t, int32_t) { Note("puff"); };
    gTessukLinks.shimmerBright = []() -> int16_t { return gWorkerLinks ? gWorkerLinks->shimmer : 0; };
    gTessukLinks.bulletInfo = [](const GameObject*, int16_t* kind, int16_t* direction) {
        if (!gWorkerLinks) {
            return false;
        }
        *kind = gWorkerLinks->bulletKind;
        *direction = gWorkerLinks->bulletDirection;
        return true;
    };
    gTessukLinks.torturedAt = [](int32_t, int32_t) { return gWorkerLinks && gWorkerLinks->tortured; };
    gKivLinks.sparkSpray = [](int32_t, int32_t, int32_t, int16_t count, int16_t, int16_t, int16_t) {
        Note("spark " + std::to_string(count));
    };
}

FakeWorkerLinks::~FakeWorkerLinks()
{
    gWorkerLinks = nullptr;
    gTessukLinks = {};
    gKivLinks.workWheel = nullptr;
    gKivLinks.sparkSpray = nullptr;
}

int FakeWorkerLinks::Count(const std::string& what) const
{
    return int(std::count(calls.begin(), calls.end(), what));
}
