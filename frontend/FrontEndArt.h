// The front end's art and data as the menu reads it: resource ids, file names, AnimSet offsets, the head-state
// table, frame counts and sizes. One source for the menu code and the sample-data builder.
#pragma once

#include <array>
#include <cstdint>

namespace FrontEndArt {

// ---- Head resource slots (the menu's 11 'Anim' handles) ----
enum HeadSlot : int16_t
{
    kSlotSpeak = 0,    // KIVSPEAK.BAN, loaded in the background
    kSlotIdle = 1,     // KIVSPEK2.BAN
    kSlotIntro = 2,    // KIVINTRO.BAN
    kSlotDoor = 3,     // STDOOR.BAN
    kSlotSparkle = 4,  // sparkles of the chant (STARTANM.BND)
    kSlotUnused = 5,
    kSlotCursor = 6,   // the selection cursor (STARTANM.BND)
    kSlotGrel = 7,
    kSlotMorbath = 8,
    kSlotVorsk = 9,
    kSlotSkellion = 10,
    kHeadSlotCount = 11,
};

// 'Anim' resource ids.
constexpr uint32_t kAnimKivSpeak = 130;
constexpr uint32_t kAnimKivIntro = 131;
constexpr uint32_t kAnimKivIdle = 132;
constexpr uint32_t kAnimGrel = 140;
constexpr uint32_t kAnimMorbath = 150;
constexpr uint32_t kAnimSkellion = 160;
constexpr uint32_t kAnimVorsk = 170;
constexpr uint32_t kAnimSparkle = 367;
constexpr uint32_t kAnimDoor = 8001;
constexpr uint32_t kAnimCursor = 8002;
constexpr uint32_t kPaltStart = 8003; // the palette that comes with the cursor and sparkles

// Files (in the start level's archive; the species files only when their page is shown).
constexpr const char* kFileKivSpeak = "KIVSPEAK.BAN";
constexpr const char* kFileKivIdle = "KIVSPEK2.BAN";
constexpr const char* kFileKivIntro = "KIVINTRO.BAN";
constexpr const char* kFileDoor = "STDOOR.BAN";
constexpr const char* kFileStartAnims = "STARTANM.BND"; // 'Anim' 8002, 'Anim' 367, 'Palt' 8003
constexpr const char* kFileGrel = "GRLSPEAK.BAN";
constexpr const char* kFileMorbath = "MRBSPEAK.BAN";
constexpr const char* kFileVorsk = "VRSSPEAK.BAN";
constexpr const char* kFileSkellion = "SKLSPEAK.BAN";

struct SlotArt
{
    uint32_t animId;      // 0: the slot takes no head art
    const char* fileName; // null: comes with STARTANM.BND or never loaded alone
};

// What each head slot holds.
constexpr std::array<SlotArt, kHeadSlotCount> kSlotArt = {{
    {kAnimKivSpeak, kFileKivSpeak},
    {kAnimKivIdle, kFileKivIdle},
    {kAnimKivIntro, kFileKivIntro},
    {kAnimDoor, kFileDoor},
    {kAnimSparkle, nullptr},
    {0, nullptr},
    {kAnimCursor, nullptr},
    {kAnimGrel, kFileGrel},
    {kAnimMorbath, kFileMorbath},
    {kAnimVorsk, kFileVorsk},
    {kAnimSkellion, kFileSkellion},
}};

// ---- Head geometry ----
constexpr int16_t kHeadX = 184; // frame position of the head on the 368x240 camera
constexpr int16_t kHeadY = 162;
constexpr int16_t kHeadMaxWidth = 233; // largest frame of every head slot (one SpriteAnim plays them all)
constexpr int16_t kHeadMaxHeight = 125;

// ---- Head AnimSets (offsets into their 'Anim' resources; the files are padded to reach them) ----
constexpr uint32_t kSetDoorOpens = 50212;     // STDOOR
constexpr uint32_t kSetKivStepsUp = 25888;    // KIVINTRO
constexpr uint32_t kSetKivGreeting = 247620;  // KIVSPEK2
constexpr uint32_t kSetKivGesture = 247684;   // KIVSPEK2
constexpr uint32_t kSetKivIdle = 247808;      // KIVSPEK2
constexpr uint32_t kSetKivApproval = 247924;  // KIVSPEK2
constexpr uint32_t kSetKivChant = 693772;     // KIVSPEAK
constexpr uint32_t kSetKivChantEnd = 693748;  // KIVSPEAK

// The head-state table: AnimSet, slot, voice (-1 none), next state at the last frame, start frame of the next.
struct HeadState
{
    uint32_t animSet;
    int16_t slot;
    int16_t voice;
    int16_t next;
    int16_t nextStartFrame;
};

constexpr int16_t kHeadStateCount = 49;

constexpr std::array<HeadState, kHeadStateCount> kHeadStates = {{
    {0, 0, 0, 0, 0},                // 0 none
    {247808, kSlotIdle, -1, 1, 0},  // 1 hero idle
    {247684, kSlotIdle, -1, 1, 0},  // 2 hero gesture
    {247620, kSlotIdle, 3, 1, 0},   // 3 hero greeting
    {247924, kSlotIdle, 12, 1, 14}, // 4 hero approval
    {693672, kSlotSpeak, 4, 1, 0},  // 5 hero word
    {693504, kSlotSpeak, 11, 1, 14}, // 6 hero farewell
    {693912, kSlotSpeak, 6, 1, 0},  // 7 hero word
    {693556, kSlotSpeak, 5, 1, 14}, // 8 hero word
    {50212, kSlotDoor, -1, 10, 0},  // 9 door opens
    {25888, kSlotIntro, -1, 11, 0}, // 10 hero steps up
    {247684, kSlotIdle, -1, 3, 0},  // 11 hero settles, then greets
    {693772, kSlotSpeak, -1, 0, 0}, // 12 hero chants
    {693748, kSlotSpeak, -1, 1, 0}, // 13 end of chant
    {694084, kSlotSpeak, 25, 1, 0}, // 14 hero word
    {694132, kSlotSpeak, 17, 1, 0}, // 15 hero word
    {694200, kSlotSpeak, 26, 1, 0}, // 16 hero word
    {693956, kSlotSpeak, 27, 1, 14}, // 17 hero word
    {1105688, kSlotGrel, -1, 18, 0}, // 18 Grel idle
    {1105420, kSlotGrel, 8, 18, 0},  // 19 Grel word
    {1105516, kSlotGrel, 2, 18, 0},  // 20
    {1105600, kSlotGrel, 1, 18, 0},  // 21
    {1105816, kSlotGrel, 3, 18, 14}, // 22
    {1105884, kSlotGrel, 6, 18, 14}, // 23
    {1105964, kSlotGrel, 5, 18, 0},  // 24
    {1106020, kSlotGrel, 7, 18, 0},  // 25
    {1106072, kSlotGrel, 0, 18, 0},  // 26
    {1371728, kSlotMorbath, -1, 27, 0}, // 27 Morbath idle
    {1371876, kSlotMorbath, -1, 27, 0}, // 28 Morbath gesture
    {1372024, kSlotMorbath, 8, 27, 17}, // 29 Morbath word
    {1372108, kSlotMorbath, 7, 27, 0},  // 30
    {1372192, kSlotMorbath, 2, 27, 0},  // 31
    {1371452, kSlotMorbath, 3, 27, 17}, // 32
    {1371520, kSlotMorbath, 1, 27, 17}, // 33
    {1371580, kSlotMorbath, 6, 27, 17}, // 34
    {1371660, kSlotMorbath, 0, 27, 0},  // 35
    {1372292, kSlotMorbath, 4, 27, 0},  // 36
    {506044, kSlotVorsk, -1, 37, 0},    // 37 Vorsk idle
    {506160, kSlotVorsk, -1, 37, 0},    // 38 Vorsk gesture
    {505836, kSlotVorsk, 8, 37, 0},     // 39 Vorsk word
    {505756, kSlotVorsk, 0, 37, 0},     // 40
    {888448, kSlotSkellion, -1, 41, 0}, // 41 Skellion idle
    {888572, kSlotSkellion, -1, 41, 0}, // 42 Skellion gesture
    {888936, kSlotSkellion, 9, 41, 0},  // 43 Skellion word (sequence 20)
    {888240, kSlotSkellion, 5, 41, 14}, // 44
    {888308, kSlotSkellion, 0, 41, 14}, // 45
    {888696, kSlotSkellion, 1, 41, 14}, // 46
    {888824, kSlotSkellion, 2, 41, 14}, // 47
    {889016, kSlotSkellion, 0, 41, 14}, // 48
}};

constexpr bool HeadTableIsClosed()
{
    for (const HeadState& s : kHeadStates) {
        if (s.next < 0 || s.next >= kHeadStateCount || s.slot < 0 || s.slot >= kHeadSlotCount) {
            return false;
        }
    }
    return true;
}
static_assert(HeadTableIsClosed(), "every head state names a state and a slot of the tables");

// The Skellion's voices start on one frame of the state's animation, not with the state (states 43-48).
constexpr int16_t kSkellionFirstVoiceState = 43;
constexpr std::array<int16_t, 6> kSkellionSoundFrame = {0, 0, 10, 12, 4, 10};

// Frame counts the head art must reach: a set entered at start frame 14 or 17 needs more frames than that, the
// Skellion's word sets reach their sound frame.
constexpr int16_t kMinIdleSetFrames = 15;
constexpr int16_t kMinMorbathSetFrames = 18;
constexpr int16_t kMinSkellionWordFrames = 13;

// ---- Cursor and sparkles ('Anim' 8002 and 367 in STARTANM.BND) ----
constexpr uint32_t kSetCursorButton = 13912;   // the usual button ring
constexpr uint32_t kSetCursorSmall = 13924;    // one button of the word menu
constexpr uint32_t kSetCursorKeys = 13936;     // the key-assignment cursor
constexpr int16_t kCursorMaxWidth = 150;
constexpr int16_t kCursorMaxHeight = 65;
constexpr uint32_t kSetSparkle = 4176;
constexpr int16_t kSparkleWidth = 92;
constexpr int16_t kSparkleHeight = 47;

// ---- Font ----
constexpr uint32_t kMenuFontId = 1;       // 'Font' 1, the first font sheet
constexpr int16_t kMenuFontGlyphs = 169;  // glyphs of the font-1 table
constexpr int16_t kMenuFontSlots = 256;   // primitives the menu font may draw in one frame

// ---- Start level (level 0), path 1: the page cameras ----
constexpr int16_t kStartPath = 1;
constexpr std::array<int16_t, 21> kPageCameras = {25, 1, 2, 3, 4, 5, 6, 9, 11, 12, 13,
                                                   14, 15, 16, 17, 18, 20, 22, 23, 30, 31};
// Camera pictures are 'Bits' kCameraBitsBase + camera in "STP01Cnn.CAM".
constexpr uint32_t kCameraBitsBase = 100;
constexpr const char* kCameraFileFormat = "STP01C%02d.CAM";
// Cameras that carry a front-end menu record (type 54).
constexpr std::array<int16_t, 4> kMenuRecordCameras = {25, 1, 30, 6};

// ---- Sounds ----
constexpr int16_t kSfxMenuTick = 52;
constexpr int16_t kMenuTickVolume = 35;
constexpr int16_t kMenuTickPitch = 400;
constexpr int16_t kMenuTickListVolume = 45; // controller choice and key assignment
constexpr std::array<int16_t, 7> kMenuEffects = {52, 17, 84, 28, 26, 39, 7};
constexpr std::array<int16_t, 10> kHeroVoices = {3, 4, 5, 6, 11, 12, 17, 25, 26, 27};
constexpr int16_t kSeqChant = 10;
constexpr int16_t kSeqSkellionWord = 20;

// ---- Movies (host files; the ".STR" of the tables becomes ".qvv") ----
constexpr const char* kMovieFirstLogo = "PXNLOGO";
constexpr const char* kMovieSecondLogo = "QVLOGO";
constexpr int32_t kIntroMovieId = 10502;    // played by the change to the main menu
constexpr int32_t kOpeningMovieId = 12402;  // played by the change into the first level

// ---- Credits (level 16) ----
constexpr int16_t kCreditsLevel = 16;
constexpr int16_t kCreditsPath1Cameras = 36;
constexpr int16_t kCreditsPath2Cameras = 22;
constexpr int32_t kCreditsFramesPerCamera = 160;

// ---- Demos ----
constexpr const char* kDemoFileFormat = "ATTR%04d.SAV"; // resource file with 'NxtP' 0 and 'Demo' 1
constexpr uint32_t kDemoBlockId = 0;                    // 'NxtP': a whole quick-save block
constexpr uint32_t kDemoInputId = 1;                    // 'Demo': the recorded pad commands
constexpr int32_t kDemoBlockSize = 8192;
constexpr int16_t kDemoCount = 23;

} // namespace FrontEndArt

