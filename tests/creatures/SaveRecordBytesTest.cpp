// The bytes of each species' quick-save record, pinned: a creature put in a fixed state writes exactly the bytes
// earlier builds wrote, so that their saves still load. A case per state; a moved field fails by its offset.
#include "creatures/brak/Brak.h"
#include "creatures/crawling_grel/CrawlingGrel.h"
#include "creatures/grel/Grel.h"
#include "creatures/skellion/Skellion.h"
#include "creatures/vorsk/Vorsk.h"
#include "creatures/zubble/Zubble.h"
#include "engine/core/Engine.h"
#include "tests/creatures/BrakWorld.h"
#include "tests/creatures/CrawlingGrelWorld.h"
#include "tests/creatures/SkellionWorld.h"
#include "tests/creatures/ZubbleWorld.h"
#include "tests/harness/SaveBytes.h"

#include <gtest/gtest.h>

namespace {

// Puts one creature of each species into two fixed states and compares the save record of each
// with a hex string. Every test follows the same path: a world with one map record, the creature
// made from it, then SaveBytes_ExpectCases with the two cases and a lambda that fills the fields.
// The lambdas draw most numbers from a running counter v, so neighbouring fields differ and a
// swapped pair changes the bytes. The order of the assignments is therefore part of the expected
// data: a new v++ in the middle renumbers all that follow.
class ZubbleBytesTest : public ZubbleWorld
{
};

// The lambda covers the zubble's own members, those of its tongue and two globals. The cases are 0
// and 3 so that s & 1 picks the other side of each choice while s also moves the counter's start.
TEST_F(ZubbleBytesTest, TheRecordKeepsItsBytes)
{
    Bind({ZubbleAt(Waiting(), 200)});
    Zubble* z = MakeZubble();
    SaveBytes_ExpectCases("zubble", z, kZubbleSaveRecordSize,
                          {
                              {0, "320000000000ad0b6745230132547600bbdcfeff563402000300050000800000"
                                  "0b00160021000000020001000400010000c0000002000300edffffffffffffff"
                                  "00000101ffffffff00000100640065006600670098ff69006a0095ff00010100"
                                  "060000004d0000006c0001006d00000092ffffff00006f007000710072007300"
                                  "7400750076007700780079007a007b007c007d007e007f008000810082008300"
                                  "8400120085000300ffffffffffffffff15000000"},
                              {3, "320000000300ad0b97452301625476008bdcfeff863402000600080030800000"
                                  "0e001900240001000500040007000001d0bf000005000600edffffff0300ad0b"
                                  "030001010300ad0b00000200fa00fb00fc00fd0002ffff000001fffe01000400"
                                  "09000100500000000200000003010000fcfeffff000005010601070108010901"
                                  "0a010b010c010d010e010f011001110112011301140115011601170118011900"
                                  "1a0112001b0103000300ad0b0300ad0b2a000000"},
                          },
                          [](Zubble& c, int s, int32_t link) {
                              // Starts at 100 for s = 0 and at 250 for s = 3. The second run
                              // passes 255 on its way, which shows whether a field is kept in one
                              // byte or in two.
                              int v = 100 + s * 50;
                              // Platform, target and beast all take the same link, so these three
                              // can't be told apart by value, only by their place.
                              c.platformId = link;
                              c.recordId = 0x01010000 + s;
                              c.targetId = link;
                              // Gives 1 and 2, so the state is not zero in either case.
                              c.tongue.state = int16_t(1 + s % 2);
                              c.tongue.step = int16_t(v++);
                              c.tongue.targetX = int16_t(v++);
                              c.tongue.targetY = int16_t(v++);
                              c.tongue.mouthX = int16_t(v++);
                              // The minus applies to the old v, before it is raised: -104 and
                              // -254. A negative number also pins how the sign is stored.
                              c.tongue.mouthY = int16_t(-v++);
                              c.tongue.bendX = int16_t(v++);
                              c.tongue.bendY = int16_t(v++);
                              c.tongue.wobble = int16_t(-v++);
                              c.tongue.flags = uint16_t(s & 1 ? kTongueBusy : kTongueDrawn);
                              c.restorePending = int16_t(s & 1);
                              // Set from the current frame counter, so the timer lies 77 frames
                              // ahead for s = 0 and 80 for s = 3, whatever the counter stands at.
                              c.brainTimer = gFrameCounter + 77 + s;
                              // A global and not a member of c, so it gets a known number here
                              // instead of what earlier code left in it. The cast keeps the low
                              // byte: 108 stays 108, 258 becomes 2.
                              gZubbleRandomIndex = uint8_t(v++);
                              // Runs against restorePending: 1 where that is 0 and the other way
                              // round, so the two flags can't be mistaken for each other.
                              c.edgeChecked = int16_t(1 - (s & 1));
                              c.standTimer = v++;
                              c.fallDrag = -v++;
                              // The list order decides which member gets which number: alertness
                              // 111 up to climbDamping 130 for s = 0, and 261 to 280 for s = 3.
                              // Add or move a member here and the rest shift.
                              for (int16_t* f :
                                   {&c.alertness,   &c.wakeLevel,       &c.attackLevel,  &c.alertSwitchId,
                                    &c.switchAlert, &c.lastSwitchValue, &c.wakeSwitchId, &c.noiseX,
                                    &c.beastX,      &c.wanderRange,     &c.homeX,        &c.wanderTargetX,
                                    &c.wanderPause, &c.attackDelay,     &c.attackCount,  &c.searchTime,
                                    &c.searchCount, &c.anchorX,         &c.anchorY,      &c.climbDamping}) {
                                  *f = int16_t(v++);
                              }
                              // 131 fits a byte; 281 is cut to 25.
                              c.swingPhase = uint8_t(v++);
                              // The high half is fixed and the counter fills the low half, so both
                              // halves of the 32-bit value are non-zero: 0x00120084 for s = 0.
                              c.climbHeight = 0x00120000 + v++;
                              c.swingWidth = 0x00030000 + v++;
                              c.beastId = link;
                              // Also a global: the creature itself holds the tongue in the odd
                              // case, and -1 is used in the even one.
                              gZubbleTongueHolder = s & 1 ? c.id : -1;
                              // The low six bits alternate, 0x15 in one case and 0x2A in the
                              // other, so each of them is seen set and clear. The ten bits above
                              // are set in both: 0xFFD5 and 0xFFEA.
                              c.zubbleFlags = uint16_t(0xFFC0 | (0x15 << (s & 1)));
                          });
}

class VorskBytesTest : public VorskWorld
{
};

// Covers the possession fields, the chant and the slide, on a vorsk made from a default record.
// Nothing is stepped between making it and filling its fields.
TEST_F(VorskBytesTest, TheRecordKeepsItsBytes)
{
    Bind({VorskAt(VorskRecord{}, 150)});
    Vorsk* vorsk = MakeVorsk();
    SaveBytes_ExpectCases("vorsk", vorsk, kVorskSaveRecordSize,
                          {
                              {0, "7000a5a50000ad0b6745230132547600bbdcfeff563402000300050000800000"
                                  "0b00160021000000020001000400010000c0000002000300edffffffa5a5a5a5"
                                  "00a5a5a50000010101000000a5a5a5a50600a5a5ffffffffffffffff21430000"
                                  "c8000000c9000000ca00a5a5cb000000cc000000cd000000ce000000cf00d000"
                                  "d100d200d380a5a5d40000000000d500d600100029ffefffd800d90026ff1500"},
                              {3, "7000a5a50300ad0b97452301625476008bdcfeff863402000600080030800000"
                                  "0e001900240001000500040007000001d0bf000005000600edffffffa5a5a5a5"
                                  "00a5a5a50300010104000000a5a5a5a50900a5a50300ad0b0300ad0b51430000"
                                  "5e0100005f0100006001a5a56101000062010000630100006401000065016601"
                                  "670168016981a5a56a01000001006b016c01100093feefff6e016f0190fe2a00"},
                          },
                          [](Vorsk& c, int s, int32_t link) {
                              // Runs from 200 for s = 0 and from 350 for s = 3.
                              int v = 200 + s * 50;
                              c.recordId = 0x01010000 + s;
                              c.preyId = link;
                              c.rivalId = link;
                              c.chantTimer = v++;
                              c.slideDeceleration = v++;
                              c.animResource = int16_t(v++);
                              c.giveUpTime = v++;
                              c.pounceTime = v++;
                              c.lastCallTime = v++;
                              c.voiceHandle = v++;
                              c.chantLock = int16_t(v++);
                              c.possessLevel = int16_t(v++);
                              c.possessPath = int16_t(v++);
                              c.possessCamera = int16_t(v++);
                              // The top bit is set on purpose of the width: 0x80D3 for s = 0 and
                              // 0x8169 for s = 3 use all 16 bits of the field.
                              c.recordedPadBits = uint16_t(0x8000 | v++);
                              c.creationFrame = v++;
                              c.charged = int16_t(s & 1);
                              c.wordsAnswered = int16_t(v++);
                              c.xBeforeStep = 0x00100000 + v++;
                              // The negative twin of xBeforeStep, with the next counter value:
                              // 0x001000D6 and -0x001000D7 for s = 0.
                              c.yBeforeStep = -0x00100000 - v++;
                              c.heardWord = int16_t(v++);
                              c.savedValues[0] = int16_t(v++);
                              // The second saved value is negative, -218 after 217 for s = 0, so
                              // the pair differs in sign as well as in size.
                              c.savedValues[1] = int16_t(-v++);
                              c.vorskFlags = uint16_t(0xFFC0 | (0x15 << (s & 1)));
                          });
}

class SkellionBytesTest : public SkellionWorld
{
};

// Beside plain numbers this one switches named flags, and one bit of the flags the skellion
// already has from its making.
TEST_F(SkellionBytesTest, TheRecordKeepsItsBytes)
{
    Bind({{Beast(), 380}});
    Skellion* beast = MakeBeast();
    SaveBytes_ExpectCases("skellion", beast, kSkellionSaveRecordSize,
                          {
                              {0, "600000006745230132547600bbdcfeff5634020003000500008000000b001600"
                                  "21000000020001000400010000c0000002000300eeffffff0000000000000101"
                                  "ffffffffffffffffffffffffffffffff01000000000000000600000021430000"
                                  "2c0100002d0100002e0100002f0130013101008006001400"},
                              {3, "6000000097452301625476008bdcfeff8634020006000800308000000e001900"
                                  "240001000500040007000001d0bf000005000600eeffffff0000000003000101"
                                  "0300ad0b0300ad0b0300ad0b0300ad0b04000000000000000900000051430000"
                                  "c2010000c3010000c4010000c501c601c701102000006a00"},
                          },
                          [](Skellion& c, int s, int32_t link) {
                              int v = 300 + s * 50;
                              c.recordId = 0x01010000 + s;
                              // Four ids share the one link; a change in their order among
                              // themselves would not show in the bytes.
                              c.meatId = link;
                              c.webStrandId = link;
                              c.targetId = link;
                              c.pullRingId = link;
                              c.idleTimer = v++;
                              c.fallDrag = v++;
                              c.chaseUntil = v++;
                              c.possessedLevel = int16_t(v++);
                              c.possessedPath = int16_t(v++);
                              c.possessedCamera = int16_t(v++);
                              c.bufferedInput = s & 1 ? PadBit::Jump | PadBit::Right : PadBit::Left;
                              // The remainder keeps the state within 0 to 11: 306 gives 6 for s =
                              // 0, and 456 gives 0 for s = 3.
                              c.afterAnswerState = int16_t(v++ % 12);
                              // The two cases use different flags by name, so a flag moved to
                              // another bit changes the bytes of the case that sets it.
                              c.skellionFlags = uint16_t(
                                  s & 1 ? SkellionFlag::RestorePending | SkellionFlag::ChantHeld | SkellionFlag::Chosen
                                        : SkellionFlag::FrameActionDone | SkellionFlag::Awakened);
                              // Only Possessable is changed, on in the odd case and off in the
                              // even one. The other bits stay as the creature was made with, so a
                              // change to those defaults can reach this test too.
                              c.creatureFlags = uint16_t(s & 1 ? c.creatureFlags | CreatureFlag::Possessable
                                                               : c.creatureFlags & ~CreatureFlag::Possessable);
                          });
}

class BrakBytesTest : public BrakWorld
{
};

// The dog's order, bone and anger fields, with its random index taken from a global.
TEST_F(BrakBytesTest, TheRecordKeepsItsBytes)
{
    BindDogs({DogRecord(Fields(), 300)});
    Brak* dog = MakeDog();
    SaveBytes_ExpectCases("brak", dog, kBrakSaveRecordSize,
                          {
                              {0, "7e00a5a50000ad0b6745230132547600bbdcfeff563402000300050000800000"
                                  "0b00160021000000020001000400010000c0000002000300eeffffff00000700"
                                  "00000101ffffffff010006002143000090010000ffffffff9101920193019401"
                                  "950196019701000098010000ffffffff99019aa55801a5a5"},
                              {3, "7e00a5a50300ad0b97452301625476008bdcfeff863402000600080030800000"
                                  "0e001900240001000500040007000001d0bf000005000600eeffffff03000700"
                                  "030001010300ad0b0400090051430000260200000300ad0b2702280229022a02"
                                  "2b022c022d0200002e0200000300ad0b2f0230a5a502a5a5"},
                          },
                          [](Brak& c, int s, int32_t link) {
                              int v = 400 + s * 50;
                              // Unlike the zubble's platform this does not take the link:
                              // 0x00070000 and 0x00070003 keep it distinct from the target, master
                              // and bone ids.
                              c.platformId = 0x00070000 + s;
                              c.recordId = 0x01010000 + s;
                              c.targetId = link;
                              c.deceleration = v++;
                              c.masterId = link;
                              c.barkLatch = int16_t(v++);
                              c.barksPending = int16_t(v++);
                              c.sequenceRow = int16_t(v++);
                              c.sequenceStep = int16_t(v++);
                              c.anger = int16_t(v++);
                              c.leapBudget = int16_t(v++);
                              c.scratchTime = v++;
                              c.growlTime = v++;
                              c.boneId = link;
                              c.chaseDelay = int16_t(v++);
                              // Cut to a byte: 410 becomes 154 for s = 0, and 560 becomes 48 for s
                              // = 3.
                              gBrakRandomIndex = uint8_t(v++);
                              c.biteLanded = int16_t(s & 1);
                              // Eight flags in two groups of four with no name in both, so each
                              // case checks its own half.
                              c.brakFlags = uint16_t(s & 1 ? BrakFlag::StepLatch | BrakFlag::CountedOut |
                                                                 BrakFlag::OnCommand | BrakFlag::AnswersHeel
                                                           : BrakFlag::Spare | BrakFlag::StoppedLeft |
                                                                 BrakFlag::WatchesThrow | BrakFlag::Shaken);
                          });
}

class GrelBytesTest : public GrelWorld
{
};

// The longest list of fields, and the one with values chosen for how the writer treats them: a
// brain number out of the list and a commander id of 0.
TEST_F(GrelBytesTest, TheRecordKeepsItsBytes)
{
    GrelRecord f;
    f.startKind = 0;
    Bind(f, 250);
    Grel* guard = MakeGuard();
    SaveBytes_ExpectCases("grel", guard, kGrelSaveRecordSize,
                          {
                              {0, "7d00a5a56745230132547600bbdcfeff56340200030005000080000000000b00"
                                  "1600210000000200010004000100a5a500c0000002000300eeffffffa5a5a5a5"
                                  "00a506000cfea5a521430000f501f6010080a5a5f7010000f801000000000101"
                                  "f901fa01fb010000fc010000fd01fe01ff010102020203020402000005020000"
                                  "00000000a5a5a5a5000000000602000007020802ffffffff09020a0200020b02"
                                  "0c020b00"},
                              {3, "7d00a5a597452301625476008bdcfeff86340200060008003080000001000e00"
                                  "1900240001000500040007000001a5a5d0bf000005000600eeffffffa5a5a5a5"
                                  "00a5090076fda5a5514300008b028c021020a5a58d0200008e02000003000101"
                                  "8f02900291020000920200009302940295029702980299029a0200009b020000"
                                  "17000000a5a5a5a5000000009c0200009d029e020300ad0b9f02a0029602a102"
                                  "a2021500"},
                          },
                          [](Grel& c, int s, int32_t link) {
                              int v = 500 + s * 50;
                              c.layer = int16_t(s & 1);
                              c.voicePitch = int16_t(-v++);
                              c.switchPending = int16_t(v++);
                              c.stepLatch = int16_t(v++);
                              // Two buttons in the odd case, one in the even, held as a combined
                              // bit mask.
                              c.pendingInput = s & 1 ? PadBit::Jump | PadBit::Right : PadBit::Left;
                              c.motionTimer = v++;
                              c.deceleration = v++;
                              c.recordId = 0x01010000 + s;
                              c.animSet = int16_t(v++);
                              c.deathMotion = int16_t(v++);
                              c.patrolLeft = v++;
                              c.patrolRight = v++;
                              // Each element takes a number, so a change in the array's length
                              // shifts the possession fields and every other counter value after
                              // it.
                              for (int16_t& r : c.reserved) {
                                  r = int16_t(v++);
                              }
                              c.possessLevel = int16_t(v++);
                              c.possessPath = int16_t(v++);
                              c.possessCamera = int16_t(v++);
                              c.burstFrame = v++;
                              c.fallOverFrame = v++;
                              // The even case uses a number three past Count, which no listed
                              // brain has, to pin what is written for such a value.
                              c.brain = int16_t(s & 1 ? GrelBrain::Listen : GrelBrain::Count + 3);
                              c.shotCount = v++;
                              c.keepInView = int16_t(v++);
                              c.sawGrel = int16_t(v++);
                              // Where the link is -1 the guard gets 0 instead, so the even case
                              // pins how a commander id of 0 is written.
                              c.commanderId = link == -1 ? 0 : link;
                              c.scriptNext = int16_t(v++);
                              c.followIdleCount = int16_t(v++);
                              c.scriptRow = int16_t(v++);
                              c.scriptStep = int16_t(v++);
                              // Four low bits alternate between 0x5 and 0xA under a fixed 0xF0,
                              // giving 0xF5 and 0xFA.
                              c.commandFlags = uint16_t(0xF0 | (0x5 << (s & 1)));
                          });
}

class CrawlingGrelBytesTest : public CrawlingGrelWorld
{
};

// The crawler's timers, speech and three linked ids, again with one brain number outside the list.
TEST_F(CrawlingGrelBytesTest, TheRecordKeepsItsBytes)
{
    BindCrawler(Fields(0, 1), 300);
    CrawlingGrel* crawler = MakeCrawler();
    SaveBytes_ExpectCases("crawling grel", crawler, kCrawlingGrelSaveRecordSize,
                          {
                              {0, "1a00a5a50000ad0b6745230132547600bbdcfeff563402000300050000800000"
                                  "0b00160021000000020001000400010000c0000002000300eeffffffa5a5a5a5"
                                  "00a5a5a50000010100000000a5a5a5a50600a5a55802000059020000a5a55a02"
                                  "5b025c025d02a2fd5f020000ffffffffffffffffffffffff60a5610262020000"},
                              {3, "1a00a5a50300ad0b97452301625476008bdcfeff863402000600080030800000"
                                  "0e001900240001000500040007000001d0bf000005000600eeffffffa5a5a5a5"
                                  "00a5a5a50300010101000000a5a5a5a50900a5a5ee020000ef020000a5a5f002"
                                  "f102f202f3020cfdf50200000300ad0b0300ad0b0300ad0bf6a5f702f8020000"},
                          },
                          [](CrawlingGrel& c, int s, int32_t link) {
                              int v = 600 + s * 50;
                              c.recordId = 0x01010000 + s;
                              // Two past Count in the even case; 1 in the odd.
                              c.brain = int16_t(s & 1 ? 1 : CrawlingGrelBrain::Count + 2);
                              c.timer = v++;
                              c.drag = v++;
                              c.chantLatch = int16_t(v++);
                              c.possessLevel = int16_t(v++);
                              c.possessPath = int16_t(v++);
                              c.possessCamera = int16_t(v++);
                              c.voicePitch = int16_t(-v++);
                              // The reserved members get numbers like the rest, so their places in
                              // the record are pinned along with the others.
                              c.reserved = v++;
                              c.buttonId = link;
                              c.reservedId = link;
                              c.createdId = link;
                              // One byte wide: 608 becomes 96 for s = 0, and 758 becomes 246 for s
                              // = 3.
                              c.pendingSpeech = uint8_t(v++);
                              c.reservedCount = int16_t(v++);
                              c.speakCooldown = v++;
                          });
}

} // namespace
