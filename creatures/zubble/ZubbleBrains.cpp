// The Zubble's four brains: the patrol (sleeping, waking, wandering, fleeing beasts, climbing to ledges), the hunt
// of the hero or a worker with the tongue, the flight from a beast the hero controls, and the dying shrink; and
// the music each asks for while the Zubble is in view.
#include "creatures/zubble/Zubble.h"

#include "effects/EffectAnimation.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/MusicController.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/HoistRecord.h"
#include "hero/Kiv.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The shift rounds towards minus infinity, not towards zero, so a 16.16 value of -0.5 gives -1 and
// not 0.
int32_t WholeFloor(int32_t fixed)
{
    return fixed >> 16;
}

// The point is tested on the object's own level and path, so prey on another path is judged by its
// own place and not by the Zubble's. Null counts as out of view.
bool InCameraView(const AnimatedObject* o)
{
    return o && gMapManager.IsPointInCamera(o->level, o->path, Fx16(o->x), Fx16(o->y), 0);
}

} // namespace

// Out of view, whatever mood the brain asked for becomes None. musicMood keeps the last mood asked
// for, and B_Dying reads it to tell whether a None still has to be sent.
void Zubble::RequestMusic(int16_t mood)
{
    const int16_t want = InView() ? mood : int16_t(MusicMood::None);
    if (want != musicMood) {
        musicMood = want;
    }
    // Sent on each call, even when the mood has not changed.
    Music_Request(want, this, 0, 0);
}

// Runs one step of the current brain and returns the sub-state to go on with; the brains return
// that number instead of storing it. A brain that hands over to another sets brainIndex and
// returns 0, so the next brain begins at its own start.
int16_t Zubble::RunBrain()
{
    // An index outside the table falls back to the start of the patrol. After this the default
    // case below can only mean Dying.
    if (brainIndex < 0 || brainIndex >= ZubbleBrain::Count) {
        brainIndex = ZubbleBrain::Patrol;
        brainSubState = 0;
    }
    int16_t sub = 0;
    switch (brainIndex) {
    case ZubbleBrain::Patrol: {
        sub = B_Patrol();
        // sub is already the next sub-state: 0 starts over, 1 is asleep or hanging, 3 is lying
        // down. All the others count as alert.
        const bool quiet = sub == 0 || sub == 1 || sub == 3;
        // B_Patrol may have just changed brainIndex. Asking for the patrol's mood then would put
        // the wrong music under the hunt for a frame, so the request is left to the new brain.
        if (brainIndex == ZubbleBrain::Patrol) {
            RequestMusic(quiet ? int16_t(MusicMood::None) : int16_t(MusicMood::BeastAlert));
        }
        break;
    }
    case ZubbleBrain::Hunt:
        sub = B_Hunt();
        if (brainIndex == ZubbleBrain::Hunt) {
            RequestMusic(int16_t(MusicMood::BeastAttack));
        }
        break;
    case ZubbleBrain::HuntControlled:
        sub = B_HuntControlled();
        if (brainIndex == ZubbleBrain::HuntControlled) {
            // Sub-states 5 to 8 are the stand against the beast: lining up, waiting for the lash,
            // lashing and turning afterwards. The rest is flight and climbing.
            RequestMusic(sub >= 5 && sub <= 8 ? int16_t(MusicMood::BeastAlert) : int16_t(MusicMood::BeastHunt));
        }
        break;
    default: sub = B_Dying(); break;
    }
    return sub;
}

// ---- Steps the brains share ----

// Facing the place of a beast it heard of (Zubble::beastX): turns away, true.
bool Zubble::TurnFromBeastX()
{
    const int32_t bx = kFixed(beastX);
    // With the beast at exactly the same x neither side matches, so it counts as not faced and no
    // turn is made.
    if (!((x < bx && !FacesLeft()) || (x > bx && FacesLeft()))) {
        return false;
    }
    // In any other motion nothing is changed, yet the result is still true, so sub-state 5 of the
    // patrol waits and asks again until the Zubble can turn.
    if (Crawling()) {
        currentMotion = ZubbleMotion::TurnAndCrawl;
    } else if (Standing()) {
        currentMotion = ZubbleMotion::Turn;
    }
    return true;
}

// Remembers the side on which the way was barred, so that the waiting sub-states can still tell it
// after the Zubble has turned round.
void Zubble::SetObstacleLeft(bool left)
{
    zubbleFlags = uint16_t(left ? zubbleFlags | ZubbleFlag::ObstacleLeft : zubbleFlags & ~ZubbleFlag::ObstacleLeft);
}

// Anchored at a ledge: once standing it turns to the anchor, then climbs.
int16_t Zubble::StepToLedge(int16_t here, int16_t climbing)
{
    if (!Standing()) {
        return here;
    }
    // An anchor straight overhead, at an equal x, needs no turn. After a turn the call comes back
    // here until the Zubble stands again.
    if ((kFixed(anchorX) < x && !FacesLeft()) || (kFixed(anchorX) > x && FacesLeft())) {
        currentMotion = ZubbleMotion::Turn;
        return here;
    }
    nextMotion = ZubbleMotion::TongueToLedge;
    return climbing;
}

