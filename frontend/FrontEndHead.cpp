// The menu's talking head: the head-state machine with its gestures, voices and the chant, the word menu and
// the five word pages.
#include "creatures/grel/Grel.h"
#include "creatures/morbath/Morbath.h"
#include "creatures/skellion/Skellion.h"
#include "creatures/vorsk/Vorsk.h"
#include "effects/EffectAnimation.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/input/PadInput.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/Sound.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndArt.h"
#include "frontend/FrontEndMenu.h"
#include "frontend/FrontEndPageHandlers.h"
#include "hero/Kiv.h"
#include "platform/ErrorOutput.h"

#include <cstdio>
#include <new>

using namespace FrontEndArt;

namespace {

// Runs the menu's head as a state machine over kHeadStates and feeds it from the word pages.
// RequestHeadState stores a single pending state, and UpdateHead applies it once its art is loaded
// and the present clip is at its last frame or is one of the idles and gestures listed here, which
// may be cut short. The word pages turn button bits into such requests through kWordPages.
// Entering a species page swaps the hero's art for that species' art, and leaving it swaps back,
// so slots must be released and taken in step with the state shown.
bool IsIdleOrGesture(int16_t state)
{
    switch (state) {
    case 1:
    case 2:
    case 18:
    case 27:
    case 28:
    case 37:
    case 38:
    case 41:
    case 42:
        return true;
    default:
        return false;
    }
}

// A state outside the table gets row 0, which has no voice to start late and leads to state 0, so
// callers need no range check.
const HeadState& StateRow(int16_t state)
{
    return kHeadStates[size_t(state >= 0 && state < kHeadStateCount ? state : 0)];
}

void WaitForLoader()
{
    if (gResourceLoader) {
        gResourceLoader->WaitUntilIdle(0);
    }
}

// A row of a creature's own sound table, heard in the middle (the menu has no creature to place it).
void PlayRow(const SoundEffectDef& def, int16_t volume, int16_t pitchMin, int16_t pitchMax)
{
    // kRowPitch stands for the row's own pitch, and each end of the range is replaced separately;
    // other values go through as given.
    if (pitchMin == kRowPitch) {
        pitchMin = def.pitchMin;
    }
    if (pitchMax == kRowPitch) {
        pitchMax = def.pitchMax;
    }
    Sound_PlayNoteStereo(def.bankIndex, def.program, def.note, volume, volume, pitchMin, pitchMax);
}

bool LoaderIdle()
{
    // An empty queue is not enough, because a request already taken from it is still at work as
    // current.
    return !gResourceLoader || (gResourceLoader->queue.count == 0 && !gResourceLoader->current);
}

} // namespace

// A request for the state already shown is dropped unless its row leads to itself: 5 during 5 is
// ignored, 1 during 1 is taken. A later request replaces the one waiting, and numbers outside the
// table are ignored.
void FrontEndMenu::RequestHeadState(int16_t state, int16_t startFrame)
{
    if (state < 0 || state >= kHeadStateCount) {
        return;
    }
    if (state != headState || StateRow(state).next == state) {
        pendingHeadState = state;
        pendingStartFrame = startFrame;
    }
}

// Follows offsets counted from the start of the resource, checking each before the next is used. A
// failed step returns early and leaves the palette as it was.
void FrontEndMenu::LoadHeadPalette()
{
    if (!anim.resource) {
        return;
    }
    const ResourceHeader* header = ResourceHeap_GetHeader(anim.resource);
    // The stored size includes the header, which is taken off here; without a header the reader is
    // empty.
    ByteReader r(ResourceHeap_Data(anim.resource), header ? header->size - sizeof(ResourceHeader) : 0);
    // Set -> first frame record -> its image record -> the image's palette.
    if (!r.Seek(size_t(anim.animSetOffset) + 8)) {
        return;
    }
    const uint32_t frameAt = r.U32();
    if (!r.Ok() || !r.Seek(frameAt)) {
        return;
    }
    const uint32_t imageAt = r.U32();
    if (!r.Ok() || !r.Seek(imageAt)) {
        return;
    }
    const uint32_t paletteAt = r.U32();
    if (r.Ok()) {
        anim.LoadPalette(anim.resource, int32_t(paletteAt));
    }
}

