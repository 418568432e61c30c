// The crawling Grel's motion table and motions: the next motion and the pad, the crawl in spurts, the floor and
// the falls, snoring, and the press of a wall button or the climb into a locker that makes a new guard.
#include "creatures/crawling_grel/CrawlingGrel.h"
#include "creatures/CreatureLines.h"

#include "creatures/grel/Grel.h"
#include "effects/EffectAnimation.h"
#include "effects/SnoreZ.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/ObjectType.h"
#include "engine/input/PadInput.h"
#include "engine/sound/Sound.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "mechanisms/CrawlingGrelButton.h"

#include <new>

namespace {

// Runs the crawling Grel one step per frame: RunMotion picks the handler for currentMotion, and
// that handler either lets its animation go on or switches with SetMotionAnim. A motion that has
// finished calls TakeNextMotion, which turns the pad, or a nextMotion asked for beforehand, into
// the next motion. While floorLine is set the crawl moves along it; once it is lost, lastFloorY
// keeps the height and FallStep takes over until a floor is hit. The Activate motion needs
// buttonId or lockerRecord chosen before it starts, and ends in a button press or in
// ChangeIntoGuard, which retires this object.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint32_t kGrelBodyAnim = 412;
constexpr uint32_t kFlyingGrelBodyAnim = 450;
constexpr int32_t kGravity = 0x1CCCC; // 1.8

// The mask limits the index to 0 or 1.
const PadState& Pad()
{
    return gPadInput.pads[gActivePadIndex & 1];
}

using creature_lines::IsFloorType;
using creature_lines::IsPlatformType;
using creature_lines::IsWallType;

// Takes whole units and gives 16.16 fixed point: Scaled(30, kFixedOne / 2) is 15.0. The units are
// shifted up before the multiplication, so they must stay below 32768.
int32_t Scaled(int32_t units, int32_t scale)
{
    return Math_FixedMul(units * kFixedOne, scale);
}

// Tells which requests make a Grel without the pad break off its crawl. Activate is not among
// them, so M_WallBump tests for it separately.
bool EndsCrawl(int16_t next)
{
    return next == CrawlingGrelMotion::Idle || next == CrawlingGrelMotion::Hit || next == CrawlingGrelMotion::Speak ||
           next == CrawlingGrelMotion::Turn;
}

} // namespace

// RunMotion indexes this with currentMotion, so the entries must stay in the order of the
// CrawlingGrelMotion values. FallStart and Fall share one handler, which tells them apart by
// currentMotion. Hit, Tremble and Bitten have an empty handler, so leaving them is up to code
// outside this table.
const CrawlingGrelMotionFn kCrawlingGrelMotionTable[CrawlingGrelMotion::Count] = {
    &CrawlingGrel::M_Idle,        // Idle
    &CrawlingGrel::M_Activate,    // Activate
    &CrawlingGrel::M_GetUp,       // GetUp
    &CrawlingGrel::M_Crawl,       // Crawl
    &CrawlingGrel::M_Fall,        // FallStart
    &CrawlingGrel::M_Fall,        // Fall
    &CrawlingGrel::M_Land,        // Land
    &CrawlingGrel::M_Nothing,     // Hit
    &CrawlingGrel::M_Speak,       // Speak
    &CrawlingGrel::M_Sleep,       // Sleep
    &CrawlingGrel::M_WallBump,    // WallBump
    &CrawlingGrel::M_Turn,        // Turn
    &CrawlingGrel::M_Nothing,     // Tremble
    &CrawlingGrel::M_Nothing,     // Bitten
    &CrawlingGrel::M_Recover,     // Recover
    &CrawlingGrel::M_CrawlStop,   // CrawlStop
    &CrawlingGrel::M_WallStart,   // WallStart
    &CrawlingGrel::M_WallBumpEnd, // WallBumpEnd
};

void CrawlingGrel::RunMotion()
{
    // The range check guards the table lookup. A motion outside it is replaced by Idle, whose
    // handler first runs on the next call.
    if (currentMotion >= 0 && currentMotion < CrawlingGrelMotion::Count) {
        const CrawlingGrelMotionFn motion = kCrawlingGrelMotionTable[currentMotion];
        (this->*motion)();
    } else {
        SetMotionAnim(CrawlingGrelMotion::Idle, 1);
    }
}