// A lash requested: on to lashing once the lash runs, back to sub-state 1 when it did not start, -1 with the
// target gone.
int16_t Zubble::AwaitLash(const AnimatedObject* target, int16_t here, int16_t lashing)
{
    if (LostTarget(target)) {
        return -1;
    }
    if (currentMotion == ZubbleMotion::LashStart) {
        return lashing;
    }
    // Still queued: the motion before it has not ended yet.
    if (nextMotion == ZubbleMotion::LashStart) {
        return here;
    }
    // Neither running nor queued, so the request was dropped. The claim must go back here, or no
    // other Zubble could lash.
    ReleaseTongueClaim();
    return 1;
}

// The target of a lash gone: the tongue comes back.
bool Zubble::LostTarget(const AnimatedObject* target)
{
    if (target) {
        return false;
    }
    RetractTongue();
    return true;
}

// ---- Patrol ----

int16_t Zubble::B_Patrol()
{
    // Dead or invisible prey is forgotten before any sub-state runs, and so is an id for which
    // Prey() finds nothing. The sub-states below then see either usable prey or none.
    if (AnimatedObject* p = Prey(); p && (!IsAlive(p) || (p->Has(ObjectFlag::IsCreature) &&
                                                          (static_cast<Creature*>(p)->creatureFlags &
                                                           CreatureFlag::Invisible)))) {
        targetId = -1;
    } else if (!p) {
        targetId = -1;
    }
    switch (brainSubState) {
    case 0:
        wanderPause = int16_t(Zubble_Random() & 63);
        attackCount = 0;
        // The middle of the stretch it wanders over, in whole units; B_PatrolAwake keeps its
        // targets around it.
        homeX = int16_t(WholeFloor(x));
        // -1 stands for no place known, so both are tested with a sign check.
        noiseX = beastX = -1;
        // Alertness above the wake level skips sleep altogether, even for a Sleeper. A calm
        // Sleeper that is up goes through sub-state 3 to lie down first.
        if (alertness > wakeLevel) {
            return 4;
        }
        if (currentMotion == ZubbleMotion::Sleep || currentMotion == ZubbleMotion::Hang) {
            return 1;
        }
        return (zubbleFlags & ZubbleFlag::Sleeper) ? 3 : 4;
    case 1: {
        // While this switch reads 0 the sleep is fixed: nothing is heard, and alertness neither
        // rises nor falls.
        if (SwitchTable_Get(wakeSwitchId) == 0) {
            return 1;
        }
        // Asleep, alertness fades by one every 16 frames; awake it takes 32.
        if ((gFrameCounter & 15) == 0 && alertness > 0) {
            --alertness;
        }
        Listen();
        if (SwitchChanged()) {
            RaiseToHalfAlert();
        }
        // Only a Vorsk wakes it by being there. Any other beast found is forgotten again, since a
        // beastId left set would hold back the attack test in B_PatrolAwake.
        bool vorsk = false;
        if (FindBeast(8 * Block())) {
            const Creature* b = Beast();
            vorsk = b && b->type == uint16_t(ObjectType::Vorsk);
            if (!vorsk) {
                beastId = -1;
            }
        }
        // The level has to be passed, not just reached: with a wakeLevel of 2, an alertness of 3
        // wakes it.
        if (!vorsk && alertness <= wakeLevel) {
            return 1;
        }
        // A hanging Zubble has no waking motion to play, so it drops and goes straight to the
        // awake sub-state, skipping 2.
        if (currentMotion == ZubbleMotion::Hang) {
            nextMotion = ZubbleMotion::Fall;
            lastFloorY = y;
            fallDrag = 0;
            return 4;
        }
        nextMotion = ZubbleMotion::WakeUp;
        return 2;
    }
    case 2:
        // WakeUp was only queued, so wait until it is really running before choosing what follows
        // it.
        if (currentMotion != ZubbleMotion::WakeUp) {
            return 2;
        }
        if (!floorLine) {
            nextMotion = ZubbleMotion::Fall;
            lastFloorY = y;
            return 4;
        }
        nextMotion = ZubbleMotion::Sniff;
        return 4;
    case 3:
        if (Standing()) {
            nextMotion = ZubbleMotion::LieDown;
        }
        // Alertness is cleared on the way to sleep, so that what is left of it does not count
        // towards waking in sub-state 1.
        if (currentMotion == ZubbleMotion::LieDown) {
            alertness = 0;
            nextMotion = ZubbleMotion::Sleep;
            return 1;
        }
        return 3;
    case 4: return B_PatrolAwake();
    case 5: {
        // Stays here until the turn is over and it faces away. Only then is beastX dropped and the
        // crawl started, or it would run at the beast.
        if (Turning() || TurnFromBeastX()) {
            return 5;
        }
        beastX = -1;
        nextMotion = ZubbleMotion::Crawl;
        StartMoving();
        return 6;
    }
    case 6: {
        const Creature* b = Beast();
        if (Crawling()) {
            // B_PatrolAwake starts the flight for a beast within 2 blocks, but it lasts until the
            // beast is more than 5 away. The gap keeps it from stopping and fleeing by turns at
            // one distance.
            if (b && IsAlive(b) && IsWithinX(5 * Block(), b)) {
                return 6;
            }
            nextMotion = ZubbleMotion::Stand;
            return 7;
        }
        return Standing() ? 7 : 6;
    }
    case 7: return Standing() ? 4 : 7;
    case 8: {
        const AnimatedObject* p = Prey();
        if (!p || IsInvisibleHero(p)) {
            return 0;
        }
        // A delay before the attack. With attackDelay at 10, nine visits return 8 and the tenth
        // starts the hunt. Prey lost meanwhile sends it back to sub-state 0, which clears the
        // count.
        if (++attackCount >= attackDelay) {
            brainIndex = ZubbleBrain::Hunt;
            return 0;
        }
        return 8;
    }
    case 9: return StepToLedge(9, 10);
    case 10:
        if (Standing()) {
            // The new ledge becomes the middle of its wandering; the old homeX may lie out of
            // reach below.
            homeX = int16_t(WholeFloor(x));
            return 4;
        }
        return 10;
    default: return 0;
    }
}

