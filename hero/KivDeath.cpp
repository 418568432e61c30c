// The hero's deaths (the deadly drop, the smash, the gas, the Zubble's catch and every other fatal hit), the death
// sequence that ends in the quick load, the story stones and the morph into the destroyer form and back.
#include "PSXEmu/ByteReader.h"
#include "effects/IrisFade.h"
#include "effects/RisingOrb.h"
#include "effects/ScreenFade.h"
#include "effects/ScreenShake.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/input/PadInput.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/services/FrontEndServices.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/QuikSave.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "engine/world/records/StoryStoneRecord.h"
#include "frontend/movie/MovieObject.h"
#include "hero/Kiv.h"
#include "hero/KivLinks.h"
#include "hero/KivSave.h"

#include <algorithm>
#include <new>

// The voices that the story stone hum plays on, kept from the state that starts it until StopHum.
// Zero means that there are none.
uint32_t gStoryStoneHumVoices = 0;

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint32_t kIrisAnimId = 316;
// These go into resource slots 25, 26 and 27, in this order.
constexpr uint32_t kVantaxisAnimIds[3] = {117, 121, 355};
constexpr int16_t kVantaxisFirstSlot = 25;
// About 0.008 of full scale. The shrinking step of M_Dead lasts some 31 updates, so a full-size
// hero ends at about three quarters of his size.
constexpr int32_t kShrinkPerFrame = 524;

// Objects are kept by id and looked up anew on each update, as they may be gone by then. The
// result is null for an unknown id and for an object of another type; the callers take a missing
// fade or iris as finished.
template <typename T> T* FindObject(int32_t id)
{
    return gObjectIds ? dynamic_cast<T*>(gObjectIds->Find(id)) : nullptr;
}

void MarkDead(GameObject* object)
{
    if (object) {
        object->flags |= ObjectFlag::Dead;
    }
}

void StopHum()
{
    Sound_StopVoices(gStoryStoneHumVoices);
    // Cleared so that a second call cannot stop voices that other sounds have taken over. The
    // spotlit stone does come through here twice.
    gStoryStoneHumVoices = 0;
}

} // namespace

// The common entry to the death sequence: it undoes what he had running, takes control back from a
// creature and starts M_Dead at its first step. The motion handlers call it when their animation
// is over.
void Kiv::Die()
{
    if (GameObject* fader = gObjectIds ? gObjectIds->Find(faderId) : nullptr) {
        if (!fader->Has(ObjectFlag::Dead) && gKivLinks.restoreFaderNow) {
            gKivLinks.restoreFaderNow(fader);
        }
        faderId = -1;
    }
    // A creature he steered lets go: the pad comes back to him for the restart.
    if (gControlledCharacter && gControlledCharacter != this) {
        // The pointer may outlive its object, so it is checked before use. Control is handed back
        // in either case.
        if (GameObject_IsLive(gControlledCharacter) && gControlledCharacter->Has(ObjectFlag::IsCreature)) {
            static_cast<Creature*>(gControlledCharacter)->OnReleased();
        }
        ControlledCharacter_HandBack();
    }
    // From now on IsImmune turns hits away, unless the Dead flag is set, so the sequence is not
    // restarted by another blow.
    kivFlags |= KivFlag::Dying;
    creatureFlags &= uint16_t(~CreatureFlag::ClassBit1); // the pending hit
    currentMotion = KivMotion::Dead;
    motionTimer = 0;
    health = 0;
    Music_Request(MusicMood::Death, this, 1, 0);
}

// Goes to the Dying motion first. M_Dying lets the fall be heard and then calls Die, which is
// where the fader is restored and control handed back.
void Kiv::DieFromDrop()
{
    kivFlags |= KivFlag::Dying;
    currentMotion = KivMotion::Dying;
    motionTimer = 0;
    health = 0;
    Music_Request(MusicMood::None, this, 1, 0);
}

// He is as good as dead but stays in ZubbleHeld until ReleasedByZubble sets subState to 1;
// M_ZubbleHeld acts on that at its next update.
void Kiv::CaughtByZubble()
{
    if (GameObject* fader = gObjectIds ? gObjectIds->Find(faderId) : nullptr) {
        if (!fader->Has(ObjectFlag::Dead) && gKivLinks.restoreFaderNow) {
            gKivLinks.restoreFaderNow(fader);
        }
        faderId = -1;
    }
    kivFlags |= KivFlag::Dying;
    currentMotion = KivMotion::ZubbleHeld;
    subState = 0;
    health = 0;
    Music_Request(MusicMood::Death, this, 1, 0);
    floorLine = nullptr;
}

