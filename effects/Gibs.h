// Body parts of a creature or machine torn apart: a main part and four smaller parts flying in three
// dimensions. Depth changes each part's scale, so the parts fly toward the viewer, bounce off a plane in front
// of the screen and recede. Lives 91 frames.
#pragma once

#include "engine/core/AnimatedObject.h"

#include <cstdint>

enum class GibsKind : uint16_t {
    Hero = 0,
    Grel = 1,
    Skellion = 2,
    Tessuk = 3,
    TessukSecondLook = 4,
    Metal = 5,
    MorbathPlain = 6,
    MorbathTumbo = 7,
    MorbathKalvon = 8,
    MorbathDrusk = 9,
    Zubble = 10,
};

inline constexpr int kGibsKindCount = 11;

struct GibsRow
{
    int32_t mainFrames;
    int32_t firstPartFrames;  // parts 0 and 1
    int32_t secondPartFrames; // parts 2 and 3
    int16_t width, height;
    uint32_t animId;
};

extern const GibsRow kGibsTable[kGibsKindCount];

// (table byte − 128) / 16 as 16.16 times the scale, from gRandomTable: [−8.0, 8.0) at full scale.
int32_t Gibs_RandomSpeed(int32_t scale);

class Gibs : public AnimatedObject
{
public:
    // x, y, vx, vy: 16.16; the scale must be 1.0 or 0.5.
    Gibs(GibsKind kind, int32_t x, int32_t y, int32_t vx, int32_t vy, int32_t scale, int16_t halfSize);
    ~Gibs() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;

    struct Part
    {
        int32_t x, y, z, vx, vy, vz; // 16.16
        SpriteAnim sprite;
    };

    // 100 / (z + 100), halved with the half-size flag.
    int32_t ScaleAt(int32_t depth) const;

    GibsKind kind = GibsKind::Grel;
    int32_t z = 0;
    int32_t vz = 0;
    int32_t endFrame = 0;
    int16_t halfSize = 0;
    int16_t partCount = 0;
    Part parts[4];
};
