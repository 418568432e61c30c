// The flying guard object: construction from its record and the flight line its rectangle's diagonal crosses,
// the per-frame update around the brain, motion and flight step, drawing, camera change, destruction and the
// puff of its wings.
#include "creatures/flying_grel/FlyingGrel.h"

#include "PSXEmu/ByteReader.h"
#include "creatures/grel/Grel.h"
#include "effects/EffectAnimation.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CreatureShadow.h"
#include "engine/render/Vram.h"
#include "engine/services/MechanismServices.h"
#include "engine/sound/MusicController.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Builds the flying guard from a map record, updates it each frame and cleans up after it.
// Construction sets speeds and scale, then looks for a track line across the record's rectangle
// and attaches the guard to it. Update copies trueX and trueY into x and y, then runs brain,
// motion and flight in that order. On the first update after a restore it first puts the guard
// back on its saved line. Destruction returns control, records the guard's fate and releases the
// resources taken at construction.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int16_t kFrameEventBase = 11;
constexpr int32_t kDefaultDrag = 0x6666; // 0.4

uint8_t NextRandomByte()
{
    return gRandomTable[gRandomIndex++];
}

// Offsets in 16.16 fixed point: kBob1 goes from -2.5 to -5.0 and back to -1.0. Each table closes
// with 1000.0, far outside the other values, which marks the end because FlyingGrel_BobTable hands
// out a pointer without a length.
constexpr int32_t kBob1[] = {-0x28000, -0x3C000, -0x46000, -0x50000, -0x46000, -0x3C000, -0x28000, -0x10000,
                             kFixed(1000)};
constexpr int32_t kBob2[] = {0x12413, 0x14C8B, 0x13852, 0xE7AE, 0x5A9F, -0x86F3, -0x14203, -0x18041, -0x14203,
                             -0x86F3, kFixed(1000)};
constexpr int32_t kBob3[] = {0x96C9, 0x14BC7, 0x14BC7, 0x96C9, -0x2DAA0, -0x542D1, -0x2B78D, 0x111AA, 0x186E9,
                             0x9581, kFixed(1000)};

} // namespace

// Any index but 1 to 3 gives nullptr, so a caller must check before reading.
const int32_t* FlyingGrel_BobTable(int16_t index)
{
    switch (index) {
    case 1: return kBob1;
    case 2: return kBob2;
    case 3: return kBob3;
    default: return nullptr;
    }
}

FlyingGrel::FlyingGrel(MapRecord source, MapRecordId recordId_) : Creature(kFlyingGrelResourceSlots)
{
    // 0xffff stands for no record id, in which case originalId is left alone.
    if (recordId_ != 0xffff) {
        originalId = int32_t(recordId_);
    }
    type = uint16_t(ObjectType::FlyingGrel);
    // A slot whose animation is not loaded stays null; the destructor and FlyingGrel_OnPuffFrame
    // test for that.
    for (int16_t i = 0; i < resources.count && i < kFlyingGrelResourceSlots; ++i) {
        resources.items[i] = ResourceHeap_Find(kAnim, kFlyingGrelSlots[size_t(i)].animId, 1, 0);
    }
    if (!InitAnimation(kFlyingGrelMotions[0].frameSet, kFlyingGrelLargestWidth, kFlyingGrelLargestHeight,
                       resources.count > 0 ? static_cast<ResourceHandle>(resources.items[0]) : nullptr, 1, 1)) {
        return;
    }
    // The animation's callbacks begin at entry 11 of the shared table, so entry 13 is number 2 as
    // the animation counts them.
    gFrameEventTable[kFrameEventBase + 2] = &FlyingGrel_OnPuffFrame;
    anim.eventCallbacks = gFrameEventTable + kFrameEventBase;

    creatureFlags |= CreatureFlag::Possessable | CreatureFlag::TriggersMines;
    flags |= ObjectFlag::HitByThrowables;
    renderFlags |= kRenderFlashBeforeMovie;
    const uint8_t r = NextRandomByte();
    // The remainder runs from 0 to 4, so the pitch is one of -90, -45, 0, 45 or 90 and guards do
    // not all sound alike.
    voicePitch = int16_t((r % 5 - 2) * 45);
    leverId = -1;
    flightFlags = 0;
    vx = vy = 0;
    recordId = int32_t(recordId_);
    path = gMapManager.path;
    level = gMapManager.level;
    currentRecord = source;
    if (source) {
        // Copies the smaller of the two sizes, so neither the record nor the buffer is overrun.
        std::memcpy(record, source.Bytes(), std::min<uint32_t>(source.Size(), kFlyingGrelRecordSize));
        fields = RecordLayout_Read<FlyingGrelRecord>(source);
    }
    brain = FlyingGrelBrain::WaitToStart;
    currentMotion = FlyingGrelMotion::Hover;

    // Kind 0 starts on the next frame and kind 1 after startDelay frames; another kind leaves the
    // timer as it was.
    if (fields.startKind == 0) {
        timer = gFrameCounter + 1;
    } else if (fields.startKind == 1) {
        timer = gFrameCounter + fields.startDelay;
    }
    // The record's top speed is held to 0 to 64 before it becomes fixed point, so 100 gives 64.0.
    maxSpeed = kFixed(std::clamp<int32_t>(fields.topSpeed, 0, 64));
    drag = accelRate = kDefaultDrag;
    if (fields.facing == 0) {
        anim.flags ^= AnimFlag::FlipX;
    }
    if (fields.scale == 1) {
        scale = kFixedOne / 2;
        anim.layer = 14;
        layer = 0;
    } else {
        scale = kFixedOne;
        anim.layer = 33;
        layer = 1;
    }
    // The speeds take the scale now that it is known.
    maxSpeed = Math_FixedMul(maxSpeed, scale);
    // At half scale the default of 0.4 becomes 0.2.
    drag = accelRate = Math_FixedMul(kDefaultDrag, scale);
    grenadeSwitch = uint8_t(fields.grenadeSwitch);
    if (fields.flags & 1) {
        flightFlags |= FlightFlag::DiesOnCameraChange;
    }

    // Keeps a copy of the original 64 colours, which Render passes on as the base for the guard's
    // own palette.
    if (anim.paletteSlot.size == 64) {
        Palette_Download(anim.paletteSlot, basePalette, nullptr);
        hasBasePalette = true;
    }

    if (source) {
        const MapRect rect = source.rect();
        // The place used when no track is found: the middle of the top edge, so a rectangle from
        // 100 to 300 gives x 200.
        x = kFixed((rect.left + rect.right) / 2);
        y = kFixed(rect.top);
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        // Casts from the top left to the bottom right corner and accepts track lines only. On a
        // hit the guard starts at the line's first point, not where the diagonal crosses it.
        if (gCollisionLines && gCollisionLines->Raycast(Fx16(Units(rect.left)), Fx16(Units(rect.top)),
                                                        Fx16(Units(rect.right)), Fx16(Units(rect.bottom)), &line, &hx,
                                                        &hy, LineType_Mask(uint32_t(LineType::Track)))) {
            x = kFixed(line->x1);
            y = kFixed(line->y1);
            floorLine = line;
            AttachToLine();
            distance = 0;
        }
    }
    // Update overwrites x and y from these, so they must match the starting place before the first
    // frame.
    trueX = x;
    trueY = y;
    lastFloorY = y;
    shadow = new (std::nothrow) CreatureShadow();
    UpdateAnimationForMotion();
}