// Probes a single point 30 units above the Grel's position, scaled with it: at half scale the
// point is 15 units up.
GameObject* CrawlingGrel::FindButton() const
{
    return FindObjectOfTypeAt(int16_t(ObjectType::CrawlingGrelButton), Fx16(x), Fx16(y - Scaled(30, scale)));
}

// For the Grel with the pad, choices are made in rising priority: a direction, or else Up, sets
// nextMotion first, and a pending speech then overrides it. The switch at the end serves whatever
// nextMotion holds, so a Grel without the pad passes through the same switch with a request made
// earlier.
void CrawlingGrel::TakeNextMotion()
{
    CheckCameraEdge(1);
    // Only the Grel that has the pad reads it: a possessed one whose hero let go of it stays where it is.
    if (brain == CrawlingGrelBrain::Possessed && brainSubState == 1 && Controlled()) {
        const PadState& pad = Pad();
        // Directions are read as held, so crawling goes on for as long as the button is down,
        // while Up counts only when newly pressed. Right is tested first and wins when both
        // directions are held.
        if (pad.held & PadBit::Right) {
            nextMotion = FacesLeft() ? CrawlingGrelMotion::Turn : CrawlingGrelMotion::Crawl;
        } else if (pad.held & PadBit::Left) {
            nextMotion = FacesLeft() ? CrawlingGrelMotion::Crawl : CrawlingGrelMotion::Turn;
        } else if (pad.pressed & PadBit::Up) {
            lockerRecord = FindLocker();
            if (lockerRecord) {
                // Only a locker in state 0 can be used. Moving it to state 1 keeps a later press
                // from starting the same locker again; such a press does nothing, not even look
                // for a button.
                if (lockerRecord.state() == 0) {
                    lockerRecord.SetState(1);
                    nextMotion = CrawlingGrelMotion::Activate;
                    // The deadline for M_Activate. Started on frame 100, the timer is 120: the
                    // flash comes on frame 119 and the change into a guard on frame 121.
                    timer = gFrameCounter + 20;
                }
            } else if (GameObject* button = FindButton()) {
                nextMotion = CrawlingGrelMotion::Activate;
                buttonId = button->id;
            } else {
                // Up with neither a locker nor a button in reach is answered with a speech.
                nextMotion = CrawlingGrelMotion::Speak;
                pendingSpeech = 9;
            }
        }
        // During demo playback Word3 and Word4 trade their speeches: 8 and 2 in play become 2 and
        // 8 in a demo.
        const bool demo = gPadInput.IsDemoPlaying() != 0;
        const struct
        {
            uint32_t bit;
            uint8_t speech;
        } words[] = {
            {PadBit::Word1, 0}, {PadBit::Word3, uint8_t(demo ? 2 : 8)}, {PadBit::Word4, uint8_t(demo ? 8 : 2)},
            {PadBit::Word2, 1}, {PadBit::Word6, 5}, {PadBit::Word7, 6}, {PadBit::Word5, 7}, {PadBit::Word8, 3},
        };
        // The order of the table decides between words pressed on the same frame: the first match
        // wins and the rest are dropped.
        for (const auto& w : words) {
            if (pad.pressed & w.bit) {
                pendingSpeech = w.speech;
                break;
            }
        }
        // 255 stands for no speech. This test comes after the direction and Up, so speaking
        // replaces a crawl, turn or activation chosen just above.
        if (pendingSpeech != 255) {
            nextMotion = CrawlingGrelMotion::Speak;
        }
    }
    switch (nextMotion) {
    case CrawlingGrelMotion::Idle:
    case CrawlingGrelMotion::Activate:
    case CrawlingGrelMotion::Hit:
    case CrawlingGrelMotion::Speak:
    case CrawlingGrelMotion::Turn:
        SetMotionAnim(nextMotion, 1);
        break;
    case CrawlingGrelMotion::Crawl:
        // With the pad and a wall within one block, the crawl opens with WallStart, which leads
        // into the bump. Without the pad the Grel starts crawling whatever is ahead.
        SetMotionAnim(Controlled() && WallAhead(Block()) ? CrawlingGrelMotion::WallStart : CrawlingGrelMotion::Crawl,
                      1);
        break;
    // -1 means nothing was asked for. The test keeps a Grel that is already idle from starting its
    // idle animation over.
    case -1:
        if (currentMotion != CrawlingGrelMotion::Idle) {
            SetMotionAnim(CrawlingGrelMotion::Idle, 1);
        }
        break;
    // Other requests, such as GetUp, are left alone here; M_Sleep serves that one.
    default:
        break;
    }
}

