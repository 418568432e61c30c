// Pad input: recorded-bit conversion, direction codes, held/pressed/released bits from scripted keys and
// joystick frames, demo playback to its last command or the end of its data, and the demo player.
#include "engine/input/PadInput.h"

#include "POS/SYS.h"
#include "PSXEmu/Arena.h"
#include "PSXEmu/PSXEMU_pad.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Shell.h"
#include "engine/input/Controls.h"
#include "engine/input/DemoPlayer.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndMenu.h"
#include "platform/host/headless.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using R = RecordedPadBit;

// Runs each table row through Input_FromRecordedBits. Two modifiers together give the chant and
// swallow the rest: Sneak, Shift2, Jump and Left come out as Chant alone. A single shift turns the
// face buttons into words but leaves directions as they are.
TEST(PadBitsTest, RecordedBitsConvertToGameBits)
{
    struct Case
    {
        const char* name;
        // Recorded input is 16 bits wide and the game mask 32, so some game bits have no recorded
        // form.
        uint16_t recorded;
        uint32_t bits;
    };
    const Case cases[] = {
        {"run and shift 1 chant", R::Run | R::Shift1, PadBit::Chant},
        {"sneak and shift 2 chant", R::Sneak | R::Shift2 | R::Jump | R::Left, PadBit::Chant},
        {"run and sneak chant", R::Run | R::Sneak, PadBit::Chant},
        {"shift 1 jump", R::Shift1 | R::Jump, PadBit::Word1},
        {"shift 1 faces", R::Shift1 | R::Action | R::Fart | R::Throw, PadBit::Word2 | PadBit::Word3 | PadBit::Word4},
        {"shift 2 jump", R::Shift2 | R::Jump, PadBit::Word6},
        {"shift 2 faces", R::Shift2 | R::Fart | R::Throw | R::Action, PadBit::Word5 | PadBit::Word7 | PadBit::Word8},
        {"fart confirms", R::Fart, PadBit::Fart | PadBit::MenuConfirm},
        {"faces", R::Jump | R::Action | R::Throw, PadBit::Jump | PadBit::Action | PadBit::Throw},
        {"directions and run", R::Up | R::Right | R::Run, PadBit::Up | PadBit::Right | PadBit::Run},
        {"down left sneak", R::Down | R::Left | R::Sneak, PadBit::Down | PadBit::Left | PadBit::Sneak},
        {"shift with directions", R::Shift1 | R::Down | R::Jump, PadBit::Down | PadBit::Word1},
        {"nothing", 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Input_FromRecordedBits(k.recorded), k.bits);
    }
}

// Recording loses information, so this test separates the masks that survive a round trip from
// those that come back changed or vanish.
TEST(PadBitsTest, GameBitsRecordAndComeBack)
{
    // Several modifier pairs read back as the chant, but recording writes this one pair for it.
    EXPECT_EQ(Input_ToRecordedBits(PadBit::Chant), R::Shift1 | R::Shift2);
    EXPECT_EQ(Input_ToRecordedBits(PadBit::Fart | PadBit::MenuConfirm | PadBit::Pause), R::Fart);
    // Everything with a recorded form comes back as itself.
    const uint32_t kept[] = {PadBit::Up,
                             PadBit::Down,
                             PadBit::Left,
                             PadBit::Right,
                             PadBit::Run,
                             PadBit::Sneak,
                             PadBit::Jump,
                             PadBit::Action,
                             PadBit::Throw,
                             PadBit::Word1,
                             PadBit::Word2,
                             PadBit::Word3,
                             PadBit::Word4,
                             PadBit::Word5,
                             PadBit::Word6,
                             PadBit::Word7,
                             PadBit::Word8,
                             PadBit::Chant,
                             PadBit::Left | PadBit::Word3};
    // Fart is left out of this list because it gains MenuConfirm on the way back; it has its own
    // check below.
    for (uint32_t bits : kept) {
        SCOPED_TRACE(bits);
        EXPECT_EQ(Input_FromRecordedBits(Input_ToRecordedBits(bits)), bits);
    }
    EXPECT_EQ(Input_FromRecordedBits(Input_ToRecordedBits(PadBit::Fart)), PadBit::Fart | PadBit::MenuConfirm);
    // Run together with a word records as two modifiers, which read back as the chant.
    EXPECT_EQ(Input_FromRecordedBits(Input_ToRecordedBits(PadBit::Run | PadBit::Word3)), PadBit::Chant);
    // Bits without a recorded form drop out silently, giving 0 rather than an error.
    EXPECT_EQ(Input_ToRecordedBits(PadBit::MenuBack | PadBit::DevPage | PadBit::Speak1), 0);
}

