// Birds: perched map birds of one flock (gBirdFlock) that scatter at a noise near the controlled character, and
// birds made by code that fly off, fly to a point or circle one (the bird portal). While any bird lives the
// pigeon ambience plays.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

enum class BirdState : int16_t {
    Perched = 0,
    FlyingOff = 1,
    FlyingTo = 2,
    Circling = 3,
    CirclingPulsing = 4,
};

class Bird : public AnimatedObject
{
public:
    // A map bird of the flock ('Anim' animId); the factory places it after construction.
    Bird(int16_t frameTable, int16_t width, int16_t height, int16_t animId, MapRecordId id, int32_t scale);
    // A bird made by code at a 16.16 point: it flies off at once, outside the flock, without the take-off sound.
    static Bird* BirdAtPoint(int16_t frameTable, int16_t width, int16_t height, int16_t animId, int32_t x, int32_t y,
                             int32_t scale);
    ~Bird() override;

    void Update() override;

    void FlyOff(int16_t immediately);
    void FlyTo(int32_t toX, int32_t toY);
    void Circle(int32_t centreX, int32_t centreY, uint8_t startAngle);
    void CirclePulsing(int32_t centreX, int32_t centreY, uint8_t startAngle);

    int16_t flapCounter = 0;
    int32_t recordId = 0;
    int16_t outsideFlock = 0;
    BirdState state = BirdState::Perched;
    int32_t targetX = 0;
    int32_t targetY = 0;
    int32_t flyToEndFrame = 0;
    uint8_t circleAngle = 0;
    int32_t previousX = 0;
    int32_t previousY = 0;

private:
    Bird(int16_t frameTable, int16_t width, int16_t height, int16_t animId, int32_t scale, bool mapBird);
    void CircleStep(int32_t radiusX);
    bool inFlock_ = false;
};

// Every bird of the flock takes off (at once, or after 10-19 frames); the ambience stops until a bird's next
// update.
void Bird_ScatterAll(int16_t immediately);
// Made at start-up (room for 3); freed at the end.
void Bird_InitFlock();
void Bird_FreeFlock();

extern PtrArray* gBirdFlock;
extern int16_t gBirdAmbiencePlaying;
extern int32_t gBirdTakeOffSoundPlayed;
extern int16_t gBirdPulseRadius;
extern int16_t gBirdPulseStep;
extern int32_t gBirdPulseFrame;