// Sets vx from the animation frame, then moves. Returns 1 only while the Grel still has a floor
// line; 0 means it met a wall or lost its floor, and the motion may already have changed.
int16_t CrawlingGrel::CrawlStep()
{
    const int16_t frame = anim.frameIndex;
    // The table gives each of the first 15 frames its own speed, which makes the crawl go in
    // spurts. A frame outside 0 to 14 gives no movement instead of reading past the table.
    const int32_t speed = frame >= 0 && frame < 15 ? Math_FixedMul(kCrawlSpeedTable[frame], scale) : 0;
    vx = FacesLeft() ? -speed : speed;
    if (Controlled() && WallAhead(Block())) {
        drag = 0;
        vy = 0;
        SetMotionAnim(CrawlingGrelMotion::WallBump, 1);
        // A quarter of the way to the grid position, so four steps would cover it. From x 92 to a
        // grid position of 100, vx becomes 2.0; M_WallBump keeps moving by it until its frame 4 or
        // 8 clears it.
        vx = (Grid_SnapX(scale, x / kFixedOne) * kFixedOne - x) / 4;
        Grel_PlaySpeech(int16_t(Math_Random(13, 14)), 0, 0, this);
        return 0;
    }
    MoveAlongFloor();
    return floorLine ? 1 : 0;
}

void CrawlingGrel::MoveAlongFloor()
{
    // Without a line there is nothing to move along, so the fall starts from the present height,
    // which FallStep later measures against.
    if (!floorLine) {
        lastFloorY = y;
        SetMotionAnim(CrawlingGrelMotion::Fall, 1);
        return;
    }
    const int32_t oldX = x;
    CollisionLine* line = MoveAlongLine(floorLine, Fx16(vx));
    if (line) {
        floorLine = line;
        Platform* platform = Platform_FromId(platformId);
        // A rider must match the kind of line it stands on: moving from a platform to plain ground
        // takes it off the platform, and moving the other way boards it. Between lines of the same
        // kind nothing changes.
        if (platform && !IsPlatformType(line)) {
            platform->RemoveRider(this);
            platformId = -1;
        } else if (!platform && IsPlatformType(line)) {
            BoardPlatform();
        }
        return;
    }
    // The line ended with nothing to continue on. Only a crawl, or a Grel leaving a platform, goes
    // to FallStart at once; in another motion the lost floor is noticed by a later call, which
    // goes straight to Fall.
    floorLine = nullptr;
    LeavePlatform();
    lastFloorY = y;
    if (currentMotion == CrawlingGrelMotion::Crawl) {
        SetMotionAnim(CrawlingGrelMotion::FallStart, 1);
    }
    // FallStep takes this drag off the sideways speed on each call, so the Grel carries some of
    // its crawl over the edge.
    drag = kFixedOne;
    // Taken from the saved x, so the whole step is made whatever the failed move did to x.
    x = oldX + vx;
}

void CrawlingGrel::BoardPlatform()
{
    // The box is lowered by 5 units so that it reaches a platform lying just under the Grel's
    // body.
    ObjectBox box = GetBoundingBox(1);
    box.top = int16_t(box.top + 5);
    box.bottom = int16_t(box.bottom + 5);
    ForEachOverlapping(box, gPlatformList, 1, static_cast<OverlapCallback>(&Creature::TryBoardPlatform));
}

// Does nothing without a platform, so MoveAlongFloor can call it whenever a line ends.
void CrawlingGrel::LeavePlatform()
{
    if (Platform* platform = Platform_FromId(platformId)) {
        platform->RemoveRider(this);
        platformId = -1;
        SetMotionAnim(CrawlingGrelMotion::FallStart, 1);
    }
}

