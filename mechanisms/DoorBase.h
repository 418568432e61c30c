// Base of the doors the hero walks through and the switches open and close: four states and five operations.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

enum class DoorState : int16_t {
    Open = 0,
    Closed = 1,
    Opening = 2,
    Closing = 3,
};

class DoorBase : public AnimatedObject
{
public:
    DoorBase() : AnimatedObject(0) {}

    void Update() override {}
    // Doors are made again from their records in every camera.
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    virtual int16_t IsOpen() { return state == DoorState::Open ? 1 : 0; }
    virtual void Open()
    {
        if (state != DoorState::Open) {
            state = DoorState::Opening;
        }
    }
    virtual void Close()
    {
        if (state != DoorState::Closed) {
            state = DoorState::Closing;
        }
    }
    virtual void SetOpen() { state = DoorState::Open; }
    virtual void SetClosed() { state = DoorState::Closed; }

    MapRecordId recordId = 0;
    DoorState state = DoorState::Open;
};