// One waking frame, in order of urgency: a beast to flee, then prey to attack, a ledge to climb,
// wandering or following a noise, and going back to sleep. An earlier case returns before the
// later ones are tried, so moving a block changes which one wins.
int16_t Zubble::B_PatrolAwake()
{
    if (!Prey()) {
        AnimatedObject* found = FindPrey();
        targetId = found ? found->id : -1;
    }
    AnimatedObject* p = Prey();
    if ((gFrameCounter & 31) == 0 && alertness > 0) {
        --alertness;
    }
    if (FindBeast(8 * Block())) {
        Creature* b = Beast();
        // A beast the hero controls is handled by its own brain from up to 8 blocks off. Others
        // matter here only within 2 blocks.
        if (b && b == gControlledCharacter) {
            brainIndex = ZubbleBrain::HuntControlled;
            return 0;
        }
        if (b && IsWithinX(2 * Block(), b)) {
            RaiseToHalfAlert();
            beastX = int16_t(WholeFloor(b->x));
        }
    }
    if (beastX >= 0) {
        // The result is not needed: sub-state 5 makes the same test again until the Zubble faces
        // away.
        TurnFromBeastX();
        return 5;
    }
    Listen();
    if (IsClose(p)) {
        // Added in 32 bits and capped at 30000, so that staying close for long cannot overflow the
        // 16-bit field.
        alertness = int16_t(std::min<int32_t>(alertness + attackLevel, 30000));
    }
    if (SwitchChanged()) {
        // switchAlert may be negative and calm it, hence a limit at both ends.
        alertness = int16_t(std::clamp<int32_t>(alertness + switchAlert, -30000, 30000));
    }
    const bool visible = p && !(p->Has(ObjectFlag::IsCreature) &&
                                (static_cast<Creature*>(p)->creatureFlags & CreatureFlag::Invisible));
    // Seeing the prey outright needs no build-up: alertness jumps just past the attack level. Both
    // must be on camera, at one height and with no wall between.
    if (visible && IsAtSameHeight(p) && InView() && InCameraView(p) && !WallTo(p)) {
        alertness = int16_t(attackLevel + 1);
        return 8;
    }
    // Prey not in sight is attacked on alertness alone, and only while no beast is known.
    if (visible && alertness > attackLevel && beastId == -1) {
        return 8;
    }
    attackCount = 0;
    // Only a ledge at its own column counts here. Sub-state 9 waits for it to stand, so whatever
    // it is doing is brought to a stop first.
    if (MapRecord ledge = FindLedge(0, false)) {
        if (Crawling()) {
            nextMotion = ZubbleMotion::CrawlStop;
        } else if (!Standing()) {
            nextMotion = ZubbleMotion::Stand;
        }
        AnchorAt(ledge);
        return 9;
    }
    const uint8_t r = Zubble_Random();
    if ((r & 31) == 0 && Standing()) {
        currentMotion = ZubbleMotion::Turn;
        return 4;
    }
    const int32_t wx = WholeFloor(x);
    if (Crawling()) {
        // Judged by the speed, and by the facing while it is still. The tests below accept a
        // target already passed, as a step may jump over the exact unit.
        const bool right = vx > 0 || (vx == 0 && !FacesLeft());
        if ((right && wx >= wanderTargetX) || (!right && wx <= wanderTargetX)) {
            nextMotion = ZubbleMotion::CrawlStop;
        }
    }
    if (Standing() && noiseX < 0 && wanderRange > 0) {
        if (wanderPause > 0) {
            --wanderPause;
        } else {
            // q from 0 to 255 picks a point between here and the end of the range on the faced
            // side. With homeX 1000, range 100 and x 1050 facing left, the span is 150: q 51 gives
            // 1020 and q 255 gives 900, the far end.
            const int32_t q = Zubble_Random();
            if (FacesLeft()) {
                wanderTargetX = int16_t(wx - (wanderRange + wx - homeX) * q / 255);
            } else {
                wanderTargetX = int16_t(wx + (homeX + wanderRange - wx) * q / 255);
            }
            wanderPause = int16_t(Zubble_Random() & 63);
            nextMotion = ZubbleMotion::Crawl;
        }
    } else if (Standing() && noiseX >= 0) {
        const bool behind = (noiseX < wx && !FacesLeft()) || (noiseX > wx && FacesLeft());
        // Heads for the noise but at most wanderRange from here: at 500 with range 100, a noise at
        // 700 gives 600 and one at 550 gives 550. With no range it only turns to look.
        if (wanderRange > 0) {
            wanderTargetX = int16_t(noiseX > wx ? std::min<int32_t>(wx + wanderRange, noiseX)
                                                : std::max<int32_t>(wx - wanderRange, noiseX));
            if (behind) {
                currentMotion = ZubbleMotion::Turn;
            }
            nextMotion = ZubbleMotion::Crawl;
        } else if (behind) {
            currentMotion = ZubbleMotion::Turn;
        }
        // A noise is used once. One heard while it was not standing is kept until it stands.
        noiseX = -1;
    }
    // A Sleeper also lies down as soon as it is out of view, however alert it is.
    if ((zubbleFlags & ZubbleFlag::Sleeper) && (alertness < wakeLevel || !InView())) {
        alertness = 0;
        nextMotion = ZubbleMotion::LieDown;
        return 3;
    }
    // The byte is drawn before the Standing test, so the shared walk through the random table
    // moves on even when it cannot sniff.
    if ((Zubble_Random() & 63) == 0 && Standing()) {
        currentMotion = ZubbleMotion::Sniff;
    }
    return 4;
}