// Puts an AnimSet on screen directly, without the pending state; the caller sets headState to
// match. If the slot cannot be taken, nothing changes.
void FrontEndMenu::ShowHead(uint32_t animSet, int16_t slot)
{
    if (!TakeSlot(slot)) {
        return;
    }
    if (!anim.resource) {
        if (!InitAnimation(int32_t(animSet), kHeadMaxWidth, kHeadMaxHeight, headResources[slot], 1, 1)) {
            // The animation belongs to the menu object itself, so a failed set-up must not leave
            // the whole menu marked as failed or dead; it goes on without a head.
            flags &= uint16_t(~(ObjectFlag::ConstructionFailed | ObjectFlag::Dead));
            return;
        }
    } else {
        anim.SetAnimation(int32_t(animSet), headResources[slot]);
    }
    LoadHeadPalette();
    ReleaseDeferredSlots();
}

// Works in a fixed order: react to the end of the present clip, start a Skellion voice on its
// frame, count headBusy down, then try to apply the pending state. The countdown is per call, so
// it expects one call an update.
void FrontEndMenu::UpdateHead()
{
    if (!Page().showsHead) {
        headBusy = 0;
        return;
    }
    const bool lastFrame = anim.resource && (anim.state & AnimState::LastFrame);
    if (lastFrame && headBusy == 0) {
        // The row's own successor fills an empty place only, so a word already waiting is not
        // replaced by the return to idle. When state 8 ends, for example, this asks for state 1
        // from frame 14.
        if (pendingHeadState == 0) {
            RequestHeadState(StateRow(headState).next, StateRow(headState).nextStartFrame);
        }
        switch (headState) {
        case 1:
        case 27:
        case 37:
        case 41:
            if (uint32_t(gFrameCounter) >= nextGestureFrame) {
                // Relies on the table order, with the gesture right after its idle: 1 and 2, 27
                // and 28, 37 and 38, 41 and 42.
                RequestHeadState(int16_t(headState + 1), 0);
                nextGestureFrame = uint32_t(gFrameCounter + Math_Random(120, 450));
            }
            break;
        case 9:
            flags &= uint16_t(~ObjectFlag::UpdateWhenFrozen);
            // Holds back state 10. One is taken off further down in this same update, so the hero
            // steps up on the fifteenth update at the earliest, counting this one.
            headBusy = 15;
            LoadSpeakInBackground();
            ReleaseSlot(kSlotDoor);
            break;
        case 10:
            ReleaseSlot(kSlotIntro);
            break;
        case 11:
            ResourceHeap_Compact(0);
            LoadSpeakInBackground();
            menuFlags &= uint16_t(~MenuFlag::Introduction);
            nextGestureFrame = uint32_t(gFrameCounter + Math_Random(300, 450));
            break;
        case 12:
            // Row 12 names 0 as its successor, which means no request, so the chant stays in its
            // state until the buttons are let go. State 13 then leads back to idle.
            if (!Input_IsChantHeld()) {
                Sound_StopSequence(kSeqChant);
                menuFlags &= uint16_t(~MenuFlag::Chanting);
                RequestHeadState(13, 0);
            }
            break;
        // State 19 is a word and not a gesture, so the idle Grel gets no random movement.
        case 18:
            break;
        default:
            menuFlags &= uint16_t(~MenuFlag::Speaking);
            break;
        }
    }

    // The Skellion speaks on a frame of its animation rather than when its state starts.
    const HeadState& row = StateRow(headState);
    // The frame comes from the state's place in the group: state 45 has index 2 and speaks on
    // frame 10. The delay test limits the start to one point of a frame that may last several
    // updates.
    if (row.slot == kSlotSkellion && headState >= kSkellionFirstVoiceState &&
        anim.frameIndex == kSkellionSoundFrame[size_t(headState - kSkellionFirstVoiceState)] &&
        anim.delayCount == anim.frameDelay) {
        // States 45 and 48 share voice 0; this one plays it at the fixed pitch 64 instead of the
        // row's range.
        if (headState == 48) {
            PlayRow(Skellion_SoundRow(row.voice), 127, 64, 64);
        } else if (row.voice == 9) {
            Sound_PlaySequenceStereo(kSeqSkellionWord, 1, 127, 127);
        } else {
            PlayRow(Skellion_SoundRow(row.voice), 127, kRowPitch, kRowPitch);
        }
    }

    if (headBusy > 0) {
        --headBusy;
    }

    if (pendingHeadState == 0) {
        return;
    }
    const HeadState& next = StateRow(pendingHeadState);
    if (!SlotLoaded(next.slot)) {
        // A state whose art never arrives would hold every page change for ever: drop it once nothing loads.
        if (LoaderIdle() && !TakeSlot(next.slot)) {
            ErrorOutput_Printf("Head state %d dropped: its animation is not loaded\n", pendingHeadState);
            pendingHeadState = 0;
            pendingStartFrame = 0;
        }
        // While art is still loading the request stays pending and is tried again in the next
        // update.
        return;
    }
    // A word is played to its last frame before the next state starts, while an idle or gesture
    // gives way at once. headBusy holds back both.
    if (!(lastFrame || IsIdleOrGesture(headState)) || headBusy != 0) {
        return;
    }
    if (next.voice != -1) {
        if (next.slot == kSlotSpeak || next.slot == kSlotIdle) {
            // The voice is heard from where the head is drawn: the middle of the current camera.
            level = gMapManager.level;
            path = gMapManager.path;
            x = gMapManager.cameraX + kHeadX * 65536;
            y = gMapManager.cameraY + kHeadY * 65536;
            Kiv_PlayVoice(next.voice, 0, 0, this);
        } else if (next.slot == kSlotMorbath) {
            Morbath_PlayVoice(uint8_t(next.voice), 0, 0, nullptr);
        } else if (next.slot == kSlotGrel) {
            Grel_PlaySpeech(next.voice, 0, 0, nullptr);
        } else if (next.slot == kSlotVorsk) {
            const SoundEffectDef& def = Vorsk_SoundRow(next.voice);
            PlayRow(def, def.defaultVolume, kRowPitch, kRowPitch);
        }
        // Skellion states are marked as speaking here too, though their sound starts later. The
        // comparison needs the four species to stay last in HeadSlot.
        if (next.slot == kSlotSpeak || next.slot == kSlotIdle || next.slot >= kSlotGrel) {
            menuFlags |= MenuFlag::Speaking;
        }
    }
    if (pendingHeadState == 12) {
        Sound_PlaySequence(kSeqChant, 1, 0);
        menuFlags |= MenuFlag::Chanting;
    }
    anim.flags |= AnimFlag::Animate;
    // row still describes the state being left, because headState is not changed until the end.
    const int16_t oldSlot = row.slot;
    anim.SetAnimation(int32_t(next.animSet), headResources[next.slot]);
    // States of one slot share a palette, so it is loaded again only when the art changes.
    if (next.slot != oldSlot) {
        LoadHeadPalette();
    }
    anim.SetFrame(pendingStartFrame);
    ReleaseDeferredSlots();
    // Catches a chant that is left for any other state, so the sequence does not play on under it.
    if (pendingHeadState != 12 && (menuFlags & MenuFlag::Chanting)) {
        Sound_StopSequence(kSeqChant);
        menuFlags &= uint16_t(~MenuFlag::Chanting);
    }
    headState = pendingHeadState;
    pendingHeadState = 0;
    pendingStartFrame = 0;
}

