// The flying guard's flight: along chains of flight-path lines (steering, line ends and their one-way markers,
// firing spots above the intruder) or freely under the pad with its bumps against ceilings, floors and walls;
// the possessed controls, the lever it flies to and the grenade it lobs.
#include "creatures/flying_grel/FlyingGrel.h"

#include "creatures/grel/Grel.h"
#include "effects/Bird.h"
#include "effects/DebrisBurst.h"
#include "effects/EffectAnimation.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/input/PadInput.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/PathData.h"
#include "hero/items/Grenade.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

constexpr int32_t kTenth = 0x199A;    // 0.1
constexpr int32_t kDiagonal = 0xB504; // 0.70709
// Entry that closes a bob table: Fly compares each value with it and drops the table instead of
// using it as an offset.
constexpr int32_t kBobEnd = 1000 * kFixedOne;
constexpr int32_t kTurn = 256 * kFixedOne;
// A chain walk passes at most this many lines (a chain may close into a ring).
constexpr int kChainWalkLimit = 256;

// Moves the shared random index on, so an added or removed call shifts the numbers that later
// readers of the table get.
uint8_t NextRandomByte()
{
    return gRandomTable[gRandomIndex++];
}

const PadState& Pad()
{
    return gPadInput.pads[gActivePadIndex & 1];
}

// The whole-unit integer square root of a square in whole units, kept inside 32 bits.
int32_t WholeRoot(int64_t square)
{
    // The clamp caps the root at about 46340 whole units; a larger square would otherwise wrap in
    // the cast to 32 bits.
    return int32_t(Math_Sqrt(uint32_t(std::clamp<int64_t>(square, 0, 0x7FFFFFFF))));
}

// Angular distance of two 16.16 angles in 256ths, at most half a turn.
int32_t AngleApart(int32_t a, int32_t b)
{
    // The remainder keeps the sign of the difference, so a negative one gets a full turn added.
    // Angles 10 and 250 give -240, then 16; swapped they give 240, which the last line folds to 16
    // as well.
    int32_t d = (a - b) % kTurn;
    if (d < 0) {
        d += kTurn;
    }
    return d > kTurn / 2 ? kTurn - d : d;
}

// Null when nobody is controlled or the controlled character is not an AnimatedObject, so callers
// must test the result.
AnimatedObject* Target()
{
    return dynamic_cast<AnimatedObject*>(gControlledCharacter);
}

} // namespace

// ---- Flight-path lines ----

int16_t FlyingGrel::SetLine(CollisionLine* line)
{
    // Makes a line current and caches what Steer and MoveAlongLines read on each step: ends in
    // 16.16, neighbours, length, markers and both travel angles. Null clears floorLine alone,
    // leaves the other cached values as they were and returns 0. The distance along the line is
    // not touched, so the caller has to set it to suit the new line.
    floorLine = line;
    if (!line) {
        return 0;
    }
    lineStartX = kFixed(line->x1);
    lineStartY = kFixed(line->y1);
    lineEndX = kFixed(line->x2);
    lineEndY = kFixed(line->y2);
    nextLine = gCollisionLines ? gCollisionLines->GetLine(line->next) : nullptr;
    previousLine = gCollisionLines ? gCollisionLines->GetLine(line->previous) : nullptr;
    // A stored length below one unit would divide by zero on the line.
    length = kFixed(std::max<int32_t>(line->length, 1));
    // Both flags still describe the line before this one, so they are cleared before the new
    // neighbours are tested.
    flightFlags = uint16_t(flightFlags & ~(FlightFlag::NoNextLine | FlightFlag::NoPreviousLine));
    if (!nextLine) {
        flightFlags |= FlightFlag::NoNextLine;
    }
    if (!previousLine) {
        flightFlags |= FlightFlag::NoPreviousLine;
    }
    endMarker = EndMarkerAt(lineEndX, lineEndY);
    startMarker = EndMarkerAt(lineStartX, lineStartY);
    // Y grows downwards, so its difference is taken start minus end. HeadTowardTarget builds its
    // angle the same way, which makes the two comparable.
    forwardAngle = Math_Atan2(lineStartY - lineEndY, lineEndX - lineStartX);
    backwardAngle = forwardAngle + kTurn / 2;
    if (backwardAngle >= kTurn) {
        backwardAngle -= kTurn;
    }
    return 1;
}

