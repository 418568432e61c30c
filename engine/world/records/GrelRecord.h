// The guard's 80-byte map record (the guard spawner's and the locker's records carry the same guard fields).
// Its start point is the record rectangle's left and top.
#pragma once

#include "engine/world/RecordLayout.h"

struct GrelRecord
{
    int16_t scale = 0;         // 0 full, 1 half
    int16_t startKind = 0;     // 0-6: the first brain
    int16_t startWait = 0;     // frames
    int16_t pauseLeftMin = 0;  // pause at a patrol turn facing left, least and most
    int16_t pauseLeftMax = 0;
    int16_t pauseRightMin = 0; // the same facing right
    int16_t pauseRightMax = 0;
    int16_t intruderRule = 0;
    int16_t challengeWait = 0;
    int16_t burstShots = 0;
    int16_t chaseWhenOutOfView = 0;
    int16_t facing = 0; // 0 left, otherwise right
    int16_t alarmReaction = 0;
    int16_t searchWait = 0;
    int16_t chaseWait = 0;
    int16_t group = 0; // the patrol points and bounds of the guard are the records of its group
    int16_t listenTime = 0;
    int16_t grumbleChance = 0;
    int16_t beatChance = 0;
    int16_t foregroundShotWait = 0;
    int16_t wokenBefore = 0;
    // Animations the guard never needs: 0x1 lever, 0x2 lift, 0x4 shoot-towards-screen set, 0x8 'Anim' 344,
    // 0x10 'Anim' 28, 0x40 sleep, 0x80 knocked-forward, 0x100 edge, 0x200 smash, 0x400 beat.
    uint16_t unneededAnims = 0;
    int16_t hearingRange = 0; // blocks

    static constexpr auto Fields()
    {
        using R = GrelRecord;
        return RecordFields(
            RecordField{&R::scale, 16}, RecordField{&R::startKind, 18}, RecordField{&R::startWait, 20},
            RecordField{&R::pauseLeftMin, 22}, RecordField{&R::pauseLeftMax, 24}, RecordField{&R::pauseRightMin, 26},
            RecordField{&R::pauseRightMax, 28}, RecordField{&R::intruderRule, 30},
            RecordField{&R::challengeWait, 32}, RecordField{&R::burstShots, 34},
            RecordField{&R::chaseWhenOutOfView, 42}, RecordField{&R::facing, 44},
            RecordField{&R::alarmReaction, 46}, RecordField{&R::searchWait, 52}, RecordField{&R::chaseWait, 54},
            RecordField{&R::group, 56}, RecordField{&R::listenTime, 58}, RecordField{&R::grumbleChance, 60},
            RecordField{&R::beatChance, 62}, RecordField{&R::foregroundShotWait, 68},
            RecordField{&R::wokenBefore, 70}, RecordField{&R::unneededAnims, 72}, RecordField{&R::hearingRange, 74});
    }
};