// A full turn is 256 steps counted from right, so up is 64 and up with right is 32. Code 0 stands
// for right and also for no direction, so a caller must look at the held bits to tell them apart.
TEST(PadBitsTest, DirectionCodes)
{
    // Indexed by the low four bits of the mask. Opposite directions cancel: entry 13 (1, 4 and 8)
    // loses 4 and 8 and leaves 64, the same as entry 1, while entry 15 cancels completely to 0.
    const uint8_t expected[16] = {0, 64, 192, 0, 128, 96, 160, 128, 0, 32, 224, 0, 0, 64, 192, 0};
    for (uint32_t bits = 0; bits < 16; ++bits) {
        SCOPED_TRACE(bits);
        // Jump is added to show that a button outside the direction bits does not change the code.
        EXPECT_EQ(Pad_DirectionCode(bits | PadBit::Jump), expected[bits]);
    }
    EXPECT_EQ(Pad_DirectionCode(PadBit::Up | PadBit::Right), 32);
    EXPECT_EQ(Pad_DirectionCode(PadBit::Left | PadBit::Right), 0);
}

// The pads read through the real chain: keys or joystick, the controls, the controller emulation.
class PadChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Host_Set(&host_);
        host_.SetClock(100000);
    }
    // The hook comes off before the window is destroyed, so the game's window procedure is not run
    // during the teardown. The host goes last because host_ belongs to the fixture and the global
    // must not outlive it.
    void TearDown() override
    {
        SYS_SetWindowHook(nullptr);
        SYS_DestroyWindow();
        gSysShell.active = 0;
        KEY_ResumeChars();
        KEY_Clear();
        Host_Set(nullptr);
    }
    // Kept apart from SetUp so that a test can install joysticks on the host before the controls
    // are initialised. A failed ASSERT in here leaves this helper but does not end the calling
    // test.
    void StartControls()
    {
        ASSERT_EQ(SYS_CreateWindow("KIV_WINCLASS", "t", 0, 0, 640, 480), 0);
        SYS_SetWindowHook(Shell_WindowProc); // the game's hook keeps the key table
        Pump();
        gSysShell.active = 1;
        KEY_SuspendChars();
        gPadInput.Init(1);
        Controls_Init();
        Controls_Poll(0); // the double-tap clock starts at the first poll
        // Moves well past that first poll, so a key in the first frame is not measured against it.
        host_.Advance(1000);
    }
    void Pump()
    {
        // The clock moves by 1 in each round, so a pump costs 3 of the frame's time.
        for (int i = 0; i < 3; ++i) {
            SYS_PumpMessages();
            host_.Advance(1);
        }
    }
    // One frame: events delivered, the pads read.
    PadState Frame()
    {
        // Messages must be delivered before the pads are read, or a key would show up one frame
        // late.
        Pump();
        // With the 3 from Pump a frame lasts 36 ms, longer than the 30 ms limit on joystick reads,
        // so a new joystick state is taken in each frame.
        host_.Advance(33);
        gPadInput.Update();
        // Returned by value, so a state kept by a test is not changed by later frames.
        return gPadInput.pads[0];
    }
    HeadlessHost host_;
};

// Follows keys across frames: held lasts until the key goes up, while pressed and released show
// the difference from the frame before.
TEST_F(PadChainTest, ScriptedKeysGiveHeldPressedReleased)
{
    StartControls();
    host_.KeyDown(VK_RIGHT);
    PadState s = Frame();
    EXPECT_EQ(s.held, PadBit::Right);
    EXPECT_EQ(s.pressed, PadBit::Right);
    EXPECT_EQ(s.direction, 0);
    host_.KeyDown(VK_UP);
    s = Frame();
    EXPECT_EQ(s.held, PadBit::Right | PadBit::Up);
    // Right is still held but was already down in the last frame, so Up alone counts as pressed.
    EXPECT_EQ(s.pressed, PadBit::Up);
    EXPECT_EQ(s.released, 0u);
    EXPECT_EQ(s.direction, 32);
    // One key goes up and another down before the same read, so released and pressed are both set
    // in one frame.
    host_.KeyUp(VK_RIGHT);
    host_.KeyDown(VK_SPACE);
    s = Frame();
    EXPECT_EQ(s.held, PadBit::Up | PadBit::Jump);
    EXPECT_EQ(s.pressed, PadBit::Jump);
    EXPECT_EQ(s.released, PadBit::Right);
    EXPECT_EQ(s.direction, 64);
    host_.KeyUp(VK_UP);
    host_.KeyUp(VK_SPACE);
    s = Frame();
    EXPECT_EQ(s.held, 0u);
    EXPECT_EQ(s.released, PadBit::Up | PadBit::Jump);
    // A tap shorter than a frame still counts once.
    host_.Press('Z');
    // The key is already up when the pads are read, yet the tap is held for this frame and
    // released in the next.
    s = Frame();
    EXPECT_EQ(s.pressed, PadBit::Throw);
    s = Frame();
    EXPECT_EQ(s.held, 0u);
    EXPECT_EQ(s.released, PadBit::Throw);
    // Both pads read the same controls.
    host_.KeyDown(VK_CONTROL);
    Frame();
    EXPECT_EQ(gPadInput.pads[1].held, 0u) << "pad 1 answers only while F2 is held";
    EXPECT_EQ(gPadInput.pads[0].held, PadBit::Action);
}

