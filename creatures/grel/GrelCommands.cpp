// A commander's words to the guards: who answers, the short scripts they answer with, and the following brain
// that walks after the commander, stays, comes closer, pulls a lever, rides a lift, beats a worker or shoots.
#include "creatures/grel/Grel.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/ObjectType.h"
#include "engine/core/SpokenWord.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "hero/KivLinks.h"
#include "mechanisms/LeverBase.h"

#include <cstdlib>

namespace {

// The -1 is part of the length. Substate 4 also stops at this length, so a full row would end
// without one.
constexpr int kScriptLength = 6;
// Each entry is a motion given as the next motion; -1 ends the row.
constexpr int16_t kScripts[8][kScriptLength] = {
    {0, 21, -1, -1, -1, -1}, // stand, say hi
    {0, 29, -1, -1, -1, -1}, // stand, grumble
    {0, 25, -1, -1, -1, -1}, // stand, nonsense
    {0, 27, -1, -1, -1, -1}, // stand, more nonsense
    {2, -1, -1, -1, -1, -1}, // walk
    {4, -1, -1, -1, -1, -1}, // run
    {0, 24, -1, -1, -1, -1}, // stand, laugh
    {0, 12, 12, 12, 12, -1}, // stand, fidget four times
};
// Frames to wait before a script starts, dealt out in turn so that several followers do not all
// answer on one frame.
constexpr int16_t kAnswerDelays[6] = {0, 6, 10, 8, 4, 12};

// Set by "come here". Without it a guard listens and answers but does not start walking after the
// commander.
constexpr uint16_t kFollowing = 0x1;
// Set when a walk stops for a lever or for a lift, and cleared again at the next idle pass of
// FollowListening.
constexpr uint16_t kAtLever = 0x2;
// Says that the word before was "all of you", so the next word, unless it is "hey", needs no
// contest for who obeys.
constexpr uint16_t kAllOfYou = 0x4;
// A guard's claim to the current word. A neighbour on nearly the same spot sees it and stands
// down.
constexpr uint16_t kChosen = 0x8;

bool Is(const GameObject* o, ObjectType t)
{
    return o && o->type == uint16_t(t);
}

// The live guards of the object list, one by one.
template <typename Fn>
void ForEachGrel(Fn fn)
{
    // The scan ends at the first null entry even when count is larger.
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (Is(o, ObjectType::Grel) && !o->Has(ObjectFlag::Dead)) {
            if (auto* g = dynamic_cast<Grel*>(o)) {
                fn(g);
            }
        }
    }
}

// Counted live: followers that died, were taken over or removed no longer count.
int LiveFollowers()
{
    int n = 0;
    ForEachGrel([&n](Grel* g) { n += g->brain == GrelBrain::FollowCommander ? 1 : 0; });
    return n;
}

// Deals the delays from an index shared by all guards: 0, 6, 10, 8, 4, 12, then 0 again. A lone
// follower answers without delay and leaves the index where it is.
int16_t NextAnswerDelay()
{
    if (LiveFollowers() <= 1) {
        return 0;
    }
    if (gGrelAnswerIndex >= 6) {
        gGrelAnswerIndex = 0;
    }
    const int16_t delay = kAnswerDelays[gGrelAnswerIndex++];
    if (gGrelAnswerIndex >= 6) {
        gGrelAnswerIndex = 0;
    }
    return delay;
}

// Stops at zero, so a guard dropped twice cannot drive the shared count negative.
void LoseFollower()
{
    if (gGrelFollowerCount > 0) {
        --gGrelFollowerCount;
    }
}

// Without the hook the lift counts as not at a stop, and "do it" goes on to look for levers and
// workers.
bool LiftAtEndStop(Platform* lift)
{
    return gKivLinks.liftAtStop && (gKivLinks.liftAtStop(lift, 1) || gKivLinks.liftAtStop(lift, 2));
}

// The middle of a lift's floor line, 16.16; the middle of its box when it has no line.
int32_t LiftMiddle(const Platform* lift)
{
    if (lift->line) {
        // Scaling before halving keeps the half unit: ends at 100 and 151 give 125.5, not 125.
        return ((int32_t(lift->line->x1) + lift->line->x2) * kFixedOne) / 2;
    }
    const ObjectBox box = lift->GetBoundingBox(1);
    return ((int32_t(box.left) + box.right) * kFixedOne) / 2;
}

} // namespace

// ---- Who answers ----

