// The crawling Grel object: construction from its record, the per-frame update around the brain and motion,
// drawing with its recoloured palette, the deadly drop, destruction and the two animation operations.
#include "creatures/crawling_grel/CrawlingGrel.h"

#include "creatures/flying_grel/FlyingGrel.h"
#include "creatures/grel/Grel.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectType.h"
#include "engine/input/PadInput.h"
#include "engine/render/CreatureShadow.h"
#include "engine/render/Vram.h"
#include "engine/services/MechanismServices.h"
#include "engine/sound/MusicController.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Builds the crawling guard from its map record, advances it each update and draws it through a
// palette tinted for the light. The constructor chooses the starting brain and motion and looks
// for the floor. Update then runs the brain before the motion, so a motion asked for by the brain
// is known to the motion code in the same update, and tests the map records last, at the new
// place. Render recolours a stored base palette and uploads it when the tint changes. The
// destructor gives back control, map record state and animation resources.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
// Record coordinates are kept inside this reach (whole units), so that 16.16 positions and their offsets fit.
constexpr int32_t kRecordReach = 0x3000;

// {level, red, green, blue}; the end row 255 holds the default.
constexpr uint8_t kCrawlingGrelTint[] = {1,  127, 127, 127, 2,  137, 137, 137, 3,  127, 127, 127, 4,  127, 127, 127,
                                         5,  127, 127, 127, 6,  127, 127, 127, 7,  127, 127, 127, 8,  127, 127, 127,
                                         9,  127, 127, 127, 10, 127, 127, 127, 11, 127, 127, 127, 12, 127, 127, 127,
                                         13, 127, 127, 127, 14, 127, 127, 127, 255, 127, 127, 127};

// One colour recoloured by a tint whose neutral is 128: each 5-bit part scaled and capped, the see-through bit
// kept, never turned into the transparent or the see-through black colour.
uint16_t Recolour(uint16_t colour, int16_t red, int16_t green, int16_t blue)
{
    const int16_t tint[3] = {red, green, blue};
    uint16_t out = uint16_t(colour & 0x8000);
    for (int c = 0; c < 3; ++c) {
        const int32_t part = (colour >> (5 * c)) & 31;
        // Works on red, green and blue in turn, from the low bits up. A part of 16 under tint 127
        // gives 16 * 127 >> 7 = 15, and 31 under 255 gives 61, capped to 31. A negative tint
        // counts as 0.
        out = uint16_t(out | (std::min<int32_t>(31, (part * std::max<int16_t>(tint[c], 0)) >> 7) << (5 * c)));
    }
    // All three parts have darkened to 0 with the top bit set, so one step of red keeps the pixel
    // visible.
    if (out == 0x8000) {
        return 0x8001;
    }
    // A colour that was 0 to begin with stays 0, so the transparent parts of the sprite stay
    // transparent.
    if (out == 0 && colour != 0) {
        return 1;
    }
    return out;
}

// The flying Grel from a flying locker: where the crawler was, its scale and facing; a possessed crawler's pad
// goes with it at the faster control speeds, otherwise it rises to its flight line.
GameObject* MakeFlyingGrel(MapRecord locker, MapRecordId lockerId, Fixed16 x, Fixed16 y, int32_t scale,
                           bool facesLeft, bool possessed, int16_t possessLevel, int16_t possessPath,
                           int16_t possessCamera)
{
    auto* f = new (std::nothrow) FlyingGrel(locker, lockerId);
    if (!f) {
        return nullptr;
    }
    // An object that failed to build is flagged Dead instead of deleted here, and the caller gets
    // null just as when memory runs out.
    if (f->flags & ObjectFlag::ConstructionFailed) {
        f->flags |= ObjectFlag::Dead;
        return nullptr;
    }
    f->x = f->trueX = x.raw();
    f->y = f->trueY = y.raw();
    // With an equal scale the layers picked by the flying Grel's own construction stay as they
    // are.
    if (scale != f->scale) {
        f->scale = scale;
        f->layer = scale == kFixedOne ? 1 : 0;
        f->anim.layer = scale == kFixedOne ? 33 : 14;
    }
    f->anim.flags = uint16_t(facesLeft ? f->anim.flags | AnimFlag::FlipX : f->anim.flags & ~AnimFlag::FlipX);
    if (possessed) {
        f->StartControl();
        f->creatureFlags |= CreatureFlag::Possessed;
        // The place where the chant was cast travels with the control, so that the flying Grel can
        // still return there.
        f->possessLevel = possessLevel;
        f->possessPath = possessPath;
        f->possessCamera = possessCamera;
        // From here on the crawler is no longer the controlled character, so its destructor skips
        // the hand-back and the map change.
        gControlledCharacter = f;
        // Speeds shrink with the body: at half scale the top speed is 2.75.
        f->maxSpeed = Math_FixedMul(0x58000, scale);  // 5.5
        f->drag = Math_FixedMul(0x4CCC, scale);       // 0.3
        f->accelRate = Math_FixedMul(0xCCCC, scale);  // 0.8
    } else {
        f->brain = FlyingGrelBrain::RiseToLine;
    }
    return f;
}

} // namespace

