// Button-sequence watcher: persistent, survives every change; the sequences come with the pad input.
#include "frontend/CheatWatcher.h"

#include "engine/core/Engine.h"

CheatWatcher::CheatWatcher() : GameObject(1, 0)
{
    flags |= ObjectFlag::Persistent;
    sequencePosition = 0;
}

CheatWatcher::~CheatWatcher()
{
    if (gCheatWatcher == this) {
        gCheatWatcher = nullptr;
    }
}

void CheatWatcher::Update() {}