int16_t Grel::HearsCommander()
{
    const int16_t word = HearWord();
    const AnimatedObject* speaker = Intruder();
    if (!speaker || speaker == this || word < 1) {
        return 0;
    }
    // "All of you" takes each guard on the speaker's scale; "hey" must first be won in
    // IsChosenToAnswer. A guard who fails both keeps his present brain.
    const bool all = word == int16_t(SpokenWord::MorbathAllOfYou) && speaker->scale == scale;
    if (!all && !(word == int16_t(SpokenWord::MorbathHey) && IsChosenToAnswer(word))) {
        return 0;
    }
    ++gGrelFollowerCount;
    commanderId = speaker->id;
    // After "hey" the flag must be off, or the next word would be obeyed without a contest.
    commandFlags = uint16_t(all ? commandFlags | kAllOfYou : commandFlags & ~kAllOfYou);
    brain = GrelBrain::FollowCommander;
    brainSubState = 0;
    return 1;
}

// Each guard runs this contest for himself against all the others. He must be within half a block
// of the speaker or be faced by him, and no other qualifying guard may beat him.
bool Grel::IsChosenToAnswer(int16_t word)
{
    const AnimatedObject* speaker = Intruder();
    if (!speaker) {
        return false;
    }
    auto qualifies = [speaker](const Grel* g) {
        return g->IsWithinX(g->Block() / 2, speaker) || speaker->IsFacing(g);
    };
    if (!qualifies(this)) {
        return false;
    }
    const bool hey = word == int16_t(SpokenWord::MorbathHey);
    const bool facesSpeaker = IsFacing(speaker) != 0;
    const int32_t ownDistance = Math_Distance(x, y, speaker->x, speaker->y);
    bool beaten = false;
    ForEachGrel([&](Grel* o) {
        // For words other than "hey" only followers compete, so a guard still on patrol cannot win
        // the word away from them. ForEachGrel has no early exit, hence the test of beaten.
        if (beaten || o == this || o->scale != speaker->scale ||
            !gMapManager.IsPointInCamera(o->level, o->path, Fx16(o->x), Fx16(o->y), 6) || !qualifies(o) ||
            (!hey && o->brain != GrelBrain::FollowCommander)) {
            return;
        }
        // Distance says little between guards less than half a block apart, so facing the speaker
        // decides, then the claim. If both face him, the first to run finds no claim and wins; the
        // second finds kChosen set and loses.
        if (std::abs(o->x - x) < Block() / 2) {
            beaten = (o->IsFacing(speaker) && !facesSpeaker) || (o->commandFlags & kChosen);
        } else {
            beaten = Math_Distance(o->x, o->y, speaker->x, speaker->y) < ownDistance;
        }
    });
    if (beaten) {
        return false;
    }
    commandFlags |= kChosen;
    return true;
}

// Loads a row for substate 4 to play and names the substate that follows it. With the counter at
// 1000 and a delay of 6, the first motion is set at 1007, because the wait ends only once the
// counter has passed the timer.
void Grel::StartScript(int16_t row, int16_t next)
{
    scriptRow = row;
    scriptStep = 0;
    brainTimer = gFrameCounter + NextAnswerDelay();
    scriptNext = next;
    brainSubState = 4;
}

// ---- What lies ahead ----

AnimatedObject* Grel::LeverAt(int dir) const
{
    // A dir of 0 means the side he faces, 1 the right and -1 the left. The probe is one block away
    // and five units above his y.
    const int32_t side = dir == 0 ? Ahead(Block()) : dir * Block();
    return FindObjectOfTypeAt(int16_t(ObjectType::Lever), Fx16(x + side), Fx16(y - kFixed(5)));
}

// Reads the map records, not the live objects. A lever record at his own place makes this false,
// so a guard already standing at one is not stopped by the next.
bool Grel::IsLeverAhead() const
{
    if (!gPathData || !gPathData->IsBound()) {
        return false;
    }
    const int32_t wy = Whole(y) - 5;
    const int32_t here = Whole(x), ahead = Whole(x + Ahead(Block()));
    return !gPathData->FindRecordOfTypeAt(Units(here), Units(wy), Units(here), Units(wy), MapRecordType::Lever) &&
           gPathData->FindRecordOfTypeAt(Units(ahead), Units(wy), Units(ahead), Units(wy), MapRecordType::Lever);
}

bool Grel::IsLiftAhead() const
{
    const AnimatedObject* lift =
        FindObjectOfTypeAt(int16_t(ObjectType::Lift), Fx16(x + Ahead(2 * Block())), Fx16(y + kFixed(5)));
    if (!lift) {
        return false;
    }
    // The probe may touch any part of a wide lift, so its middle must also be less than two blocks
    // away.
    const ObjectBox box = lift->GetBoundingBox(1);
    return std::abs(((int32_t(box.left) + box.right) * kFixedOne) / 2 - x) < 2 * Block();
}