// Looks for a marker record in a square reaching one grid block to each side of the point. The
// result is 32 or 45, the values Steer tests against the travel direction, or 0 for no marker;
// where both kinds are present, 32 wins.
int16_t FlyingGrel::EndMarkerAt(int32_t atX, int32_t atY) const
{
    if (!gPathData || !gPathData->IsBound()) {
        return 0;
    }
    const int32_t b = Grid_BlockWidth(scale) >> 16;
    const int32_t wx = atX >> 16, wy = atY >> 16;
    if (gPathData->FindRecordOfTypeAt(Units(wx - b), Units(wy - b), Units(wx + b), Units(wy + b),
                                      MapRecordType::GrelActivator)) {
        return 32;
    }
    if (gPathData->FindRecordOfTypeAt(Units(wx - b), Units(wy - b), Units(wx + b), Units(wy + b),
                                      MapRecordType::GrelActivatorB)) {
        return 45;
    }
    return 0;
}

// Moves distance, measured from the line's start, by a signed step and turns it into a point. When
// the step runs past an end, the neighbour becomes current and the rest of the step is spent
// there, unless StopAtLineEnd is set or no neighbour exists. The point is start plus (end - start)
// * distance / length, multiplied in 64 bits because the product of two 16.16 values overflows 32.
void FlyingGrel::MoveAlongLines(int32_t step, int32_t* outX, int32_t* outY)
{
    if (step == 0 || !floorLine) {
        *outX = x;
        *outY = y;
        return;
    }
    if (step < 0 && distance + step < 0) {
        CollisionLine* previous = previousLine;
        if ((flightFlags & FlightFlag::StopAtLineEnd) || !previous || !SetLine(previous)) {
            distance = 0;
            step = 0;
        } else {
            step += distance;
            distance = length;
        }
    } else if (step > 0 && distance + step > length) {
        CollisionLine* next = nextLine;
        if ((flightFlags & FlightFlag::StopAtLineEnd) || !next) {
            distance = length;
            step = 0;
        } else {
            // Must come before SetLine, which overwrites length. At distance 98 of 100 a step of 5
            // leaves 3 for the next line.
            step = distance + step - length;
            SetLine(next);
            distance = 0;
        }
    }
    // At most one line change a step: an overshoot past the new line's far end stops at that end.
    distance = std::clamp(distance + step, 0, length);
    *outX = lineStartX + int32_t(int64_t(lineEndX - lineStartX) * distance / length);
    *outY = lineStartY + int32_t(int64_t(lineEndY - lineStartY) * distance / length);
}

