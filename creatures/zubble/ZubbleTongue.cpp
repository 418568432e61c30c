// The Zubble's tongue: its state machine (the lash to a ledge, the grab at a prey, the reel-in of a kill, the hang
// from a ceiling), the one claim on the hero shared by all Zubbles, and the drawing as four shaded segments.
#include "creatures/zubble/Zubble.h"

#include "PSXEmu/Arena.h"
#include "effects/BloodSpray.h"
#include "effects/ShadowZone.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"

#include <algorithm>
#include <cstring>

namespace {

// Drives the tongue through its states and draws it. An action such as LashAtAnchor or
// GrabWithTongue sets the state, flags and step; UpdateTongue then advances the state by one step
// per call, and DrawTongue turns mouth, bend point and wobble into primitives. kTongueBusy marks
// an action still running and kTongueDrawn lets the drawing happen. The claim in
// gZubbleTongueHolder is separate from the state: it is taken through TakeTongueClaim, and given
// up in mid-grab or on retracting.
int32_t WholeFloor(int32_t fixed)
{
    return fixed >> 16;
}

// Adds in 32 bits, so two large coordinates cannot overflow before the halving.
int16_t Mid(int32_t a, int32_t b)
{
    return int16_t((a + b) / 2);
}

int16_t BoxMiddleY(const AnimatedObject* o)
{
    const ObjectBox box = o->GetBoundingBox(1);
    return int16_t((int32_t(box.top) + box.bottom) / 2);
}

} // namespace

// Resets the tongue to idle and prepares its primitives. The primitive memory may be absent; the
// state is still set, and DrawTongue then draws nothing.
void Zubble::InitTongue()
{
    tongue.state = ZubbleTongueState::Idle;
    tongue.flags = 0;
    tongue.mouthX = int16_t(WholeFloor(x));
    tongue.mouthY = int16_t(WholeFloor(y - (scale == kFixedOne ? kFixed(10) : kFixed(5))));
    tongue.bendX = tongue.bendY = -1;
    if (!prims_) {
        return;
    }
    // Two sets, one for each display buffer, so a frame can be built while the other set is still
    // in use.
    std::memset(static_cast<void*>(prims_), 0, 2 * sizeof(TonguePrims));
    for (int b = 0; b < 2; ++b) {
        for (int q = 0; q < 8; ++q) {
            PolyG4& quad = prims_[b].quads[q];
            InitPolyGouraud4(&quad);
            for (PolyG3V& v : quad.v) {
                v.c.r = 150;
                v.c.g = 100;
                v.c.b = 100;
            }
            // Quads 0-3 are the solid segments and 4-7 their half-transparent edges; DrawTongue
            // relies on this split.
            SetPrimSemiTrans(&quad, q >= 4 ? 1 : 0);
        }
        SetTPagePrim(&prims_[b].mode, 0, 0, MakeTPage(0, 0, 0, 0));
    }
}

// Fixes the tongue to a point without marking it busy, since hanging is a lasting state and not an
// action to wait for.
void Zubble::HangTongue(int16_t atX, int16_t atY)
{
    tongue.flags |= kTongueDrawn;
    tongue.state = ZubbleTongueState::Hanging;
    tongue.bendX = atX;
    tongue.bendY = atY;
    tongue.wobble = 0;
}

// Starts the lash with the bend halfway, for example at 130 between x 100 and an anchor at 160;
// the first update moves it to the anchor. The anchor must be set beforehand.
void Zubble::LashAtAnchor()
{
    tongue.flags |= kTongueBusy | kTongueDrawn;
    tongue.state = ZubbleTongueState::Lash;
    tongue.step = 0;
    tongue.bendX = Mid(WholeFloor(x), anchorX);
    tongue.bendY = Mid(WholeFloor(y), anchorY);
    tongue.wobble = 0;
}

// Returns 0 and changes nothing without a prey, or 1 once the grab has begun. The blow itself
// comes later, in UpdateTongue.
int16_t Zubble::GrabWithTongue()
{
    const AnimatedObject* p = Prey();
    if (!p) {
        return 0;
    }
    tongue.flags |= kTongueBusy | kTongueDrawn;
    tongue.state = ZubbleTongueState::Grab;
    tongue.step = 0;
    tongue.targetX = int16_t(WholeFloor(p->x));
    tongue.targetY = BoxMiddleY(p);
    tongue.bendX = Mid(WholeFloor(x), tongue.targetX);
    tongue.bendY = Mid(WholeFloor(y), tongue.targetY);
    tongue.wobble = 0;
    return 1;
}

