// The guard object: construction from its record, set-up of its slots, brain and patrol points, the per-frame
// update around the brain and motion calls, drawing, camera change, destruction and its sound tables.
#include "creatures/grel/Grel.h"
#include "creatures/CreatureMotionStep.h"

#include "PSXEmu/LIBGPU.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/input/PadInput.h"
#include "engine/render/CreatureShadow.h"
#include "engine/render/Vram.h"
#include "engine/services/MechanismServices.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "engine/world/records/GrelActivatorRecord.h"
#include "frontend/DevOverlay.h"
#include "hero/Kiv.h"

#include <algorithm>
#include <cstring>
#include <new>

// Runs the walking guard from construction to release and holds palette and sound helpers that
// take any suitable creature. The constructor places the guard on the floor, and SetUp then picks
// its brain and collects patrol points from nearby map records. Each Update lets the brain choose,
// applies a pending death and hands the result to the shared motion step. Drawing recolours a
// private copy of the palette only when the tint changes. Both sound calls get their left and
// right volume from Grel_StereoVolume, which can also silence them.
int16_t gGrelFollowerCount = 0;
uint16_t gGrelAnswerIndex = 0;

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint32_t kGrelPalette = 412;
constexpr int16_t kGrelFrameEventBase = 5;

// {level, red, green, blue} for levels 1-14 and the end row.
constexpr uint8_t kGrelTint[] = {1,  102, 127, 118, 2,  102, 127, 118, 3,   102, 127, 118, 4,  102, 127, 118,
                                 5,  102, 127, 118, 6,  102, 127, 118, 7,   102, 127, 118, 8,  102, 127, 118,
                                 9,  102, 127, 118, 10, 102, 127, 118, 11,  102, 127, 118, 12, 102, 127, 118,
                                 13, 102, 127, 118, 14, 102, 127, 118, 255, 102, 127, 118};

// Grel_PlaySound checks its index against a literal 17, so a change in the number of rows needs a
// change there too.
constexpr SoundEffectDef kGrelSounds[17] = {
    {0, 1, 58, 40, -256, -256}, {0, 1, 58, 35, 0, 0},       {0, 1, 59, 55, 0, 0},   {0, 1, 59, 55, 127, 127},
    {0, 1, 60, 60, 0, 0},       {0, 1, 61, 60, 0, 0},       {0, 1, 54, 60, 0, 0},   {0, 1, 55, 60, 0, 0},
    {0, 39, 60, 110, -1000, -950}, {0, 1, 48, 90, 0, 0},    {0, 1, 49, 90, 0, 0},   {0, 1, 50, 90, 0, 0},
    {0, 0, 66, 50, -512, -384}, {0, 0, 67, 50, -512, -384}, {0, 3, 36, 60, 0, 0},   {0, 3, 37, 60, 0, 0},
    {0, 3, 38, 60, 0, 0},
};

// The number of rows is repeated as a literal 15 in Grel_PlaySpeech.
constexpr SoundEffectDef kGrelSpeech[15] = {
    {0, 25, 60, 127, 0, 0}, {0, 25, 62, 127, 0, 0}, {0, 25, 61, 115, 0, 0}, {0, 25, 38, 120, 0, 0},
    {0, 25, 63, 127, 0, 0}, {0, 25, 66, 127, 0, 0}, {0, 25, 37, 127, 0, 0}, {0, 25, 67, 127, 0, 0},
    {0, 25, 57, 127, 0, 0}, {0, 25, 58, 127, 0, 0}, {0, 25, 59, 127, 0, 0}, {0, 25, 39, 127, 0, 0},
    {0, 25, 64, 127, 0, 0}, {0, 25, 65, 127, 0, 0}, {0, 25, 68, 127, 0, 0},
};

// Takes one reference to a resident 'Anim'; null when it is not in memory.
ResourceHandle TakeAnim(uint32_t animId)
{
    // An id of 0 gives null without a search. The destructor gives back the references kept in the
    // resource slots.
    return animId ? ResourceHeap_Find(kAnim, animId, 1, 0) : nullptr;
}

