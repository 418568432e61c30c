// The executive object: construction from its record, the (re-)arming of its start, the per-frame update around
// the brain and motion calls, drawing with its tinted palette, camera change, deadly drops, its death and its
// two sound players.
#include "creatures/morbath/Morbath.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/input/PadInput.h"
#include "engine/render/CreatureShadow.h"
#include "engine/render/Vram.h"
#include "engine/services/MechanismServices.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Footsteps.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"

#include <algorithm>
#include <cstring>
#include <new>

// Builds the executive from its map record, moves it frame by frame, draws it and takes it out of
// play. The constructor picks one of four body rows, which ties together motion offsets, art,
// frame size and the palette entry left untinted, then calls Init to place and arm it. Update runs
// the brain first, which returns its next sub-state, then the current motion, and looks up map
// records only if the body moved. FinishDeath ends a life: it gives back the pad, sets switches,
// and either calls Init again on the same object or marks it Dead. Fields reset in Init therefore
// have to suit both a new object and a re-armed one.
const int32_t kMorbathMotionSets[4][kMorbathMotionCount] = {
    {169608, 169644, 169724, 169772, 169828, 169900, 169920, 169952, 169968, 170000, 170152, 170216, 170268,
     170056, 170312, 170332, 170352, 170372, 170392, 170412, 170432, 170152, 170472, 170504, 170560},
    {171356, 171392, 171472, 171520, 171576, 171648, 171668, 171700, 171716, 171748, 171900, 171964, 172016,
     171804, 172060, 172080, 172100, 172120, 172140, 172160, 172180, 171900, 172220, 172252, 172308},
    {193064, 193100, 193180, 193228, 193284, 193356, 193376, 193408, 193424, 193456, 193608, 193672, 193724,
     193512, 193768, 193788, 193808, 193828, 193848, 193868, 193888, 193608, 193928, 193960, 194016},
    {199500, 199536, 199616, 199664, 199720, 199792, 199812, 199844, 199860, 199892, 200044, 200108, 200160,
     199948, 200204, 200224, 200244, 200264, 200284, 200304, 200324, 200044, 200364, 200396, 200452},
};

const uint32_t kMorbathAnims[4][2] = {{801, 800}, {803, 802}, {805, 804}, {807, 806}};

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
// Far beyond any level, well inside 16.16 arithmetic.
constexpr int32_t kReach = 0x30000000;

struct FrameSize
{
    int16_t width;
    int16_t height;
};
constexpr FrameSize kLargestFrame[4] = {{163, 79}, {157, 76}, {162, 78}, {145, 72}};
// The palette entry each body keeps untinted.
constexpr int kUntintedEntry[4] = {62, 21, 62, 63};

// {level, red, green, blue} for levels 1-14 and the end row.
constexpr uint8_t kMorbathTint[] = {1,   137, 137, 137, 2,   137, 137, 137, 3,   137, 137, 137, 4,   137, 137,
                                    137, 5,   137, 137, 137, 6,   137, 137, 137, 7,   137, 137, 137, 8,   137,
                                    137, 137, 9,   137, 137, 137, 10,  137, 137, 137, 11,  137, 137, 137, 12,
                                    137, 137, 137, 13,  137, 137, 137, 14,  137, 137, 137, 255, 137, 137, 137};

// Rows 0-2 serve Morbath_PlayMoveSound and the voices start at row 3, so voice 0 reads row 3 and
// voice 11 reads row 14. Moving a row shifts the voice numbers the brains use.
constexpr SoundEffectDef kMorbathVoiceTable[16] = {
    {0, 8, 36, 25, 1524, 1905}, {0, 3, 59, 60, 0, 254}, {0, 3, 72, 120, 0, 254}, {0, 8, 66, 127, 0, 0},
    {0, 8, 64, 127, 0, 0},      {0, 8, 67, 127, 0, 0},  {0, 8, 61, 127, 0, 0},   {0, 8, 63, 127, 0, 0},
    {0, 8, 70, 127, 0, 0},      {0, 8, 65, 127, 0, 0},  {0, 8, 69, 127, 0, 0},   {0, 8, 71, 127, 0, 0},
    {0, 8, 60, 127, 0, 0},      {0, 8, 60, 127, 0, 0},  {0, 8, 62, 127, 0, 0},   {0, 0, 0, 0, 0, 0},
};