// Gives up the claim and pulls an active tongue halfway back. The next update makes it idle, and
// the idle state clears the flags on the one after.
void Zubble::RetractTongue()
{
    ReleaseTongueClaim();
    if (tongue.state > ZubbleTongueState::Idle) {
        tongue.state = ZubbleTongueState::Retracting;
        tongue.bendX = Mid(WholeFloor(x), tongue.bendX);
        tongue.bendY = Mid(WholeFloor(y), tongue.bendY);
        tongue.wobble = 0;
    } else {
        tongue.flags &= uint16_t(~kTongueDrawn);
        tongue.state = ZubbleTongueState::Idle;
    }
}

// Overwrites any present holder, so IsTongueClaimFree has to be asked first.
void Zubble::TakeTongueClaim()
{
    gZubbleTongueHolder = id;
}

// Has no effect unless this Zubble is the holder, so it may be called at any time without taking
// the claim from another.
void Zubble::ReleaseTongueClaim()
{
    if (gZubbleTongueHolder == id) {
        gZubbleTongueHolder = -1;
    }
}

bool Zubble::IsTongueClaimFree() const
{
    return gZubbleTongueHolder == -1 && !(creatureFlags & CreatureFlag::Dead);
}

// Must be called once per update, as the steps are counted in calls. The prey is looked up afresh
// each time; the states that need it retract the tongue when it has gone.
void Zubble::UpdateTongue()
{
    if (!InView()) {
        tongue.flags &= uint16_t(~kTongueDrawn);
    }
    AnimatedObject* p = Prey();
    switch (tongue.state) {
    case ZubbleTongueState::Idle: tongue.flags &= uint16_t(~(kTongueBusy | kTongueDrawn)); break;
    case ZubbleTongueState::Hanging:
    case ZubbleTongueState::Held: tongue.flags |= kTongueDrawn; break;
    case ZubbleTongueState::Lash: {
        tongue.flags |= kTongueDrawn;
        // Steps 1 to 5 swing the tongue by 6, -6, 3, -3 and 0, a shake that dies out. Entry 0 just
        // keeps the index equal to the step.
        static constexpr int16_t kWobble[] = {0, 6, -6, 3, -3, 0};
        const int16_t s = tongue.step;
        if (s == 0) {
            tongue.bendX = anchorX;
            tongue.bendY = anchorY;
            PlaySound(11);
        } else if (s >= 1 && s <= 5) {
            tongue.wobble = kWobble[s];
        }
        // The sixth update ends the lash: the tongue stays out as Held, and clearing the busy flag
        // tells waiting code that it has arrived.
        if (s >= 5) {
            tongue.state = ZubbleTongueState::Held;
            tongue.flags &= uint16_t(~kTongueBusy);
        }
        tongue.step = int16_t(std::min<int32_t>(s + 1, 100));
        break;
    }
    case ZubbleTongueState::Grab: {
        if (!p) {
            RetractTongue();
            break;
        }
        tongue.flags |= kTongueDrawn;
        // Follows the prey on each update, so the tongue stays on it while it moves.
        tongue.targetX = tongue.bendX = int16_t(WholeFloor(p->x));
        tongue.targetY = tongue.bendY = BoxMiddleY(p);
        const int32_t reach = scale == kFixedOne ? 140 : 70;
        // Prey that gets more than 140 units away, or 70 at the smaller scale, escapes before the
        // blow at step 5.
        if (Math_Distance(WholeFloor(x), WholeFloor(y), tongue.targetX, tongue.targetY) > reach) {
            tongue.flags &= uint16_t(~kTongueBusy);
            tongue.state = ZubbleTongueState::Idle;
            break;
        }
        const int16_t s = tongue.step;
        tongue.step = int16_t(std::min<int32_t>(s + 1, 100));
        switch (s) {
        case 0:
            PlaySound(10);
            new (std::nothrow) BloodSpray(kFixed(tongue.targetX), kFixed(tongue.targetY),
                                          FacesLeft() ? kFixed(2) : -kFixed(2), kFixedOne, scale, 20);
            break;
        case 1: tongue.wobble = 9; break;
        case 2:
            tongue.wobble = -6;
            // The claim ends here, before the damage, so another Zubble can take it while this
            // grab is still running.
            ReleaseTongueClaim();
            break;
        case 3: tongue.wobble = 5; break;
        case 4: tongue.wobble = -3; break;
        default: {
            // Recoil is the outcome unless the blow kills; the block below replaces it with
            // ReelIn.
            tongue.state = ZubbleTongueState::Recoil;
            tongue.wobble = 0;
            // The prey may have died since the grab began, and the cast needs the creature flag.
            if (IsAlive(p) && p->Has(ObjectFlag::IsCreature)) {
                auto* prey = static_cast<Creature*>(p);
                prey->TakeDamage(this);
                // Health is read after TakeDamage, so this tests the result of this very blow.
                if (prey->health <= 0) {
                    tongue.state = ZubbleTongueState::ReelIn;
                    tongue.step = 0;
                    PlaySound(8);
                }
            }
            break;
        }
        }
        break;
    }
    case ZubbleTongueState::ReelIn: {
        if (!p) {
            RetractTongue();
            break;
        }
        const int16_t s = tongue.step;
        if (s <= 6) {
            tongue.step = int16_t(s + 1);
            if (s != 6) {
                // Steps 0 to 5 each close a quarter of the remaining gap: 64 units become 48, 36,
                // 27 and so on to about 11. Step 6 covers the rest in one move.
                p->x -= (p->x - x) / 4;
                p->y -= (p->y - y) / 4;
            }
            if (s == 4) {
                // Eating is requested two steps before the prey arrives, so the motion can begin
                // as it reaches the mouth.
                nextMotion = ZubbleMotion::Eat;
                if (p->type == uint16_t(ObjectType::Vorsk)) {
                    p->anim.flags &= uint16_t(~AnimFlag::Visible);
                }
            }
            if (s == 6) {
                tongue.flags &= uint16_t(~kTongueDrawn);
                tongue.state = ZubbleTongueState::Swallowed;
                // The prey is hidden and moved onto the Zubble; it is not destroyed here.
                p->anim.flags &= uint16_t(~AnimFlag::Visible);
                p->x = x;
                p->y = y;
                if (p->type == uint16_t(ObjectType::Kiv)) {
                    // The hero is remembered by id and told of being caught, which the other prey
                    // types do not need.
                    heldHeroId = p->id;
                    static_cast<Kiv*>(p)->CaughtByZubble();
                }
            }
        }
        tongue.targetX = tongue.bendX = int16_t(WholeFloor(p->x));
        tongue.targetY = tongue.bendY = BoxMiddleY(p);
        break;
    }
    // One more update between swallowing and idle; here the busy flag finally drops.
    case ZubbleTongueState::Swallowed:
        tongue.flags &= uint16_t(~kTongueBusy);
        tongue.state = ZubbleTongueState::Idle;
        break;
    case ZubbleTongueState::Withdraw:
    case ZubbleTongueState::Retracting: tongue.state = ZubbleTongueState::Idle; break;
    case ZubbleTongueState::Recoil:
        if (!p) {
            RetractTongue();
            break;
        }
        // Shows the tongue halfway back for one update. The drawn flag stays set until the idle
        // state clears it.
        tongue.targetX = tongue.bendX = int16_t((WholeFloor(p->x) + WholeFloor(x)) / 2);
        tongue.targetY = tongue.bendY = BoxMiddleY(p);
        tongue.flags &= uint16_t(~kTongueBusy);
        tongue.state = ZubbleTongueState::Idle;
        break;
    default: tongue.state = ZubbleTongueState::Idle; break;
    }
}