// The random step the guard's voice pitch draws from: the next byte of the shared table.
uint8_t NextRandomByte()
{
    return gRandomTable[gRandomIndex++];
}

// The rows are the Grel's own, not the effect table's, so they go to the note player with both sides.
void PlayDef(const SoundEffectDef& def, int16_t left, int16_t right, int16_t pitchMin, int16_t pitchMax)
{
    Sound_PlayNoteStereo(def.bankIndex, def.program, def.note, left, right, pitchMin, pitchMax);
}

} // namespace

// The order matters: the first animation must be in its slot before InitAnimation, the position
// must be settled before SetUp records it as a patrol point, and the animation is chosen last
// because SetUp may change the motion.
Grel::Grel(MapRecord source, MapRecordId recordId_) : Creature(kGrelResourceSlots)
{
    wordCounter = -1;
    if (recordId_ != 0xffff) {
        originalId = int32_t(recordId_);
    }
    // Empty slots must read as null, since the animation choice and the destructor both test for
    // that.
    for (int16_t i = 0; i < resources.count; ++i) {
        resources.items[i] = nullptr;
    }
    if (resources.count > 0) {
        resources.items[0] = TakeAnim(kGrelSlots[0].animId);
    }
    // With a palette of its own: the guard's 'Palt' is loaded into it just below.
    InitAnimation(kGrelMotions[GrelMotion::Idle].frameSet, 160, 68, static_cast<ResourceHandle>(resources.items[0]),
                  1, 1);
    type = uint16_t(ObjectType::Grel);
    creatureFlags &= uint16_t(~(CreatureFlag::Possessed | CreatureFlag::JustRestored));
    creatureFlags |= CreatureFlag::Possessable | CreatureFlag::TriggersMines;
    chantLatch = 0;

    brainTimer = 0;
    brainSubState = 0;
    nextMotion = 0;
    // Clears bits 0, 2 and 3 and keeps bit 1. SetUp may set bit 0 again for a guard born as a
    // follower.
    commandFlags &= uint16_t(~0xDu);
    const uint8_t r = NextRandomByte();
    // Gives one of five pitches, -90, -45, 0, 45 or 90: a byte of 9 leaves remainder 4 and so
    // gives 90.
    voicePitch = int16_t((r % 5 - 2) * 45);

    currentRecord = source;
    if (source) {
        // The smaller of the two sizes is copied, so a short record is not read past its end and a
        // long one does not overrun the buffer.
        std::memcpy(record, source.Bytes(), std::min<uint32_t>(source.Size(), kGrelRecordSize));
        fields = RecordLayout_Read<GrelRecord>(source);
        x = kFixed(source.rect().left);
        y = kFixed(source.rect().top);
    }
    platformId = -1;
    // Falling is the default; the floor search below turns it into Idle.
    currentMotion = GrelMotion::Fall;
    recordId = int32_t(recordId_);
    path = gMapManager.path;
    level = gMapManager.level;

    // The guard's callbacks start at entry 5 of the shared table, so its own entry 2 is entry 7
    // there.
    gFrameEventTable[kGrelFrameEventBase + 2] = &Grel_OnShootFrame;
    anim.eventCallbacks = gFrameEventTable + kGrelFrameEventBase;
    // Any value other than 0 and 1 leaves scale and layers as the base class set them.
    if (fields.scale == 0) {
        scale = kFixedOne;
        layer = 1;
        anim.layer = 33;
    } else if (fields.scale == 1) {
        scale = kFixedOne / 2;
        layer = 0;
        anim.layer = 14;
    }
    SetTintAndPalette(kGrelTint, gMapManager.level, kGrelPalette);
    // The untinted colours are fetched once the palette is loaded. Every later recolouring starts
    // from this copy; without it drawing falls back to tinting the sprite.
    if (anim.paletteSlot.size == 64) {
        Palette_Download(anim.paletteSlot, basePalette, nullptr);
        hasBasePalette = true;
    }

    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // Looks for a floor up to 24 units straight down. From a height of 100, a floor at 110 puts
    // the guard on it in Idle, while one at 130 is out of reach and leaves it at 100, falling.
    if (gCollisionLines &&
        gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x), Fx16(y + kFixed(24)), &line, &hx, &hy, FloorMask())) {
        floorLine = line;
        y = hy.raw();
        currentMotion = GrelMotion::Idle;
    }
    lastFloorY = y;

    CheckCameraEdge(1);
    SetUp(source);
    StaggerAmongSameType(int16_t(ObjectType::Grel));
    if (gMapManager.level == 8 && gMapManager.path == 2 && gMapManager.camera == 5) {
        drawOffsetX = 0;
    }
    renderFlags |= kRenderFlashBeforeMovie;
    shadow = new (std::nothrow) CreatureShadow();
    UpdateAnimationForMotion();
}