// ---- The following brain ----

int16_t Grel::B_FollowCommander()
{
    // The claim lasts only until the guard's own next pass, long enough for guards who run after
    // him to see it.
    commandFlags &= uint16_t(~kChosen);
    // The commander is looked up by id on each pass, as he may have gone since the last one. If he
    // is missing or not drawable, the guard laughs and gives up following.
    GameObject* found = gObjectIds ? gObjectIds->Find(commanderId) : nullptr;
    auto* commander = dynamic_cast<Creature*>(found);
    if (!commander || !commander->Has(ObjectFlag::Drawable)) {
        PausePatrol();
        nextMotion = GrelMotion::SayLaugh;
        commandFlags &= uint16_t(~kFollowing);
        LoseFollower();
        return 0;
    }
    const bool facing = IsFacing(commander) != 0;
    // Substates: 0 greet, 1 listen, 2 walk or run, 3 one step closer, 4 play a script, 5 line up
    // with a lever, 6 pull it, 7 step onto a lift, 8 shoot, 9 return to patrol.
    switch (brainSubState) {
    case 0:
        nextMotion = GrelMotion::Idle;
        followIdleCount = 0;
        commandFlags &= uint16_t(~(kFollowing | kAtLever));
        if (!facing) {
            Turn();
        }
        StartScript(0, 1);
        return brainSubState;
    case 1: return FollowListening(commander);
    case 2: return FollowWalking(commander);
    case 3:
        if (!facing) {
            Turn();
        } else if (currentMotion == GrelMotion::Idle) {
            vx = Ahead(BlockPart(6));
            nextMotion = GrelMotion::StopStep;
            brainSubState = 1;
        }
        return brainSubState;
    case 4: {
        // A pending turn must finish first, or the script's motion would overwrite it.
        if (gFrameCounter <= brainTimer || nextMotion == GrelMotion::Turn) {
            return 4;
        }
        // The next entry comes once the counter has passed this: a motion set at 1007 is followed
        // by one at 1016.
        brainTimer = gFrameCounter + 8;
        const bool rowOk = scriptRow >= 0 && scriptRow < 8 && scriptStep >= 0 && scriptStep < kScriptLength;
        const int16_t entry = rowOk ? kScripts[scriptRow][scriptStep] : -1;
        if (entry != -1) {
            nextMotion = entry;
            ++scriptStep;
        }
        // Looks one entry ahead, so the next substate is set together with the last motion. The
        // walk row sets its motion and goes to substate 2 in the same pass. A bad row gives -1 and
        // is never indexed here.
        if (entry == -1 || scriptStep >= kScriptLength || kScripts[scriptRow][scriptStep] == -1) {
            brainSubState = scriptNext;
        }
        return brainSubState;
    }
    case 5:
        if (currentMotion == GrelMotion::KnockedBack) {
            nextMotion = GrelMotion::Idle;
            brainSubState = 1;
        } else if (currentMotion != GrelMotion::Idle) {
        } else if (!LeverAt(1) && !LeverAt(-1)) {
            // Steps on until a lever is exactly a block to one side, then turns if it is behind
            // him.
            vx = Ahead(BlockPart(6));
            nextMotion = GrelMotion::StopStep;
        } else if (LeverAt(FacesLeft() ? 1 : -1)) {
            Turn();
        } else {
            brainSubState = 1;
        }
        return brainSubState;
    case 6: {
        AnimatedObject* lever = LeverAt(0);
        if (!lever) {
            Turn();
        } else if (currentMotion != GrelMotion::PullLever) {
            nextMotion = GrelMotion::PullLever;
        } else {
            if (auto* l = dynamic_cast<LeverBase*>(lever)) {
                // Reached once PullLever is the current motion, and the substate changes right
                // after, so the lever is pulled once. The argument is 1 when the lever is to his
                // right.
                l->Pull(x < lever->x ? 1 : 0);
            }
            nextMotion = GrelMotion::Idle;
            brainSubState = 1;
        }
        return brainSubState;
    }
    case 7: {
        if (currentMotion == GrelMotion::KnockedBack) {
            nextMotion = GrelMotion::Idle;
            return 7;
        }
        if (currentMotion != GrelMotion::Idle) {
            return 7;
        }
        const int32_t aheadX = x + Ahead(Block());
        bool step = false;
        for (int16_t i = 0; gPlatformList && i < gPlatformList->count && gPlatformList->items[i]; ++i) {
            auto* p = static_cast<Platform*>(gPlatformList->items[i]);
            // Steps while a lift's middle is between half a block and one and a half blocks in
            // front. At 1.2 blocks he steps; at 0.4 he has arrived and goes back to listening.
            if (Is(p, ObjectType::Lift) && !p->Has(ObjectFlag::Dead) &&
                std::abs(LiftMiddle(p) - aheadX) < Block() / 2) {
                step = true;
                break;
            }
        }
        if (step) {
            vx = Ahead(BlockPart(6));
            nextMotion = GrelMotion::StopStep;
        } else {
            brainSubState = 1;
        }
        return brainSubState;
    }
    case 8:
        // Words heard while shooting are read and dropped.
        HearWord();
        // An order at frame 1000 sets the timer to 1025, so the shot comes at 1010 and the laugh
        // script starts at 1026. The shot needs a pass on exactly that frame.
        if (brainTimer == gFrameCounter + 15) {
            nextMotion = GrelMotion::FireAhead;
        }
        if (gFrameCounter <= brainTimer) {
            return 8;
        }
        StartScript(6, 1);
        return brainSubState;
    // Comes after the fidget script of a "do it" with nothing to do. LoseFollower was already
    // called there, so it is not called again.
    case 9:
        brain = GrelBrain::Patrol;
        return 9;
    default: brainSubState = 0; return 0;
    }
}

