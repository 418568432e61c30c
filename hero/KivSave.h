// The layouts of the hero's records: his 216-byte quick-save record (written by Kiv::WriteSaveRecord, read by
// Kiv_Restore) and the placement that Kiv::BeginRestoreFromRecord copies out of a stored 588-byte record.
#pragma once

#include "engine/state/CreatureSaveHeader.h"

#include <array>

// The place and footing are the creatures' header parts; his picture keeps his layers between its fields.
struct KivSaveRecord
{
    uint16_t type = 0;
    CreaturePlace place;
    int16_t layer = 0;
    int16_t red = 0;
    int16_t green = 0;
    int16_t blue = 0;
    int16_t facesLeft = 0;
    int16_t motion = 0;
    int16_t frame = 0;
    int16_t delay = 0;
    uint8_t animLayer = 0;
    uint8_t visible = 0;
    uint8_t drawable = 0;
    CreatureFooting footing;
    int32_t platform = -1; // original id
    int16_t dead = 0;
    int16_t invisible = 0;
    uint8_t controlled = 0;
    int32_t airDrag = 0;
    int32_t deathWord = 0;
    int32_t subState = 0; // the sub-state's 16 bits, not sign-extended
    int32_t motionTimer = 0;
    int32_t stepTimer = 0;
    int32_t healFrame = 0;
    int16_t mood = 0;
    int16_t pendingVoice = 0;
    int32_t pendingVoiceFrame = 0;
    int32_t powerExpiry = 0;
    uint8_t throwableCount = 0;
    uint8_t dying = 0;
    uint8_t destroyerPower = 0;
    uint8_t invisibilityPower = 0;
    uint16_t latchedInput = 0; // recorded bits
    uint16_t latchedReleased = 0;
    int16_t hitMotion = -1;
    int32_t motionFrames = 0; // frames since the motion began
    // Original ids of the fade, iris, sparkle swarm, chant target, held item, pull ring, pick-up target and wheel.
    std::array<int32_t, 8> links{};
    int32_t invisibilityEnd = 0;
    int16_t chantReleased = 0;
    int16_t invisibilityDuration = 0;
    uint8_t storyStonePos = 0;
    int32_t storyStoneType = 0;
    std::array<int16_t, 5> storyStoneWords{};
    std::array<int16_t, 5> reservedWords{};
    int16_t brewReady = 0;
    int16_t travelLevel = 0;
    int16_t travelPath = 0;
    int16_t travelCamera = 0;
    int16_t travelWellId = 0;
    uint8_t throwDirection = 0;
    int16_t portalJumpStep = 0;
    int32_t portal = -1; // original id
    // Bits 0-11: kivFlags bit by bit (see KivSave.cpp), 12 teleporting, 13 level 7 visited, 14 level 11 visited,
    // 15 shadow shown.
    uint16_t bits = 0;
    // Bit 0: the shadow placed by the box bottom; the writer keeps the other bits as the buffer has them.
    uint16_t shadowBits = 0;

    static constexpr auto Fields()
    {
        using R = KivSaveRecord;
        return RecordFields(
            RecordField{&R::type, 0}, RecordField{&R::place, 4}, RecordField{&R::layer, 28}, RecordField{&R::red, 30},
            RecordField{&R::green, 32}, RecordField{&R::blue, 34}, RecordField{&R::facesLeft, 36},
            RecordField{&R::motion, 38}, RecordField{&R::frame, 40}, RecordField{&R::delay, 42},
            RecordField{&R::animLayer, 44}, RecordField{&R::visible, 45}, RecordField{&R::drawable, 46},
            RecordField{&R::footing, 48}, RecordField{&R::platform, 60}, RecordField{&R::dead, 64},
            RecordField{&R::invisible, 66}, RecordField{&R::controlled, 68}, RecordField{&R::airDrag, 72},
            RecordField{&R::deathWord, 76}, RecordField{&R::subState, 80}, RecordField{&R::motionTimer, 84},
            RecordField{&R::stepTimer, 88}, RecordField{&R::healFrame, 92}, RecordField{&R::mood, 96},
            RecordField{&R::pendingVoice, 98}, RecordField{&R::pendingVoiceFrame, 100},
            RecordField{&R::powerExpiry, 104}, RecordField{&R::throwableCount, 108}, RecordField{&R::dying, 109},
            RecordField{&R::destroyerPower, 110}, RecordField{&R::invisibilityPower, 111},
            RecordField{&R::latchedInput, 112}, RecordField{&R::latchedReleased, 114}, RecordField{&R::hitMotion, 116},
            RecordField{&R::motionFrames, 120}, RecordField{&R::links, 124}, RecordField{&R::invisibilityEnd, 156},
            RecordField{&R::chantReleased, 160}, RecordField{&R::invisibilityDuration, 162},
            RecordField{&R::storyStonePos, 164}, RecordField{&R::storyStoneType, 168},
            RecordField{&R::storyStoneWords, 172}, RecordField{&R::reservedWords, 182}, RecordField{&R::brewReady, 192},
            RecordField{&R::travelLevel, 194}, RecordField{&R::travelPath, 196}, RecordField{&R::travelCamera, 198},
            RecordField{&R::travelWellId, 200}, RecordField{&R::throwDirection, 202},
            RecordField{&R::portalJumpStep, 204}, RecordField{&R::portal, 208}, RecordField{&R::bits, 212},
            RecordField{&R::shadowBits, 214});
    }
};

// Where a stored record puts him (KivMotion::Restore): bytes 548-587 of it.
// The words of the quick-save block's world part that the hero reads and writes: the level saved, the continue
// point he starts again at, and where the controlled character stood (x and the bottom of its box in whole
// units, and 1 at full scale).
struct QuikSaveWorldPlace
{
    int16_t level = 0;
    int16_t continuePoint = 0;
    int16_t x = 0;
    int16_t bottom = 0;
    int16_t fullScale = 0;

    static constexpr auto Fields()
    {
        using R = QuikSaveWorldPlace;
        return RecordFields(RecordField{&R::level, 4}, RecordField{&R::continuePoint, 10}, RecordField{&R::x, 12},
                            RecordField{&R::bottom, 14}, RecordField{&R::fullScale, 16});
    }
};
// The place of the world part of gQuikSaveBlock.
QuikSaveWorldPlace Kiv_SavedPlace();

struct KivPlacementRecord
{
    int32_t x = 0; // whole units
    int32_t y = 0;
    int16_t level = 0;
    int16_t path = 0;
    int16_t camera = 0;
    uint8_t lineType = 0;
    uint8_t facing = 0; // bit 0: faces left
    int16_t frame = 0;
    int16_t subState = 0;
    int32_t motionTimer = 0;

    static constexpr auto Fields()
    {
        using R = KivPlacementRecord;
        return RecordFields(RecordField{&R::x, 548}, RecordField{&R::y, 552}, RecordField{&R::level, 564},
                            RecordField{&R::path, 566}, RecordField{&R::camera, 568}, RecordField{&R::lineType, 570},
                            RecordField{&R::facing, 572}, RecordField{&R::frame, 576}, RecordField{&R::subState, 580},
                            RecordField{&R::motionTimer, 584});
    }
};