void Kiv::ReleasedByZubble()
{
    subState = 1;
}

void Kiv::EndVantaxis(int16_t used)
{
    anim.flags |= AnimFlag::Animate | AnimFlag::Visible;
    creatureFlags |= CreatureFlag::MotionChanged;
    currentMotion = KivMotion::MorphBack;
    // Gives M_MorphBack one update of waiting before it looks at the Ended flag.
    motionTimer = 1;
    if (used) {
        // Zero tells M_MorphBack to free the morph animations at the end; any other value keeps
        // them loaded.
        powerExpiry = 0;
    }
}

void Kiv::LoadVantaxisAnims()
{
    for (int16_t i = 0; i < 3 && kVantaxisFirstSlot + i < resources.count; ++i) {
        // Filled slots are skipped, so calling this again takes no resource twice, and a slot that
        // stayed empty is tried again.
        if (!resources.items[kVantaxisFirstSlot + i]) {
            resources.items[kVantaxisFirstSlot + i] = ResourceHeap_Find(kAnim, kVantaxisAnimIds[i], 1, 0);
        }
    }
}

void Kiv::FreeVantaxisAnims()
{
    for (int16_t i = 0; i < 3 && kVantaxisFirstSlot + i < resources.count; ++i) {
        if (resources.items[kVantaxisFirstSlot + i]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[kVantaxisFirstSlot + i]));
            // An emptied slot guards against a second release and lets LoadVantaxisAnims fill it
            // again.
            resources.items[kVantaxisFirstSlot + i] = nullptr;
        }
    }
}

// The first slot answers for all three, since they are loaded and freed together.
bool Kiv::HasVantaxisAnims() const
{
    return kVantaxisFirstSlot < resources.count && resources.items[kVantaxisFirstSlot];
}

// stepTimer must be set before this is called, because the orb's time is counted from it: 15 to 22
// frames later, or 60 to 67 after a deadly drop. The orb appears from 32 units left to 31 right of
// him and 15 to 24 below.
void Kiv::SpawnRisingOrb(int16_t withSound)
{
    const int32_t r0 = gRandomTable[gRandomIndex++];
    const int32_t r1 = gRandomTable[gRandomIndex++];
    const int32_t r2 = gRandomTable[gRandomIndex++];
    const bool drop = currentRecord && currentRecord.type() == MapRecordType::DeadlyDrop;
    new (std::nothrow) RisingOrb(x + ((r1 % 64) - 32) * 65536, y + ((r0 % 10) + 15) * 65536,
                                 stepTimer + (r2 % 8) + (drop ? 60 : 15), withSound, scale);
}

void Kiv::SaveAtLevelStart()
{
    // The level is marked as checked after all these conditions hold, so until he stands still,
    // alive and in control this is simply tried again.
    if (levelStartChecked == gMapManager.level || gMapManager.level < 0 || gAttractMode || health <= 0 ||
        (kivFlags & KivFlag::Dying) || gControlledCharacter != this || !IsStanding() || QuikSave_LoadPending()) {
        return;
    }
    levelStartChecked = gMapManager.level;
    if (!QuikSave_CheckBlock(gQuikSaveBlock) && Kiv_SavedPlace().level == gMapManager.level) {
        return; // a save of this level is there already
    }
    SaveAtContinuePoint();
}

void Kiv::M_Dying()
{
    anim.flags &= uint16_t(~AnimFlag::Animate);
    if (motionTimer == 0) {
        airDrag = 0;
        deathWord = 0;
        vx = vy = 0;
        // With the start at frame F, the sounds follow at F + 60 and F + 66 and Die at F + 90. The
        // sounds compare for equality, so each belongs to exactly one frame.
        stepTimer = gFrameCounter + 90;
        motionTimer = 1;
        return;
    }
    if (stepTimer == gFrameCounter + 30) {
        Sound_PlaySequenceStereo(SeqId::Gun, 1, 65, 65);
    }
    if (stepTimer == gFrameCounter + 24) {
        Sfx_Play(SfxId::BodyHit, 85, kFixedOne);
        new (std::nothrow) ScreenShake(1, 0);
    }
    if (gFrameCounter >= stepTimer) {
        Die();
    }
}