// The state the others return to. It acts only when idle, and the heard word is handled last, so
// its script replaces a walk begun in the same pass. The argument must be a Creature, as the cast
// is unchecked.
int16_t Grel::FollowListening(GameObject* commanderObject)
{
    auto* commander = static_cast<Creature*>(commanderObject);
    if (currentMotion != GrelMotion::Idle) {
        followIdleCount = 0;
        return 1;
    }
    if (commandFlags & kFollowing) {
        ++followIdleCount;
    }
    commandFlags &= uint16_t(~(kAtLever | kChosen));
    const bool wallAhead = WallAt(Ahead(Block())) != 0;
    const bool inView = gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 6);
    // A following guard may leave the view and gives up only after more than 450 idle passes in a
    // row. One told to stay is dropped as soon as he is out of view.
    if (followIdleCount > 450 || (!inView && !(commandFlags & kFollowing))) {
        PausePatrol();
        commandFlags &= uint16_t(~kFollowing);
        LoseFollower();
        return 0;
    }
    const int32_t block = Block();
    if ((commandFlags & kFollowing) && !IsWithinX(block, commander)) {
        if (!IsFacing(commander)) {
            Turn();
        } else if (IsWithinX(5 * block, commander) && commander->currentMotion != GrelMotion::Run) {
            if (!wallAhead && IsLiftAhead()) {
                // Following ends at the lift, so he waits there until he is called again.
                commandFlags &= uint16_t(~kFollowing);
                brainSubState = 7;
            } else {
                StartScript(4, 2);
            }
        } else if (!WallAt(Ahead(3 * block))) {
            StartScript(5, 2);
        }
    }
    // Idle guards less than one unit apart are spread by a turn. A turn already pending from above
    // is not doubled.
    if (LiveFollowers() > 1 && nextMotion != GrelMotion::Turn) {
        bool crowded = false;
        ForEachGrel([&](Grel* o) {
            if (o != this && o->currentMotion == GrelMotion::Idle && !IsFacing(o) && std::abs(o->x - x) < kFixedOne) {
                crowded = true;
            }
        });
        if (crowded) {
            Turn();
        }
    }
    const int16_t word = HearWord();
    if (word >= 1) {
        FollowWord(word, commander, wallAhead);
    }
    return brainSubState;
}

