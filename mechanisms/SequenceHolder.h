// A holder of a position, two values and a drawing script, doing nothing each frame. Nothing makes one.
#pragma once

#include "engine/core/GameObject.h"

#include <cstdint>

inline constexpr int kSequenceScriptCount = 8;
// Entry 0 is null; 5 and 6 are the same script. Nothing reads the bytes.
extern const uint8_t* const SequenceScripts[kSequenceScriptCount];

class SequenceHolder : public GameObject
{
public:
    // x, y: 16.16; a script index outside the table holds no script.
    SequenceHolder(uint16_t scriptIndex, int32_t x, int32_t y, int16_t value, int32_t secondValue);
    ~SequenceHolder() override;

    void OnCameraChange() override {}

    void GetPosition(int32_t* outX, int32_t* outY) const;
    void SetPosition(int32_t x, int32_t y);
    const uint8_t* GetScript() const { return script; }
    void SetScript(uint16_t index);
    int16_t GetValue() const { return value; }
    void SetValue(int16_t v) { value = v; }
    int32_t GetSecondValue() const { return secondValue; }
    void SetSecondValue(int32_t v) { secondValue = v; }

    uint16_t scriptIndex = 0;
    uint16_t previousScriptIndex = 0;
    int32_t x = 0;
    int32_t y = 0; // held 65.0 above the given y
    int16_t value = 0;
    int32_t secondValue = 0;
    uint16_t red = 64;
    uint16_t green = 64;
    uint16_t blue = 64;
    int32_t step = 6553; // 0.1
    int32_t zero = 0;
    const uint8_t* script = nullptr;
    const uint8_t* cursor = nullptr;

private:
    bool onDrawList_ = false;
};