CrawlingGrelLinks gCrawlingGrelLinks = {&MakeFlyingGrel};

// Entries follow the order of the CrawlingGrelMotion enum. A set takes 8 plus 4 for each frame:
// Crawl at 53560 has 12 frames, 56 in all, and Turn follows at 53616.
const int32_t kCrawlingGrelMotionSets[CrawlingGrelMotion::Count] = {
    53684, 53852, 53964, 53560, 53720, 53736, 53752, 53780, 53816,
    53928, 54032, 53616, 54000, 53780, 54096, 54076, 54160, 54188,
};

// The body rests on frames 0 to 2, then moves in two surges with a dip at frame 7 (about 1.87) and
// the peak at frame 10 (about 3.96).
const int32_t kCrawlSpeedTable[15] = {0, 0, 0, 0x12A4E, 0x2904F, 0x2DA60, 0x23A2D, 0x1DF1D,
                                      0x37842, 0x39C6B, 0x3F511, 0x2AFF3, 0, 0, 0};

// The steps depend on each other: the record gives the scale, the scale gives the layer, and the
// layer chooses which collision lines count as floor. Without a source record the fields keep
// their defaults and the position is not set here.
CrawlingGrel::CrawlingGrel(MapRecord source, MapRecordId recordId_) : CrawlingGrelBase(2)
{
    type = uint16_t(ObjectType::CrawlingGrel);
    if (recordId_ != 0xffff) {
        originalId = int32_t(recordId_);
    }
    // The destructor releases every slot that is not null, so the slots must be empty before the
    // lookups fill them.
    for (int16_t i = 0; i < resources.count; ++i) {
        resources.items[i] = nullptr;
    }
    if (resources.count >= 2) {
        resources.items[0] = ResourceHeap_Find(kAnim, kCrawlingGrelBodyAnim, 1, 0);
        resources.items[1] = ResourceHeap_Find(kAnim, kCrawlingGrelBlowAnim, 1, 0);
    }
    ResourceHandle body = resources.count > 0 ? static_cast<ResourceHandle>(resources.items[0]) : nullptr;
    if (body && InitAnimation(kCrawlingGrelMotionSets[CrawlingGrelMotion::Idle], kCrawlingGrelLargestWidth,
                              kCrawlingGrelLargestHeight, body, 1, 1)) {
        // Only a palette of 64 colours fits the two palette arrays. With any other size
        // hasBasePalette stays false and Render tints through the sprite's colour.
        if (anim.paletteSlot.size == 64) {
            Palette_Download(anim.paletteSlot, basePalette, nullptr);
            hasBasePalette = true;
        }
    }
    SetTintForLevel(kCrawlingGrelTint, gMapManager.level);

    creatureFlags |= CreatureFlag::Possessable;
    pendingSpeech = 255;
    shadow = new (std::nothrow) CreatureShadow();

    recordId = int32_t(recordId_);
    if (source) {
        // Copies 28 bytes at most; a shorter record leaves the rest of the zeroed array at 0.
        std::memcpy(record, source.Bytes(), std::min<uint32_t>(source.Size(), kCrawlingGrelRecordSize));
        fields = RecordLayout_Read<CrawlingGrelRecord>(source);
    }
    // Scale 0 is full size and 1 is half size. Any other value leaves scale and layers as the base
    // class set them.
    if (fields.scale == 0) {
        scale = kFixedOne;
        anim.layer = 27;
        layer = 1;
    } else if (fields.scale == 1) {
        scale = kFixedOne / 2;
        anim.layer = 8;
        layer = 0;
    }
    if (source) {
        const MapRect r = source.rect();
        const int32_t left = std::clamp<int32_t>(r.left, -kRecordReach, kRecordReach);
        const int32_t right = std::clamp<int32_t>(r.right, -kRecordReach, kRecordReach);
        // The Grel starts at the middle of the record's top edge: left 100 and right 140 give x
        // 120.
        x = (left + right) / 2 * kFixedOne;
        y = std::clamp<int32_t>(r.top, -kRecordReach, kRecordReach) * kFixedOne;
    }
    path = gMapManager.path;
    level = gMapManager.level;

    if (fields.start == 2) {
        SetMotionAnim(CrawlingGrelMotion::Idle, 1);
        brain = CrawlingGrelBrain::WaitForSwitch;
    } else {
        // A sleeper is drawn two layers below an awake one, 25 against 27 or 6 against 8; B_Sleep
        // lifts it again once it is up.
        anim.layer = scale == kFixedOne ? 25 : 6;
        SetMotionAnim(CrawlingGrelMotion::Sleep, 1);
        brain = CrawlingGrelBrain::Sleep;
    }
    brainSubState = 0;

    direction = fields.direction;
    // Direction 2 asks for a random side, settled here once: an even byte gives 1 (right), an odd
    // one 0 (left).
    if (direction == 2) {
        direction = (gRandomTable[gRandomIndex++] & 1) == 0 ? 1 : 0;
    }

    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // Full-size and half-size Grels stand on different sets of lines, told apart by these mask
    // bits.
    const uint32_t mask = layer == 1 ? 1u : 16u;
    // Snaps to a floor up to 37 units below. If none is found floorLine stays null, and B_Crawl
    // waits in its step 1 until there is one.
    if (gCollisionLines &&
        gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x), Fx16(y + 37 * kFixedOne), &line, &hx, &hy, mask)) {
        floorLine = line;
        y = hy.raw();
    }
    lastFloorY = y;
}