void Kiv::M_Smash()
{
    EventBoard_Post(Event::Noise, this);
    EventBoard_Post(Event::SuspiciousNoise, this);
    // Frame 0 can last for several updates; the start frame keeps the crash from being repeated
    // long after the motion began.
    if (anim.frameIndex == 0 && gFrameCounter - motionStartFrame <= 1) {
        Sfx_Play(SfxId::BodyHit, 85, kFixedOne);
        Sound_PlaySequenceStereo(SeqId::Gun, 1, 95, 95);
        new (std::nothrow) ScreenShake(1, 0);
    }
    // Here motionTimer is a frame number to wait for, not a countdown as in M_GasDeath. Zero means
    // no wait beyond the animation.
    if (LastFrame() && gFrameCounter >= motionTimer) {
        Die();
    }
}

void Kiv::M_GasDeath()
{
    static constexpr int16_t kCoughFrames[3] = {0, 9, 28};
    static constexpr int16_t kCoughPitches[3] = {128, 384, 640};
    for (int i = 0; i < 3; ++i) {
        if (anim.frameIndex == kCoughFrames[i]) {
            Sfx_PlayPitched(81, 127, kCoughPitches[i], kFixedOne);
        }
    }
    if (anim.frameIndex == 32) {
        Kiv_PlayMoveSound(6, 80, 0, this);
    } else if (anim.frameIndex == 50) {
        Kiv_PlayMoveSound(6, 100, -200, this);
    } else if (anim.frameIndex == 53) {
        Kiv_PlayMoveSound(6, 50, -200, this);
    }
    if (LastFrame()) {
        if (motionTimer == 0) {
            Die();
        } else {
            --motionTimer;
        }
    }
}

void Kiv::M_ZubbleHeld()
{
    if (subState == 1) {
        currentMotion = KivMotion::Dead;
        // Joins M_Dead at step 2: the HeroDied event, the orbs and the shrinking of the earlier
        // steps are left out, and the fade follows after 60 frames.
        motionTimer = 2;
        stepTimer = gFrameCounter + 60;
        return;
    }
    EventBoard_Post(Event::HeroDying, this);
}

// motionTimer is the step number: 0 starts, 1 shrinks and darkens him among rising orbs, 2 waits,
// 3 starts the fade, 4 waits until it is done, and 5 loads the last save. stepTimer holds the
// frame at which a timed step ends.
void Kiv::M_Dead()
{
    auto* fade = FindObject<ScreenFade>(fadeId);
    auto* iris = FindObject<IrisFade>(irisId);
    anim.flags &= uint16_t(~AnimFlag::Animate);
    // Done on every update, so a lift he died on cannot carry the body away. The id of a platform
    // that is gone is dropped.
    if (platformId != -1) {
        Platform* platform = Platform_FromId(platformId);
        if (!platform) {
            platformId = -1;
        } else if (platform->type == uint16_t(ObjectType::Lift)) {
            if (gKivLinks.liftSetVelocity) {
                gKivLinks.liftSetVelocity(platform, 0, 0, 0);
            } else {
                platform->vx = platform->vy = 0;
            }
        }
    }
    switch (motionTimer) {
    case 0:
        EventBoard_Post(Event::HeroDied, this);
        EventBoard_Post(Event::HeroDying, this);
        airDrag = deathWord = 0;
        vx = vy = 0;
        latchedInput = 0;
        motionTimer = 1;
        stepTimer = gFrameCounter + 30;
        SpawnRisingOrb(1);
        break;
    case 1:
        EventBoard_Post(Event::HeroDying, this);
        if (gFrameCounter % 4 == 0) {
            SpawnRisingOrb(0);
        }
        scale = std::max(0, scale - kShrinkPerFrame);
        anim.scale = scale;
        red = int16_t(std::max(0, red - 2));
        green = int16_t(std::max(0, green - 2));
        blue = int16_t(std::max(0, blue - 2));
        if (gFrameCounter > stepTimer) {
            const bool drop = currentRecord && currentRecord.type() == MapRecordType::DeadlyDrop;
            // A deadly drop waits longer because its orbs are also timed 45 frames later.
            stepTimer = gFrameCounter + (drop ? 105 : 60);
            motionTimer = 2;
            Music_Request(MusicMood::Death, this, 1, 0);
        }
        break;
    case 2:
        EventBoard_Post(Event::HeroDying, this);
        if (gFrameCounter > stepTimer) {
            motionTimer = 3;
        }
        break;
    case 3: {
        EventBoard_Post(Event::HeroDying, this);
        // The old fade is retired before its id is overwritten, as nothing could find it
        // afterwards.
        MarkDead(fade);
        auto* next = new (std::nothrow) ScreenFade(40, 1, 0, 8, 2);
        fadeId = next ? next->id : -1;
        MarkDead(iris);
        irisId = -1;
        motionTimer = 4;
        break;
    }
    case 4:
        EventBoard_Post(Event::HeroDying, this);
        // A fade that could not be made counts as done, so that the restart still comes.
        if ((!fade || fade->done) && pendingLoads == 0) {
            // The dark screen and the absence of pending loads come first. Then he lets go of the
            // platform and the floor line, before the load changes the world around them.
            LeavePlatform();
            floorLine = nullptr;
            stepTimer = gFrameCounter + 8;
            motionTimer = 5;
        }
        break;
    case 5:
        // Posted on each update of the short wait, so that other objects can see the reset before
        // the load takes place.
        EventBoard_Post(Event::Reset, this);
        if (gFrameCounter > stepTimer) {
            // The iris is centred on the saved place, where he will stand after the load, and not
            // on where he died.
            const QuikSaveWorldPlace place = Kiv_SavedPlace();
            IrisFade_Spawn(place.x * 65536, place.bottom * 65536, place.fullScale ? kFixedOne : 0x8000, 0, 1, 1);
            QuikSave_Load();
            gStopUpdatePass = 1; // the load deleted objects of this pass
        }
        break;
    default:
        break;
    }
}