// Chooses accel for this step of line flight from the Forward flag, the target distance and the
// line ends, and points dirX and dirY along the line for the motions. Fly then applies accel. A
// nonzero patrolStops makes the markers count. Returns 1 when the guard is at rest by an end it
// may not pass, leaving accel and the direction untouched.
int16_t FlyingGrel::Steer(int16_t patrolStops)
{
    // Distance covered while drag brings the speed to zero, speed squared over twice the drag:
    // speed 4 with drag 0.5 needs 16 units. Squaring makes it fit both directions. A drag of zero
    // or less counts as an endless braking distance.
    const int32_t brake = drag > 0 ? int32_t(std::min<int64_t>(int64_t(speed) * speed / (2 * int64_t(drag)),
                                                               0x7FFFFFFF))
                                   : 0x7FFFFFFF;
    // Decided afresh on each call; MoveAlongLines reads it afterwards to hold the guard at the
    // end.
    flightFlags &= uint16_t(~FlightFlag::StopAtLineEnd);
    const int32_t dx = floorLine ? floorLine->x2 - floorLine->x1 : 0;
    const bool toTarget = (flightFlags & FlightFlag::HasTarget) != 0;
    if (flightFlags & FlightFlag::Forward) {
        if (nextLine && (endMarker == 0 || !patrolStops)) {
            // Zero accel means coasting: Fly then takes drag off the speed, so the guard slows to
            // a halt near targetDistance.
            accel = toTarget && brake >= std::abs(targetDistance - distance) ? 0 : accelRate;
        } else {
            // Horizontal direction of travel after this step's acceleration, positive for right.
            // Marker 32 lets the guard pass to the right, 45 to the left, and a vertical line (h
            // of 0) passes either way.
            const int32_t h = std::min(speed + accelRate, maxSpeed) > 0 ? dx : -dx;
            // A marker lets the guard on only where a line goes on: a chain end always stops it.
            if (nextLine && ((h > 0 && endMarker == 32) || (h < 0 && endMarker == 45) || h == 0)) {
                accel = accelRate;
            } else {
                flightFlags |= FlightFlag::StopAtLineEnd;
                // Standing still within one full-speed step of the end counts as arrived. If it
                // stopped further back, the code below speeds it up again.
                if (length - distance < maxSpeed && speed == 0) {
                    return 1;
                }
                accel = brake >= length - distance ? 0 : accelRate;
            }
        }
    } else {
        // Mirror of the forward case: the speed runs negative, the start of the line is the end
        // ahead, and distance itself is what remains.
        if (previousLine && (startMarker == 0 || !patrolStops)) {
            accel = toTarget && brake >= std::abs(targetDistance - distance) ? 0 : -accelRate;
        } else {
            const int32_t h = std::max(speed - accelRate, -maxSpeed) > 0 ? dx : -dx;
            if (previousLine && ((h > 0 && startMarker == 32) || (h < 0 && startMarker == 45) || h == 0)) {
                accel = -accelRate;
            } else {
                flightFlags |= FlightFlag::StopAtLineEnd;
                if (distance < maxSpeed && speed == 0) {
                    return 1;
                }
                accel = brake >= distance ? 0 : -accelRate;
            }
        }
    }
    // With accel at zero the wanted direction is left alone. Fly has cleared it after the last
    // step, so a coasting guard shows no wish to move and its motions settle towards hovering.
    if (accel > 0) {
        dirX = lineEndX - lineStartX;
        dirY = lineEndY - lineStartY;
    } else if (accel < 0) {
        dirX = lineStartX - lineEndX;
        dirY = lineStartY - lineEndY;
    }
    return 0;
}

// ---- Targeting ----

int16_t FlyingGrel::FindFiringSpot(const CollisionLine* line, int16_t setTarget)
{
    const AnimatedObject* target = Target();
    if (!line || !target) {
        return 0;
    }
    const int32_t x1 = line->x1, y1 = line->y1, x2 = line->x2, y2 = line->y2;
    const int32_t tx = target->x >> 16, ty = target->y >> 16;
    const int32_t s = scale;
    auto units = [s](int32_t n) { return Math_FixedMul(kFixed(n), s) >> 16; };
    // Whole-number division, so a rise of 39 over 10 gives 3 and counts as flat while 40 over 10
    // gives 4 and counts as steep. A vertical line gets 9999, which also keeps zero out of the
    // division here and in the flat case below.
    const int32_t slope = std::abs(x2 - x1) < 1 ? 9999 : std::abs((y2 - y1) / (x2 - x1));
    if (slope >= 4) {
        const int32_t aimY = ty - units(40);
        if (aimY < std::min(y1, y2) || aimY > std::max(y1, y2) || std::abs(x1 - tx) > units(120)) {
            return 0;
        }
        if (setTarget) {
            // The height difference stands in for the distance along a steep line. With the target
            // at y 300 and scale 1 the aim is 260, so a line starting at y 100 gives 160.
            targetDistance = kFixed(std::abs(aimY - y1));
        }
        return 1;
    }
    const int32_t w = units(80);
    const int32_t candidates[2] = {tx - w, tx + w};
    bool ok[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        const int32_t cx = candidates[i];
        // A spot has to lie within the line's width, and the target between the line's top and 150
        // units below its bottom.
        ok[i] = cx >= std::min(x1, x2) && cx <= std::max(x1, x2) && ty >= std::min(y1, y2) &&
                ty <= std::max(y1, y2) + 150;
    }
    if (!ok[0] && !ok[1]) {
        return 0;
    }
    // A plain query ends before the floor ray, so it can accept a line that a call with setTarget
    // turns down.
    if (!setTarget) {
        return 1;
    }
    int32_t spot[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        if (!ok[i]) {
            continue;
        }
        const int32_t cx = candidates[i];
        const int32_t ly = y1 + int32_t(int64_t(y2 - y1) * (cx - x1) / (x2 - x1));
        // The ray is cast only when the target is more than 95 scaled units below the spot. At
        // scale 1, a spot at y 100 and a target at 200 leave 40, above 35, so the drop is checked.
        if (ty - units(60) - ly > units(35) && gCollisionLines) {
            CollisionLine* hit = nullptr;
            Fixed16 hx, hy;
            // Down from the spot itself: a floor there would catch the grenade dropped from it.
            if (gCollisionLines->Raycast(Fx16(Units(cx)), Fx16(Units(ly)), Fx16(Units(cx)), Fx16(Units(ly + units(35))),
                                         &hit, &hx, &hy, FloorMask())) {
                ok[i] = false;
                continue;
            }
        }
        const int64_t ax = cx - x1, ay = ly - y1;
        // Straight distance from the line's start, the same measure as distance: 30 across and 40
        // down give 50.
        spot[i] = kFixed(WholeRoot(ax * ax + ay * ay));
    }
    if (!ok[0] && !ok[1]) {
        return 0;
    }
    if (ok[0] && ok[1]) {
        targetDistance = std::abs(spot[0] - distance) < std::abs(spot[1] - distance) ? spot[0] : spot[1];
    } else {
        targetDistance = ok[0] ? spot[0] : spot[1];
    }
    return 1;
}