// Entry i of the results belongs to entry i of pad.frames, so the two lists must stay in step.
TEST_F(PadChainTest, ScriptedJoystickFramesGiveHeldPressedReleased)
{
    HeadlessJoystick pad;
    pad.caps.numButtons = 8;
    pad.caps.numAxes = 2;
    HostJoyState centred, right, rightJump, speakWord, speakChant;
    // The top of the axis range reads as fully right; the default state is centred with no
    // buttons.
    right.x = 65535;
    rightJump.x = 65535;
    rightJump.buttons = 0x8;          // button 4: jump on an 8-button pad
    speakWord.buttons = 0x10 | 0x8;   // Speak1 held, button 4: word 1
    speakChant.buttons = 0x10 | 0x40; // Speak1 and Speak2
    // Every pad read of a frame reads the joystick at most once every 30 ms: one state per frame.
    pad.frames = {centred, right, rightJump, centred, speakWord, speakChant, centred};
    // Must come before StartControls, which runs Controls_Init.
    host_.SetJoysticks({pad});
    StartControls();
    gControllerKind = 1;
    std::vector<PadState> frames;
    for (int i = 0; i < 7; ++i) {
        frames.push_back(Frame());
    }
    EXPECT_EQ(frames[0].held, 0u);
    EXPECT_EQ(frames[1].held, PadBit::Right);
    EXPECT_EQ(frames[1].pressed, PadBit::Right);
    EXPECT_EQ(frames[2].held, PadBit::Right | PadBit::Jump);
    EXPECT_EQ(frames[2].pressed, PadBit::Jump);
    // Stick and button return in the same frame, so both bits are released at once.
    EXPECT_EQ(frames[3].released, PadBit::Right | PadBit::Jump);
    EXPECT_EQ(frames[4].held, PadBit::Word1 | PadBit::Speak1) << "the face button under the shift is only a word";
    EXPECT_EQ(frames[5].held, PadBit::Chant | PadBit::Speak1 | PadBit::Speak2);
    // Button 4 is let go while Speak1 stays down. Released is worked out on converted bits, so the
    // word is reported and not Jump.
    EXPECT_EQ(frames[5].released, PadBit::Word1);
    EXPECT_EQ(frames[6].held, 0u);
}

// Builds demo data: two leading words, then the commands, so the first command has index 2. The
// vector is taken by value, so the caller's list is not altered.
std::vector<uint32_t> DemoWords(std::vector<uint32_t> commands)
{
    commands.insert(commands.begin(), {0xDEADBEEF, 0x12345678}); // not read by playback
    return commands;
}

// Packs recorded bits into the high half and the length in frames into the low half. A length of
// 0x8000 marks the last command. The cast comes before the shift because a uint16_t would be
// promoted to int, where a high bit could reach the sign.
uint32_t Cmd(uint16_t recorded, uint16_t frames)
{
    return (uint32_t(recorded) << 16) | frames;
}