CrawlingGrel::~CrawlingGrel()
{
    // Reached only when the Grel goes while still under control. The place stored by OnPossessed
    // is requested only if a map change is already pending.
    if (gControlledCharacter == this) {
        ControlledCharacter_HandBack();
        Music_Request(MusicMood::None, this, 0, 0);
        if (gMapManager.nextLevel != 0) {
            gMapManager.RequestChange(possessLevel, possessPath, possessCamera, 0, 0, 0);
        }
    }
    // The last argument is 1 only for a Grel whose health ran out and whose record does not set
    // neverDone.
    MapRecord_SetState(MapRecordId(recordId), -1, 0, health <= 0 && fields.neverDone == 0 ? 1 : 0);
    for (int16_t slot = 0; slot < resources.count; ++slot) {
        if (resources.items[slot]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[slot]));
            resources.items[slot] = nullptr;
        }
    }
}

bool CrawlingGrel::Controlled() const
{
    return gControlledCharacter == this;
}

bool CrawlingGrel::LastFrame() const
{
    return (anim.state & AnimState::LastFrame) != 0;
}

int32_t CrawlingGrel::Block() const
{
    return Grid_BlockWidth(scale);
}

bool CrawlingGrel::WallAhead(int32_t distance) const
{
    return IsWallAhead(Math_FixedMul(30 * kFixedOne, scale), FacesLeft() ? -distance : distance) != 0;
}

// Starts a motion at once, unlike nextMotion, which only asks for one. An unknown motion becomes
// Idle, and without a body animation currentMotion is Idle whatever was asked.
void CrawlingGrel::SetMotionAnim(int16_t motion, int16_t clearNext)
{
    if (motion < 0 || motion >= CrawlingGrelMotion::Count) {
        motion = CrawlingGrelMotion::Idle;
    }
    currentMotion = motion;
    ResourceHandle body = resources.count > 0 ? static_cast<ResourceHandle>(resources.items[0]) : nullptr;
    if (!body) {
        currentMotion = CrawlingGrelMotion::Idle;
    } else if (Has(ObjectFlag::Drawable)) {
        anim.SetAnimation(kCrawlingGrelMotionSets[size_t(motion)], body);
    }
    // A request still waiting in nextMotion would otherwise follow the motion started here.
    if (clearNext) {
        nextMotion = -1;
    }
}

// Passes 0 for clearNext, so a motion already waiting in nextMotion survives the stop.
void CrawlingGrel::Stop()
{
    drag = 0;
    vx = vy = 0;
    SetMotionAnim(CrawlingGrelMotion::Idle, 0);
    CheckCameraEdge(1);
}