// Walks the chain both ways from the current line, which itself is not tested, and turns the
// Forward flag towards the nearer line with a firing spot. Nearness is the summed length of the
// whole lines in between, and a tie stays forward. If neither walk finds one, the flag keeps its
// value and the result is 0.
int16_t FlyingGrel::FindLineWithSpot()
{
    if (!gCollisionLines || !floorLine) {
        return 0;
    }
    bool forwardFound = false, backwardFound = false;
    int64_t forwardSum = kFixed(9999);
    int64_t sum = 0;
    CollisionLine* l = nextLine;
    // Reaching floorLine again means the chain is a ring. The count also ends walks that loop
    // without coming back to it.
    for (int n = 0; l && l != floorLine && n < kChainWalkLimit; ++n) {
        if (FindFiringSpot(l, 0)) {
            forwardFound = true;
            forwardSum = sum;
            flightFlags |= FlightFlag::Forward;
            break;
        }
        sum += kFixed(l->length);
        l = gCollisionLines->GetLine(l->next);
    }
    sum = 0;
    l = previousLine;
    for (int n = 0; l && l != floorLine && n < kChainWalkLimit; ++n) {
        if (FindFiringSpot(l, 0)) {
            backwardFound = true;
            if (!forwardFound || sum < forwardSum) {
                flightFlags &= uint16_t(~FlightFlag::Forward);
            }
            break;
        }
        sum += kFixed(l->length);
        l = gCollisionLines->GetLine(l->previous);
    }
    return forwardFound || backwardFound ? 1 : 0;
}

// Picks the travel direction whose angle lies closer to the straight bearing to the target; a tie
// goes backward. Without a target the flag stays.
void FlyingGrel::HeadTowardTarget()
{
    const AnimatedObject* target = Target();
    if (!target) {
        return;
    }
    const int32_t a = Math_Atan2(y - target->y, target->x - x);
    if (AngleApart(a, forwardAngle) < AngleApart(a, backwardAngle)) {
        flightFlags |= FlightFlag::Forward;
    } else {
        flightFlags &= uint16_t(~FlightFlag::Forward);
    }
}

// ---- The movement step ----