// Expects position and fields to be final. The patrol search comes last, so its early return skips
// nothing but that search.
void Grel::SetUp(MapRecord source)
{
    for (int16_t slot = 1; slot < kGrelResourceSlots && slot < resources.count; ++slot) {
        const GrelSlotDef& def = kGrelSlots[size_t(slot)];
        // The record can name animations this guard will not need. Their slots stay null, and
        // UpdateAnimationForMotion answers a motion that wants one with Idle.
        if (def.unlessBits && (fields.unneededAnims & def.unlessBits)) {
            continue;
        }
        resources.items[slot] = TakeAnim(def.animId);
    }
    sawGrel = 0;
    // The timer is a frame number to reach, not a countdown: at frame 1000 a wait of 60 stores
    // 1060. Start kind 3 replaces it with its own wait.
    brainTimer = gFrameCounter + fields.startWait;
    switch (fields.startKind) {
    case 1: brain = GrelBrain::StandGuard; break;
    case 2:
        // A sleeper whose record has a state other than 0, and whose wokenBefore is set, comes
        // back standing guard instead of asleep.
        if (source && source.state() != 0 && fields.wokenBefore != 0) {
            brain = GrelBrain::StandGuard;
        } else {
            brain = GrelBrain::Sleep;
            currentMotion = GrelMotion::Sleep;
        }
        break;
    case 3:
        brain = GrelBrain::WaitThenChase;
        brainTimer = gFrameCounter + fields.chaseWait;
        break;
    case 4: brain = GrelBrain::RunPast; break;
    case 5: brain = GrelBrain::None; break;
    case 6:
        // Born a follower of the first executive in view: already following, past the greeting.
        brain = GrelBrain::StandGuard;
        // StandGuard holds if no living commander is in view. The first one found ends the search,
        // so the follower count rises by one at most.
        for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
            auto* o = dynamic_cast<AnimatedObject*>(static_cast<GameObject*>(gObjectList->items[i]));
            if (o && o->type == uint16_t(ObjectType::Morbath) && !o->Has(ObjectFlag::Dead) &&
                gMapManager.IsPointInCamera(o->level, o->path, Fx16(o->x), Fx16(o->y), 0)) {
                brain = GrelBrain::FollowCommander;
                brainSubState = 1;
                commanderId = o->id;
                commandFlags |= 0x1;
                ++gGrelFollowerCount;
                break;
            }
        }
        break;
    default: brain = GrelBrain::Patrol; break;
    }
    if (fields.facing == 0) {
        anim.flags |= AnimFlag::FlipX;
    }

    // Point 0 is the guard's starting place, so the list has at least one entry even when no path
    // data is bound.
    patrolPoints[0][0] = int16_t(Whole(x));
    patrolPoints[0][1] = int16_t(Whole(y));
    patrolPointCount = 1;
    if (!gPathData || !gPathData->IsBound()) {
        return;
    }
    // Searches the 49 cameras from three to the left and above to three to the right and below.
    for (int32_t dy = -3; dy <= 3; ++dy) {
        for (int32_t dx = -3; dx <= 3; ++dx) {
            for (MapRecord r = gPathData->FirstRecordOfCamera(dx, dy); r; r = gPathData->NextRecord(r)) {
                // The two activators bound the patrol; the third kind only adds a point. All three carry
                // the group where the activator does.
                const MapRecordType t = r.type();
                if ((t != MapRecordType::GrelActivator && t != MapRecordType::GrelActivatorB &&
                     t != MapRecordType::Unused46) ||
                    RecordLayout_Read<GrelActivatorRecord>(r).group != fields.group) {
                    continue;
                }
                // Either bound is taken from the last matching activator found. This stands apart
                // from the point list, so a full list does not stop the bounds from being set.
                if (t == MapRecordType::GrelActivator) {
                    patrolLeft = r.rect().left;
                } else if (t == MapRecordType::GrelActivatorB) {
                    patrolRight = r.rect().left;
                }
                if (patrolPointCount < kGrelMaxPatrolPoints) {
                    patrolPoints[patrolPointCount][0] = r.rect().left;
                    patrolPoints[patrolPointCount][1] = r.rect().top;
                    ++patrolPointCount;
                }
            }
        }
    }
}

