#include "tests/harness/WorkerKit.h"

#include "creatures/tessuk/TessukLinks.h"
#include "hero/KivLinks.h"
#include "tests/harness/CreatureKit.h"
#include "tests/harness/HeroFakes.h"
#include "tests/harness/HeroScenario.h"
#include "tools/datakit/AnimWriter.h"
#include "tools/datakit/ByteWriter.h"

#include <algorithm>
#include <cstring>

namespace {

// The live FakeWorkerLinks, or null. The hero's links are plain function pointers, so the lambdas
// put there can't capture the object and find it here instead.
FakeWorkerLinks* gWorkerLinks = nullptr;

void Note(const std::string& what)
{
    if (gWorkerLinks) {
        gWorkerLinks->calls.push_back(what);
    }
}

} // namespace

namespace {

// The hero's motions whose frames live in the 'Anim' of that id.
std::vector<int> HeroMotionsIn(uint32_t animId)
{
    std::vector<int> out;
    for (int m = 0; m < kKivMotionCount; ++m) {
        // A negative set number means the motion has no set, and it must be ruled out before the
        // cast to size_t turns it into a huge index.
        const int16_t set = KivAnimSet_ForMotion(m);
        if (set >= 0 && size_t(set) < kKivAnimSets.size() && kKivAnimSets[size_t(set)].animId == animId) {
            out.push_back(m);
        }
    }
    return out;
}

} // namespace

// Works in two passes: every frame set is reserved at its table offset, then the one shared image
// is added and the sets are filled with frames that refer to it. An unknown slot, a failed
// reservation or a failed heap allocation gives null.
ResourceHandle WorkerArt_MakeSlot(int16_t slot, bool withHero)
{
    if (slot < 0 || slot >= int16_t(kTessukSlots.size())) {
        return nullptr;
    }
    const uint32_t animId = kTessukSlots[size_t(slot)].animId;
    if (ResourceHeap_Find(ResourceType_Make("Anim"), animId, 0, 0)) {
        return ResourceHeap_Find(ResourceType_Make("Anim"), animId, 0, 0); // a slot sharing its file with another
    }
    AnimWriter w;
    std::vector<uint16_t> colours(16);
    for (size_t c = 0; c < colours.size(); ++c) {
        // Each step adds one to all three five-bit colour fields, so the palette is a grey ramp
        // from 0 to 0x3DEF.
        colours[c] = uint16_t(c * 0x0421);
    }
    const uint32_t paletteAt = w.AddPalette(colours);
    const std::vector<int> heroMotions = withHero ? HeroMotionsIn(animId) : std::vector<int>{};
    for (int m : heroMotions) {
        if (!w.ReserveSet(uint32_t(KivAnimSet_Offset(m)), kKivMotionFrames[size_t(m)])) {
            return nullptr;
        }
    }
    // Several motions of a slot may name the same frame set, and only the first of them reserves
    // and fills it. If motions 4 and 9 share one, the call for 9 finds 4 and returns true. The
    // reserving and filling loops must both use this test, or a set would be handled twice.
    auto sharedWithEarlier = [slot](size_t m) {
        for (size_t o = 0; o < m; ++o) {
            if (kTessukMotions[o].slot == slot && kTessukMotions[o].frameSet == kTessukMotions[m].frameSet) {
                return true;
            }
        }
        return false;
    };
    for (size_t m = 0; m < kTessukMotions.size(); ++m) {
        const TessukMotionDef& def = kTessukMotions[m];
        if (def.slot == slot && !sharedWithEarlier(m) && !w.ReserveSet(uint32_t(def.frameSet), def.frames)) {
            return nullptr;
        }
    }
    const int width = 16, height = 40;
    // At four bits a pixel each 0x22 byte holds two pixels of palette index 2, which makes the
    // figure one flat colour, 0x0842.
    std::vector<uint8_t> rows(size_t(FrameCodec_RowBytes(width, 4)) * height, 0x22);
    const uint32_t image = w.AddImage(paletteAt, width, height, 4, FrameCompression::Raw, rows);
    for (size_t m = 0; m < kTessukMotions.size(); ++m) {
        const TessukMotionDef& def = kTessukMotions[m];
        if (def.slot != slot || sharedWithEarlier(m)) {
            continue;
        }
        std::vector<AnimWriterFrame> frames(def.frames);
        for (AnimWriterFrame& f : frames) {
            f.image = image;
            f.points = {{-8, -40}, {-8, -40}, {8, 0}};
        }
        if (!w.AddSet(uint32_t(def.frameSet), 1, 0, true, frames)) {
            return nullptr;
        }
    }
    for (int m : heroMotions) {
        std::vector<AnimWriterFrame> frames(kKivMotionFrames[size_t(m)]);
        for (AnimWriterFrame& f : frames) {
            f.image = image;
            f.points = {{-8, -40}, {-8, -40}, {8, 0}};
        }
        if (!w.AddSet(uint32_t(KivAnimSet_Offset(m)), 1, 0, true, frames)) {
            return nullptr;
        }
    }
    // The block can be allocated only now, because its size is known once all sets and the image
    // are in.
    const std::vector<uint8_t>& bytes = w.Bytes();
    ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Anim"), kTessukSlots[size_t(slot)].animId,
                                          uint32_t(bytes.size()));
    if (h) {
        std::memcpy(ResourceHeap_Data(h), bytes.data(), bytes.size());
    }
    return h;
}