// ---- Hunt ----

bool Zubble::CanLash(const AnimatedObject* p, int32_t blocks) const
{
    return p && IsAtSameHeight(p) && IsWithinX(blocks * Block(), p) && p->scale == scale && IsFacing(p) &&
           !WallTo(p) && IsTongueClaimFree();
}

// Ends the hunt from any sub-state. The claim is given back here, and the 0 returned is the start
// of the patrol.
int16_t Zubble::GiveUp()
{
    ReleaseTongueClaim();
    nextMotion = ZubbleMotion::Stand;
    brainIndex = ZubbleBrain::Patrol;
    alertness = HalfAlert();
    return 0;
}

// Shared by sub-states 1 and 2. The turn is queued only if it faces the beast; sub-state 6 then
// waits for it and queues the crawl.
int16_t Zubble::FleeBeast()
{
    if (const Creature* b = Beast(); b && IsFacing(b)) {
        if (Crawling()) {
            nextMotion = ZubbleMotion::TurnAndCrawl;
        } else if (Standing()) {
            nextMotion = ZubbleMotion::Turn;
        }
    }
    PlaySound(7);
    return 6;
}

int16_t Zubble::B_Hunt()
{
    AnimatedObject* p = Prey();
    // The local pointer is cleared together with the id, so this frame's sub-state does not go on
    // with prey just dropped.
    if (p && (p->Has(ObjectFlag::Dead) || IsInvisibleHero(p))) {
        targetId = -1;
        p = nullptr;
    }
    const int32_t b1 = Block();
    auto lash = [this]() {
        // The claim is taken when the lash is queued, not when it starts, so no second Zubble can
        // queue one in between. AwaitLash gives it back if the motion does not start.
        TakeTongueClaim();
        nextMotion = ZubbleMotion::LashStart;
        return int16_t(10);
    };
    // The hunt lashes only while the Zubble is on camera; the brain for controlled beasts uses
    // CanLash without this condition.
    auto canLashHere = [&](const AnimatedObject* o, int32_t blocks) { return InView() && CanLash(o, blocks); };
    switch (brainSubState) {
    case 0:
        if (!p) {
            p = FindPrey();
            targetId = p ? p->id : -1;
        }
        if (!p) {
            return GiveUp();
        }
        searchCount = 0;
        nextMotion = ZubbleMotion::Crawl;
        PlaySound(0);
        return 1;
    // The chase itself, and where most waits come back to. Obstacles come first, then beasts, a
    // lash, a ledge towards higher prey, and last the plain crawl after it.
    case 1: {
        if (!IsAlive(p)) {
            return GiveUp();
        }
        if (Crawling() && WallAhead(Ahead(b1))) {
            nextMotion = ZubbleMotion::CrawlStop;
            SetObstacleLeft(FacesLeft());
            return 4;
        }
        if (Crawling() && IsBlockedAhead(1)) {
            nextMotion = ZubbleMotion::CrawlStop;
            SetObstacleLeft(FacesLeft());
            bool door = false;
            if (gPathData && gPathData->IsBound()) {
                const int32_t a = x + Ahead(b1);
                const int32_t l = std::max(0, std::min(a, x)), r = std::max(0, std::max(a, x));
                const int32_t yy = std::max(0, y);
                // Looks along the block ahead for a slam door, each call going on from the record
                // found before. A door leads to sub-state 4, which resumes the chase when no wall
                // is left on the prey's side; anything else leads to 5.
                for (MapRecord rec = gPathData->FindRecordAt(nullptr, Fx16(l), Fx16(yy), Fx16(r), Fx16(yy));
                     rec && !door; rec = gPathData->FindRecordAt(rec, Fx16(l), Fx16(yy), Fx16(r), Fx16(yy))) {
                    door = rec.type() == MapRecordType::SlamDoor;
                }
            }
            return door ? 4 : 5;
        }
        if (FindBeast(5 * b1)) {
            return FleeBeast();
        }
        // The target is chosen anew each frame, so it may switch to other prey in the middle of
        // the chase.
        if (AnimatedObject* nearer = FindPrey()) {
            targetId = nearer->id;
            p = nearer;
        }
        if (canLashHere(p, 3)) {
            return lash();
        }
        if (p->type == uint16_t(ObjectType::Kiv) &&
            static_cast<const Kiv*>(p)->currentMotion == KivMotion::HangOnLedge && p->y >= y - 6 * b1 &&
            canLashHere(p, 2)) {
            return lash();
        }
        // Higher prey on the same scale can only be met by climbing. A ledge one block ahead is
        // tried first, then one at its own column in any direction.
        if (p->y < y - Scaled(kFixed(18)) && p->scale == scale) {
            MapRecord ledge = FindLedge(1, false);
            bool atColumn = false;
            if (!ledge) {
                ledge = FindLedge(0, true);
                atColumn = static_cast<bool>(ledge);
            }
            if (ledge) {
                // It must stand before anchoring, so it stays in this sub-state and finds the
                // ledge again on a later frame.
                if (!Standing()) {
                    nextMotion = ZubbleMotion::Stand;
                    return 1;
                }
                const int16_t direction = RecordLayout_Read<HoistRecord>(ledge).facing;
                // A facing of 2 suits both sides, 0 suits a Zubble facing left and 1 one facing
                // right. Facing right below a ledge with 0, it turns first.
                if (atColumn && direction != 2 && direction != (FacesLeft() ? 0 : 1)) {
                    currentMotion = ZubbleMotion::Turn;
                }
                nextMotion = ZubbleMotion::Stand;
                AnchorAt(ledge);
                return 14;
            }
            MapRecord far;
            // Searches outwards, so the nearest ledge ahead wins, up to 12 blocks; only then up to
            // 8 blocks behind. It keeps crawling in sub-state 1 until the closer tests above find
            // the ledge.
            for (int16_t n = 1; n <= 12 && !far; ++n) {
                far = FindLedge(n, true);
            }
            if (far) {
                nextMotion = ZubbleMotion::Crawl;
                AnchorAt(far);
                return 1;
            }
            for (int16_t n = 1; n <= 8 && !far; ++n) {
                far = FindLedge(int16_t(-n), true);
            }
            if (far) {
                if (Standing()) {
                    currentMotion = ZubbleMotion::Turn;
                } else if (Crawling()) {
                    nextMotion = ZubbleMotion::TurnAndCrawl;
                } else if (Turning()) {
                    nextMotion = ZubbleMotion::Crawl;
                }
                AnchorAt(far);
                return 1;
            }
            // Prey almost straight above, within half a block sideways, and no ledge to reach it
            // by: crawling would gain nothing. The difference is taken in 64 bits, since two 16.16
            // positions far apart could overflow 32.
            if (std::abs(int64_t(p->x) - x) <= b1 / 2 && IsNear(p)) {
                return GiveUp();
            }
        }
        if (!IsFacing(p) && Crawling()) {
            nextMotion = ZubbleMotion::TurnAndCrawl;
        } else if (Standing()) {
            if (IsFacing(p) && WallAhead(Ahead(b1))) {
                SetObstacleLeft(FacesLeft());
                return 4;
            }
            if (IsFacing(p)) {
                nextMotion = ZubbleMotion::Crawl;
            } else {
                currentMotion = ZubbleMotion::Turn;
            }
        }
        // A turn made in the crawl would otherwise end with nothing queued to carry it on.
        if (currentMotion == ZubbleMotion::TurnAndCrawl) {
            nextMotion = ZubbleMotion::Crawl;
        } else if (currentMotion == ZubbleMotion::Fall) {
            return 3;
        }
        // Near prey keeps the chase in sub-state 1. Otherwise it goes on to 2, the search, which
        // runs out after a time.
        if (IsNear(p)) {
            return 1;
        }
        if (IsFacing(p) || Turning()) {
            return 2;
        }
        nextMotion = Crawling() ? int16_t(ZubbleMotion::TurnAndCrawl) : int16_t(ZubbleMotion::Turn);
        return 2;
    }
    case 2:
        if (!IsAlive(p)) {
            return GiveUp();
        }
        if (IsNear(p)) {
            return 1;
        }
        if (!IsFacing(p)) {
            if (Crawling()) {
                nextMotion = ZubbleMotion::TurnAndCrawl;
            } else if (Standing()) {
                nextMotion = ZubbleMotion::Turn;
            }
            return 2;
        }
        if (!Crawling()) {
            nextMotion = ZubbleMotion::Crawl;
        }
        if (FindBeast(5 * b1)) {
            return FleeBeast();
        }
        // The count is cleared only when a hunt starts or the search runs out, so searches broken
        // by short chases add up. Alertness ends one below the attack level, since the patrol
        // attacks unseen prey only above it.
        if (searchCount >= searchTime) {
            searchCount = 0;
            brainIndex = ZubbleBrain::Patrol;
            alertness = int16_t(attackLevel - 1);
            ReleaseTongueClaim();
            return 0;
        }
        ++searchCount;
        if (MapRecord ledge = FindLedge(1, false)) {
            nextMotion = ZubbleMotion::Stand;
            AnchorAt(ledge);
            return 14;
        }
        if ((Zubble_Random() & 63) == 0) {
            currentMotion = ZubbleMotion::Sniff;
        }
        return 2;
    case 3: return Standing() ? 1 : 3;
    case 4:
        if (!IsAlive(p)) {
            return GiveUp();
        }
        if (AnimatedObject* nearer = FindPrey()) {
            targetId = nearer->id;
            p = nearer;
        }
        // From here the obstacle is taken to be on the prey's side, which may differ from the side
        // it first met it on.
        SetObstacleLeft(p->x < x);
        if (!WallAhead(p->x < x ? -b1 : b1)) {
            return 1;
        }
        if (MapRecord ledge = FindLedge(0, false)) {
            if (!Standing()) {
                nextMotion = ZubbleMotion::Stand;
            }
            AnchorAt(ledge);
            return 14;
        }
        // With the wall still there and no ledge, it waits as in sub-state 5.
        [[fallthrough]];
    case 5:
        if (!IsAlive(p)) {
            return GiveUp();
        }
        if (Standing()) {
            if (p->type == uint16_t(ObjectType::Kiv) && IsAtSameHeight(p) && InView() && InCameraView(p) &&
                !WallTo(p)) {
                return 1;
            }
            if (!IsNear(p)) {
                return 2;
            }
            const bool left = (zubbleFlags & ZubbleFlag::ObstacleLeft) != 0;
            if (left ? WholeFloor(p->x) < WholeFloor(x) + 2 : WholeFloor(p->x) > WholeFloor(x) - 2) {
                return 1;
            }
        }
        return 5;
    case 6:
        // -1 means nothing is queued. Either the turn has begun or none was needed, so the crawl
        // can be queued without replacing the turn.
        if (Turning() || nextMotion == -1) {
            nextMotion = ZubbleMotion::Crawl;
            return 7;
        }
        return 6;
    case 7: {
        const Creature* b = Beast();
        const bool near = b && IsAlive(b) && IsWithinX(5 * b1, b);
        if (Crawling() && !near) {
            nextMotion = ZubbleMotion::TurnAndCrawl;
            return 9;
        }
        if (nextMotion != -1 && !Standing()) {
            return 7;
        }
        nextMotion = ZubbleMotion::Turn;
        return 9;
    }
    case 8:
        if (Standing()) {
            nextMotion = ZubbleMotion::Crawl;
            return 9;
        }
        return 8;
    case 9: {
        // Looks one block further than the 5 that start a flight, so it does not go back to the
        // chase at the very edge of that distance.
        if (!FindBeast(6 * b1)) {
            return 1;
        }
        Creature* b = Beast();
        // Cornered: a controlled beast behind it and a drop, block or wall ahead. The other brain
        // takes over, as it can turn and lash at the beast.
        if (b && b == gControlledCharacter && (IsDropAhead(1) || IsBlockedAhead(1) || WallAhead(Ahead(b1)))) {
            currentMotion = ZubbleMotion::Turn;
            brainIndex = ZubbleBrain::HuntControlled;
            return 0;
        }
        if (!Standing()) {
            nextMotion = ZubbleMotion::Stand;
            return 9;
        }
        if (FindBeast(5 * b1)) {
            if (const Creature* nb = Beast(); nb && IsFacing(nb)) {
                currentMotion = ZubbleMotion::Turn;
            }
            return 8;
        }
        if (!p || !IsNear(p)) {
            return GiveUp();
        }
        // Prey strictly between it and the beast is worth going for: with the Zubble at 100, prey
        // at 150 and the beast at 200, the chase resumes.
        if (b && ((p->x > x && p->x < b->x) || (p->x < x && p->x > b->x))) {
            return 1;
        }
        // Idle fidgeting while it waits for the beast to leave. The second byte is drawn only when
        // the first gives no turn.
        if ((Zubble_Random() & 31) == 0) {
            currentMotion = ZubbleMotion::Turn;
        } else if ((Zubble_Random() & 63) == 0) {
            currentMotion = ZubbleMotion::Sniff;
        }
        return 9;
    }
    case 10: {
        const int16_t next = AwaitLash(p, 10, 11);
        return next >= 0 ? next : GiveUp();
    }
    case 11:
        if (LostTarget(p)) {
            return GiveUp();
        }
        // Standing again means the lash is over, so the claim is given back before anything else
        // is decided.
        if (Standing()) {
            ReleaseTongueClaim();
            if (IsAlive(p) && IsApproaching(p)) {
                // Prey coming closer makes it turn and back off; sub-state 12 adds the crawl,
                // unless there is a drop one block ahead, and then the chase resumes.
                currentMotion = ZubbleMotion::Turn;
                return 12;
            }
            return IsAlive(p) ? int16_t(1) : GiveUp();
        }
        return 11;
    case 12:
        if (LostTarget(p)) {
            return GiveUp();
        }
        if (Standing()) {
            if (!IsDropAhead(1)) {
                nextMotion = ZubbleMotion::Crawl;
            }
            return 1;
        }
        return 12;
    case 14: return StepToLedge(14, 15);
    // The climb counts as done only at its landing motion, and the hunt goes on once it stands.
    case 15: return currentMotion == ZubbleMotion::PullUpLand ? 16 : 15;
    case 16: return Standing() ? 1 : 16;
    // Numbers without a case, such as 13, end the hunt.
    default: return GiveUp();
    }
}