FlyingGrel::~FlyingGrel()
{
    if (gControlledCharacter == this) {
        ControlledCharacter_HandBack();
        Music_Request(MusicMood::None, this, 0, 0);
        // Goes back to the stored possess place only if a next level is set.
        if (gMapManager.nextLevel != 0) {
            gMapManager.RequestChange(possessLevel, possessPath, possessCamera, 0, 0, 0);
        }
    }
    // The record is touched only while its own level and path are loaded, since the lookup works
    // on the current path's data.
    if (MapRecordId_Level(uint32_t(recordId)) == uint32_t(gMapManager.level) &&
        MapRecordId_Path(uint32_t(recordId)) == uint32_t(gMapManager.path) && gPathData && gPathData->IsBound()) {
        MapRecord own = gPathData->RecordFromId(MapRecordId(recordId));
        // A locker's or spawner's record is not the guard's own, so its state is left alone.
        // Otherwise 1 is written for a guard that died and 0 for one that was merely removed.
        if (own && own.type() != MapRecordType::FlyingGrelLocker && own.type() != MapRecordType::FlyingGrelSpawner) {
            MapRecord_SetState(MapRecordId(recordId), -1, 0, health <= 0 ? 1 : 0);
        }
    }
    for (int16_t slot = 0; slot < resources.count; ++slot) {
        if (resources.items[slot]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[slot]));
            resources.items[slot] = nullptr;
        }
    }
}

// Lists the brain states that fly without a line; Update does not put a restored guard in one of
// them back on its track.
bool FlyingGrel::IsFreeFlying() const
{
    return brain == FlyingGrelBrain::Controlled || brain == FlyingGrelBrain::Possessed ||
           brain == FlyingGrelBrain::Release || brain == FlyingGrelBrain::FlyToLever ||
           brain == FlyingGrelBrain::RiseToLine;
}

bool FlyingGrel::Controlled() const
{
    return gControlledCharacter == this && health > 0;
}

int32_t FlyingGrel::Scaled(int32_t fixed) const
{
    return Math_FixedMul(fixed, scale);
}

// Clears speed, target and line-end flags and takes the direction from the record, so a caller
// that wants to keep any of these must save them first, as Update does.
void FlyingGrel::AttachToLine()
{
    flightFlags &= uint16_t(~(FlightFlag::StopAtLineEnd | FlightFlag::HasTarget));
    trueX = x;
    trueY = y;
    speed = accel = 0;
    SetLine(floorLine);
    if (floorLine) {
        // Distance along the line is the straight distance from its first point in whole units: 30
        // across and 40 down give 50. The 64-bit type keeps the squares from overflowing.
        const int64_t dx = (x >> 16) - floorLine->x1, dy = (y >> 16) - floorLine->y1;
        distance = int32_t(Math_Sqrt(uint32_t(std::min<int64_t>(dx * dx + dy * dy, 0x7FFFFFFF)))) << 16;
        distance = std::clamp(distance, 0, length);
    }
    if (fields.facing == 0) {
        flightFlags |= FlightFlag::Forward;
    } else {
        flightFlags &= uint16_t(~FlightFlag::Forward);
    }
}

