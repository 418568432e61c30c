// Falling pebbles: a decoration of four tiny pebbles dripping from a ledge at random intervals; each falls,
// bounces once on the floor and falls through. Lives while its camera is current.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/render/SpriteAnim.h"
#include "engine/world/MapRecord.h"

#include <array>
#include <cstdint>

inline constexpr std::array<int32_t, 4> PebbleFrameTables = {204, 180, 192, 204};
inline constexpr std::array<int16_t, 4> PebbleIntervals = {5, 10, 30, 5};

class FallingPebbles : public GameObject
{
public:
    static constexpr int kPebbles = 4;
    struct PebbleState
    {
        enum : int16_t { Idle = 0, Falling = 1, Bounced = 2 };
    };

    FallingPebbles(MapRecord record, MapRecordId id);
    ~FallingPebbles() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;

    struct Pebble
    {
        int16_t state = PebbleState::Idle;
        int32_t x = 0, y = 0, vy = 0; // 16.16
        SpriteAnim anim;
        bool ready = false;
    };

    int16_t pointX = 0;
    int16_t pointY = 0;
    int32_t recordId = -1;
    int32_t nextDrop = 0;
    int32_t scale = 0x10000;
    int16_t level = 0;
    int16_t path = 0;
    Pebble pebbles[kPebbles];

private:
    bool onDrawList_ = false;
};