Grel::~Grel()
{
    // A steered guard must give control back before it goes. The change to the possess level, path
    // and camera is requested only while nextLevel is not 0.
    if (gControlledCharacter == this) {
        ControlledCharacter_HandBack();
        Music_Request(MusicMood::None, this, 0, 0);
        if (gMapManager.nextLevel != 0) {
            gMapManager.RequestChange(possessLevel, possessPath, possessCamera, 0, 0, 0);
        }
    }
    // The id carries its level and path. Only when both match the current map can the record be
    // looked up in the loaded path data.
    if (MapRecordId_Level(uint32_t(recordId)) == uint32_t(gMapManager.level) &&
        MapRecordId_Path(uint32_t(recordId)) == uint32_t(gMapManager.path) && gPathData && gPathData->IsBound()) {
        MapRecord own = gPathData->RecordFromId(MapRecordId(recordId));
        if (own && own.type() != MapRecordType::GrelLocker && own.type() != MapRecordType::GrelSpawner) {
            // A living guard clears its record the way the flying spawner does, so that it is made
            // again on the next visit; a dead one keeps the Created flag and passes 1 at the end.
            if (health <= 0) {
                MapRecord_SetState(MapRecordId(recordId), -1, own.Has(MapRecordFlag::Created) ? 1 : 0, 1);
            } else {
                MapRecord_SetState(MapRecordId(recordId), -1, 0, 0);
            }
        }
    }
    for (int16_t slot = 0; slot < resources.count; ++slot) {
        if (resources.items[slot]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[slot]));
            // A cleared slot cannot be released a second time.
            resources.items[slot] = nullptr;
        }
    }
}

// A guard at zero health can still be the controlled character, yet this is false for it. Update
// therefore stops asking for the possession music, while the free move tests the pointer alone.
bool Grel::Controlled() const
{
    return gControlledCharacter == this && health > 0;
}

int32_t Grel::Block() const
{
    return Grid_BlockWidth(scale);
}

void Grel::Update()
{
    // The restore has to be finished before the brain reads any state.
    if (creatureFlags & CreatureFlag::JustRestored) {
        AfterRestore();
    }
    if (!Input_IsChantHeld()) {
        chantLatch = 0;
    }
    if (Controlled()) {
        Music_Request(MusicMood::Possession, this, 0, 0);
    }
    // The free move replaces brain, death handling and motion step for this frame.
    if (gKivFreeMove && gControlledCharacter == this) {
        FreeMove();
        return;
    }
    // Taken before the brain and BeginDying, which may both change currentMotion; the motion step
    // needs the earlier value as well.
    const int16_t before = currentMotion;
    brainSubState = RunBrain();
    // A death raised by the brain is handled in the same frame: the new motion goes into the step
    // below, and the dying brain first runs in the next update.
    if (creatureFlags & CreatureFlag::ClassBit1) {
        BeginDying();
    }
    if (gCreatureDebugLines) {
        DbgPrintf("Grel %d %d %d %d\n", brainSubState, int(brainTimer), currentMotion, nextMotion);
    }
    CreatureMotion_Step(this, kGrelMotionTable, before, x, y, switchPending);
}