// The constructor lets kinds 0 to 5 through, but there are only four body rows; kinds 4 and 5
// borrow row 0. Index the per-body tables through this, not with the kind itself.
int16_t BodyRow(int16_t kind)
{
    return kind >= 1 && kind <= 3 ? kind : int16_t(0);
}

} // namespace

// The ids are the second column of kMorbathAnims, the animated resource: levels 5 and 12 give 802,
// which belongs to row 1.
uint32_t Morbath_LevelAnim()
{
    switch (gMapManager.level) {
    case 5:
    case 12:
        return 802;
    case 6:
    case 13:
        return 804;
    case 8:
    case 14:
        return 806;
    default:
        return 800;
    }
}

const char* Morbath_LevelBundle()
{
    // Derived from the id rather than from the level, so the bundle name and the animation id
    // cannot disagree.
    switch (Morbath_LevelAnim()) {
    case 802:
        return "TUMBO.BND";
    case 804:
        return "KALVON.BND";
    case 806:
        return "DRUSK.BND";
    default:
        return "MORBATH.BND";
    }
}

Morbath::Morbath(MapRecord source, MapRecordId recordId_) : Creature(2)
{
    creatureFlags |= CreatureFlag::TriggersMines;
    recordId = int32_t(recordId_);
    originalId = int32_t(recordId_);
    path = gMapManager.path;
    level = gMapManager.level;
    // Cleared before any early return, because the destructor releases each slot that is not null.
    for (int16_t i = 0; i < resources.count; ++i) {
        resources.items[i] = nullptr;
    }
    if (source) {
        // The smaller of the two sizes is copied: a short record is not read past its end and a
        // long one does not overrun the buffer.
        std::memcpy(record, source.Bytes(), std::min<uint32_t>(source.Size(), kMorbathRecordSize));
        fields = RecordLayout_Read<MorbathRecord>(source);
        recordRect = source.rect();
    }
    kind = fields.kind;
    // A kind the table does not know, or a body whose art the level did not bring, has nothing to draw or to
    // time its motions by: it is not made.
    if (kind < 0 || kind > 5) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    const int16_t row = BodyRow(kind);
    for (int16_t i = 0; i < 2 && i < resources.count; ++i) {
        resources.items[i] = ResourceHeap_Find(kAnim, kMorbathAnims[row][i], 1, 0);
    }
    // Slot 1 drives every motion, so a missing one fails the construction; slot 0 is not tested
    // here.
    auto* animated = static_cast<ResourceHandle>(resources.items[1]);
    if (!animated || !InitAnimation(kMorbathMotionSets[row][MorbathMotion::Idle], kLargestFrame[row].width,
                                    kLargestFrame[row].height, animated, 1, 1)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    // basePalette holds exactly 64 colours. With any other size the flag stays false, and Render
    // tints through the sprite's colour instead of repainting the palette.
    if (anim.paletteSlot.size == 64) {
        Palette_Download(anim.paletteSlot, basePalette, nullptr);
        hasBasePalette = true;
    }
    Init();
}

void Morbath::Init()
{
    // A death by palette flash clears Visible, so a re-armed body needs it set again here.
    anim.flags |= AnimFlag::Animate | AnimFlag::Visible;
    flags |= ObjectFlag::Drawable;
    // The fade in B_Dying wears down red, green, blue and scale. The tint is renewed here and the
    // scale further down, or a re-armed executive would start dark and shrunken.
    SetTintForLevel(kMorbathTint, gMapManager.level);
    const MapRect r = recordRect;
    // The middle of the record's rectangle: left 100 and right 148 give 124. The clamp holds the
    // result within 12288 units either way.
    x = std::clamp(((int32_t(r.left) + r.right) / 2) * kFixedOne, -kReach, kReach);
    y = std::clamp(int32_t(r.top) * kFixedOne, -kReach, kReach);
    if (fields.facesLeft == 1) {
        anim.flags |= AnimFlag::FlipX;
    } else {
        anim.flags &= uint16_t(~AnimFlag::FlipX);
    }
    if (fields.appearSwitch != 0) {
        if (fields.appearSide == 1) {
            x -= Grid_BlockWidth(scale);
            anim.flags &= uint16_t(~AnimFlag::FlipX);
        } else if (fields.appearSide == 2) {
            x += Grid_BlockWidth(scale);
            anim.flags |= AnimFlag::FlipX;
        }
        // A waiting executive is undrawn, cannot be possessed and has no type, so searches by
        // type, such as HeardCall, pass it over. B_SpawnedStart undoes all three when it appears.
        creatureFlags &= uint16_t(~CreatureFlag::Possessable);
        flags &= uint16_t(~ObjectFlag::Drawable);
        brain = MorbathBrain::SpawnedStart;
        type = uint16_t(ObjectType::None);
    } else {
        creatureFlags |= CreatureFlag::Possessable;
        type = uint16_t(ObjectType::Morbath);
        brain = MorbathBrain::Calm;
    }
    brainSubState = 0;
    if (fields.scale == 1) {
        scale = kFixedOne / 2;
        layer = 0;
        anim.layer = 8;
    } else {
        scale = kFixedOne;
        layer = 1;
        anim.layer = 27;
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // Each layer has its own group of four line bits: 15 for full size, 240 for half size, as
    // HasLineOfSight uses them. The floor search takes only the lowest bit of the group, 1 or 16.
    const uint32_t mask = layer == 1 ? 1u : 16u;
    floorLine = nullptr;
    // Drops the body onto the first floor within 79 units below the record's top. Without one,
    // floorLine stays null, y keeps the record's height, and the calm brain starts in its airborne
    // sub-state.
    if (gCollisionLines &&
        gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x), Fx16(y + 79 * kFixedOne), &line, &hx, &hy, mask)) {
        floorLine = line;
        y = hy.raw();
    }
    lastFloorY = y;
    SetMotionAnim(MorbathMotion::Idle, 1);
    fadeId = -1;
    platformId = -1;
    brainTimer = 0;
    health = kFixedOne;
    chatCooldown = turnCooldown = lastSeenFrame = 0;
    pendingVoice = kMorbathNoVoice;
    reserved = 0;
    callFlag = 0;
    hitTimer = knockTimer = 0;
    vx = vy = 0;
    drag = 0;
    lastY = y;
    // A re-armed executive keeps the shadow it already has; allocating again would leak the first.
    if (!shadow) {
        shadow = new (std::nothrow) CreatureShadow();
    }
}