void CrawlingGrel::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
        return;
    }
    // Runs once after a quick load, before the brain, because the brain needs the floor line and
    // live ids. The line is searched for from 20 units above to 20 below the saved place.
    if (creatureFlags & CreatureFlag::JustRestored) {
        creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
        floorLine = nullptr;
        if (savedLineType != -1 && gCollisionLines) {
            CollisionLine* line = nullptr;
            Fixed16 hx, hy;
            const uint32_t mask = LineType_Mask(uint32_t(uint16_t(savedLineType)));
            if (gCollisionLines->Raycast(Fx16(x), Fx16(y - 20 * kFixedOne), Fx16(x), Fx16(y + 20 * kFixedOne), &line,
                                         &hx, &hy, mask)) {
                floorLine = line;
                x = hx.raw();
                y = hy.raw();
            }
        }
        savedLineType = 0;
        // The ids come back as original ids and are turned into live ones, with -1 meaning none.
        // B_Transformed looks createdId up as a live id.
        reservedId = reservedId == -1 ? -1 : GameObject::FindIdByOriginalId(reservedId);
        createdId = createdId == -1 ? -1 : GameObject::FindIdByOriginalId(createdId);
        buttonId = buttonId == -1 ? -1 : GameObject::FindIdByOriginalId(buttonId);
    }
    // OnPossessed sets the latch. It clears only once the button is up, so the chant that took the
    // Grel over cannot also start giving it back.
    if (!Input_IsChantHeld()) {
        chantLatch = 0;
    }
    const int32_t oldX = x;
    const int32_t oldY = y;
    // The returned value replaces the sub-state, so a brain that switches to another must return
    // the step where the new one begins.
    brainSubState = RunBrain();
    RunMotion();
    if ((x != oldX || y != oldY) && gPathData && gPathData->IsBound()) {
        OnMapRecords(gPathData->FindRecordAt(MapRecord(), Fx16(x), Fx16(y), Fx16(x), Fx16(y)));
    }
}

void CrawlingGrel::OnMapRecords(MapRecord first)
{
    for (MapRecord r = first; r && gPathData; r = gPathData->FindRecordAt(r, Fx16(x), Fx16(y), Fx16(x), Fx16(y))) {
        // The health test lets the drop take effect once, even if several such records overlap or
        // the Grel moves on inside one.
        if (r.type() == MapRecordType::DeadlyDrop && health != 0) {
            health = 0;
            brain = CrawlingGrelBrain::Dying;
            brainSubState = 5;
            vx = vy = 0;
            EventBoard_Post(Event::GuardDied, this);
            Grel_PlaySpeech(10, 0, voicePitch, this);
            // Sixty frames for step 5 of B_Dying, the cry during the fall.
            timer = gFrameCounter + 60;
        }
    }
}

void CrawlingGrel::Render(uint32_t* orderingTable)
{
    if (!(anim.flags & AnimFlag::Visible) || path != gMapManager.path || level != gMapManager.level ||
        GetOffscreenSide() != CameraSide::Current) {
        return;
    }
    if (!hasBasePalette || anim.paletteSlot.size != 64) {
        // No palette of its own to recolour: the tint goes through the sprite's colour.
        renderFlags |= kRenderTintByShadowZones;
        AnimatedObject::Render(orderingTable);
        return;
    }
    anim.scale = scale;
    int16_t r = red, g = green, b = blue;
    const ObjectBox box = GetBoundingBox(1);
    // The shadow zones may change the three local values, sampled at the middle of the body's
    // height; the Grel's own colour is untouched.
    if (gMechanismServices.applyShadowZones) {
        gMechanismServices.applyShadowZones(Fx16(x).ToWhole(), Units((box.top + box.bottom) / 2), layer, &r, &g, &b);
    }
    // Recolouring and uploading are skipped while the tint is the one last used.
    if (!(creatureFlags & CreatureFlag::Dead) &&
        (!paletteCopied || r != lastTint[0] || g != lastTint[1] || b != lastTint[2])) {
        lastTint[0] = r;
        lastTint[1] = g;
        lastTint[2] = b;
        // Starts from the base colours each time, so rounding losses do not add up from one tint
        // to the next.
        for (int i = 0; i < 64; ++i) {
            palette[i] = Recolour(basePalette[i], r, g, b);
        }
        // The two colours of the eyes keep their own colour in any light.
        palette[60] = basePalette[60];
        palette[62] = basePalette[62];
        Palette_Upload(anim.paletteSlot, palette, nullptr);
        paletteCopied = true;
    }
    // The palette already holds the tint, so the sprite is drawn at 127 and without shadow zones,
    // or the light would count twice. The own colour is put back afterwards because B_Dying fades
    // it step by step.
    const int16_t own[3] = {red, green, blue};
    red = green = blue = 127;
    renderFlags &= int16_t(~kRenderTintByShadowZones);
    AnimatedObject::Render(orderingTable);
    red = own[0];
    green = own[1];
    blue = own[2];
}
