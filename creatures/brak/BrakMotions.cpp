// The guard dog's 24 motions and their shared steps: speeds by animation frame, the wall stops, walking and
// running along the floor, falling, leaping, snapping under ceilings, eating, snoring and the growl pause.
#include "creatures/brak/Brak.h"

#include "effects/BloodSpray.h"
#include "effects/SnoreZ.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "engine/world/records/CreatureStopRecord.h"
#include "hero/Kiv.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace {

constexpr int32_t kGravity = 117964;      // 1.8
constexpr int32_t kEdgeDeceleration = 19661; // 0.3
constexpr int32_t kLeapSpeed = 667156;    // 10.18

// Sixteen-sixteenths fixed point pixels per update, one entry per animation frame. Entry 0,
// 0x1553B, is about 1.33 pixels. The 18 entries cover two strides of nine frames, which is why the
// Walk step tests frames in pairs such as 2 and 11.
constexpr int32_t kWalkSpeeds[] = {0x1553B, 0x27CAF, 0x28996, 0x1F98A, 0x303FE, 0x31AA0, 0x2C232, 0x321F9, 0x3A56A,
                                   0x258B5, 0x238D6, 0x22D83, 0x236BB, 0x20089, 0x269DE, 0x22F7E, 0x419D1, 0x45A54};
constexpr int32_t kRunSpeeds[] = {0x8A03B, 0x36304, 0x384ED, 0x51A2D, 0x6BD98, 0x7D263, 0x864E0, 0x6886A};
constexpr int32_t kRunStopSpeeds[] = {0x37810, 0x48C8B, 0x8A49B, 0x95020, 0x67EB8,
                                      0x4A1CA, 0x3EAC0, 0x455C2, 0x3A937, 0x14831};
// The last three entries are negative: the dog already drifts back the way it came while FlipX
// still holds the old facing. The last, -0x13E3B, is about -1.24 pixels. RunTurn flips the dog
// only once the animation has ended.
constexpr int32_t kRunTurnSpeeds[] = {0x1132B0, 0xBE872, 0x8876C, 0x75604, 0x42B10,  0x55015,
                                      0x3CFAC,  0x180F2, 0x8128,  -0x3E1F, -0x989D, -0x13E3B};

// N comes from the table itself, and the clamp keeps a frame outside it on the nearest end: frame
// 9 of the eight-entry run table reads entry 7, and a negative frame reads entry 0.
template <size_t N> int32_t SpeedAt(const int32_t (&table)[N], int16_t frame)
{
    return table[size_t(std::clamp<int16_t>(frame, 0, int16_t(N - 1)))];
}

bool IsFloorLine(const CollisionLine* line)
{
    return line && (line->type == 0 || line->type == 4 || line->type == 32 || line->type == 36);
}

// The leap splits these types by side: 1 and 5 stop a dog moving left, 2 and 6 one moving right. A
// null line is no wall.
bool IsWallLine(const CollisionLine* line)
{
    return line && (line->type == 1 || line->type == 2 || line->type == 5 || line->type == 6);
}

// Within the current camera or one of its neighbours.
bool InLoadedCamera(const AnimatedObject* o)
{
    const int16_t side = gMapManager.DirectionOfPoint(o->level, o->path, Fx16(o->x), Fx16(o->y));
    return side >= 0 && side <= 4;
}

bool InCurrentCamera(const AnimatedObject* o)
{
    return gMapManager.DirectionOfPoint(o->level, o->path, Fx16(o->x), Fx16(o->y)) == 0;
}

// A dog farther off than a neighbouring camera leaves the music alone.
void RequestMusic(Brak* b, MusicMood mood)
{
    if (InLoadedCamera(b)) {
        Music_Request(mood, b, 0, 0);
    }
}

