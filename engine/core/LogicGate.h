// Map-record object that combines up to six switches into an output switch every frame.
#pragma once

#include "engine/core/GameObject.h"

#include <cstddef>

class LogicGate : public GameObject
{
public:
    // record: the whole map record (16-byte header, then the gate's words); a record too short to hold them
    // makes a failed, dead gate.
    LogicGate(const uint8_t* record, size_t recordSize, int32_t recordId);
    ~LogicGate() override;

    void Update() override;
    // Survives level and path changes within one area.
    void OnCameraChange() override;

    // The value the gate writes for its current inputs.
    int32_t Evaluate() const;

    int16_t inputA = 0;
    int16_t inputB = 0;
    int16_t output = 0;
    int16_t inputC = 0;
    int16_t inputD = 0;
    int16_t inputE = 0;
    int16_t inputF = 0;
    uint16_t kind = 0;
    int32_t recordId = 0;
};