// subState leads through two routes. A plain stone goes 0, 1, 2, 3: iris, movie, iris back. A
// spotlit one goes 0, 1, then between 4 and 5 for each camera, then 6, 7 and 3. Both end in state
// 3, which frees what state 0 took.
void Kiv::M_StoryStone()
{
    auto* iris = FindObject<IrisFade>(irisId);
    auto* fade = FindObject<ScreenFade>(fadeId);
    const bool fadeDone = !fade || fade->done;
    switch (subState) {
    case 0: {
        if (!(anim.flags & AnimFlag::Ended)) {
            return;
        }
        // The record first: without one nothing is started that would have to be undone.
        const int32_t wx = x >> 16, wy = y >> 16;
        MapRecord stone = gPathData ? gPathData->FindRecordOfTypeAt(Units(wx), Units(wy), Units(wx), Units(wy),
                                                                    MapRecordType::StoryStone)
                                    : MapRecord{};
        if (!stone && gPathData) {
            stone = gPathData->FindRecordOfTypeAt(Units(wx), Units(wy), Units(wx), Units(wy),
                                                  MapRecordType::SpotlitStoryStone);
        }
        if (!stone) {
            currentMotion = KivMotion::StoryStoneEnd;
            return;
        }
        ResourceHeap_Find(kAnim, kIrisAnimId, 1, 0);
        IrisFade* closing = IrisFade_Spawn(x, y, scale, 1, 0, 0);
        if (closing) {
            closing->anim.flags = uint16_t((closing->anim.flags & ~AnimFlag::FlipX) | (anim.flags & AnimFlag::FlipX));
        }
        irisId = closing ? closing->id : -1;
        subState = 1;
        Sfx_Play(SfxId::Swell, 90, kFixedOne);
        currentRecord = stone;
        gStoryStoneHumVoices = Sfx_PlayPitched(12, 127, -300, kFixedOne);
        const bool spotlit = stone.type() == MapRecordType::SpotlitStoryStone;
        const int16_t switchId = spotlit ? RecordLayout_Read<SpotlitStoryStoneRecord>(stone).switchId
                                         : RecordLayout_Read<StoryStoneRecord>(stone).switchId;
        // Ids 0 and 1 set no switch.
        if (switchId > 1) {
            SwitchTable_Set(switchId, 1);
        }
        storyStoneType = int32_t(stone.type());
        for (int i = 0; i < 5; ++i) {
            // Five 16-bit words from byte offsets 16 to 24, copied now because the later states
            // work from these and not from the record. Word 0 picks the movie; words 1 to 3 are
            // the cameras of a spotlit stone.
            storyStoneWords[i] = stone.S16(16 + 2 * i);
        }
        break;
    }
    case 1:
        if (iris && !iris->IsDone()) {
            return;
        }
        if (storyStoneType == int32_t(MapRecordType::StoryStone)) {
            if (const MovieEntry* entry = LevelInfo_GetMovie(gMapManager.level, storyStoneWords[0]);
                entry && entry->fileName) {
                if (gCameraBackground) {
                    gCameraBackground->active = 0;
                }
                uint32_t token = 0;
                Movie_LocateFiles(entry->fileName, nullptr, nullptr, &token, nullptr, nullptr);
                new (std::nothrow) MovieObject(entry->discPosition, token, entry->flags, entry->extraFlags,
                                               entry->volume);
            }
            subState = 2;
        } else {
            anim.flags &= uint16_t(~AnimFlag::Visible);
            // Word 1 is requested just below, so the position already counts one camera as shown.
            storyStonePos = 1;
            subState = 4;
            MarkDead(iris);
            irisId = -1;
            auto* in = new (std::nothrow) ScreenFade(40, 0, 0, 8, 2);
            fadeId = in ? in->id : -1;
            // Remembered so that state 6 can bring the view back to him.
            travelCamera = gMapManager.camera;
            gMapManager.RequestChange(level, path, storyStoneWords[1], 0, 0, 0);
        }
        break;
    case 2:
        // If no movie was found or made, the count is already zero and the sequence moves on
        // without one.
        if (gMovieObjectCount != 0) {
            return;
        }
        gDisplayBuffers.ShowDisplay();
        if (gCameraBackground) {
            if (gMapManager.cameras[0] && gMapManager.cameras[0]->bits) {
                gCameraBackground->LoadPicture(gMapManager.cameras[0]->bits);
            }
            gCameraBackground->active = 1;
        }
        if (iris) {
            iris->SetDirection(0, 0);
        }
        subState = 3;
        break;
    case 3:
        if (iris && !iris->IsDone()) {
            return;
        }
        MarkDead(iris);
        irisId = -1;
        currentMotion = KivMotion::StoryStoneEnd;
        StopHum();
        if (ResourceHandle art = ResourceHeap_Find(kAnim, kIrisAnimId, 0, 0)) {
            ResourceHeap_Release(art);
        }
        break;
    case 4:
        // A press counts after the fade has finished, so a picture cannot be skipped before it is
        // fully shown.
        if (fadeDone && (gPadInput.pads[gActivePadIndex & 1].pressed & (PadBit::MenuConfirm | PadBit::MenuBack))) {
            if (fade) {
                fade->Start(40, 1, 0, 8);
            }
            subState = 5;
            Sfx_Play(SfxId::Swell, 90, kFixedOne);
        }
        break;
    case 5:
        if (!fadeDone) {
            return;
        }
        // With words 1 to 3 being 4, 7 and 0, camera 4 is shown, then word 2 gives 7 at position
        // 1, then word 3 is 0 and the tour ends. Three cameras are the most.
        if (storyStonePos < 3 && storyStoneWords[1 + storyStonePos] != 0) {
            const int16_t camera = storyStoneWords[1 + storyStonePos];
            subState = 4;
            ++storyStonePos;
            MarkDead(fade);
            auto* in = new (std::nothrow) ScreenFade(40, 0, 0, 8, 2);
            fadeId = in ? in->id : -1;
            gMapManager.RequestChange(level, path, camera, 0, 0, 0);
        } else {
            subState = 6;
        }
        break;
    case 6:
        if (fadeDone) {
            anim.flags |= AnimFlag::Visible;
            subState = 7;
            gMapManager.RequestChange(level, path, travelCamera, 0, 0, 0);
        }
        break;
    case 7: {
        // Runs on the update after the camera was requested back: the fade makes way for an
        // opening iris, for which state 3 then waits.
        MarkDead(fade);
        fadeId = -1;
        IrisFade* opening = IrisFade_Spawn(x, y, scale, 0, 0, 0);
        if (opening) {
            opening->anim.flags = uint16_t((opening->anim.flags & ~AnimFlag::FlipX) | (anim.flags & AnimFlag::FlipX));
        }
        irisId = opening ? opening->id : -1;
        subState = 3;
        StopHum();
        break;
    }
    default:
        break;
    }
}

void Kiv::M_StoryStoneEnd()
{
    if (anim.flags & AnimFlag::Ended) {
        StandStill();
    }
}

void Kiv::M_MorphToVantaxis()
{
    if (subState == 0) {
        if (!LastFrame()) {
            return;
        }
        anim.flags &= uint16_t(~(AnimFlag::Animate | AnimFlag::Visible));
        subState = 1;
        if (gKivLinks.createVantaxis) {
            gKivLinks.createVantaxis(this);
        }
        return;
    }
    // No way out from here: EndVantaxis makes him visible again and changes the motion.
    anim.flags &= uint16_t(~AnimFlag::Animate); // he waits, hidden, for the destroyer to end
}

void Kiv::M_MorphBack()
{
    if (motionTimer > 0) {
        --motionTimer;
        return;
    }
    if (!(anim.flags & AnimFlag::Ended)) {
        return;
    }
    // Zero if EndVantaxis was told that the power was used. The animations are freed here, after
    // the motion back has ended.
    if (powerExpiry == 0) {
        FreeVantaxisAnims();
    }
    currentMotion = KivMotion::Speak3;
    Kiv_PlayVoice(8, 0, 0, this);
}
