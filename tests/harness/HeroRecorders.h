// Recorders of what the hero's world does around him, frame by frame: the sounds played, the events posted, the
// effects that appear and the map manager's change requests.
#pragma once

#include "engine/core/EventBoard.h"
#include "engine/core/GameObject.h"
#include "engine/sound/Sound.h"

#include <cstdint>
#include <set>
#include <vector>

struct RecordedSound
{
    int32_t frame;
    SoundCallRecord call;
};

// Every key-on and sequence call from construction to destruction (one recorder at a time).
class SoundRecorder
{
public:
    SoundRecorder();
    ~SoundRecorder();
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    // Key-ons of the program and note (-1: any note).
    int CountNotes(int16_t program, int16_t note) const;
    std::vector<int32_t> FramesOfNote(int16_t program, int16_t note) const;
    int CountSequence(SoundCallKind kind, int16_t row) const;

    std::vector<RecordedSound> calls;
};

struct RecordedEvent
{
    int32_t frame; // the frame the event was posted in
    Event kind;
    const GameObject* sender;
};

// An object that, updated first in each frame, reads what the frame before posted.
class EventRecorder : public GameObject
{
public:
    EventRecorder();
    void Update() override;
    void OnCameraChange() override {}

    int Count(Event kind, const GameObject* sender) const;
    std::vector<int32_t> Frames(Event kind) const;

    std::vector<RecordedEvent> events;
};

struct RecordedEffect
{
    int32_t frame;
    uint16_t type;
    int32_t id;
    int32_t x, y, scale;
    int16_t layer;
};

// Objects that appear on the object list (polled after each frame), with their place when they are drawn ones.
class EffectRecorder
{
public:
    // Objects that are there already are not effects.
    void Start();
    void Poll(int32_t frame);
    int Count(ObjectType type) const;

    std::vector<RecordedEffect> effects;

private:
    std::set<int32_t> seen_;
};

struct RecordedMapRequest
{
    int32_t frame;
    int16_t level, path, camera, kind;
    uint16_t movie;
    GameObject* mover;
};

// An object that, updated after the hero, records each change the map manager has been asked for.
class MapRequestRecorder : public GameObject
{
public:
    MapRequestRecorder();
    void Update() override;
    void OnCameraChange() override {}

    std::vector<RecordedMapRequest> requests;
};