Morbath::~Morbath()
{
    if (gControlledCharacter == this) {
        // Ended while steered (a path change, a reset): the pad goes back and the map returns where it was
        // taken over, as a death would do.
        ControlledCharacter_HandBack();
        Music_Request(MusicMood::None, this, 0, 0);
        if (gMapManager.nextLevel != 0) {
            gMapManager.RequestChange(possessLevel, possessPath, possessCamera, 0, 0, 0);
        }
    }
    // The record is marked only when its id belongs to the level and path now loaded, since it is
    // looked up in the bound path data. The last argument is 1 for a dead executive and 0 for one
    // that is merely leaving.
    if (!(flags & ObjectFlag::ConstructionFailed) &&
        MapRecordId_Level(uint32_t(recordId)) == uint32_t(gMapManager.level) &&
        MapRecordId_Path(uint32_t(recordId)) == uint32_t(gMapManager.path) && gPathData && gPathData->IsBound() &&
        gPathData->RecordFromId(MapRecordId(recordId))) {
        MapRecord_SetState(MapRecordId(recordId), -1, 0, health <= 0 ? 1 : 0);
    }
    flags |= ObjectFlag::Drawable;
    for (int16_t slot = 0; slot < resources.count; ++slot) {
        if (resources.items[slot]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[slot]));
            resources.items[slot] = nullptr;
        }
    }
}