// The hero in the middle of a throw, on the dog's layer: the dog's target.
bool TargetIsThrowingHero(const Brak* b)
{
    // The target is kept as an id and looked up anew on each call. The kNoHero test has to come
    // first, because the code below reads through gHero.
    if (gHero == kNoHero || !gObjectIds || gObjectIds->Find(b->targetId) != Hero_Object()) {
        return false;
    }
    return gHero->layer == b->layer &&
           (gHero->currentMotion == KivMotion::ThrowStart || gHero->currentMotion == KivMotion::CrouchThrow);
}

} // namespace

int32_t Brak::Block() const
{
    return Grid_BlockWidth(scale);
}

bool Brak::AtAnimEnd() const
{
    return (anim.state & AnimState::LastFrame) != 0;
}

// Looks for a wall 20 scaled pixels up, so a dog at half scale probes at 10. The distance carries
// a sign: callers pass a multiple of vx, which makes the probe point the way the dog moves.
int16_t Brak::WallAt(int32_t distance) const
{
    return IsWallAhead(Math_FixedMul(kFixed(20), scale), distance);
}

// Stops the dog and also drops the pending request, so a caller that still needs nextMotion must
// read it before this call.
void Brak::ToIdle()
{
    CheckCameraEdge(0);
    deceleration = 0;
    vx = vy = 0;
    currentMotion = BrakMotion::Idle;
    nextMotion = -1;
}

// Takes only Turn, Walk and Run. It returns 1 when the request was taken and cleared. A result of
// 0 means either that another request, or none, is left as it was, or that a wall sent the dog to
// idle with the request dropped.
int16_t Brak::TakeNextMotion()
{
    switch (nextMotion) {
    case BrakMotion::Turn: currentMotion = BrakMotion::Turn; break;
    case BrakMotion::Walk:
        vx = Ahead(Math_FixedDiv(Block(), kFixed(9)));
        // At a ninth of a block per update, 18 updates reach two blocks. With a block of 27 pixels
        // vx is 3 and the probe looks 54 ahead.
        if (WallAt(2 * 9 * vx)) {
            ToIdle();
            return 0;
        }
        currentMotion = BrakMotion::WalkStart;
        break;
    case BrakMotion::Run:
        vx = Ahead(Math_FixedDiv(Block(), kFixed(3)));
        // A run covers a third of a block per update, so this looks four thirds of a block ahead:
        // 36 pixels for a block of 27.
        if (WallAt(4 * vx)) {
            ToIdle();
            return 0;
        }
        currentMotion = BrakMotion::Run;
        break;
    default: return 0;
    }
    nextMotion = -1;
    return 1;
}

// What a motion does with the pending request at its end: the start motions, a leap, or the motion itself.
static void TakePending(Brak* b)
{
    if (b->TakeNextMotion()) {
        return;
    }
    // A leap has to go through StartLeap, which sets the speeds and lets go of the floor. The Leap
    // step only adds gravity to what it finds. After a wall stop in TakeNextMotion the request is
    // already -1, and neither branch runs.
    if (b->nextMotion == BrakMotion::Leap) {
        b->StartLeap();
    } else if (b->nextMotion != -1) {
        b->currentMotion = b->nextMotion;
        b->nextMotion = -1;
    }
}

// Moves the dog by vx along its floor line. Running off the end takes two calls: the first drops
// the line and steps x onward with the motion unchanged, the second finds no line and switches to
// Fall. Callers must therefore look at currentMotion again before they change it.
void Brak::MoveAlongFloor()
{
    if (!floorLine) {
        deceleration = kEdgeDeceleration;
        lastFloorY = y;
        currentMotion = BrakMotion::Fall;
        return;
    }
    const int32_t oldX = x;
    CollisionLine* line = MoveAlongLine(floorLine, Fx16(vx));
    if (line) {
        floorLine = line;
        const bool onPlatform = line->type == uint8_t(LineType::Platform);
        // Riding follows the line type: stepping from plain floor onto a platform line boards it,
        // stepping back onto plain floor takes the dog off its riders.
        if (platformId == -1 && onPlatform) {
            BoardPlatformBelow();
        } else if (platformId != -1 && !onPlatform) {
            // The platform may be gone by now; the id is cleared either way.
            if (Platform* platform = Platform_FromId(platformId)) {
                platform->RemoveRider(this);
            }
            platformId = -1;
        }
        return;
    }
    floorLine = nullptr;
    LeavePlatform();
    deceleration = kEdgeDeceleration;
    lastFloorY = y;
    // Counts from the x before the move, so the dog goes exactly one full step past the edge
    // whatever MoveAlongLine did to x.
    x = oldX + vx;
}