namespace FrontEndArt {

// ---- Buttons of the pages (frame pixels of the 368x240 camera; kind 1 selectable, 3 shown only) ----
struct ButtonArt
{
    int16_t kind;
    int16_t x;
    int16_t y;
    uint32_t cursorSet;
};

// Main menu: begin, quit, load, options, words.
constexpr std::array<ButtonArt, 5> kMainMenuButtons = {{{1, 70, 58, kSetCursorButton},
                                                       {1, 70, 104, kSetCursorButton},
                                                       {1, 70, 150, kSetCursorButton},
                                                       {1, 298, 58, kSetCursorButton},
                                                       {1, 298, 104, kSetCursorButton}}};
// Word menu: the five species, and one shown button with the small cursor.
constexpr std::array<ButtonArt, 6> kWordMenuButtons = {{{1, 70, 50, kSetCursorButton},
                                                       {1, 70, 100, kSetCursorButton},
                                                       {1, 70, 150, kSetCursorButton},
                                                       {1, 298, 50, kSetCursorButton},
                                                       {1, 298, 100, kSetCursorButton},
                                                       {3, 298, 170, kSetCursorSmall}}};
// Options: controller, demos; and the back hint.
constexpr std::array<ButtonArt, 3> kOptionsButtons = {
    {{1, 70, 70, kSetCursorButton}, {1, 70, 130, kSetCursorButton}, {3, 331, 205, kSetCursorButton}}};
// Load page, movie and level lists: the list itself, and the back hint.
constexpr std::array<ButtonArt, 2> kLoadButtons = {{{1, 184, 117, kSetCursorButton}, {3, 331, 204, kSetCursorButton}}};
constexpr std::array<ButtonArt, 1> kListButtons = {{{3, 184, 117, kSetCursorButton}}};
// Number of players (never shown), two-player note (never shown).
constexpr std::array<ButtonArt, 3> kPlayersButtons = {
    {{1, 100, 90, kSetCursorButton}, {1, 268, 90, kSetCursorButton}, {3, 331, 205, kSetCursorButton}}};
constexpr std::array<ButtonArt, 2> kNoteButtons = {{{1, 184, 150, kSetCursorButton}, {3, 331, 205, kSetCursorButton}}};
// Begin page: the introduction movie, a new game; and the back hint.
constexpr std::array<ButtonArt, 3> kBeginButtons = {
    {{1, 161, 100, kSetCursorButton}, {1, 161, 140, kSetCursorButton}, {3, 165, 211, kSetCursorButton}}};

} // namespace FrontEndArt