void FlyingGrel::Fly()
{
    if (IsFreeFlying()) {
        // The product of two 16.16 values carries 32 fraction bits, so the shift leaves whole
        // units: 3 and 4 give 25 and a root of 5. Speeds below one unit come out as 0 and skip the
        // drag, which would divide by s.
        const int32_t s = WholeRoot((int64_t(vx) * vx + int64_t(vy) * vy) >> 32);
        if (s == 0) {
            if (dirX != 0) {
                vx += dirX;
                vy += dirY;
            } else if (dirY != 0) {
                vy += dirY;
            } else {
                vx = vy = 0;
            }
        } else {
            // Drag is split by each axis's share of the speed, so it acts against the flight
            // direction: at 3 and 4 the axes take 0.6 and 0.8 of it.
            vx += dirX - Math_FixedMul(vx / s, drag);
            vy += dirY - Math_FixedMul(vy / s, drag);
        }
        const int32_t now = kFixed(WholeRoot((int64_t(vx) * vx + int64_t(vy) * vy) >> 32));
        if (now > maxSpeed && now > 0) {
            // Both parts shrink by the same ratio, which limits the speed without bending the
            // course.
            vx = int32_t(int64_t(vx) * maxSpeed / now);
            vy = int32_t(int64_t(vy) * maxSpeed / now);
        }
        // The bump tests place the body at the surface, and the reversed velocity is added
        // afterwards to carry it away. The floor is tested after the ceiling, so a rebound
        // downwards is checked too.
        if (vy < 0 && BumpCeiling(vy)) {
            vy = -vy;
        }
        if (vy > 0 && BumpFloor(vy)) {
            vy = -vy;
        }
        if (vx != 0 && BumpWall(vx)) {
            vx = -vx;
        }
    } else {
        if (accel > 0) {
            speed = std::min(speed + accel, maxSpeed);
        } else if (accel < 0) {
            // Below, a speed no larger than the drag becomes exactly zero. Otherwise it would
            // swing around zero, and Steer's test for a guard at rest would fail.
            speed = std::max(speed + accel, -maxSpeed);
        } else if (std::abs(speed) <= drag) {
            speed = 0;
        } else {
            speed += speed > 0 ? -drag : drag;
        }
        int32_t nx = x, ny = y;
        MoveAlongLines(speed, &nx, &ny);
        vx = nx - x;
        vy = ny - y;
    }
    x += vx;
    y += vy;
    FollowCamera();

    // A turn finished this frame may have put its back to the one it aimed at: it holds its grenade.
    const bool possessed = (creatureFlags & CreatureFlag::Possessed) != 0;
    // Possession bypasses the grenade switch and the facing test, but not the cooldown or the
    // motion test.
    if ((flightFlags & FlightFlag::ThrowRequest) && gFrameCounter > grenadeCooldown &&
        (possessed || (SwitchTable_Get(grenadeSwitch) && (!Target() || IsFacing(Target())))) && CanThrowInMotion()) {
        ThrowGrenade();
    }
    if (flightFlags & FlightFlag::SpeakRequest) {
        SetMotion(FlyingGrelMotion::Speak);
    }
    if (flightFlags & FlightFlag::TurnRequest) {
        SetMotion(FlyingGrelMotion::Turn);
    }
    if ((flightFlags & FlightFlag::ActionRequest) && currentMotion == FlyingGrelMotion::Hover) {
        FindLeverAhead();
    }

    // Keeps the flight position before y gets its drawing offsets. Nothing here puts y back, so a
    // free flight must start its next step from trueY or it would sink 20 scaled units each time.
    trueX = x;
    trueY = y;
    y += Scaled(kFixed(20));
    if (bobTable) {
        const int32_t v = bobTable[bobStep];
        if (v == kBobEnd) {
            bobTable = nullptr;
            bobIndex = 0;
            bobStep = 0;
            bobOffset = 0;
        } else {
            bobOffset = v;
            ++bobStep;
        }
    } else if (bobOffset != 0) {
        // When a motion drops the table midway, the leftover offset fades by one unit a step, 3 to
        // 2 to 1 to 0, so the body does not jump.
        bobOffset = std::abs(bobOffset) <= kFixedOne ? 0 : bobOffset + (bobOffset > 0 ? -kFixedOne : kFixedOne);
    }
    y += bobOffset;

    const int32_t n = std::abs(Math_Distance(0, 0, vx >> 16, vy >> 16));
    // Sounds on every second frame once the whole-unit speed reaches maxSpeed, on every third
    // below it.
    if (gFrameCounter % (kFixed(n) < maxSpeed ? 3 : 2) == 0 && health > 0) {
        Grel_PlaySound(int16_t(9 + NextRandomByte() % 3), this);
    }
    flightFlags &= uint16_t(~(FlightFlag::ThrowRequest | FlightFlag::TurnRequest | FlightFlag::ActionRequest |
                              FlightFlag::SpeakRequest));
    dirX = dirY = accel = 0;
}