// Searches two blocks ahead and one block up from the feet, in whole pixels. With a block of 25, a
// dog at x 300 moving right searches 300 to 350. A standing dog has no direction and is never
// blocked.
bool Brak::IsBlockedByStop() const
{
    if (!gPathData || !gPathData->IsBound() || vx == 0) {
        return false;
    }
    const int32_t wx = x / kFixedOne, wy = y / kFixedOne, reach = 2 * Block() / kFixedOne, up = Block() / kFixedOne;
    const int32_t x1 = vx > 0 ? wx : wx - reach, x2 = vx > 0 ? wx + reach : wx;
    const int16_t wanted = vx > 0 ? 1 : 0;
    for (MapRecord r = gPathData->FindRecordOfTypeAt(Units(x1), Units(wy - up), Units(x2), Units(wy),
                                                     MapRecordType::CreatureStop);
         r; r = gPathData->FindNextRecordOfType(r, MapRecordType::CreatureStop)) {
        const MapRect z = r.rect();
        // The follow-up search is given only the record type, not the rectangle, so each record is
        // tested for overlap here. Touching edges count as overlap.
        if (z.right < x1 || z.left > x2 || z.bottom < wy - up || z.top > wy) {
            continue;
        }
        // Only a stop of its own way: one for both ways lets it through.
        const CreatureStopRecord stop = RecordLayout_Read<CreatureStopRecord>(r);
        // A stop holds the dog only while its switch is non-zero.
        if (stop.direction == wanted && SwitchTable_Get(stop.switchId) != 0) {
            return true;
        }
    }
    return false;
}

// Launches the dog up at 8 and ahead at 10.18 pixels per update, times scale. Gravity of 1.8 is
// added before each move, so at full scale the steps are -6.2, -4.4, -2.6 and -0.8. The peak is 14
// pixels up, and the eighth step is back at take-off height, about 81 pixels on. lastFloorY keeps
// that height for the Leap step's fall test.
void Brak::StartLeap()
{
    vx = Ahead(Math_FixedMul(kLeapSpeed, scale));
    vy = -Math_FixedMul(kFixed(8), scale);
    lastFloorY = y;
    LeavePlatform();
    currentMotion = BrakMotion::Leap;
    floorLine = nullptr;
    nextMotion = -1;
    Brak_PlaySound(this, 8);
    RequestMusic(this, MusicMood::BeastAttack);
}