bool Morbath::Controlled() const
{
    // Health counts too: a body killed while steered stops being controlled before FinishDeath
    // hands back the pad.
    return gControlledCharacter == this && health > 0;
}

int32_t Morbath::Block() const
{
    return Grid_BlockWidth(scale);
}

bool Morbath::LastFrame() const
{
    return (anim.state & AnimState::LastFrame) != 0;
}

void Morbath::SetMotionAnim(int16_t motion, int16_t clearNext)
{
    // An index outside the table falls back to Idle, so the offset lookup below stays in range.
    // clearNext also drops a queued motion; Stop passes 0 and so keeps whatever the brain has just
    // asked for.
    if (motion < 0 || motion >= kMorbathMotionCount) {
        motion = MorbathMotion::Idle;
    }
    currentMotion = motion;
    if (auto* res = static_cast<ResourceHandle>(resources.items[1])) {
        anim.SetAnimation(kMorbathMotionSets[BodyRow(kind)][motion], res);
    }
    if (clearNext) {
        nextMotion = -1;
    }
}

void Morbath::Stop()
{
    drag = 0;
    vx = vy = 0;
    SetMotionAnim(MorbathMotion::Idle, 0);
    CheckCameraEdge(1);
}

void Morbath::Update()
{
    if (creatureFlags & CreatureFlag::JustRestored) {
        AfterRestore();
    }
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
        return;
    }
    // OnPossessed sets the latch while the chant that took the body over may still be held. Only
    // letting go clears it, and B_Possessed does not accept a releasing chant until then.
    if (!Input_IsChantHeld()) {
        chantLatch = 0;
    }
    const int32_t oldX = x;
    const int32_t oldY = y;
    // The returned value is stored after the brain has run. A brain that switches to another one
    // must therefore return a sub-state of the new brain, and writing brainSubState inside a brain
    // has no lasting effect.
    brainSubState = RunBrain();
    if (currentMotion >= 0 && currentMotion < kMorbathMotionCount) {
        const MorbathMotionFn motion = kMorbathMotionTable[currentMotion];
        (this->*motion)();
    } else {
        Stop();
    }
    if ((x != oldX || y != oldY) && gPathData && gPathData->IsBound()) {
        currentRecord = gPathData->FindRecordAt(nullptr, Fx16(x), Fx16(y), Fx16(x), Fx16(y));
        OnMapRecords(currentRecord);
    }
    AddFootstepPoint();
    // On a platform the speed is taken from how far the body was carried this frame, so lastY may
    // be updated only after this.
    if (gControlledCharacter == this && Platform_FromId(platformId)) {
        vy = y - lastY;
        FollowCamera();
    }
    lastY = y;
}

void Morbath::AddFootstepPoint()
{
    // Points are left on odd frames only, while walking or after frame 8 of a leap, and only with
    // a floor line, whose y1 gives the height.
    const bool stepping =
        currentMotion == MorbathMotion::Walk || (currentMotion == MorbathMotion::Leap && anim.frameIndex > 8);
    if (!stepping || !(gFrameCounter & 1) || !floorLine) {
        return;
    }
    Footsteps_Add(Fx16(x), Units(floorLine->y1)); // the point goes 5 above the line
}