void FlyingGrel::SetMotion(int16_t motion)
{
    currentMotion = motion;
    UpdateAnimationForMotion();
}

void FlyingGrel::UpdateAnimationForMotion()
{
    // An unknown motion is changed to Hover before it can index the motion table.
    if (currentMotion < 0 || currentMotion >= kFlyingGrelMotionCount) {
        currentMotion = FlyingGrelMotion::Hover;
    }
    if (resources.count > 0 && resources.items[0]) {
        anim.SetAnimation(kFlyingGrelMotions[size_t(currentMotion)].frameSet,
                          static_cast<ResourceHandle>(resources.items[0]));
    }
}

void FlyingGrel::Update()
{
    if (creatureFlags & CreatureFlag::JustRestored) {
        creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
        if (!IsFreeFlying() && savedLineType != -1 && gCollisionLines) {
            if (CollisionLine* line = gCollisionLines->GetLine(savedLineType)) {
                // AttachToLine resets distance, speed and flags, so the saved ones are set aside
                // here and put back after it.
                const int32_t keepX = trueX, keepY = trueY;
                const int32_t keepDistance = distance, keepSpeed = speed;
                const uint16_t keepFlags = flightFlags;
                x = keepX;
                y = keepY;
                floorLine = line;
                AttachToLine();
                // The saved place on the line and the way it was heading come back as they were.
                distance = std::clamp(keepDistance, 0, length);
                speed = std::clamp(keepSpeed, -maxSpeed, maxSpeed);
                flightFlags = uint16_t((flightFlags & ~(FlightFlag::Forward | FlightFlag::HasTarget)) |
                                       (keepFlags & (FlightFlag::Forward | FlightFlag::HasTarget)));
            }
        }
        savedLineType = -1;
        // After a restore leverId holds an original id; it is exchanged for the run-time id here,
        // on the first update, and not while objects are still being rebuilt.
        leverId = leverId == -1 ? -1 : GameObject::FindIdByOriginalId(leverId);
    }
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
        return;
    }
    // Starts each frame from the true position, so a change made last frame to x or y alone is
    // dropped and cannot add up.
    x = trueX;
    y = trueY;
    RunBrain();
    RunMotion();
    Fly();
}

void FlyingGrel::Render(uint32_t* orderingTable)
{
    // Entries 60 and 62 keep their own colours (the eyes' glow).
    constexpr uint64_t kEyes = (uint64_t(1) << 60) | (uint64_t(1) << 62);
    Grel_RenderInOwnPalette(this, {palette, basePalette, hasBasePalette, &paletteCopied, lastTint}, kEyes,
                            orderingTable);
}

void FlyingGrel::OnCameraChange()
{
    const bool sameLevel = gMapManager.nextLevel == gMapManager.level;
    const bool sameArea = gMapManager.GetNextAreaId() == gMapManager.areaId;
    const bool samePath = gMapManager.nextPath == gMapManager.path;
    // The guard survives a change within the same level and area if the path stays the same or if
    // it is the controlled character. DiesOnCameraChange removes it in any case.
    if (!(sameLevel && sameArea && (samePath || gControlledCharacter == this)) ||
        (flightFlags & FlightFlag::DiesOnCameraChange)) {
        flags |= ObjectFlag::Dead;
    }
}

int32_t FlyingGrel_OnPuffFrame(GameObject* owner, ByteReader args)
{
    auto* g = dynamic_cast<FlyingGrel*>(owner);
    const int16_t dx = args.S16();
    const int16_t dy = args.S16();
    if (!g || g->health <= 0) {
        return 1;
    }
    if (EventBoard_Get(Event::Reset)) {
        g->flags |= ObjectFlag::Dead;
        return 1;
    }
    ResourceHandle art = g->resources.count > 7 ? static_cast<ResourceHandle>(g->resources.items[7]) : nullptr;
    if (!art) {
        return 1;
    }
    const int32_t ox = g->Scaled(kFixed(dx));
    // The sideways offset is mirrored with the facing and everything is scaled. At half scale,
    // arguments of 10 and 5 put the puff 5 units to the side and 15 down, since 25 is added to the
    // second.
    auto* puff = new (std::nothrow) EffectAnimation(g->FacesLeft() ? g->x - ox : g->x + ox,
                                                    g->y + g->Scaled(kFixed(dy + 25)), 5264, 61, 44, art);
    if (puff) {
        puff->anim.blendMode = 1;
        puff->anim.layer = 36;
        puff->red = puff->green = puff->blue = 64;
        // 0x999A is 0.6, so the puff is drawn at 0.6 for a full-size guard and 0.3 for a half-size
        // one.
        puff->scale = Math_FixedMul(0x999A, g->scale);
    }
    return 1;
}