// The developer's free move: the pad carries the steered guard through walls and floors, inside the path.
void Grel::FreeMove()
{
    const uint32_t held = gPadInput.pads[gActivePadIndex & 1].held;
    const int32_t step = (held & PadBit::Run) ? kFixed(8) : kFixed(4);
    int16_t right = 0, bottom = 0;
    gMapManager.GetPathExtent(&right, &bottom);
    // When opposite directions are held together, right wins over left and down over up.
    const int32_t dx = (held & PadBit::Right) ? step : ((held & PadBit::Left) ? -step : 0);
    const int32_t dy = (held & PadBit::Down) ? step : ((held & PadBit::Up) ? -step : 0);
    // An extent of 1000 allows 0 to 999. The inner max keeps the upper bound from going below 0
    // when the extent is 0, since clamp needs its bounds in order.
    x = std::clamp(x + dx, 0, std::max(0, kFixed(right - 1)));
    y = std::clamp(y + dy, 0, std::max(0, kFixed(bottom - 1)));
    FollowCamera();
    // The last floor height moves along, so the distance carried does not remain as a drop from
    // the old floor.
    lastFloorY = y;
}

// Corrects currentMotion itself, not just the picture: an index outside the table or a motion
// whose animation is missing becomes Idle with slot 0. If that slot is empty too, the current
// animation stays.
void Grel::UpdateAnimationForMotion()
{
    if (currentMotion < 0 || currentMotion >= kGrelMotionCount) {
        currentMotion = GrelMotion::Idle;
    }
    int16_t slot = kGrelMotions[size_t(currentMotion)].slot;
    if (slot >= resources.count || !resources.items[slot]) {
        currentMotion = GrelMotion::Idle;
        slot = 0;
    }
    animSet = slot;
    if (slot < resources.count && resources.items[slot]) {
        anim.SetAnimation(kGrelMotions[size_t(currentMotion)].frameSet,
                          static_cast<ResourceHandle>(resources.items[slot]));
    }
}

void Grel::BeginDying()
{
    // A value of -1 means no special death motion was chosen, and the guard dies in the motion it
    // has.
    if (deathMotion != -1) {
        currentMotion = deathMotion;
    }
    // Clearing the request makes this run once for each death; the dying brain then gets a timer
    // 60 frames ahead.
    creatureFlags &= uint16_t(~CreatureFlag::ClassBit1);
    nextMotion = -1;
    deathMotion = -1;
    brain = GrelBrain::Dying;
    brainTimer = gFrameCounter + 60;
}

// Scales each 5-bit part by its tint over 128 and keeps the top bit. A part of 20 becomes 15 with
// a tint of 102, and with 255 it would be 39 but is held at 31. A negative tint counts as 0. Only
// an entry of 0 comes out as 0.
uint16_t Grel_RecolourEntry(uint16_t colour, int16_t red, int16_t green, int16_t blue)
{
    const int16_t tint[3] = {red, green, blue};
    uint16_t out = uint16_t(colour & 0x8000);
    for (int c = 0; c < 3; ++c) {
        const int32_t part = (colour >> (5 * c)) & 31;
        out = uint16_t(out | (std::min<int32_t>(31, part * std::max<int16_t>(tint[c], 0) / 128) << (5 * c)));
    }
    if (out == 0x8000) {
        return 0x8001; // would read as see-through black
    }
    if (out == 0 && colour != 0) {
        return 1; // a colour never becomes the transparent one
    }
    return out;
}