void Morbath::Render(uint32_t* orderingTable)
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
    int16_t r = red, g = green, b = blue;
    const ObjectBox box = GetBoundingBox(1);
    if (gMechanismServices.applyShadowZones) {
        gMechanismServices.applyShadowZones(Fx16(x).ToWhole(), Units((box.top + box.bottom) / 2), layer, &r, &g, &b);
    }
    // The 64 colours are recomputed and uploaded only when the tint differs from the last one
    // used. lastTint starts at -1 so that the first drawing normally uploads.
    if (!(creatureFlags & CreatureFlag::Dead) && (r != lastTint[0] || g != lastTint[1] || b != lastTint[2])) {
        lastTint[0] = r;
        lastTint[1] = g;
        lastTint[2] = b;
        const int16_t tint[3] = {r, g, b};
        for (int i = 0; i < 64; ++i) {
            const uint16_t c = basePalette[i];
            uint16_t out = uint16_t(c & 0x8000);
            // Each colour holds three 5-bit parts and a top bit that is kept. A part is scaled by
            // tint/128: 20 at tint 137 gives 21, while 31 would give 33 and is held at 31.
            for (int k = 0; k < 3; ++k) {
                const int32_t part = (c >> (5 * k)) & 31;
                out = uint16_t(out |
                               (std::clamp<int32_t>((part * std::max<int16_t>(tint[k], 0)) >> 7, 0, 31) << (5 * k)));
            }
            // A colour that darkens to nothing becomes 1, so it stays distinct from entries that
            // were 0 to begin with, which remain 0.
            palette[i] = (c != 0 && out == 0) ? uint16_t(1) : out;
        }
        const int keep = kUntintedEntry[BodyRow(kind)];
        palette[keep] = basePalette[keep];
        Palette_Upload(anim.paletteSlot, palette, nullptr);
    }
    // The recoloured copy carries the tint; the frame itself is drawn neutral.
    const int16_t own[3] = {red, green, blue};
    // Neutral only for this draw. The real values are put back afterwards, since the next frame's
    // tint and the fade in B_Dying start from them.
    red = green = blue = 127;
    renderFlags &= int16_t(~kRenderTintByShadowZones);
    AnimatedObject::Render(orderingTable);
    red = own[0];
    green = own[1];
    blue = own[2];
}

void Morbath::OnCameraChange()
{
    GameObject::OnCameraChange();
    SwitchTable_Operate(fields.alarmSwitch, int16_t(SwitchOp::Off));
    // One still waiting for its switch is dropped when the camera changes. Once the switch has
    // been seen and the delay is running, sub-state 1, it stays.
    if (brain == MorbathBrain::SpawnedStart && brainSubState == 0) {
        flags |= ObjectFlag::Dead;
    }
}

void Morbath::OnMapRecords(MapRecord first)
{
    for (MapRecord r = first; r && gPathData; r = gPathData->FindRecordAt(r, Fx16(x), Fx16(y), Fx16(x), Fx16(y))) {
        // The health test keeps a body that is already at zero from dying a second time in the
        // drop.
        if (r.type() == MapRecordType::DeadlyDrop && health != 0) {
            health = 0;
            vx = vy = 0;
            Morbath_PlayVoice(9, 0, 0, nullptr);
            FinishDeath();
            EventBoard_Post(Event::GuardDied, this);
        }
    }
}

void Morbath::FinishDeath()
{
    Music_Request(MusicMood::None, this, 0, 0);
    if (gControlledCharacter == this) {
        ControlledCharacter_HandBack();
        Music_Request(MusicMood::None, this, 0, 0);
        if (gMapManager.nextLevel != 0) {
            gMapManager.RequestChange(possessLevel, possessPath, possessCamera, 0, 0, 0);
        }
    }
    creatureFlags &= uint16_t(~CreatureFlag::Possessed);
    SwitchTable_Operate(fields.alarmSwitch, int16_t(SwitchOp::Off));
    // For the three named bodies the death switch is set only while the movie switch is off, so a
    // death after the movie switch has gone on does not trigger it.
    if (kind >= 1 && kind <= 3 && SwitchTable_Get(fields.movieSwitch) == 0) {
        SwitchTable_Operate(fields.deathSwitch, int16_t(SwitchOp::On));
    }
    if (fields.appearSwitch != 0) {
        // The switch is cleared before re-arming; left on, it would bring the executive back as
        // soon as its delay ran out. Switch 1 is never turned off here.
        if (fields.appearSwitch >= 2) {
            SwitchTable_Operate(fields.appearSwitch, int16_t(SwitchOp::Off));
        }
        // Returning before the Dead flag is set is what keeps the object alive for its next
        // appearance.
        Init();
        return;
    }
    flags |= ObjectFlag::Dead;
}