// An index without a table leaves bobTable null and bobIndex 0, the same state as no bob.
void FlyingGrel::StartBob(int16_t table)
{
    bobIndex = table;
    bobTable = FlyingGrel_BobTable(table);
    bobStep = 0;
    if (!bobTable) {
        bobIndex = 0;
    }
}

// ---- Bumps of the free flight ----

void FlyingGrel::BumpSpeech()
{
    if (gFrameCounter <= bumpCooldown) {
        return;
    }
    Grel_PlaySpeech(int16_t(13 + (gFrameCounter & 1)), 127, int16_t(Math_Random(256, 512)), this);
    // Ten to thirteen frames of quiet. The ceiling and wall bumps share this timer for their
    // debris and test it before calling here, since this line moves it on.
    bumpCooldown = gFrameCounter + 10 + (NextRandomByte() & 3);
}

// Casts two rays upwards, the leading one 17 scaled units ahead of the centre and the trailing one
// a third of that behind, to a point 20 units above the next position. On the first hit it sets y
// and returns 1; Fly does the reversing.
int16_t FlyingGrel::BumpCeiling(int32_t speedY)
{
    if (!gCollisionLines) {
        return 0;
    }
    const int32_t body = Scaled(kFixed(17));
    const int32_t columns[2] = {FacesLeft() ? x - body : x - body / 3, FacesLeft() ? x + body / 3 : x + body};
    const uint32_t mask = layer == 1 ? 0x20009u : 0x40090u;
    for (int32_t cx : columns) {
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        if (!gCollisionLines->Raycast(Fx16(cx), Fx16(y), Fx16(cx), Fx16(y + speedY - Scaled(kFixed(20))), &line, &hx,
                                      &hy, mask)) {
            continue;
        }
        // The bump pose is for a guard pushing straight up. One flying sideways keeps its motion,
        // and a pose already running is not restarted.
        if (std::abs(dirX) < kTenth && currentMotion != FlyingGrelMotion::BumpCeiling) {
            SetMotion(FlyingGrelMotion::BumpCeiling);
        }
        if (gFrameCounter > bumpCooldown) {
            BumpSpeech();
            new (std::nothrow) DebrisBurst(x, hy.raw() + Scaled(kFixed(7)), 5, scale, DebrisKind::GreySparks, 9);
        }
        Grel_PlaySound((gFrameCounter & 1) ? 12 : 13, this);
        y = hy.raw() + Scaled(kFixed(20));
        return 1;
    }
    return 0;
}

// Counterpart of BumpCeiling with 10 units of clearance below the body, and without debris or
// knock sound. BumpSpeech checks the cooldown itself.
int16_t FlyingGrel::BumpFloor(int32_t speedY)
{
    if (!gCollisionLines) {
        return 0;
    }
    const int32_t body = Scaled(kFixed(17));
    const int32_t columns[2] = {FacesLeft() ? x - body : x - body / 3, FacesLeft() ? x + body / 3 : x + body};
    const uint32_t mask = layer == 1 ? 0x20001u : 0x40010u;
    for (int32_t cx : columns) {
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        if (!gCollisionLines->Raycast(Fx16(cx), Fx16(y), Fx16(cx), Fx16(y + speedY + Scaled(kFixed(10))), &line, &hx,
                                      &hy, mask)) {
            continue;
        }
        if (std::abs(dirX) < kTenth && currentMotion != FlyingGrelMotion::BumpFloor) {
            SetMotion(FlyingGrelMotion::BumpFloor);
        }
        BumpSpeech();
        y = hy.raw() - Scaled(kFixed(10));
        return 1;
    }
    return 0;
}