void CrawlingGrel::FallStep()
{
    const int32_t step = Math_FixedMul(drag, scale);
    // The sideways speed shrinks towards zero and stops there, never reversing. At full scale with
    // a drag of 1.0, a vx of 2.5 goes to 1.5, 0.5 and then 0.
    if (vx > 0) {
        vx = vx > step ? vx - step : 0;
    } else if (vx < 0) {
        vx = -vx > step ? vx + step : 0;
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const int16_t hit = Creature::FallStep(&line, &hx, &hy, kGravity);
    if (brain == CrawlingGrelBrain::Possessed) {
        FollowCamera();
    }
    if (!hit) {
        return;
    }
    if (IsFloorType(line)) {
        floorLine = line;
        BoardPlatform();
        x = hx.raw();
        y = hy.raw();
        CheckCameraEdge(1);
        // The drop is counted from lastFloorY, the height where the floor was lost. More than five
        // blocks is fatal and leaves the rest to the Dying brain; exactly five still lands.
        if (hy.raw() - lastFloorY > 5 * Block()) {
            brain = CrawlingGrelBrain::Dying;
            brainSubState = 2;
        } else {
            SetMotionAnim(CrawlingGrelMotion::Land, 1);
        }
    } else if (IsWallType(line)) {
        // A wall throws the Grel back at half its speed: 3.0 becomes -1.5.
        vx = -vx / 2;
    }
}

void CrawlingGrel::M_Idle()
{
    TakeNextMotion();
}

void CrawlingGrel::M_GetUp()
{
    // Puts every SnoreZ in the object list into state 2, not only those this Grel made, and does
    // so on each frame of getting up.
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o->type == uint16_t(ObjectType::SnoreZ)) {
            static_cast<SnoreZ*>(o)->state = 2;
        }
    }
    if (LastFrame()) {
        TakeNextMotion();
    }
}

void CrawlingGrel::M_Crawl()
{
    // After a 0 the motion may already be a bump or a fall, so the code below must not choose
    // another one.
    if (!CrawlStep()) {
        return;
    }
    const int16_t frame = anim.frameIndex;
    if (frame == 3 || frame == 6) {
        Grel_PlaySound(int16_t(Math_Random(14, 16)), this);
    }
    // Stopping is decided on frame 11 alone, so letting go of the pad in mid-spurt takes effect
    // only when this frame comes.
    if (frame != 11) {
        return;
    }
    if (Controlled() && health > 0) {
        const uint32_t held = Pad().held;
        const bool left = (held & PadBit::Left) != 0, right = (held & PadBit::Right) != 0;
        // The crawl goes on only while the direction of travel is held by itself. The opposite
        // direction, both at once or none at all ends it.
        if ((vx > 0 && left) || (vx < 0 && right) || (!left && !right)) {
            SetMotionAnim(CrawlingGrelMotion::CrawlStop, 1);
        }
    } else if (EndsCrawl(nextMotion)) {
        // The request is not served here: M_CrawlStop reaches it through TakeNextMotion once its
        // animation has ended.
        SetMotionAnim(CrawlingGrelMotion::CrawlStop, 0);
    }
    CheckCameraEdge(1);
}

void CrawlingGrel::M_Fall()
{
    FallStep();
    // FallStep may have just landed the Grel or handed it to the Dying brain, so both are checked
    // again before the motion changes.
    if (currentMotion == CrawlingGrelMotion::FallStart && LastFrame() && brain != CrawlingGrelBrain::Dying) {
        SetMotionAnim(CrawlingGrelMotion::Fall, 1);
    }
}

void CrawlingGrel::M_Land()
{
    if (LastFrame()) {
        SetMotionAnim(CrawlingGrelMotion::Recover, 1);
    }
}

void CrawlingGrel::M_Nothing() {}