// ---- Word menu and word pages ----

namespace {

// One word: the pad bit that asks for it, the head state it starts and the number stored in
// listPosition.
struct WordButton
{
    uint32_t bit;
    int16_t state;
    int16_t index;
};

// What a word page needs. The second group is looked at after the first; backState is the farewell
// and backButton the page's button in the word menu. A null file marks the hero's page, for which
// SpeciesEnter and SpeciesExit do nothing.
struct WordPage
{
    WordButton first[6];
    int16_t firstCount;
    WordButton second[4];
    int16_t secondCount;
    int16_t backState;
    int16_t backButton;
    int16_t slot;
    int16_t idleState;
    const char* file;
    bool loadingIcon;
};

// Pages 18 to 22.
constexpr WordPage kWordPages[5] = {
    {{{PadBit::Word1, 3, 0}, {PadBit::Word4, 14, 1}, {PadBit::Word3, 7, 2}, {PadBit::Word2, 5, 3}},
     4,
     {{PadBit::Word6, 15, 4}, {PadBit::Word7, 17, 5}, {PadBit::Word5, 8, 6}, {PadBit::Word8, 16, 7}},
     4,
     6,
     0,
     kSlotIdle,
     1,
     nullptr,
     false},
    {{{PadBit::Word1, 26, 0}, {PadBit::Word4, 20, 1}, {PadBit::Word3, 19, 2}, {PadBit::Word2, 21, 3}},
     4,
     {{PadBit::Word6, 24, 4}, {PadBit::Word7, 23, 5}, {PadBit::Word5, 25, 6}, {PadBit::Word8, 22, 7}},
     4,
     25,
     1,
     kSlotGrel,
     18,
     kFileGrel,
     true},
    {{{PadBit::Word1, 35, 0}, {PadBit::Word4, 33, 1}, {PadBit::Word3, 31, 2}, {PadBit::Word2, 32, 3}},
     4,
     {{PadBit::Word6, 36, 4}, {PadBit::Word7, 34, 5}, {PadBit::Word5, 29, 6}, {PadBit::Word8, 30, 7}},
     4,
     30,
     2,
     kSlotMorbath,
     27,
     kFileMorbath,
     true},
    {{{PadBit::Word1, 39, 0}, {PadBit::Word2, 40, 1}}, 2, {}, 0, 39, 3, kSlotVorsk, 37, kFileVorsk, false},
    {{{PadBit::Word1, 44, 0},
      {PadBit::Word4, 47, 1},
      {PadBit::Word3, 46, 2},
      {PadBit::Word2, 45, 3},
      {PadBit::Word5, 43, 4},
      {PadBit::Word6, 48, 5}},
     6,
     {},
     0,
     43,
     4,
     kSlotSkellion,
     41,
     kFileSkellion,
     false},
};

const WordPage* WordPageOf(const FrontEndMenu* menu)
{
    // Page 18 is row 0 and page 22 row 4; other pages have no row.
    const int16_t i = int16_t(menu->currentPage - 18);
    return i >= 0 && i < 5 ? &kWordPages[i] : nullptr;
}

// The first pressed button of a group, or null.
const WordButton* FirstPressed(const WordButton* group, int16_t count, uint32_t pressed)
{
    for (int16_t i = 0; i < count; ++i) {
        if (pressed & group[i].bit) {
            return &group[i];
        }
    }
    return nullptr;
}

int32_t WordsUpdate(FrontEndMenu* menu, uint32_t pressed, bool hero)
{
    const WordPage* page = WordPageOf(menu);
    if (!page) {
        return 0;
    }
    if (!hero) {
        menu->anim.flags |= AnimFlag::Animate | AnimFlag::Visible;
    }
    // Position 8 marks a page that is being left, so further presses cannot replace the farewell.
    if (menu->listPosition == 8) {
        return 0;
    }
    if (hero) {
        // Asked again on each update while held, which is harmless: once state 12 is shown,
        // RequestHeadState drops the repeat.
        if (Input_IsChantHeld()) {
            menu->RequestHeadState(12, 0);
            menu->listPosition = 1;
        }
        // One sparkle every eighth frame, placed around the head: x from about 144 to 224 and y
        // from about 72 to 132 on the camera picture.
        if ((menu->menuFlags & MenuFlag::Chanting) && gFrameCounter % 8 == 0 && menu->headResources[kSlotSparkle]) {
            const int32_t x = gMapManager.cameraX + (kHeadX + Math_Random(-40, 40)) * 65536;
            const int32_t y = gMapManager.cameraY + (kHeadY - Math_Random(30, 90)) * 65536;
            auto* sparkle = new (std::nothrow) EffectAnimation(x, y, int16_t(kSetSparkle), kSparkleWidth,
                                                               kSparkleHeight, menu->headResources[kSlotSparkle]);
            if (sparkle && !sparkle->Has(ObjectFlag::Dead)) {
                sparkle->anim.flags |= AnimFlag::SemiTransparent;
                sparkle->anim.blendMode = 1;
                sparkle->anim.layer = 39;
            }
        }
        // Words and the back button are ignored until the chant has ended.
        if (menu->menuFlags & MenuFlag::Chanting) {
            return 0;
        }
    }
    if (const WordButton* b = FirstPressed(page->first, page->firstCount, pressed)) {
        menu->RequestHeadState(b->state, 0);
        menu->listPosition = b->index;
    }
    // On a page with a single group this looks that group up again, so a word pressed together
    // with back wins over leaving.
    const WordButton* last = page->secondCount > 0 ? FirstPressed(page->second, page->secondCount, pressed)
                                                   : FirstPressed(page->first, page->firstCount, pressed);
    if (page->secondCount > 0 && last) {
        menu->RequestHeadState(last->state, 0);
        menu->listPosition = last->index;
    }
    if ((pressed & PadBit::MenuBack) && !last) {
        menu->listPosition = 8;
        menu->selectedButton = -1;
        menu->RequestHeadState(page->backState, 0);
        if (hero) {
            Sound_StopSequence(kSeqChant);
        }
        return FrontEnd_Request(2, 0, page->backButton);
    }
    return 0;
}

} // namespace