// Probes sideways at two heights, 20 units above and 10 below, and tries the lower ray when the
// upper one misses. Only an upper hit makes the knock sound.
int16_t FlyingGrel::BumpWall(int32_t speedX)
{
    if (!gCollisionLines) {
        return 0;
    }
    const int32_t body = Scaled(kFixed(17));
    const int32_t probe = x + (speedX > 0 ? body : -body) + speedX;
    const uint32_t mask = layer == 1 ? 0x20006u : 0x40060u;
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const int32_t high = y - Scaled(kFixed(20));
    if (gCollisionLines->Raycast(Fx16(x), Fx16(high), Fx16(probe), Fx16(high), &line, &hx, &hy, mask)) {
        Grel_PlaySound((gFrameCounter & 1) ? 12 : 13, this);
    } else {
        const int32_t low = y + Scaled(kFixed(10));
        if (!gCollisionLines->Raycast(Fx16(x), Fx16(low), Fx16(probe), Fx16(low), &line, &hx, &hy, mask)) {
            return 0;
        }
    }
    const int32_t debrisX = x + (FacesLeft() ? -Scaled(kFixed(25)) : Scaled(kFixed(25)));
    if (gFrameCounter > bumpCooldown) {
        BumpSpeech();
        new (std::nothrow) DebrisBurst(debrisX, hy.raw() + Scaled(kFixed(16)), 5, scale, DebrisKind::GreySparks, 9);
    }
    // Moves by the step, then back by the overshoot. With x 100, speed 5 and body 17 the probe is
    // 122; a wall at 120 gives 103, so the body's edge touches it.
    x = x + speedX + (hx.raw() - probe);
    return 1;
}

// ---- Possessed controls, the lever and the grenade ----

void FlyingGrel::ReadPossessedInput()
{
    flightFlags &= uint16_t(~(FlightFlag::ThrowRequest | FlightFlag::TurnRequest | FlightFlag::ActionRequest));
    dirX = dirY = 0;
    const uint32_t pressed = Pad().pressed;
    const uint32_t held = Pad().held;
    if (pressed & PadBit::Throw) {
        flightFlags |= FlightFlag::ThrowRequest;
    }
    if (pressed & PadBit::Action) {
        flightFlags |= FlightFlag::ActionRequest;
    }
    // A queued speech blocks new ones until M_Speak has spoken it and cleared the flag.
    if (!(flightFlags & FlightFlag::SpeechPending)) {
        const bool demo = gPadInput.IsDemoPlaying() != 0;
        struct Pick
        {
            uint32_t bit;
            int16_t speech;
        };
        const Pick picks[] = {{PadBit::Word1, 0}, {PadBit::Word3, int16_t(demo ? 2 : 8)},
                              {PadBit::Word4, int16_t(demo ? 8 : 2)}, {PadBit::Word2, 1}, {PadBit::Word6, 5},
                              {PadBit::Word7, 6}, {PadBit::Word5, 7}, {PadBit::Word8, 3}};
        flightFlags &= uint16_t(~(FlightFlag::SpeechPending | FlightFlag::SpeakRequest));
        // The first match in table order wins when several speech buttons go down together.
        for (const Pick& p : picks) {
            if (pressed & p.bit) {
                flightFlags |= FlightFlag::SpeechPending | FlightFlag::SpeakRequest;
                speechPitch = 0;
                speechIndex = uint8_t(p.speech);
                break;
            }
        }
    }
    // Each axis of a diagonal gets about 0.707 of the rate, so the combined push equals a straight
    // one. Up beats down and left beats right when both are held.
    const int32_t r = accelRate, c = Math_FixedMul(accelRate, kDiagonal);
    const bool up = held & PadBit::Up, down = held & PadBit::Down;
    const bool left = held & PadBit::Left, right = held & PadBit::Right;
    if (up) {
        dirX = left ? -c : right ? c : 0;
        dirY = left || right ? -c : -r;
    } else if (down) {
        dirX = left ? -c : right ? c : 0;
        dirY = left || right ? c : r;
    } else if (left) {
        dirX = -r;
    } else if (right) {
        dirX = r;
    }
}

