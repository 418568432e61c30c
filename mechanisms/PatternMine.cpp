/*
 * Runs a mine whose light blinks out the digits of a number, and which can be disarmed only at the
 * right moment. Update alternates Dark and Lit: each digit gives that many blinks in the light's
 * own colour, then one in a second colour, before the next digit starts. OnPickUp reads blinksLeft
 * to choose between disarming and setting off. A creature standing on the mine, a thrown item or
 * damage also sets it off. RememberState stores whether the mine differs from its starting
 * condition, and the constructor reads that back when the mine is made again.
 */
#include "mechanisms/PatternMine.h"

#include "PSXEmu/ByteReader.h"
#include "PSXEmu/LIBGPU.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/PathData.h"
#include "engine/world/records/PatternMineRecord.h"
#include "mechanisms/BombExplosion.h"
#include "mechanisms/MechanismSaveRecords.h"
#include "mechanisms/PlacedExplosive.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kLightOffSet = 544;
constexpr int32_t kLightOnSet = 556;
constexpr uint32_t kSecondColours = 1006;
constexpr uint8_t kTint[] = {2, 137, 137, 137, 255, 127, 127, 127};

// The Animated flag must be checked before the cast, as the controlled object need not be an
// AnimatedObject. Distances are 64-bit so that the subtraction cannot overflow.
bool NearControlled(const AnimatedObject& mine)
{
    const GameObject* c = gControlledCharacter;
    if (!c || !c->Has(ObjectFlag::Animated)) {
        return false;
    }
    const auto* a = static_cast<const AnimatedObject*>(c);
    return std::abs(int64_t(a->x) - mine.x) <= 750 * int64_t(kFixedOne) &&
           std::abs(int64_t(a->y) - mine.y) <= 520 * int64_t(kFixedOne);
}

// Skips the file when the animation is already in the heap, so a restore with several mines does
// not load it again.
void EnsureLoaded(uint32_t animId, const char* file)
{
    if (!ResourceHeap_Find(kResourceTypeAnim, animId, 0, 0)) {
        ResourceHeap_LoadFile(file, nullptr);
    }
}

} // namespace