// Plays demos with a scripted pad reader and a frame counter that the tests move themselves, so
// lengths can be checked frame by frame.
class DemoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly));
        ASSERT_TRUE(Arena_Init());
        ResourceHeap_Init();
        // Starts from a fresh object, so no demo state is carried over from an earlier test.
        gPadInput = PadInput();
        gPadInput.Init(1);
        PadSetReader(ReadScripted);
        gScripted.clear();
        gFrameCounter = 0;
    }
    void TearDown() override
    {
        PadSetReader(nullptr);
        Harness_Shutdown();
    }
    // Stores the words as a demo resource. A test that makes a second demo while the first is
    // still in the heap passes another id.
    ResourceHandle MakeDemo(const std::vector<uint32_t>& words, uint32_t id = 1)
    {
        ResourceHandle h = ResourceHeap_Alloc(kResourceTypeDemo, id, uint32_t(words.size() * 4));
        uint8_t* data = ResourceHeap_Data(h);
        for (size_t i = 0; i < words.size(); ++i) {
            // Writes the low byte first whatever the machine's byte order: 0x12345678 becomes 78
            // 56 34 12.
            for (int b = 0; b < 4; ++b) {
                data[i * 4 + b] = uint8_t(words[i] >> (8 * b));
            }
        }
        return h;
    }
    // Runs the pad update of n frames; returns pad 0's held bits of each.
    std::vector<uint32_t> Run(int n)
    {
        std::vector<uint32_t> held;
        for (int i = 0; i < n; ++i) {
            gPadInput.Update();
            held.push_back(gPadInput.pads[0].held);
            // Counted after the update, so playback and ReadScripted see the same frame number
            // during one update.
            ++gFrameCounter;
        }
        return held;
    }
    // Real input of pad 0 by frame (missing frames read 0).
    static uint32_t ReadScripted(int port)
    {
        // The frame counter indexes the script directly, which is why SetUp sets it back to 0.
        const size_t frame = size_t(gFrameCounter);
        return port == 0 && frame < gScripted.size() ? gScripted[frame] : 0;
    }
    // Static because ReadScripted is handed over as a plain function and has no fixture object to
    // read from. It outlives a test, so SetUp clears it.
    static inline std::vector<uint32_t> gScripted;
};

TEST_F(DemoTest, CommandsHoldTheirBitsForTheirFramesUntilTheLastCommand)
{
    gPadInput.StartDemo(MakeDemo(DemoWords({Cmd(R::Jump, 5), Cmd(R::Left | R::Run, 3), Cmd(R::Right, 0x8000)})));
    const std::vector<uint32_t> held = Run(11);
    const uint32_t J = PadBit::Jump, L = PadBit::Left | PadBit::Run;
    // Jump fills frames 0 to 4 and Left with Run frames 5 to 7. Frame 8 reads the last command,
    // which ends playback without applying its Right bit.
    EXPECT_EQ(held, (std::vector<uint32_t>{J, J, J, J, J, L, L, L, 0, 0, 0}));
    EXPECT_FALSE(gPadInput.IsDemoPlaying());
    // Two leading words plus three commands read.
    EXPECT_EQ(gPadInput.demoIndex, 5);
}

TEST_F(DemoTest, DemoWithoutLastCommandEndsAtTheEndOfItsData)
{
    gPadInput.StartDemo(MakeDemo(DemoWords({Cmd(R::Jump, 2), Cmd(R::Throw, 2)})));
    const std::vector<uint32_t> held = Run(8);
    // The two commands cover frames 0 to 3; in frame 4 the data is used up and the real input,
    // here 0, takes over.
    EXPECT_EQ(held, (std::vector<uint32_t>{PadBit::Jump, PadBit::Jump, PadBit::Throw, PadBit::Throw, 0, 0, 0, 0}));
    EXPECT_FALSE(gPadInput.IsDemoPlaying());
    EXPECT_EQ(gPadInput.demoIndex, 4) << "no command is read past the data";
    // Data shorter than the two leading words: nothing is played.
    gPadInput.StartDemo(MakeDemo({7}, 2));
    EXPECT_EQ(Run(2), (std::vector<uint32_t>{0, 0}));
    EXPECT_FALSE(gPadInput.IsDemoPlaying());
    gPadInput.StartDemo(nullptr);
    EXPECT_FALSE(gPadInput.IsDemoPlaying());
}

// Real input wins over a running command: Jump has 10 frames, but Sneak in frame 3 ends the demo
// and is already the held value of that frame.
TEST_F(DemoTest, RealInputEndsTheDemoInThatFrame)
{
    // Set beforehand to show that an interrupted demo also clears it.
    gAttractChain = 1;
    gPadInput.StartDemo(MakeDemo(DemoWords({Cmd(R::Jump, 10), Cmd(0, 0x8000)})));
    gScripted = {0, 0, 0, PadBit::Sneak, PadBit::Sneak};
    const std::vector<uint32_t> held = Run(5);
    EXPECT_EQ(held, (std::vector<uint32_t>{PadBit::Jump, PadBit::Jump, PadBit::Jump, PadBit::Sneak, PadBit::Sneak}));
    EXPECT_FALSE(gPadInput.IsDemoPlaying());
    EXPECT_EQ(gAttractChain, 0);
    // In the frame the demo ended, pressed and released kept the previous frame's values.
    EXPECT_EQ(gPadInput.pads[0].pressed, 0u);
}