void CrawlingGrel::M_Speak()
{
    if (anim.frameIndex == 2 && pendingSpeech != 255) {
        // The speech is heard only with the Grel on the current level, path and screen. It is
        // cleared below either way, so an unheard one is not spoken later and a heard one is not
        // repeated while frame 2 lasts.
        if (level == gMapManager.level && path == gMapManager.path && GetOffscreenSide() == CameraSide::Current) {
            Grel_PlaySpeech(pendingSpeech, 0, 0, this);
        }
        pendingSpeech = 255;
    }
    if (LastFrame()) {
        TakeNextMotion();
    }
}

void CrawlingGrel::M_Sleep()
{
    if (nextMotion == CrawlingGrelMotion::GetUp) {
        SetMotionAnim(CrawlingGrelMotion::GetUp, 1);
        return;
    }
    // One snore every 32 frames. Bit 32 of the counter alternates the two sounds: frame 32 plays
    // 4, frame 64 plays 5, frame 96 plays 4 again.
    if (gFrameCounter % 32 != 0) {
        return;
    }
    Grel_PlaySound((gFrameCounter & 32) ? 4 : 5, this);
    if (gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        const int32_t side = Scaled(10, scale);
        // The Z appears on the side away from where the Grel faces. Its pointer is not kept;
        // M_GetUp finds it again through the object list.
        new (std::nothrow) SnoreZ(FacesLeft() ? x + side : x - side, y - Scaled(10, scale), anim.layer, scale);
    }
}

void CrawlingGrel::M_WallBump()
{
    // Still uses the vx that CrawlStep left, which carries the Grel to its grid position.
    MoveAlongFloor();
    const int16_t frame = anim.frameIndex;
    if (frame == 4 || frame == 8) {
        CheckCameraEdge(1);
        vx = 0;
        Grel_PlaySound(int16_t(Math_Random(14, 16)), this);
    }
    if (currentMotion != CrawlingGrelMotion::WallBump) {
        return; // it ran off its floor
    }
    if (brain == CrawlingGrelBrain::Possessed) {
        // A possessed Grel that no longer has the pad reads as holding nothing, which ends the
        // bump.
        const uint32_t held = Controlled() ? Pad().held : 0;
        const bool left = (held & PadBit::Left) != 0, right = (held & PadBit::Right) != 0;
        if ((!FacesLeft() && left) || (FacesLeft() && right) || (!left && !right)) {
            // The bump repeats only while the pad pushes towards the wall. If the wall has gone
            // meanwhile, the crawl resumes.
            SetMotionAnim(CrawlingGrelMotion::WallBumpEnd, 1);
        } else if (!WallAhead(Block())) {
            SetMotionAnim(CrawlingGrelMotion::Crawl, 1);
        }
    } else if (EndsCrawl(nextMotion) || nextMotion == CrawlingGrelMotion::Activate) {
        SetMotionAnim(CrawlingGrelMotion::WallBumpEnd, 0);
    }
}

void CrawlingGrel::M_Turn()
{
    if (anim.frameIndex == 8) {
        Grel_PlaySound(int16_t(Math_Random(14, 16)), this);
    }
    if (LastFrame()) {
        // The flip must come before TakeNextMotion, which compares the pad with the facing. With
        // Right held after a turn from the left, it now finds the Grel facing right and crawls;
        // unflipped it would turn again.
        anim.flags ^= AnimFlag::FlipX;
        CheckCameraEdge(1);
        TakeNextMotion();
    }
}

void CrawlingGrel::M_Recover()
{
    if (LastFrame()) {
        // Full health comes back only to a Grel that is still alive.
        if (health > 0) {
            health = kFixedOne;
        }
        Stop();
    }
}

void CrawlingGrel::M_CrawlStop()
{
    if (LastFrame()) {
        TakeNextMotion();
    }
}

void CrawlingGrel::M_WallStart()
{
    if (LastFrame()) {
        Grel_PlaySpeech(int16_t(Math_Random(13, 14)), 0, 0, this);
        SetMotionAnim(CrawlingGrelMotion::WallBump, 1);
    }
}

void CrawlingGrel::M_WallBumpEnd()
{
    if (LastFrame()) {
        Stop();
    }
}