void Morbath::LeavePlatform()
{
    Platform* platform = Platform_FromId(platformId);
    if (!platform) {
        return;
    }
    // The height is kept as the start of the fall, and the rider is removed while platformId still
    // names the platform.
    lastFloorY = y;
    platform->RemoveRider(this);
    platformId = -1;
    SetMotionAnim(MorbathMotion::WalkFallStart, 1);
}

void Morbath_PlayVoice(uint8_t voice, int16_t volume, int16_t pitch, const AnimatedObject* source)
{
    // Also turns away kMorbathNoVoice, 255, which would index far past the table.
    if (voice > 11) {
        return;
    }
    const SoundEffectDef& def = kMorbathVoiceTable[voice + 3];
    int32_t v = volume == 0 ? def.defaultVolume : volume;
    if (source && source->scale == kFixedOne / 2) {
        v = Math_FixedMul(v * kFixedOne, 2 * kFixedOne / 3) / kFixedOne;
    }
    Sound_PlayNote(def.bankIndex, def.program, def.note, int16_t(v), pitch, pitch);
}

void Morbath_PlayMoveSound(int16_t soundKind, const AnimatedObject* source)
{
    if (soundKind < 0 || soundKind > 2) {
        return;
    }
    const SoundEffectDef& def = kMorbathVoiceTable[soundKind];
    int16_t pitch;
    const auto* m = dynamic_cast<const Morbath*>(source);
    if (soundKind == 0 && m) {
        // The first steps rise by 127 each, up to 1524 at step 12. After that the low two bits
        // cycle through 12 to 15, so step 13 gives 1651, step 15 gives 1905 and step 16 is back at
        // 1524.
        pitch = int16_t(m->stepCount < 13 ? m->stepCount * 127 : ((m->stepCount & 3) | 12) * 127);
    } else {
        pitch = int16_t(Math_Random(def.pitchMin, def.pitchMax));
    }
    const bool half = source && source->scale != kFixedOne;
    const int32_t base = half ? def.defaultVolume / 2 : def.defaultVolume;
    int32_t left = base, right = base;
    if (source) {
        const int16_t side =
            gMapManager.DirectionOfPoint(source->level, source->path, Fx16(source->x), Fx16(source->y));
        // A source that is neither in view nor in a neighbouring camera is silent.
        if (side < 0 || side > 4) {
            return;
        }
        MapRect rect{};
        if (side >= 1) {
            gMapManager.GetNeighbourRect(side, &rect);
        }
        const int64_t span = int64_t(368) * kFixedOne;
        auto less = [](int64_t f, int32_t amount) { return int32_t(f * amount / kFixedOne); };
        switch (side) {
        case 3: {
            // Fades with the distance from the neighbour's near edge, in full after 368 units: the
            // near ear falls to a third, the far one to nothing. With base 60 and 184 units away,
            // left is 40 and right is 30. Case 4 mirrors this.
            const int64_t f =
                std::clamp<int64_t>((int64_t(rect.right) * kFixedOne - source->x) * kFixedOne / span, 0, kFixedOne);
            left = base - less(f, base - base / 3);
            right = base - less(f, base);
            break;
        }
        case 4: {
            const int64_t f = std::clamp<int64_t>(
                (int64_t(source->x) - int64_t(rect.left) * kFixedOne) * kFixedOne / span, 0, kFixedOne);
            left = base - less(f, base);
            right = base - less(f, base - base / 3);
            break;
        }
        case 1:
        case 2:
            left = right = def.defaultVolume * 2 / 3;
            break;
        default:
            break;
        }
    }
    // Half size is reduced twice, first by half in base and then by a third here: 60 becomes 30,
    // then 20.
    if (half) {
        left = left * 2 / 3;
        right = right * 2 / 3;
    }
    Sound_PlayNoteStereo(def.bankIndex, def.program, def.note, int16_t(left), int16_t(right), pitch, pitch);
}