// Lengths are measured by gFrameCounter and not by the number of updates. Update is called
// directly because Run would move the counter.
TEST_F(DemoTest, DemoClockStandsWhileFrozen)
{
    gPadInput.StartDemo(MakeDemo(DemoWords({Cmd(R::Jump, 2), Cmd(R::Action, 0x8000)})));
    gPadInput.Update(); // frame 0: jump until frame 2
    for (int i = 0; i < 5; ++i) {
        gPadInput.Update(); // the frame counter does not move
    }
    EXPECT_EQ(gPadInput.pads[0].held, PadBit::Jump);
    EXPECT_TRUE(gPadInput.IsDemoPlaying());
}

// The player finds the demo in the heap and starts it in its constructor. A second player marks
// itself dead and leaves the first in place.
TEST_F(DemoTest, DemoPlayerStartsLateAndReturnsToTheFrontEnd)
{
    MakeDemo(DemoWords({Cmd(R::Jump, 3), Cmd(0, 0x8000)}));
    auto* player = new DemoPlayer();
    EXPECT_EQ(gDemoPlayer, player);
    EXPECT_TRUE(player->Has(ObjectFlag::Persistent));
    EXPECT_EQ(player->type, uint16_t(ObjectType::DemoPlayer));
    EXPECT_EQ(player->updateDelay, 1);
    EXPECT_TRUE(gPadInput.IsDemoPlaying());
    auto* second = new DemoPlayer();
    EXPECT_TRUE(second->Has(ObjectFlag::Dead));
    EXPECT_EQ(gDemoPlayer, player);

    gMapManager.level = 0;
    gMapManager.path = 1;
    gMapManager.camera = 5;
    // Jump lasts for frames 0 to 2, so the counter stands at 3 afterwards and the next pad update
    // reaches the last command.
    for (int frame = 0; frame < 3; ++frame) {
        player->Update(); // while the demo plays nothing happens
        gPadInput.Update();
        ++gFrameCounter;
    }
    EXPECT_FALSE(player->Has(ObjectFlag::Dead));
    gPadInput.Update(); // the last command
    EXPECT_FALSE(gPadInput.IsDemoPlaying());
    gDemoFromMenu = 1;
    player->Update();
    EXPECT_TRUE(player->Has(ObjectFlag::Dead));
    EXPECT_EQ(gMapManager.nextLevel, 0);
    EXPECT_EQ(gMapManager.nextPath, 1);
    // With gDemoFromMenu set the player asks for camera 30; the reset test, which does not set it,
    // expects camera 1.
    EXPECT_EQ(gMapManager.nextCamera, 30);
    EXPECT_EQ(gMapManager.purgeAnimations, 1);
    // Clears the requested map change and the flag, which are globals and would carry over into
    // later tests.
    gMapManager.pending = 0;
    gDemoFromMenu = 0;
}

TEST_F(DemoTest, ResetStopsTheDemoAndAPlayerWithoutDemoLeavesAtOnce)
{
    MakeDemo(DemoWords({Cmd(R::Jump, 100), Cmd(0, 0x8000)}));
    auto* player = new DemoPlayer();
    // The event is posted and the board flipped before the update that has to see it.
    EventBoard_Post(Event::Reset, player);
    EventBoard_Flip();
    player->Update();
    EXPECT_FALSE(gPadInput.IsDemoPlaying());
    EXPECT_TRUE(player->Has(ObjectFlag::Dead));
    EXPECT_EQ(gMapManager.nextCamera, 1);
    gMapManager.pending = 0;
    // The playback must not read a demo whose player is gone.
    gObjectList->Remove(player);
    player->Destroy(1);
    EXPECT_EQ(gDemoPlayer, nullptr);
    EXPECT_EQ(gPadInput.demo, nullptr);

    ResourceHeap_FreeAllOfType(kResourceTypeDemo);
    // gDemoPlayer has to be null by now, or this player would be marked dead as a second one and
    // the check after Update would prove nothing.
    auto* lonely = new DemoPlayer();
    EXPECT_FALSE(gPadInput.IsDemoPlaying());
    lonely->Update();
    EXPECT_TRUE(lonely->Has(ObjectFlag::Dead));
    gMapManager.pending = 0;
}

} // namespace