// ---- A beast the hero controls ----

int16_t Zubble::EndControlled()
{
    ReleaseTongueClaim();
    nextMotion = ZubbleMotion::Stand;
    beastId = targetId = -1;
    brainIndex = ZubbleBrain::Patrol;
    return 0;
}

int16_t Zubble::B_HuntControlled()
{
    if (Creature* b = Beast(); b && IsAlive(b)) {
        // This may replace beastId, which is why Beast() is asked again below.
        FindBeast(8 * Block());
    } else if (b && b->Has(ObjectFlag::Dead)) {
        beastId = -1;
    }
    Creature* b = Beast();
    // Most sub-states end this brain as soon as the hero is no longer controlling this very beast.
    const bool controlled = b && b == gControlledCharacter;
    const int32_t b1 = Block();
    auto canLash = [&]() { return CanLash(b, 3); };
    switch (brainSubState) {
    case 0:
        if (!controlled) {
            return EndControlled();
        }
        if (IsFacing(b)) {
            if (Standing()) {
                // The turn starts at once and the crawl is queued behind it, so the flight leads
                // away from the beast.
                currentMotion = ZubbleMotion::Turn;
                nextMotion = ZubbleMotion::Crawl;
            } else if (Crawling()) {
                nextMotion = ZubbleMotion::TurnAndCrawl;
            }
        } else {
            nextMotion = ZubbleMotion::Crawl;
        }
        PlaySound(7);
        return 1;
    case 1:
        if (!controlled || !IsAlive(b)) {
            return EndControlled();
        }
        if (Crawling() && WallAhead(Ahead(b1))) {
            nextMotion = ZubbleMotion::CrawlStop;
            SetObstacleLeft(FacesLeft());
            return 3;
        }
        // A drop stops the flight just as a block does; only a wall goes to sub-state 3, which can
        // look for a ledge overhead.
        if (Crawling() && (IsDropAhead(1) || IsBlockedAhead(1))) {
            nextMotion = ZubbleMotion::CrawlStop;
            SetObstacleLeft(FacesLeft());
            return 4;
        }
        if (MapRecord ledge = FindLedge(1, false)) {
            nextMotion = ZubbleMotion::CrawlStop;
            // The anchor is 12 units in from the record's left edge, at its top: a left of 200
            // gives 212.
            anchorX = int16_t(ledge.rect().left + 12);
            anchorY = ledge.rect().top;
            return 10;
        }
        if (Crawling() && IsFacing(b)) {
            nextMotion = ZubbleMotion::TurnAndCrawl;
        } else if (Standing()) {
            if (IsFacing(b)) {
                currentMotion = ZubbleMotion::Turn;
            } else if (WallAhead(Ahead(b1))) {
                SetObstacleLeft(FacesLeft());
                return 4;
            } else {
                nextMotion = ZubbleMotion::Crawl;
            }
        }
        return currentMotion == ZubbleMotion::Fall ? 2 : 1;
    case 2:
        if (Standing()) {
            currentMotion = ZubbleMotion::Crawl;
            return 1;
        }
        return 2;
    case 3: {
        const bool left = (zubbleFlags & ZubbleFlag::ObstacleLeft) != 0;
        // The side remembered is tested, not the one faced now, so a wall that has gone lets the
        // flight go on.
        if (!WallAhead(left ? -b1 : b1)) {
            return 1;
        }
        if (MapRecord ledge = FindLedge(0, false)) {
            if (!Standing()) {
                nextMotion = ZubbleMotion::Stand;
            }
            AnchorAt(ledge);
            return 10;
        }
        [[fallthrough]];
    }
    case 4: {
        if (!controlled) {
            return EndControlled();
        }
        if (!Standing()) {
            return 4;
        }
        const bool left = (zubbleFlags & ZubbleFlag::ObstacleLeft) != 0;
        // The beast is on the barred side, or less than 2 units past it, so the other way is open.
        // With the Zubble at 100 and the obstacle on the left, a beast at 101 lets it run and one
        // at 102 does not.
        if (left ? WholeFloor(b->x) < WholeFloor(x) + 2 : WholeFloor(b->x) > WholeFloor(x) - 2) {
            return 1;
        }
        if (canLash()) {
            targetId = b->id;
            return 5;
        }
        // A lash needs it to face the beast, so these chance turns, one draw in 32, are what bring
        // it round when it is cornered facing away.
        if ((Zubble_Random() & 31) == 0) {
            currentMotion = ZubbleMotion::Turn;
        }
        return 4;
    }
    // From here it stands its ground: it keeps turning to the beast until it can lash or the
    // hero's control ends.
    case 5:
        if (!controlled) {
            return EndControlled();
        }
        if (!IsFacing(b) && Standing()) {
            currentMotion = ZubbleMotion::Turn;
        }
        if (canLash()) {
            targetId = b->id;
            TakeTongueClaim();
            nextMotion = ZubbleMotion::LashStart;
            return 6;
        }
        return 5;
    case 6: {
        const int16_t next = AwaitLash(b, 6, 7);
        // A lash that did not start gives 1, which here means going back to the flight.
        return next >= 0 ? next : EndControlled();
    }
    case 7:
        // Not the hunt's sub-state 11: it turns to a living beast whether or not it comes nearer.
        if (LostTarget(b)) {
            return EndControlled();
        }
        if (Standing()) {
            ReleaseTongueClaim();
            if (IsAlive(b)) {
                currentMotion = ZubbleMotion::Turn;
                return 8;
            }
            return EndControlled();
        }
        return 7;
    case 8:
        if (LostTarget(b)) {
            return EndControlled();
        }
        // Back to lining up, so the lashes repeat as long as the beast stays controlled.
        return Standing() ? 5 : 8;
    case 10: return StepToLedge(10, 11);
    case 11: return currentMotion == ZubbleMotion::PullUpLand ? EndControlled() : 11;
    default: return EndControlled();
    }
}