namespace FrontEndPages {

int32_t WordMenuUpdate(FrontEndMenu* menu, uint32_t pressed)
{
    // Clears the 8 left by a page that was left; without this the hero's page, which has no enter
    // step that resets it, would ignore all input next time.
    menu->listPosition = 0;
    if (pressed & PadBit::MenuBack) {
        return FrontEnd_Request(1);
    }
    // Buttons 0 to 4 become requests 14 to 18. The sixth button is for show and is kept out by the
    // range test.
    if ((pressed & PadBit::MenuConfirm) && menu->selectedButton >= 0 && menu->selectedButton < 5) {
        return FrontEnd_Request(int16_t(14 + menu->selectedButton), 0, -1);
    }
    return 0;
}

void WordMenuRender(FrontEndMenu* menu, uint32_t* orderingTable)
{
    FrontEnd_DrawHints(menu->currentPage, orderingTable, &menu->font, 0);
}

int32_t HeroWordsUpdate(FrontEndMenu* menu, uint32_t pressed)
{
    return WordsUpdate(menu, pressed, true);
}

int32_t SpeciesWordsUpdate(FrontEndMenu* menu, uint32_t pressed)
{
    return WordsUpdate(menu, pressed, false);
}

void WordsRender(FrontEndMenu* menu, uint32_t* orderingTable)
{
    FrontEnd_DrawHints(menu->currentPage, orderingTable, &menu->font, 0);
}

void SpeciesEnter(FrontEndMenu* menu)
{
    const WordPage* page = WordPageOf(menu);
    if (!page || !page->file) {
        return;
    }
    menu->listPosition = 0;
    // A slot that is not loaded may still be on its way, so the loader is allowed to finish before
    // the slots are released.
    if (!menu->SlotLoaded(kSlotSpeak) || !menu->SlotLoaded(kSlotIdle)) {
        WaitForLoader();
    }
    // The hero's art goes and the heap is compacted before the species file is loaded, which
    // leaves the most room for it.
    menu->ReleaseSlot(kSlotSpeak);
    menu->ReleaseSlot(kSlotIdle);
    ResourceHeap_Compact(0);
    if (page->loadingIcon) {
        LoadingIcon_Show();
    }
    if (ResourceHeap_LoadFile(page->file, nullptr) && menu->TakeSlot(page->slot)) {
        // Shown at once with headState set by hand. If the load fails, the request below remains,
        // and UpdateHead drops it when nothing is loading any more.
        menu->ShowHead(kHeadStates[size_t(page->idleState)].animSet, page->slot);
        menu->headState = page->idleState;
    }
    menu->RequestHeadState(page->idleState, 0);
}

void SpeciesExit(FrontEndMenu* menu)
{
    const WordPage* page = WordPageOf(menu);
    if (!page || !page->file) {
        return;
    }
    if (!menu->SlotLoaded(page->slot)) {
        WaitForLoader();
    }
    menu->ReleaseSlot(page->slot);
    // Stops the animation while its art is replaced; UpdateHead sets the flag again when it
    // applies the request for state 1.
    menu->anim.flags &= uint16_t(~AnimFlag::Animate);
    ResourceHeap_Compact(0);
    if (ResourceHeap_LoadFile(kFileKivIdle, nullptr)) {
        menu->TakeSlot(kSlotIdle);
    }
    // The large speech file is read only if its slot cannot be taken from what is already loaded.
    if (!menu->TakeSlot(kSlotSpeak)) {
        LoadingIcon_Show();
        if (ResourceHeap_LoadFile(kFileKivSpeak, nullptr)) {
            menu->TakeSlot(kSlotSpeak);
        }
    }
    // The head leaves the species art before it goes.
    menu->ShowHead(kSetKivIdle, kSlotIdle);
    // Set whether or not the art could be shown, so the state machine does not stay in a species
    // state whose slot has been released.
    menu->headState = 1;
    menu->RequestHeadState(1, 0);
}

} // namespace FrontEndPages
