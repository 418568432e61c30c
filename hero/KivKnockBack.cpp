// The hero knocked back: what every wall, hit and shake does to him before his knock-back motion runs.
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "hero/Kiv.h"
#include "hero/KivLinks.h"

void Kiv::KnockBack(bool voice, bool request)
{
    if (gControlledCharacter != this && health > 0) {
        return; // his body waits while the creature he steers lives on
    }
    Sound_StopSequence(SeqId::Ohm);
    if (GameObject* swarm = gObjectIds ? gObjectIds->Find(sparkleSwarmId) : nullptr; swarm && gKivLinks.disperseSwarm) {
        gKivLinks.disperseSwarm(swarm);
    }
    sparkleSwarmId = -1;
    if (GameObject* wheel = gObjectIds ? gObjectIds->Find(workWheelId) : nullptr; wheel && gKivLinks.workWheel) {
        gKivLinks.workWheel(wheel, 1);
    }
    workWheelId = -1;
    x -= vx;
    CheckCameraEdge(1);
    vx = 0;
    if (vy < 0) {
        vy = 0;
    }
    if (voice) {
        Kiv_PlayVoice(9, 0, int16_t(Math_Random(-127, 127)), this);
        Kiv_PlayMoveSound(13, 0, 0, this);
    }
    currentMotion = KivMotion::KnockBack;
    if (request) {
        pendingVoice = 5;
        pendingVoiceFrame = gFrameCounter + 27;
    }
    if (GameObject* item = gObjectIds ? gObjectIds->Find(heldThrowableId) : nullptr) {
        if (gKivLinks.consumeThrowable) {
            gKivLinks.consumeThrowable(item);
        }
        heldThrowableId = -1;
        ++throwableCount;
    }
}