// Builds four segments from mouth to bend point, each as a solid quad and a soft one, and links
// them into the ordering table at the Zubble's own layer.
void Zubble::DrawTongue(uint32_t* orderingTable)
{
    if (!(tongue.flags & kTongueDrawn) || !prims_ || !orderingTable) {
        return;
    }
    TonguePrims& pr = prims_[gDisplayBuffers.currentBuffer & 1];
    const int32_t cx = WholeFloor(gMapManager.cameraX), cy = WholeFloor(gMapManager.cameraY);
    // Whole units relative to the camera, kept within a screen's reach so the products stay small.
    const int32_t mx = std::clamp<int32_t>(tongue.mouthX - cx, -2000, 2000);
    const int32_t my = std::clamp<int32_t>(tongue.mouthY - cy, -2000, 2000);
    const int32_t bx = std::clamp<int32_t>(tongue.bendX - cx, -2000, 2000);
    const int32_t by = std::clamp<int32_t>(tongue.bendY - cy, -2000, 2000);
    // With both ends clamped, a difference is at most 4000, so the sum of squares is at most
    // 32000000 and fits 32 bits.
    const int32_t length = int32_t(Math_Sqrt(uint32_t((my - by) * (my - by) + (mx - bx) * (mx - bx))));
    // The mask keeps the angle in a turn of 256 steps, so 64 is a quarter.
    const int32_t angle = WholeFloor(Math_Atan2(kFixed(my - by), kFixed(bx - mx))) & 0xFF;
    const int64_t sinA = Math_Sin(angle), cosA = Math_Cos(angle);
    int32_t px[5], py[5]; // whole units
    px[0] = mx;
    py[0] = my;
    for (int i = 1; i <= 4; ++i) {
        // Distance along the tongue in fixed point: a length of 80 puts the joints at 20, 40, 60
        // and 80. The products with sine and cosine need 64 bits.
        const int64_t d = int64_t(length) * kFixedOne * i / 4;
        // Half a sine wave across the tongue. A wobble of 9 shifts the middle joint by 9 and its
        // neighbours by about 6, while the tip stays on the bend point.
        const int64_t w = int64_t(Math_Sin(32 * i)) * tongue.wobble;
        px[i] = int32_t((int64_t(mx) * kFixedOne + (d * cosA >> 16) - (w * sinA >> 16)) >> 16);
        py[i] = int32_t((int64_t(my) * kFixedOne + (d * sinA >> 16) + (w * cosA >> 16)) >> 16);
    }
    PrimRGB colour[5];
    for (int i = 0; i <= 4; ++i) {
        // Fades from black at the mouth to the full colour at the tip; the middle joint gets 75,
        // 50, 50.
        int16_t r = int16_t(150 * i / 4), g = int16_t(100 * i / 4), b = int16_t(100 * i / 4);
        // Shadow zones lie in world space, so the camera offset is added back. The result is
        // clamped before it is narrowed to bytes.
        ShadowZone_ApplyToColour(Units(px[i] + cx), Units(py[i] + cy), layer, &r, &g, &b);
        colour[i] = {uint8_t(std::clamp<int16_t>(r, 0, 255)), uint8_t(std::clamp<int16_t>(g, 0, 255)),
                     uint8_t(std::clamp<int16_t>(b, 0, 255)), 0};
    }
    // Widens world units to screen pixels: 23 become 40, so 230 become 400. Heights map one to
    // one.
    auto sx = [](int32_t wx) { return int16_t(std::clamp<int32_t>(wx * 40 / 23, -4000, 4000)); };
    auto syc = [](int32_t wy) { return int16_t(std::clamp<int32_t>(wy, -4000, 4000)); };
    // True for the half circle around angle 0, where the tongue points right on the screen.
    const bool flat = angle < 65 || angle > 191;
    uint32_t* entry = orderingTable + anim.layer;
    // Starts inside out, so the first corner sets all four bounds.
    int16_t left = 32767, top = 32767, right = -32768, bottom = -32768;
    for (int i = 1; i <= 4; ++i) {
        const int16_t x0 = sx(px[i - 1]), x1 = sx(px[i]);
        const int16_t y0 = syc(py[i - 1]), y1 = syc(py[i]);
        PolyG4& solid = pr.quads[i - 1];
        // One pixel above and below the centre line; corners 0 and 2 are the near end, 1 and 3 the
        // far end.
        const PrimXY corners[4] = {{x0, int16_t(y0 - 1)}, {x1, int16_t(y1 - 1)}, {x0, int16_t(y0 + 1)},
                                   {x1, int16_t(y1 + 1)}};
        const PrimRGB cols[4] = {colour[i - 1], colour[i], colour[i - 1], colour[i]};
        for (int k = 0; k < 4; ++k) {
            solid.v[k].p = corners[k];
            solid.v[k].c.r = cols[k].r;
            solid.v[k].c.g = cols[k].g;
            solid.v[k].c.b = cols[k].b;
            left = std::min(left, corners[k].x);
            right = std::max(right, corners[k].x);
            top = std::min(top, corners[k].y);
            bottom = std::max(bottom, corners[k].y);
        }
        PolyG4& soft = pr.quads[i + 3];
        const int16_t nearShift = flat ? int16_t(-1) : int16_t(1);
        for (int k = 0; k < 4; ++k) {
            soft.v[k].p = corners[k];
            // Moves the two ends apart by a pixel each, so the soft quad sticks out beyond the
            // solid one: pointing right, 50 to 90 becomes 49 to 91.
            soft.v[k].p.x = int16_t(soft.v[k].p.x + ((k & 1) ? -nearShift : nearShift));
            soft.v[k].c.r = cols[k].r;
            soft.v[k].c.g = cols[k].g;
            soft.v[k].c.b = cols[k].b;
        }
        AddPrimToList(entry, &solid);
        AddPrimToList(entry, &soft);
    }
    AddPrimToList(entry, &pr.mode);
    if (gCameraBackground) {
        // The bounds come from the solid corners; the margin of 2 also covers the soft quads,
        // which reach one pixel further.
        gCameraBackground->MarkDirty(int16_t(left - 2), int16_t(top - 2), int16_t(right + 2), int16_t(bottom + 2));
    }
}