// ---- Dying ----

int16_t Zubble::B_Dying()
{
    // Whatever the Zubble held is let go first: the prey, the tongue claim and a hero in its
    // mouth. Otherwise these would stay tied to a dying beast.
    targetId = -1;
    ReleaseTongueClaim();
    ReleaseHero();
    // The stored mood makes this a single request, where RequestMusic would repeat it each frame.
    if (musicMood != int16_t(MusicMood::None)) {
        musicMood = int16_t(MusicMood::None);
        Music_Request(MusicMood::None, this, 0, 0);
    }
    // Frames left until brainTimer; it goes below zero once that frame has passed, and the
    // shrinking simply goes on.
    const int32_t ahead = brainTimer - gFrameCounter;
    if (ahead < 80) {
        // A scale of 65536 falls below 0 on the 42nd shrinking frame: 41 steps leave 1084, and the
        // next gives -488. The colours darken by 2 a step and stop at 0.
        scale -= 1572;
        red = int16_t(std::max(0, red - 2));
        green = int16_t(std::max(0, green - 2));
        blue = int16_t(std::max(0, blue - 2));
    }
    if (ahead > 24 && gFrameCounter % 5 == 0 && scale > 0) {
        // The spread shrinks with the body: up to 24 units either side at a scale of 65536, 12 at
        // half that.
        const int32_t sx = x + Math_Random(-24, 24) * scale;
        Effect_SpawnSparkSpray(sx, y - kFixed(6), scale / 2, 2, 128, 128, 128);
    }
    // Dead is set only when the scale has gone below 0, so the whole shrink is seen first.
    // Clamping to 0 keeps a negative scale from being used outside this brain.
    if (scale < 0) {
        scale = 0;
        flags |= ObjectFlag::Dead;
    }
    return 100;
}
