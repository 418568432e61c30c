/*
 * Collects sounds, events, new objects and map requests, each stamped with a frame, for tests to
 * count afterwards. Sounds arrive through the gSoundObserver callback. The event and map recorders
 * are game objects that do their reading in Update, so their place in the update order decides
 * what they see. EffectRecorder is driven by the test, with Start first and then Poll after each
 * frame.
 */
#include "tests/harness/HeroRecorders.h"

#include "engine/core/AnimatedObject.h"
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"

namespace {

// The observer is a plain function with no object of its own, so it finds the recorder here. A
// second recorder would take over from the first.
SoundRecorder* gRecorder = nullptr;

void Observe(const SoundCallRecord& call)
{
    if (gRecorder) {
        gRecorder->calls.push_back({gFrameCounter, call});
    }
}

} // namespace

SoundRecorder::SoundRecorder()
{
    gRecorder = this;
    gSoundObserver = &Observe;
}

SoundRecorder::~SoundRecorder()
{
    gSoundObserver = nullptr;
    gRecorder = nullptr;
}

int SoundRecorder::CountNotes(int16_t program, int16_t note) const
{
    return int(FramesOfNote(program, note).size());
}

std::vector<int32_t> SoundRecorder::FramesOfNote(int16_t program, int16_t note) const
{
    std::vector<int32_t> out;
    for (const RecordedSound& s : calls) {
        // Any negative note matches all notes of the program.
        if (s.call.kind == SoundCallKind::KeyOn && s.call.program == program && (note < 0 || s.call.note == note)) {
            out.push_back(s.frame);
        }
    }
    return out;
}

int SoundRecorder::CountSequence(SoundCallKind kind, int16_t row) const
{
    int n = 0;
    for (const RecordedSound& s : calls) {
        // For sequence calls the row is compared with the call's program field.
        n += s.call.kind == kind && s.call.program == row;
    }
    return n;
}

EventRecorder::EventRecorder() : GameObject(1, 0)
{
    flags |= ObjectFlag::Persistent;
}

void EventRecorder::Update()
{
    for (int16_t k = 0; k < kEventKindCount; ++k) {
        if (const GameObject* sender = EventBoard_Get(k)) {
            // The board is read one frame after the posting, hence the minus one: an event read in
            // frame 12 is stamped 11.
            events.push_back({gFrameCounter - 1, Event(k), sender});
        }
    }
}

int EventRecorder::Count(Event kind, const GameObject* sender) const
{
    int n = 0;
    for (const RecordedEvent& e : events) {
        // A null sender counts the event from anyone.
        n += e.kind == kind && (!sender || e.sender == sender);
    }
    return n;
}

std::vector<int32_t> EventRecorder::Frames(Event kind) const
{
    std::vector<int32_t> out;
    for (const RecordedEvent& e : events) {
        if (e.kind == kind) {
            out.push_back(e.frame);
        }
    }
    return out;
}

void EffectRecorder::Start()
{
    // Only the known ids are forgotten; effects already recorded stay in the list.
    seen_.clear();
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        if (auto* o = static_cast<GameObject*>(gObjectList->items[i])) {
            seen_.insert(o->id);
        }
    }
}

void EffectRecorder::Poll(int32_t frame)
{
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        // insert reports false for an id already known, so each object is recorded once, at the
        // first poll that finds it. One that comes and goes between two polls is missed.
        if (!o || !seen_.insert(o->id).second) {
            continue;
        }
        RecordedEffect e{frame, o->type, o->id, 0, 0, 0, 0};
        // Other objects have no position to read and keep zeros in these fields.
        if (o->Has(ObjectFlag::Animated)) {
            const auto* a = static_cast<const AnimatedObject*>(o);
            e.x = a->x;
            e.y = a->y;
            e.scale = a->scale;
            e.layer = a->anim.layer;
        }
        effects.push_back(e);
    }
}

int EffectRecorder::Count(ObjectType type) const
{
    int n = 0;
    for (const RecordedEffect& e : effects) {
        n += e.type == uint16_t(type);
    }
    return n;
}

MapRequestRecorder::MapRequestRecorder() : GameObject(1, 0)
{
    flags |= ObjectFlag::Persistent;
}

void MapRequestRecorder::Update()
{
    const MapManager& m = gMapManager;
    // Adds a row in each update while a request is pending, so one that stays pending for three
    // updates gives three rows.
    if (m.pending) {
        requests.push_back(
            {gFrameCounter, m.nextLevel, m.nextPath, m.nextCamera, m.transitionKind, m.movieId, m.mover});
    }
}