PatternMine::PatternMine(MapRecord record, MapRecordId recordId_) : Creature(0)
{
    type = uint16_t(ObjectType::PatternMine);
    recordId = int32_t(recordId_);
    const PatternMineRecord r = RecordLayout_Read<PatternMineRecord>(record);
    ResourceHandle art = AttachResource(kResourceTypeAnim, 1037);
    if (!art || !InitAnimation(kPatternMineArmedSet, 59, 19, art, 1, 1)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    anim.flags |= AnimFlag::Visible;
    SetTintForLevel(kTint, gMapManager.level);
    flags |= ObjectFlag::HeroCanTake;
    state = PatternMineState::Dark;
    // A digit count outside 1 to 4 falls back to 1, and a zero pattern to 11111, which reads as 1
    // at each position. Both must be set before Digit(0) below uses them.
    digitCount = r.digitCount == 0 || r.digitCount > 4 ? 1 : r.digitCount;
    pattern = r.pattern == 0 ? 11111 : r.pattern;
    digitPosition = 0;
    blinksLeft = Digit(0);
    PlacedExplosive_ApplySize(this, r.size == 1 ? 1 : 0);
    ResourceHandle lightArt = AttachResource(kResourceTypeAnim, 1011);
    lightReady_ = lightArt && light.Init(kLightOffSet, this, 36, 21, lightArt, 1);
    if (!lightReady_) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    light.flags |= AnimFlag::SemiTransparent | AnimFlag::RawTexture | AnimFlag::Visible;
    light.blendMode = 1;
    light.colour[0] = light.colour[1] = light.colour[2] = 128;
    light.scale = scale;
    light.layer = anim.layer;
    const PaletteSlot& slot = light.paletteSlot;
    // Keeps a copy of the light's palette from video memory for OwnColour. This has to come before
    // ShowSafe, which loads the second colours over the same slot.
    if (slot.size > 0 && slot.size <= 256) {
        ownColourCount_ = slot.size;
        ReadImage16(VramRect{slot.x, slot.y, slot.size, 1}, ownColours_);
    }
    // A record state of 1 means the mine was left in the opposite of its starting condition. So a
    // mine that starts disarmed comes back armed, and one that starts armed comes back safe.
    // initialSafe keeps the starting condition itself, 3 for disarmed and 0 for armed, whatever
    // the present state is.
    const bool flipped = record.state() == 1;
    if (flipped && r.startsDisarmed) {
        initialSafe = 3;
    } else if (flipped) {
        ShowSafe();
        PlaySoundInView(SfxId::BombTick);
        state = PatternMineState::Safe;
        initialSafe = 0;
    } else if (r.startsDisarmed) {
        ShowSafe();
        state = PatternMineState::Safe;
        initialSafe = 3;
    } else {
        initialSafe = 0;
    }
    PlacedExplosive_PlaceOnFloor(this, record.rect());
    timer = gFrameCounter;
    recordFlags = r.flags;
    for (uint32_t held : {13u, 1105u, 300u}) {
        AttachResource(kResourceTypeAnim, held);
    }
    PlacedExplosive_HoldBlowUpArt(this, r.flags);
    PlacedExplosive_SetTakeBox(this);
    renderFlags |= kRenderFlashBeforeMovie;
}

PatternMine::~PatternMine()
{
    // The mark needs a due timer as well as SetOff, so a mine removed during the two frames before
    // its blast is not marked as spent.
    MapRecord_SetState(MapRecordId(recordId), -1, 0,
                       state == PatternMineState::SetOff && gFrameCounter >= timer ? 1 : 0);
    if (lightReady_) {
        light.Release();
    }
    flags &= uint16_t(~ObjectFlag::HeroCanTake);
}

// Position 0 is the leftmost of digitCount digits. With pattern 3142 and four digits, position 1
// gives divisor 100, then 31, then 1. The position must be below digitCount.
uint16_t PatternMine::Digit(uint16_t position) const
{
    uint32_t divisor = 1;
    for (int i = int(digitCount) - 1 - int(position); i > 0; --i) {
        divisor *= 10;
    }
    return uint16_t(pattern / divisor % 10);
}

void PatternMine::SecondColour()
{
    // The lookup passes 1 and is paired with the release; the colours are in the light's slot by
    // then. The flag is cleared even when the palette is not found.
    if (ResourceHandle palette = ResourceHeap_Find(kResourceTypePalt, kSecondColours, 1, 0)) {
        light.LoadPalette(palette, 0);
        ResourceHeap_Release(palette);
    }
    lightFlags &= uint16_t(~0x2);
}

void PatternMine::OwnColour()
{
    const PaletteSlot& slot = light.paletteSlot;
    // The copy is written back only if the slot still has the size it was read with.
    if (ownColourCount_ > 0 && slot.size == ownColourCount_) {
        LoadImage16(VramRect{slot.x, slot.y, slot.size, 1}, ownColours_);
    }
    lightFlags |= 0x2;
}

void PatternMine::ShowSafe()
{
    SecondColour();
    light.SetAnimation(kLightOffSet, nullptr);
    anim.SetAnimation(kPatternMineSafeSet, nullptr);
}

void PatternMine::PlaySoundInView(int16_t sfx) const
{
    if (gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        Sfx_Play(sfx, 35, kFixedOne);
    }
}

void PatternMine::Blast()
{
    new (std::nothrow) BombExplosion(x, y, scale);
    flags |= ObjectFlag::Dead;
}

// Compares the present state with initialSafe. A mine that starts armed (0) and is now Safe stores
// 1, and so does one that starts disarmed (3) and is now armed; a mine back in its starting
// condition stores 0.
void PatternMine::RememberState()
{
    const bool safe = state == PatternMineState::Safe;
    const bool flipped = safe ? initialSafe == 0 : initialSafe != 0;
    // The bound path holds the record of the mine's own path; the marks follow in the destructor.
    if (MapRecord r = gPathData ? gPathData->RecordFromId(MapRecordId(recordId)) : MapRecord()) {
        r.SetState(flipped ? 1 : 0);
    } else {
        MapRecord_SetState(MapRecordId(recordId), flipped ? 1 : 0, 0, 0);
    }
}

void PatternMine::Update()
{
    switch (state) {
    case PatternMineState::Dark:
        // The creature test comes before the timer, so stepping on the mine wins over a blink due
        // in the same frame.
        if (PlacedExplosive_CreatureStandsOn(this, 5)) {
            state = PatternMineState::SetOff;
            timer = gFrameCounter + 2;
        } else if (gFrameCounter >= timer) {
            state = PatternMineState::Lit;
            light.SetAnimation(kLightOnSet, nullptr);
            timer = gFrameCounter + 2;
        }
        break;
    case PatternMineState::Lit:
        if (PlacedExplosive_CreatureStandsOn(this, 5)) {
            state = PatternMineState::SetOff;
            timer = gFrameCounter + 2;
        } else if (gFrameCounter >= timer) {
            // With a digit of 2, two blinks bring blinksLeft to 0 and switch to the second colour.
            // The light then stays dark for 10 frames and lit for 2, and those 12 frames are when
            // a pick-up disarms the mine. The end of that blink restores the own colour and loads
            // the next digit, going back to the first after the last.
            if (blinksLeft != 0) {
                if (--blinksLeft == 0) {
                    SecondColour();
                }
            } else {
                OwnColour();
                digitPosition = uint16_t(digitPosition + 1 >= digitCount ? 0 : digitPosition + 1);
                blinksLeft = Digit(digitPosition);
            }
            light.SetAnimation(kLightOffSet, nullptr);
            // Must follow the colour change above, because the flag it sets picks the sound.
            PlaySoundInView((lightFlags & 0x2) ? SfxId::CountdownTick : SfxId::BombTick);
            state = PatternMineState::Dark;
            timer = gFrameCounter + 10;
        }
        break;
    case PatternMineState::SetOff:
        if (gFrameCounter >= timer) {
            Blast();
        }
        break;
    default:
        break;
    }
    // A mine already set off ignores the reset and goes on to its blast.
    if (state != PatternMineState::SetOff && EventBoard_Get(Event::Reset)) {
        RememberState();
        flags |= ObjectFlag::Dead;
    }
}

void PatternMine::Render(uint32_t* orderingTable)
{
    if (!(anim.flags & AnimFlag::Visible) || !gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        return;
    }
    if (lightReady_) {
        // Lifts the light 17 pixels above the mine's origin, scaled with it: 17 at scale 1.0 and 8
        // at 0.5, where the fraction is dropped.
        const int32_t raise = Math_FixedMul(17 * kFixedOne, scale) / 65536;
        light.Render((x - gMapManager.cameraX) / 65536, (y - gMapManager.cameraY) / 65536 - raise, orderingTable, 0,
                     0);
        if (gCameraBackground) {
            const SpriteRect rect = light.GetScreenRect();
            gCameraBackground->MarkDirty(rect.left, rect.top, rect.right, rect.bottom);
        }
    }
    AnimatedObject::Render(orderingTable);
}

void PatternMine::OnCameraChange()
{
    GameObject::OnCameraChange();
    if (NearControlled(*this)) {
        return;
    }
    // Must run before the mine goes, since its armed or safe state is otherwise lost when the
    // record creates it again.
    RememberState();
    flags |= ObjectFlag::Dead;
}

int32_t PatternMine::WriteSaveRecord(uint8_t* b)
{
    // Clears the whole record first, so bytes the layout does not write are zero rather than
    // leftovers.
    std::memset(b, 0, size_t(kPatternMineRecordSize));
    PatternMineSaveRecord r;
    r.type = uint16_t(ObjectType::PatternMine);
    r.recordId = recordId;
    r.timer = timer;
    r.state = state;
    r.initialSafe = initialSafe;
    r.recordFlags = recordFlags;
    r.digitPosition = digitPosition;
    r.blinksLeft = blinksLeft;
    r.lit = uint16_t((lightFlags >> 1) & 1);
    SaveLayout_Write(r, b);
    return kPatternMineRecordSize;
}

void PatternMine::OnPickUp()
{
    if (state == PatternMineState::SetOff) {
        return;
    }
    // Picking up a safe mine arms it again. blinksLeft is left as it was, so after a disarm the 0
    // makes the next blink move on to the following digit.
    if (state == PatternMineState::Safe && gFrameCounter >= timer) {
        state = PatternMineState::Dark;
        updateDelay = 6;
        anim.SetAnimation(kPatternMineArmedSet, nullptr);
        PlaySoundInView(SfxId::CountdownTick);
        return;
    }
    // Blinks still to come mean the wrong moment, and the blast follows two frames later.
    if (blinksLeft != 0) {
        state = PatternMineState::SetOff;
        timer = gFrameCounter + 2;
        return;
    }
    light.SetAnimation(kLightOffSet, nullptr);
    PlaySoundInView(SfxId::BombTick);
    anim.SetAnimation(kPatternMineDisarmSet, nullptr);
    state = PatternMineState::Safe;
    // For 10 frames a further pick-up does not arm the mine again; it finds blinksLeft at 0,
    // repeats the disarm and restarts the wait.
    timer = gFrameCounter + 10;
}

// Explodes at once, without the two-frame delay. Setting the timer to the present frame makes the
// destructor's test hold, so the record is marked as spent.
void PatternMine::OnThrowableHit(AnimatedObject*)
{
    new (std::nothrow) BombExplosion(x, y, scale);
    state = PatternMineState::SetOff;
    flags |= ObjectFlag::Dead;
    timer = gFrameCounter;
}

int16_t PatternMine::TakeDamage(GameObject* attacker)
{
    if (Has(ObjectFlag::Dead) || !attacker) {
        return 0;
    }
    switch (ObjectType(attacker->type)) {
    case ObjectType::Kiv:
    case ObjectType::Tessuk:
        // These two cannot blow up a safe mine, while the attackers below set it off in any state.
        if (state == PatternMineState::Safe) {
            return 0;
        }
        break;
    case ObjectType::MineCar:
    case ObjectType::ExpandingRing:
    case ObjectType::Explosion:
    case ObjectType::Vantaxis:
        break;
    default:
        return 0;
    }
    // The Dead flag set in this call makes a second hit in the same frame return 0 at the top.
    OnThrowableHit(nullptr);
    return 1;
}

// Rebuilds a mine from its saved record, and creates nothing if the data does not fit. Every path
// returns the same record size, whether or not a mine was made.
int32_t PatternMine_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kPatternMineRecordSize)) {
        return kPatternMineRecordSize;
    }
    const PatternMineSaveRecord s = SaveLayout_Read<PatternMineSaveRecord>(b);
    if (s.type != uint16_t(ObjectType::PatternMine) || !gPathData) {
        return kPatternMineRecordSize;
    }
    const auto id = MapRecordId(uint32_t(s.recordId));
    MapRecord record = gPathData->RecordFromId(id);
    if (!record || record.type() != MapRecordType::PatternMine) {
        return kPatternMineRecordSize;
    }
    const PatternMineRecord r = RecordLayout_Read<PatternMineRecord>(record);
    const uint16_t count = r.digitCount == 0 || r.digitCount > 4 ? 1 : r.digitCount;
    const uint16_t savedState = s.state;
    const int16_t savedSafe = s.initialSafe;
    const uint16_t position = s.digitPosition;
    const uint16_t blinks = s.blinksLeft;
    // Bounds what the mine later relies on: Digit needs a position below the count, a decimal
    // digit is at most 9, and initialSafe has just the values 0 and 3.
    if (savedState > PatternMineState::Safe || (savedSafe != 0 && savedSafe != 3) || position >= count ||
        blinks > 9) {
        return kPatternMineRecordSize;
    }
    if (!(r.flags & 1)) {
        EnsureLoaded(25, "KIVBLOW.BAN");
    }
    if (!(r.flags & 2)) {
        EnsureLoaded(576, "DOGBLOW.BAN");
    }
    // The art must be in the heap before the constructor runs, as it flags the mine dead when it
    // cannot attach animation 1037.
    EnsureLoaded(1037, "UXB.BND");
    EnsureLoaded(300, "EXPLODE.BND");
    auto* mine = new (std::nothrow) PatternMine(record, id);
    if (!mine || mine->Has(ObjectFlag::Dead)) {
        return kPatternMineRecordSize;
    }
    if (savedState == PatternMineState::Safe) {
        mine->ShowSafe();
    }
    // The constructor filled these fields from the map record, so the saved values go in
    // afterwards. The light flag also has to follow ShowSafe, which clears it.
    mine->timer = s.timer;
    mine->state = savedState;
    mine->initialSafe = savedSafe;
    mine->recordFlags = s.recordFlags;
    mine->digitPosition = position;
    mine->blinksLeft = blinks;
    mine->lightFlags = uint16_t((mine->lightFlags & ~0x2) | ((s.lit & 1) << 1));
    return kPatternMineRecordSize;
}