// Draws with a recoloured copy of the palette when the creature owns a 64-entry one. A set bit in
// keptEntries leaves that entry in its base colour: 0x5 keeps entries 0 and 2. The copy, its flag
// and the last tint belong to the caller and must last between frames.
void Grel_RenderInOwnPalette(Creature* c, const GrelOwnPalette& own, uint64_t keptEntries, uint32_t* orderingTable)
{
    if (!own.hasBase || c->anim.paletteSlot.size != 64) {
        // No palette of its own to recolour: the tint goes through the sprite's colour.
        c->renderFlags |= kRenderTintByShadowZones;
        c->AnimatedObject::Render(orderingTable);
        return;
    }
    // A creature that is not on the current screen returns before any palette work.
    if (!(c->anim.flags & AnimFlag::Visible) || c->path != gMapManager.path || c->level != gMapManager.level ||
        c->GetOffscreenSide() != CameraSide::Current) {
        return;
    }
    int16_t r = c->red, g = c->green, b = c->blue;
    const ObjectBox box = c->GetBoundingBox(1);
    // Shadow is sampled at half the height of the bounding box: a box from 100 to 140 is tested at
    // 120. Only the local r, g and b change.
    if (gMechanismServices.applyShadowZones) {
        gMechanismServices.applyShadowZones(Fx16(c->x).ToWhole(), Units((box.top + box.bottom) / 2), c->layer, &r, &g,
                                            &b);
    }
    int16_t* lastTint = own.lastTint;
    // The comparison uses the tint after shadow, so walking into a shadow zone causes an upload
    // and standing still in one does not.
    if (!*own.copied || r != lastTint[0] || g != lastTint[1] || b != lastTint[2]) {
        lastTint[0] = r;
        lastTint[1] = g;
        lastTint[2] = b;
        for (int i = 0; i < 64; ++i) {
            // Starts from the base colours each time; working on the last result would tint it
            // again and again.
            own.palette[i] = (keptEntries >> i) & 1 ? own.base[i] : Grel_RecolourEntry(own.base[i], r, g, b);
        }
        Palette_Upload(c->anim.paletteSlot, own.palette, nullptr);
        *own.copied = true;
    }
    // The recoloured copy carries the tint; the frame itself is drawn neutral.
    const int16_t tint[3] = {c->red, c->green, c->blue};
    // The sprite colour and the shadow flag are neutralised so that the tint is not applied twice.
    // The true colour is put back after drawing, as the next frame starts from it.
    c->red = c->green = c->blue = 127;
    c->renderFlags &= int16_t(~kRenderTintByShadowZones);
    c->AnimatedObject::Render(orderingTable);
    c->red = tint[0];
    c->green = tint[1];
    c->blue = tint[2];
}

void Grel::Render(uint32_t* orderingTable)
{
    // With 0 as the kept entries, all 64 are recoloured.
    Grel_RenderInOwnPalette(this, {palette, basePalette, hasBasePalette, &paletteCopied, lastTint}, 0, orderingTable);
}

void Grel::OnCameraChange()
{
    const bool sameLevel = gMapManager.nextLevel == gMapManager.level;
    const bool sameArea = gMapManager.GetNextAreaId() == gMapManager.areaId;
    const bool samePath = gMapManager.nextPath == gMapManager.path;
    // A change of level or area ends any guard; a change of path alone spares the one being
    // steered.
    if (!(sameLevel && sameArea && (samePath || gControlledCharacter == this))) {
        flags |= ObjectFlag::Dead;
    }
}

void Grel::OnMapRecords(MapRecord first)
{
    for (MapRecord r = first; r && gPathData; r = gPathData->FindRecordAt(r, Fx16(x), Fx16(y), Fx16(x), Fx16(y))) {
        // Health is set to 0 here, so a further deadly drop record at the same point does not post
        // the death a second time.
        if (r.type() == MapRecordType::DeadlyDrop && health != 0) {
            health = 0;
            brainSubState = 0;
            brain = GrelBrain::FallToDeath;
            vx = vy = 0;
            SetMotion(GrelMotion::Fall);
            EventBoard_Post(Event::GuardDied, this);
        }
    }
}

void Grel::LeavePlatform()
{
    // The platform has to be told before its id is lost. The drop then counts from the present
    // height.
    if (Platform* platform = Platform_FromId(platformId)) {
        platform->RemoveRider(this);
    }
    platformId = -1;
    lastFloorY = y;
    SetMotion(GrelMotion::EdgeFall);
}