// One update of falling, shared by Fall and Die. It ends in Land on a floor, and otherwise leaves
// currentMotion as it is.
void Brak::BrakFallStep()
{
    vy = std::min(vy + Math_FixedMul(kGravity, scale), Math_FixedMul(kFixed(20), scale));
    const int32_t limit = Math_FixedMul(kFixed(8), scale);
    vx = std::clamp(vx, -limit, limit);
    const int32_t slow = Math_FixedMul(deceleration, scale);
    // Slows towards zero without crossing it. At full scale a leap's 10.18 is first cut to 8 and
    // then, with the edge deceleration of 0.3, to 7.7; a remaining 0.2 becomes 0.
    vx = vx > 0 ? std::max(0, vx - slow) : std::min(0, vx + slow);
    const int32_t oldX = x, oldY = y;
    x += vx;
    y += vy;
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // The ray starts 20 scaled pixels above the old feet position, so a floor at the feet or
    // slightly above them is still crossed.
    if (!gCollisionLines || !gCollisionLines->Raycast(Fx16(oldX), Fx16(oldY - Math_FixedMul(kFixed(20), scale)),
                                                      Fx16(x), Fx16(y), &line, &hx, &hy, kLineMaskSolid)) {
        return;
    }
    if (IsFloorLine(line)) {
        floorLine = line;
        x = hx.raw();
        y = hy.raw();
        CheckCameraEdge(0);
        if (line->type == uint8_t(LineType::Platform)) {
            BoardPlatformBelow();
        }
        // The speeds stay set here. Land does not move the dog, and the ToIdle at its end clears
        // them.
        currentMotion = BrakMotion::Land;
    } else if (IsWallLine(line)) {
        y = hy.raw();
        // Steps back from the wall by one update's travel: a hit at 500 with vx 6 leaves the dog
        // at 494. Only vx is cleared, so it goes on dropping straight down.
        x = hx.raw() - vx;
        CheckCameraEdge(0);
        vx = 0;
    }
}