void CrawlingGrel::M_Activate()
{
    GameObject* button = buttonId != -1 && gObjectIds ? gObjectIds->Find(buttonId) : nullptr;
    // The press waits for frame 8 of the motion. The id is cleared right after, so the button is
    // pressed once even if frame 8 lasts several updates.
    if (button && anim.frameIndex == 8) {
        if (button->type == uint16_t(ObjectType::CrawlingGrelButton)) {
            static_cast<CrawlingGrelButton*>(button)->Press();
        }
        buttonId = -1;
    } else if (lockerRecord) {
        if (anim.frameIndex == 7) {
            Sfx_Play(93, 0, kFixedOne);
        }
        // An exact match, so the flash is made on one frame only, just before the change.
        if (gFrameCounter == timer - 1) {
            Effect_SpawnFlash(x, y + Scaled(45, scale), scale);
        }
        if (gFrameCounter > timer) {
            ChangeIntoGuard();
        }
        // With a locker the end of the animation is ignored: the motion lasts until the timer runs
        // out.
        return;
    }
    if (!lockerRecord && LastFrame()) {
        TakeNextMotion();
    }
}

// Builds the guard that belongs to the locker's type, passes on scale, facing and, if this Grel
// has the pad, control, then turns this object into an invisible dead one.
void CrawlingGrel::ChangeIntoGuard()
{
    const MapRecord locker = lockerRecord;
    const MapRecordId lockerId = gPathData && gPathData->IsBound() ? gPathData->IdFromRecord(locker) : 0;
    const bool possessed = brain == CrawlingGrelBrain::Possessed;
    // Control goes straight to the new guard only from the Grel that has the pad.
    const bool handOver = possessed && Controlled();
    if (locker.type() == MapRecordType::GrelLocker && ResourceHeap_Find(kAnim, kGrelBodyAnim, 0, 0)) {
        Sfx_Play(114, 0, kFixedOne);
        if (auto* g = new (std::nothrow) Grel(locker, lockerId)) {
            createdId = g->id;
            // Scale and layers go together: full scale uses layer 1 and animation layer 33, a
            // smaller one 0 and 14.
            if (g->scale != scale) {
                g->scale = scale;
                g->layer = scale == kFixedOne ? 1 : 0;
                g->anim.layer = scale == kFixedOne ? 33 : 14;
            }
            // Copies the facing bit alone and keeps the guard's other animation flags.
            g->anim.flags = uint16_t((g->anim.flags & ~AnimFlag::FlipX) | (anim.flags & AnimFlag::FlipX));
            // The possess level, path and camera go along with control, so the guard keeps the
            // place that was stored with this Grel.
            if (handOver) {
                g->creatureFlags |= CreatureFlag::Possessed;
                g->possessLevel = possessLevel;
                g->possessPath = possessPath;
                g->possessCamera = possessCamera;
                g->brain = GrelBrain::Possessed;
                g->brainSubState = 4;
                gControlledCharacter = g;
            }
        }
        health = 0;
    } else if (locker.type() == MapRecordType::FlyingGrelLocker &&
               ResourceHeap_Find(kAnim, kFlyingGrelBodyAnim, 0, 0) && gCrawlingGrelLinks.makeFlyingGrel) {
        // The flying guard starts 15 units higher, and its maker receives the facing and
        // possession values as arguments, so only the controlled character is left to set here.
        Sfx_Play(113, 0, kFixedOne);
        if (GameObject* f = gCrawlingGrelLinks.makeFlyingGrel(locker, lockerId, Fx16(x), Fx16(y - 15 * kFixedOne), scale,
                                                              FacesLeft(), handOver, possessLevel, possessPath,
                                                              possessCamera)) {
            createdId = f->id;
            if (handOver) {
                gControlledCharacter = f;
            }
        }
        health = 0;
    }
    // Marked for removal, this object is also hidden and given type 0, so a search by object type
    // no longer takes it for a crawling Grel.
    flags |= ObjectFlag::Dead;
    brain = CrawlingGrelBrain::Transformed;
    vx = vy = 0;
    SetMotionAnim(CrawlingGrelMotion::Idle, 1);
    anim.flags &= uint16_t(~(AnimFlag::Animate | AnimFlag::Visible));
    type = 0;
}