// Gives full volume on the current screen, less from one of the four neighbouring ones, and 0 as
// the result from anywhere else, leaving the outputs unset. With volume 60 and a source half a
// screen, 184 units, into the left neighbour, left is 40 and right is 30; at 368 units they are 20
// and 0. Above and below, both sides fade alike from 60 to 20 over 240 units.
int16_t Grel_StereoVolume(const AnimatedObject* source, int16_t volume, int16_t defaultVolume, int16_t* outLeft,
                          int16_t* outRight)
{
    if (volume == 0) {
        volume = defaultVolume;
    }
    // Without a source there is no place to judge, so both sides get the volume unchanged.
    if (!source) {
        *outLeft = *outRight = volume;
        return 1;
    }
    // A flyer is placed and faded by a point 20 above its feet.
    int32_t sy = source->y;
    if (source->type == uint16_t(ObjectType::FlyingGrel)) {
        sy -= kFixed(20);
    }
    const int16_t side = gMapManager.DirectionOfPoint(source->level, source->path, Fx16(source->x), Fx16(sy));
    // Any guard not at full size is heard at two thirds: 60 becomes 40.
    if (source->scale != kFixedOne) {
        volume = int16_t(2 * volume / 3);
    }
    // This third is what the nearer side still has at the far edge of a neighbouring screen.
    const int32_t third = volume / 3;
    const int32_t nearVolume = kFixed(volume - third);
    const int32_t full = kFixed(volume);
    MapRect rect{};
    if (side >= 1 && side <= 4) {
        gMapManager.GetNeighbourRect(side, &rect);
    }
    // The product is formed in 64 bits, because two fixed-point factors of this size overflow 32.
    auto fraction = [](int32_t distance, int32_t span) { return int32_t(int64_t(distance) * kFixedOne / span); };
    auto less = [](int32_t f, int32_t amount) { return int32_t(int64_t(f) * amount / kFixedOne); };
    int32_t left = full, right = full;
    switch (side) {
    case 0: break;
    case 1: {
        const int32_t f = fraction(kFixed(rect.bottom) - sy, kFixed(240));
        left = right = full - less(f, nearVolume);
        break;
    }
    case 2: {
        const int32_t f = fraction(sy - kFixed(rect.top), kFixed(240));
        left = right = full - less(f, nearVolume);
        break;
    }
    case 3: {
        const int32_t f = fraction(kFixed(rect.right) - source->x, kFixed(368));
        left = full - less(f, nearVolume);
        right = full - less(f, full);
        break;
    }
    case 4: {
        const int32_t f = fraction(source->x - kFixed(rect.left), kFixed(368));
        left = full - less(f, full);
        right = full - less(f, nearVolume);
        break;
    }
    default: return 0;
    }
    *outLeft = int16_t(Whole(left));
    *outRight = int16_t(Whole(right));
    return 1;
}

void Grel_PlaySound(int16_t index, const AnimatedObject* source)
{
    if (index < 0 || index >= 17) {
        return;
    }
    const SoundEffectDef& def = kGrelSounds[index];
    int16_t left = 0, right = 0;
    if (!Grel_StereoVolume(source, 0, def.defaultVolume, &left, &right)) {
        return;
    }
    int16_t pitch;
    // For these three sounds the pitch follows speed, counted up to 8: a speed of 4 gives 512 +
    // 384 = 896, then up to 127 either way at random.
    if (index >= 9 && index <= 11 && source) {
        const int32_t speed = std::min<int32_t>(8, Math_Distance(0, 0, source->vx, source->vy) / kFixedOne);
        pitch = int16_t(512 + speed * 768 / 8 + Math_Random(-127, 127));
    } else {
        pitch = int16_t(Math_Random(def.pitchMin, def.pitchMax));
    }
    // The pitch is already drawn, so it is passed as both ends of the range.
    PlayDef(def, left, right, pitch, pitch);
}

void Grel_PlaySpeech(int16_t index, int16_t volume, int16_t pitch, const AnimatedObject* source)
{
    if (index < 0 || index >= 15) {
        return;
    }
    const SoundEffectDef& def = kGrelSpeech[index];
    int16_t left = 0, right = 0;
    // A volume of 0 selects the row's default. The pitch comes from the caller, and the row's own
    // pitch range is not used.
    if (!Grel_StereoVolume(source, volume, def.defaultVolume, &left, &right)) {
        return;
    }
    PlayDef(def, left, right, pitch, pitch);
}