// Runs one update of the given motion. A step changes motion by writing currentMotion, while the
// switch stays on the motion passed in. The frame is read once at the top, so a later SetFrame
// does not alter the frame tests of the same update.
void Brak::RunMotion(int16_t motion)
{
    const int16_t frame = anim.frameIndex;
    // Sets the speed, stops for a wall within four updates' travel, then moves. False means the
    // wall stop. True can still mean that MoveAlongFloor switched to Fall, so callers test
    // currentMotion as well.
    const auto walkLike = [this](int32_t speed) {
        vx = Ahead(Math_FixedMul(speed, scale));
        if (WallAt(4 * vx)) {
            ToIdle();
            return false;
        }
        MoveAlongFloor();
        return true;
    };
    // True only for the first update of a footfall frame. The latch holds while the animation
    // stays on that frame, and the caller clears it on the other frames.
    const auto stepOnce = [this]() {
        if (brakFlags & BrakFlag::StepLatch) {
            return false;
        }
        brakFlags |= BrakFlag::StepLatch;
        CheckCameraEdge(0);
        return true;
    };
    switch (motion) {
    case BrakMotion::Idle:
        if (TakeNextMotion()) {
            break;
        }
        // Requests that TakeNextMotion leaves alone, such as Leap or Eat, are started here. After
        // a wall stop the request is gone and the dog simply idles on.
        if (nextMotion != -1) {
            TakePending(this);
            break;
        }
        if (InCurrentCamera(this)) {
            Sound_PlaySequence(SeqId::Panting, 1, 0);
        }
        if (InLoadedCamera(this)) {
            const int16_t state = Music_GetState(nullptr, nullptr, nullptr);
            // Idling does not lower the hunt music to alert: a hunt already playing is asked for
            // again.
            Music_Request(state == int16_t(MusicMood::BeastHunt) ? MusicMood::BeastHunt : MusicMood::BeastAlert,
                          this, 0, 0);
        }
        break;
    case BrakMotion::Walk: {
        vx = Ahead(Math_FixedMul(SpeedAt(kWalkSpeeds, frame), scale));
        if (WallAt(4 * vx)) {
            ToIdle();
            // Backs off half a block from the wall, as ToIdle clears the speeds but not the
            // position.
            x -= Ahead(Block() / 2);
            break;
        }
        MoveAlongFloor();
        // Without this test a stop request on frame 2 or 11 would overwrite the Fall that
        // MoveAlongFloor has just set.
        if (currentMotion != BrakMotion::Walk) {
            break;
        }
        if (frame == 2 || frame == 11) {
            if (nextMotion == BrakMotion::Idle) {
                nextMotion = -1;
                currentMotion = BrakMotion::WalkStop;
            } else if (nextMotion == BrakMotion::Turn) {
                currentMotion = BrakMotion::WalkStop;
            }
        }
        if (frame == 5 || frame == 14) {
            // The latch is read before stepOnce sets it; in the other order this sound would never
            // play.
            if (!(brakFlags & BrakFlag::StepLatch)) {
                Brak_PlaySound(this, 18);
            }
            stepOnce();
        } else {
            brakFlags = uint16_t(brakFlags & ~BrakFlag::StepLatch);
        }
        // Unlike stopping, running may begin on any frame of the walk, unless the walk has just
        // been told to stop.
        if (currentMotion == BrakMotion::Walk && nextMotion == BrakMotion::Run) {
            nextMotion = -1;
            currentMotion = BrakMotion::Run;
        }
        break;
    }
    case BrakMotion::Run:
        RequestMusic(this, MusicMood::BeastAttack);
        if (!walkLike(SpeedAt(kRunSpeeds, frame)) || currentMotion != BrakMotion::Run) {
            break;
        }
        if (OwnRandom() < 35) {
            Brak_PlaySound(this, 5);
        }
        // Requests are taken only on these two footfalls, and once for each. One made on frame 5
        // waits for frame 7, and so does one made after the first update of frame 4.
        if (frame == 4 || frame == 7) {
            if (!stepOnce()) {
                break;
            }
            Brak_PlaySound(this, 17);
            if (nextMotion == BrakMotion::Idle) {
                nextMotion = -1;
                currentMotion = BrakMotion::RunStop;
            } else if (nextMotion == BrakMotion::Leap) {
                StartLeap();
            } else if (nextMotion != -1) {
                currentMotion = nextMotion;
                nextMotion = -1;
            }
        } else {
            brakFlags = uint16_t(brakFlags & ~BrakFlag::StepLatch);
        }
        break;
    case BrakMotion::Turn:
        if (AtAnimEnd()) {
            anim.flags ^= AnimFlag::FlipX;
            ToIdle();
        }
        break;
    case BrakMotion::Fall: BrakFallStep(); break;
    case BrakMotion::Bark:
        if (frame == 0) {
            Brak_PlaySound(this, 2);
            barkLatch = 1;
        }
        if (AtAnimEnd()) {
            if (Math_Random(0, 100) < 30) {
                Brak_PlaySound(this, 4);
            }
            ToIdle();
        }
        break;
    case BrakMotion::RunStop:
        if (frame == 0) {
            Brak_PlaySound(this, 14);
        }
        if (walkLike(SpeedAt(kRunStopSpeeds, frame)) && currentMotion == BrakMotion::RunStop && AtAnimEnd()) {
            ToIdle();
        }
        break;
    case BrakMotion::RunTurn:
        if (walkLike(SpeedAt(kRunTurnSpeeds, frame)) && currentMotion == BrakMotion::RunTurn && AtAnimEnd()) {
            CheckCameraEdge(0);
            anim.flags ^= AnimFlag::FlipX;
            // Set after the flip, so that the speed points along the new facing.
            vx = Ahead(Math_FixedDiv(Block(), kFixed(3)));
            currentMotion = BrakMotion::Run;
        }
        break;
    case BrakMotion::WalkStart:
        if (AtAnimEnd()) {
            // Set before the move, so that a Fall from MoveAlongFloor has the last word. The speed
            // is still the one TakeNextMotion worked out, not one from the table.
            currentMotion = BrakMotion::Walk;
        }
        MoveAlongFloor();
        break;
    case BrakMotion::WalkStop:
        // Keeps the last walking speed until ToIdle clears it.
        MoveAlongFloor();
        if (currentMotion == BrakMotion::WalkStop && AtAnimEnd()) {
            ToIdle();
        }
        break;
    case BrakMotion::Land:
        if (frame == 0) {
            Brak_PlaySound(this, 16);
        }
        if (AtAnimEnd()) {
            ToIdle();
        }
        break;
    case BrakMotion::SitDown:
        if (AtAnimEnd()) {
            currentMotion = BrakMotion::Sit;
        }
        break;
    case BrakMotion::Sit:
        if (frame == 0) {
            Brak_PlaySound(this, 2);
            barkLatch = 1;
        }
        if (AtAnimEnd() && nextMotion != -1) {
            currentMotion = BrakMotion::StandUp;
        }
        break;
    case BrakMotion::StandUp:
        if (AtAnimEnd()) {
            ToIdle();
        }
        break;
    case BrakMotion::Alert:
        if (frame == 0 || frame == 6) {
            Brak_PlaySound(this, 5);
        }
        if (AtAnimEnd()) {
            TakePending(this);
        }
        break;
    case BrakMotion::Sleep:
        // A request waits for the end of the animation; until then the dog snores on.
        if (AtAnimEnd() && nextMotion != -1) {
            TakePending(this);
            break;
        }
        // Sound 10 plays at 0 and sound 11 at 20 of every 60 updates. The count is the global
        // frame counter, so sleeping dogs snore in step.
        if (gFrameCounter % 60 == 0 || gFrameCounter % 60 == 20) {
            Brak_PlaySound(this, gFrameCounter % 60 == 0 ? 10 : 11);
            if (InCurrentCamera(this)) {
                new (std::nothrow) SnoreZ(x + Ahead(18 * scale), y - 13 * scale, anim.layer, scale);
            }
        }
        break;
    case BrakMotion::LieDown:
        if (AtAnimEnd()) {
            TakePending(this);
        }
        // Called directly and not through RequestMusic, so it goes out wherever the dog is.
        Music_Request(MusicMood::None, this, 0, 0);
        break;
    case BrakMotion::WakeUp:
        // Ends the snore letters in the whole object list, not just this dog's, since they carry
        // no link back that is tested here. The walk stops at the first null entry.
        for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            if (o->type == uint16_t(ObjectType::SnoreZ)) {
                static_cast<SnoreZ*>(o)->state = 1;
            }
        }
        if (AtAnimEnd()) {
            TakePending(this);
            Brak_PlaySound(this, 4);
        }
        RequestMusic(this, MusicMood::BeastAlert);
        break;
    // The same gravity and ray as a fall, but vx is neither capped nor slowed, so the leap keeps
    // its full reach.
    case BrakMotion::Leap: {
        vy = std::min(vy + Math_FixedMul(kGravity, scale), Math_FixedMul(kFixed(20), scale));
        const int32_t oldX = x, oldY = y;
        x += vx;
        y += vy;
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        if (gCollisionLines && gCollisionLines->Raycast(Fx16(oldX), Fx16(oldY - Math_FixedMul(kFixed(20), scale)),
                                                        Fx16(x), Fx16(y), &line, &hx, &hy, kLineMaskSolid)) {
            // Only a falling dog lands; a floor met on the way up is passed through. Landing goes
            // straight into Run, and the break skips the fall test below.
            if (IsFloorLine(line) && vy > 0) {
                floorLine = line;
                y = hy.raw();
                vy = 0;
                nextMotion = -1;
                currentMotion = BrakMotion::Run;
                break;
            }
            const bool movingLeft = vx < 0;
            if (line && ((movingLeft && (line->type == 1 || line->type == 5)) ||
                         (!movingLeft && (line->type == 2 || line->type == 6)))) {
                // Bounces back at half speed from the old x, while y keeps its new value: 10.18 to
                // the right becomes 5.09 to the left.
                vx = -vx / 2;
                x = oldX;
            }
        }
        // More than 2 pixels below take-off means the floor was missed. On level ground at full
        // scale that is the ninth step, 9 pixels down.
        if (y > lastFloorY + kFixed(2)) {
            deceleration = kEdgeDeceleration;
            lastFloorY = y;
            currentMotion = BrakMotion::Fall;
        }
        break;
    }
    case BrakMotion::Snap: {
        if (frame < 12 && gCollisionLines) {
            const ObjectBox box = GetBoundingBox(1);
            CollisionLine* line = nullptr;
            Fixed16 hx, hy;
            if (gCollisionLines->Raycast(Fx16(x), Fx16(Units(box.bottom)), Fx16(x), Fx16(Units(box.top)), &line, &hx,
                                         &hy, kLineMaskCeiling)) {
                // Under a ceiling the rise is cut short by jumping to the mirrored frame: 4 goes
                // to 20, 11 to 13. The results run from 13 to 24, past the test for frames below
                // 12, so the jump is not made twice. The sound for frame 5 still plays, as frame
                // keeps its old value.
                anim.SetFrame(int16_t(24 - frame));
            }
        }
        RequestMusic(this, MusicMood::BeastHunt);
        if (frame == 5) {
            Brak_PlaySound(this, (brakFlags & BrakFlag::WatchesThrow) && TargetIsThrowingHero(this) ? 13 : 6);
        }
        if (AtAnimEnd()) {
            currentMotion = BrakMotion::Idle;
            nextMotion = -1;
        }
        break;
    }
    case BrakMotion::Eat:
        Sound_StopSequence(SeqId::Panting);
        if (frame == 0) {
            anim.state = uint16_t(anim.state & ~AnimState::Reverse);
            // Frame 0 is the one place where eating can be left. The request stays pending for the
            // Idle step to take.
            if (nextMotion != -1 && nextMotion != BrakMotion::Eat) {
                currentMotion = BrakMotion::Idle;
                break;
            }
        }
        // The bite is heard and bleeds only while the animation plays forward, not on its way
        // back.
        if (frame == 3 && !(anim.state & AnimState::Reverse)) {
            Sfx_Play(Math_Random(0, 1) ? 66 : 65, 100, scale);
            new (std::nothrow) BloodSpray(x + Ahead(25 * scale), y - 4 * scale, 0, 0, scale, 12);
        }
        if (AtAnimEnd() && frame != 0) {
            if (Math_Random(0, 100) < 85) {
                anim.state |= AnimState::Reverse;
            }
            // Eating growls are at least 17 updates apart: one at 1000 sets growlTime to 1016, and
            // the next can come at 1017.
            if (gFrameCounter > growlTime && Math_Random(0, 100) < 60) {
                growlTime = gFrameCounter + 16;
                Brak_PlaySound(this, 3);
            }
        }
        break;
    case BrakMotion::Die:
        if (!floorLine) {
            BrakFallStep();
            // The fall step sets Land on reaching a floor, which would end in Idle. Setting Die
            // again keeps the dog dying, and floorLine then ends the falling.
            currentMotion = BrakMotion::Die;
        }
        break;
    case BrakMotion::Scratch:
        if (frame == 4) {
            Sound_PlaySequence(SeqId::Scratch, 1, 0);
        }
        if (AtAnimEnd()) {
            TakePending(this);
        }
        break;
    case BrakMotion::Growl:
        // Bark and Sit arm this latch and the growl uses it up, so repeated growls stay silent
        // until the dog has barked or sat again.
        if (frame == 3 && barkLatch) {
            Brak_PlaySound(this, 3);
            barkLatch = 0;
            growlTime = gFrameCounter + 12;
            growlHeld = true;
        }
        if (growlHeld) {
            // Holds the picture still until the counter passes growlTime: a growl at 500 holds
            // through 512 and is released at 513.
            if (gFrameCounter > growlTime) {
                growlHeld = false;
            } else {
                anim.flags = uint16_t(anim.flags & ~AnimFlag::Animate);
            }
        }
        if (AtAnimEnd()) {
            TakePending(this);
        }
        break;
    default: ToIdle(); break;
    }
}