// "All of you" and a laugh are answered by each follower who hears them. After "all of you", a
// "come here" moves them all; a "do it" after that goes to one chosen guard.
void Grel::FollowWord(int16_t word, const Creature* commander, bool wallAhead)
{
    const bool hey = word == int16_t(SpokenWord::MorbathHey);
    if (word == int16_t(SpokenWord::MorbathAllOfYou)) {
        StartScript(0, 1);
    } else if (word == int16_t(SpokenWord::MorbathLaugh)) {
        StartScript(6, 1);
    } else if (((commandFlags & kAllOfYou) && !hey) || IsChosenToAnswer(word)) {
        const int32_t block = Block();
        switch (SpokenWord(word)) {
        case SpokenWord::MorbathHey:
            if (!IsFacing(commander)) {
                Turn();
            }
            StartScript(0, 1);
            break;
        case SpokenWord::MorbathDoIt: {
            Platform* lift = RiddenLift();
            if (lift && OnLiftMiddle() && LiftAtEndStop(lift)) {
                bool taken = false;
                // Only one guard may work the lift; if another has already asked for LiftStart,
                // this one stays idle.
                ForEachGrel([&](Grel* o) { taken |= o != this && o->nextMotion == GrelMotion::LiftStart; });
                nextMotion = taken ? GrelMotion::Idle : GrelMotion::LiftStart;
                brainSubState = 1;
            } else if (LeverAt(1) || LeverAt(-1)) {
                brainSubState = 6;
            } else if (!FindObjectOfTypeAt(int16_t(ObjectType::Tessuk), Fx16(x), Fx16(y - kFixed(5))) &&
                       !FindObjectOfTypeAt(int16_t(ObjectType::Tessuk), Fx16(x + Ahead(block)), Fx16(y - kFixed(5)))) {
                // Nothing to do here: fidget, then back to guarding.
                StartScript(7, 9);
                // The shared count drops now, though LiveFollowers still counts him until substate
                // 9 changes his brain.
                LoseFollower();
            } else {
                nextMotion = GrelMotion::Beat;
                brainSubState = 1;
            }
            break;
        }
        case SpokenWord::MorbathStayHere:
            commandFlags &= uint16_t(~kFollowing);
            StartScript(2, 1);
            break;
        case SpokenWord::MorbathComeHere:
            commandFlags |= kFollowing;
            // Between half a block and one block he takes a single step, since FollowListening
            // starts walks only beyond one block. At three blocks he answers first and the walk
            // follows from there; at 0.3 he only answers.
            if (!IsWithinX(block, commander) || IsWithinX(block / 2, commander)) {
                if (IsLiftAhead()) {
                    commandFlags &= uint16_t(~kFollowing);
                    brainSubState = 7;
                } else if (wallAhead) {
                    StartScript(3, 1);
                } else {
                    if (!IsFacing(commander)) {
                        Turn();
                    }
                    StartScript(2, 1);
                }
            } else {
                brainSubState = 3;
            }
            break;
        case SpokenWord::MorbathKillThem:
            brainSubState = 8;
            brainTimer = gFrameCounter + 25;
            break;
        default: break;
        }
    }
    // Must come after the choice above, which needs the flag left by the word before. Guards who
    // were not chosen lose it too.
    commandFlags = uint16_t(word == int16_t(SpokenWord::MorbathAllOfYou) ? commandFlags | kAllOfYou
                                                                        : commandFlags & ~kAllOfYou);
}

int16_t Grel::FollowWalking(const Creature* commander)
{
    const int32_t block = Block();
    const bool running = currentMotion == GrelMotion::Run;
    // A runner looks three blocks ahead for a wall, a walker only one.
    if (WallAt(Ahead((running ? 3 : 1) * block))) {
        nextMotion = GrelMotion::Idle;
        return brainSubState = 1;
    }
    // Idle with a walk or run still pending is a start not yet made. Without this test the first
    // pass after the script would end the walk.
    if (currentMotion == GrelMotion::Idle && nextMotion != GrelMotion::Walk && nextMotion != GrelMotion::Run) {
        return brainSubState = 1;
    }
    if (currentMotion == GrelMotion::KnockedBack) {
        nextMotion = GrelMotion::Idle;
        return brainSubState = 1;
    }
    if (currentMotion != GrelMotion::Walk && !running) {
        return 2;
    }
    // Only a walker stops here; a runner passes by. Clearing kFollowing keeps FollowListening from
    // walking him on, and a lever goes before a lift when both are ahead.
    if (!running && (IsLeverAhead() || IsLiftAhead())) {
        const bool lever = IsLeverAhead();
        nextMotion = GrelMotion::Idle;
        commandFlags = uint16_t((commandFlags & ~kFollowing) | kAtLever);
        return brainSubState = lever ? 5 : 7;
    }
    if (!IsFacing(commander) || IsWithinX(block, commander)) {
        nextMotion = GrelMotion::Idle;
        return brainSubState = 1;
    }
    // "Stay here" is the only word obeyed on the move, with no contest; other words are read and
    // dropped.
    if (HearWord() == int16_t(SpokenWord::MorbathStayHere) &&
        gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 6)) {
        commandFlags &= uint16_t(~kFollowing);
        StartScript(2, 1);
        return brainSubState;
    }
    // Five blocks is the limit both ways: six blocks behind he runs, at four he walks again.
    if (!running && !IsWithinX(5 * block, commander)) {
        nextMotion = GrelMotion::Run;
    } else if (running && IsWithinX(5 * block, commander)) {
        nextMotion = GrelMotion::Walk;
    }
    return 2;
}