// The worker slots must come first. WorkerArt_MakeSlot returns an 'Anim' that is already in the
// heap as it stands, so a hero file made earlier under the same id would lack the worker's frames.
// The hero loop then makes just those files that no slot has produced.
bool WorkerArt_MakeAll(bool withHero)
{
    for (int16_t slot = 0; slot < int16_t(kTessukSlots.size()); ++slot) {
        if (!WorkerArt_MakeSlot(slot, withHero)) {
            return false;
        }
    }
    if (withHero) {
        for (size_t set = 0; set < kKivAnimSets.size(); ++set) {
            if (!ResourceHeap_Find(ResourceType_Make("Anim"), kKivAnimSets[set].animId, 0, 0) &&
                !HeroArt_MakeSet(int16_t(set))) {
                return false;
            }
        }
    }
    for (uint32_t id = 530; id <= 534; ++id) {
        ByteWriter p;
        p.U32(16);
        for (int c = 0; c < 16; ++c) {
            // Gives each palette its own colours: palette 532, colour 3 is 0x8000 | (2 * 0x0421 +
            // 3) = 0x8845. The lowest field reaches at most 4 + 15 = 19, so it never carries into
            // the next one.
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

// Copies plain values, and keeps the floor line only as a yes or no, so the rows stay readable
// after the worker is deleted.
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

// The base is built from a null map record, so the portal's place and floor height come from the
// arguments, in the same fixed-point units as other objects.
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

// The type is only a tag: code that checks it takes this for the named object, but the C++ class
// stays this one, so it must not be cast to the real class.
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

// The coordinates are 16.16 fixed point and the box stands on the mine's y: a mine at (100, 200)
// gives 95, 195, 105, 200.
ObjectBox FakeMine::GetBoundingBox(int16_t) const
{
    const int16_t wx = int16_t(x >> 16), wy = int16_t(y >> 16);
    return ObjectBox{int16_t(wx - 5), int16_t(wy - 5), int16_t(wx + 5), wy};
}

// The initialisers save the real links before the body overwrites them. Only one instance may live
// at a time, since the destructor sets the shared pointer to null and does not return it to an
// outer instance.
FakeWorkerLinks::FakeWorkerLinks()
    : savedTessuk_(gTessukLinks), savedWheel_(gKivLinks.workWheel), savedSparks_(gKivLinks.sparkSpray)
{
    gWorkerLinks = this;
    gTessukLinks.startWheel = [](GameObject* wheel) {
        Note("wheel start");
        // The type check guards the cast, which relies on every object of this type in these tests
        // being a FakeWorkWheel.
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
    gTessukLinks.gibs = [](Fixed16, Fixed16, int16_t kind, int32_t) { Note("gibs " + std::to_string(kind)); };
    // The field is read at each call, so a test may change the answer after construction.
    gTessukLinks.particleLoad = []() { return gWorkerLinks ? gWorkerLinks->particleLoad : 0; };
    gTessukLinks.chantPuff = [](Fixed16, Fixed16, int32_t) { Note("puff"); };
    gTessukLinks.shimmerBright = []() -> int16_t { return gWorkerLinks ? gWorkerLinks->shimmer : 0; };
    gTessukLinks.bulletInfo = [](const GameObject*, int16_t* kind, int16_t* direction) {
        if (!gWorkerLinks) {
            return false;
        }
        *kind = gWorkerLinks->bulletKind;
        *direction = gWorkerLinks->bulletDirection;
        return true;
    };
    gTessukLinks.torturedAt = [](Fixed16, Fixed16) { return gWorkerLinks && gWorkerLinks->tortured; };
    gKivLinks.sparkSpray = [](Fixed16, Fixed16, int32_t, int16_t count, int16_t, int16_t, int16_t) {
        Note("spark " + std::to_string(count));
    };
}

FakeWorkerLinks::~FakeWorkerLinks()
{
    gWorkerLinks = nullptr;
    // The worker's table goes back whole, but of the hero's links only the two replaced here,
    // leaving the others as they stand. A slot left changed would make the test program's listener
    // report the test as failed.
    gTessukLinks = savedTessuk_;
    gKivLinks.workWheel = savedWheel_;
    gKivLinks.sparkSpray = savedSparks_;
}

ResourceHandle WorkerKit_MakeWheelArt()
{
    AnimWriter w;
    std::vector<uint16_t> colours(16);
    for (size_t c = 0; c < colours.size(); ++c) {
        colours[c] = uint16_t(c * 0x0421);
    }
    const uint32_t paletteAt = w.AddPalette(colours);
    if (!w.ReserveSet(2716, 1) || !w.ReserveSet(2728, 8)) {
        return nullptr;
    }
    const int width = 48, height = 60;
    std::vector<uint8_t> rows(size_t(FrameCodec_RowBytes(width, 4)) * height, 0x33);
    const uint32_t image = w.AddImage(paletteAt, width, height, 4, FrameCompression::Raw, rows);
    // These offsets and frame counts must match the two reservations above. Both sets show the
    // same image in every frame.
    for (const auto& [offset, count] : {std::pair<uint32_t, int>{2716, 1}, {2728, 8}}) {
        std::vector<AnimWriterFrame> frames(static_cast<size_t>(count));
        for (AnimWriterFrame& f : frames) {
            f.image = image;
            f.points = {{-24, -60}, {-24, -60}, {24, 0}};
        }
        if (!w.AddSet(offset, 1, 0, true, frames)) {
            return nullptr;
        }
    }
    ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Anim"), 320, uint32_t(w.Bytes().size()));
    if (h) {
        std::memcpy(ResourceHeap_Data(h), w.Bytes().data(), w.Bytes().size());
    }
    return h;
}

// Matches whole texts, number included: "wheel stop 1" does not count a "wheel stop 0", and "gibs"
// alone finds nothing.
int FakeWorkerLinks::Count(const std::string& what) const
{
    return int(std::count(calls.begin(), calls.end(), what));
}
