// The game's static sound tables: one row per effect id and one per sequence, bound to each level's data.
#pragma once

#include <cstdint>

#include "engine/resources/ResourceHeap.h"

inline constexpr int kSoundEffectCount = 146;
inline constexpr int kSequenceCount = 144;

// Effect ids with a name; the other rows are used by number.
struct SfxId
{
    enum : int16_t {
        BombTick = 2,
        CountdownTick = 3,
        PossessZap = 17,
        BulletHit = 23,
        Swipe = 28,
        LiftStop = 30,
        LiftWheel = 31,
        Alarm = 38,
        Crunch = 47,
        ElectricHum = 48,
        Zap = 49,
        MenuTick = 52,
        MetalClank = 57,
        BodyHit = 64,
        LcdTick = 73,
        DeathFade = 79,
        Swell = 84,
    };
};

// Sequence rows of the shared sounds; rows 33-143 are the levels' music pieces.
struct SeqId
{
    enum : int16_t {
        OptionsAmbience = 0,
        MinesAmbience = 1,
        SkellionAmbience = 2,
        VorskAmbience = 3,
        YalloAmbience = 4,
        BrewAmbience = 5,
        BoneAmbience = 6,
        BarracksAmbience = 7,
        CindreAmbience = 8,
        Gun = 9,
        Ohm = 10,
        TessukOhm = 11,
        Scratch = 12,
        Panting = 13,
        GrelBomb = 14,
        GrelBomb2 = 15,
        Oops = 16,
        Pigeons = 17,
        StopIt = 18,
        Wheel = 19,
        SkellionRally = 20,
        Patrol = 21,
        Sleeping = 22,
        OnChain = 23,
        BrakSleep = 24,
        SkellionPant = 25,
        Zubbles = 26,
        Mystery1 = 27,
        Mystery2 = 28,
        Negative1 = 29,
        Negative3 = 30,
        Positive1 = 31,
        Positive9 = 32,
    };
};

// One effect: the note of a program in a bank of the level's bank list. Pitches are in 1/128 of a semitone;
// a range of 0..0 plays the note unchanged.
struct SoundEffectDef
{
    int8_t bankIndex;
    int8_t program;
    int8_t note;
    int8_t defaultVolume;
    int16_t pitchMin;
    int16_t pitchMax;
};

// One sequence: found by the 'Seq ' id of its file name in the level's bundle; opened on first play.
struct SequenceTableRow
{
    const char* fileName;
    uint32_t resourceId; // computed from the file name on the first load
    int8_t bankIndex;
    int8_t volume;
    int16_t openNumber;  // sequencer slot, -1 while closed
    ResourceHandle data; // null when the current bundle lacks it
};

extern const SoundEffectDef kSoundEffectTable[kSoundEffectCount];
extern SequenceTableRow gSequenceTableRows[kSequenceCount];