// Searches a strip one to two blocks ahead on the facing side, 15 scaled units up and down, for a
// live lever. On success it stores the place to hover and the lever's id, then starts the flight
// there.
int16_t FlyingGrel::FindLeverAhead()
{
    if (brain == FlyingGrelBrain::FlyToLever || !gObjectList) {
        return 0;
    }
    const int32_t block = Grid_BlockWidth(scale);
    const bool left = FacesLeft();
    const int32_t x1 = left ? x - 2 * block : x + block, x2 = left ? x - block : x + 2 * block;
    const int32_t wy1 = (y - Scaled(kFixed(15))) >> 16, wy2 = (y + Scaled(kFixed(15))) >> 16;
    for (int16_t i = 0; i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o->type != uint16_t(ObjectType::Lever) || o->Has(ObjectFlag::Dead)) {
            continue;
        }
        auto* lever = dynamic_cast<AnimatedObject*>(o);
        if (!lever) {
            continue;
        }
        const ObjectBox box = lever->GetBoundingBox(1);
        if (box.right < (x1 >> 16) || box.left > (x2 >> 16) || box.bottom < wy1 || box.top > wy2) {
            continue;
        }
        // The box reaches into the strip but the lever's own x lies behind the guard; this ends
        // the whole search.
        if (left ? lever->x > x : lever->x < x) {
            return 0;
        }
        leverSpotX = left ? lever->x + Scaled(kFixed(45)) : lever->x - Scaled(kFixed(47));
        leverSpotY = lever->y - Scaled(kFixed(23));
        // An id is kept rather than a pointer, because the lever may be gone by the time
        // M_PullLever looks it up.
        leverId = lever->id;
        StartLeverFlight();
        return 1;
    }
    return 0;
}

// Lobs a grenade to the facing side at about 5 to 6.4 scaled units a frame and 6 upwards. If none
// could be made, the flash, sound, events and cooldown still follow.
void FlyingGrel::ThrowGrenade()
{
    const int32_t v = Math_FixedMul(kFixed(Math_Random(50, 64)) / 10, scale);
    auto* grenade = static_cast<Grenade*>(
        Throwable_Made(new (std::nothrow) Grenade(x, y - Scaled(kFixed(5)), 0, 1, 0, this)));
    if (grenade) {
        grenade->scale = scale;
        grenade->layer = layer;
        grenade->anim.layer = int16_t(scale == kFixedOne ? 27 : 8);
        grenade->Throw(FacesLeft() ? -v : v, -Scaled(kFixed(6)));
    }
    Effect_SpawnMuzzleFlash(x, y - Scaled(kFixed(20)), FacesLeft() ? 1 : 0, scale);
    Grel_PlaySound(8, this);
    EventBoard_Post(Event::ShotOrExplosion, this);
    EventBoard_Post(Event::Scare, this);
    Bird_ScatterAll(0);
    // The random 0 to 7 frames vary the rhythm and 20 is the floor: a delay of 15 plus 3 becomes
    // 20, while 30 plus 3 stays 33.
    grenadeCooldown = gFrameCounter + std::max<int32_t>(fields.grenadeDelay + (NextRandomByte() & 7), 20);
    // 168 of the 256 byte values pass, about two throws in three, and on flight lines only.
    if (!IsFreeFlying() && NextRandomByte() <= 167) {
        Grel_PlaySpeech(1, 0, voicePitch, this);
    }
}

// A throw asked for in a motion not listed here is lost, not postponed, since Fly clears the
// request in the same step.
bool FlyingGrel::CanThrowInMotion() const
{
    switch (currentMotion) {
    case FlyingGrelMotion::Hover:
    case FlyingGrelMotion::Fly:
    case FlyingGrelMotion::Descend:
    case FlyingGrelMotion::Ascend:
    case FlyingGrelMotion::FlyToHover:
    case FlyingGrelMotion::HoverToAscend:
    case FlyingGrelMotion::FlyToDescend:
    case FlyingGrelMotion::AscendToFly:
    case FlyingGrelMotion::DescendToFly:
    case FlyingGrelMotion::HoverToFly:
    case FlyingGrelMotion::HoverToDescend:
    case FlyingGrelMotion::DescendToHover: return true;
    default: return false;
    }
}

// False for a dirX of zero as well, so callers rule out zero first where they take false to mean
// backward.
bool FlyingGrel::IsHeadingForward() const
{
    return FacesLeft() ? dirX < 0 : dirX > 0;
}
