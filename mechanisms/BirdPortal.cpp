// The bird portal's states: perched birds, the gathering, the halves opening and parting, the open portal with
// its birds, the power-up, the closing with three flashes, the departed wait, the arrival at the exit and the
// fading. Timers pass when the frame counter is past them; chirps and power-up birds come when it reaches them.
#include "mechanisms/BirdPortal.h"

#include "PSXEmu/ByteReader.h"
#include "effects/Bird.h"
#include "effects/EffectAnimation.h"
#include "effects/FloatingNumeral.h"
#include "effects/ScreenFlash.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/ClipRect.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"
#include "engine/world/records/BirdPortalExitRecord.h"
#include "engine/world/records/BirdPortalRecord.h"
#include "hero/Kiv.h"
#include "mechanisms/MechanismLinks.h"
#include "mechanisms/MechanismSaveRecords.h"
#include "mechanisms/PortalHalf.h"

#include <algorithm>
#include <new>

namespace {

using S = BirdPortalState;

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint32_t kBirdAnim = 60;
constexpr uint32_t kPortalBirdAnim = 351;
constexpr uint32_t kClosingFlashAnim = 353;
constexpr int16_t kBirdSet = 5516;
constexpr int16_t kPortalBirdSet = 4256;
constexpr int32_t kClosingFlashSet = 13576;
constexpr int16_t kChirp = 13;
constexpr int16_t kPortalBirdSound = 41;
constexpr int16_t kHum = 58;
constexpr int32_t kHalfStep = 0x38000; // 3.5
constexpr int32_t kFloorToCentre = 55;
constexpr int16_t kUnused40 = 40;

// Turns whole units into 16.16 and shrinks them with the portal: 55 units stay 55 at full scale
// and become 27.5 at half scale.
int32_t Scaled(int32_t units, int32_t scale)
{
    return Math_FixedMul(units * kFixedOne, scale);
}

// Objects are held by id, not pointer, because one may die between updates. An id of -1, an
// unknown id and an object already marked Dead all give null, so each use needs only a null test.
GameObject* Find(int32_t id)
{
    GameObject* o = id != -1 && gObjectIds ? gObjectIds->Find(id) : nullptr;
    return o && !o->Has(ObjectFlag::Dead) ? o : nullptr;
}

// Only marks the object Dead; the id is cleared even when nothing was found, so a second call does
// nothing.
void Kill(int32_t* id)
{
    if (GameObject* o = Find(*id)) {
        o->flags |= ObjectFlag::Dead;
    }
    *id = -1;
}

// Folds the kNoHero marker into null, so callers need a single test.
Kiv* Hero()
{
    return gHero != kNoHero ? gHero : nullptr;
}

bool HeroChanting()
{
    Kiv* hero = Hero();
    return hero && hero->currentMotion == KivMotion::Chant;
}

// The answer goes out only while the hero is still in his chant motion and the link is set. Begin
// sends 1 when a power-up starts and 0 when a rescue or power portal closes; GrantPower sends 0 at
// its end.
void AnswerChant(int16_t answer)
{
    if (HeroChanting() && gMechanismLinks.chantAnswered) {
        gMechanismLinks.chantAnswered(Hero(), answer);
    }
}

// The floor under a rectangle: a ray from its left-top to its right-bottom corner; its bottom when none.
int32_t FloorAcross(const MapRect& r, uint32_t mask)
{
    CollisionLine* line = nullptr;
    Fixed16 hitX, hitY;
    // The ray works in 16.16 while the rectangle holds whole units, hence the conversions; the hit
    // height comes back raw, in the same form as the fallback below.
    if (gCollisionLines && gCollisionLines->Raycast(Fx16(Units(r.left)), Fx16(Units(r.top)), Fx16(Units(r.right)),
                                                    Fx16(Units(r.bottom)), &line, &hitX, &hitY, mask)) {
        return hitY.raw();
    }
    return r.bottom * kFixedOne;
}

} // namespace

BirdPortal::BirdPortal(MapRecord record, MapRecordId recordId_) : GameObject(1, 0)
{
    const BirdPortalRecord r = RecordLayout_Read<BirdPortalRecord>(record);
    type = uint16_t(ObjectType::BirdPortal);
    originalId = int32_t(recordId_);
    recordId = recordId_;
    flags |= ObjectFlag::UpdateEnabled;
    for (uint32_t animId : {kPortalHalfAnim, kBirdAnim, kPortalBirdAnim, kClosingFlashAnim}) {
        AttachResource(kAnim, animId);
    }
    side = r.side;
    destinationLevel = r.destinationLevel;
    destinationPath = r.destinationPath;
    destinationCamera = r.destinationCamera;
    scale = r.scale == 1 ? kFixedOne / 2 : kFixedOne;
    movieId = r.movie;
    kind = r.kind;
    counter = r.counter;
    // Stays as the record gave it while counter goes down, so the difference is the number of
    // charges used.
    recordCounter = r.counter;
    switchId = r.doneSwitch;
    // The portal remembers where it stands: the side of its sounds and the creatures that can
    // disturb it are judged by this level and path, not by the current ones.
    level = gMapManager.level;
    path = gMapManager.path;
    const MapRect rect = record.rect();
    // The collision mask follows the scale: 1 for a full-size portal, 16 for a half-size one.
    floorY = FloorAcross(rect, scale == kFixedOne ? 1u : 16u);
    // Middle of the record's rectangle: left 100 and right 148 give 124. The centre is then set 55
    // units above the floor, or 27.5 at half scale.
    x = (rect.left + (rect.right - rect.left) / 2) * kFixedOne;
    // Held in range: a record at the very top of the coordinate range has its floor at the limit.
    y = int32_t(std::max<int64_t>(int64_t(floorY) - Scaled(kFloorToCentre, scale), INT32_MIN));
}

BirdPortal::~BirdPortal()
{
    KillHalves();
    RemoveEdges();
    // Birds that were scared off have had birdsMade cleared, so they go on flying after the portal
    // is gone.
    if (birdsMade && Find(birdIds[0])) {
        KillBirds();
    }
    KillDigit();
    StopHum();
    MapRecord_SetState(recordId, -1, 0, SwitchTable_Get(switchId) != 0 ? 1 : 0);
}

// Runs one state per call: a case that calls SetState leaves the new state's work to the next
// update. The normal way is Start, Perched, Gather, HalvesAppear, HalvesOpening, Parting, Open,
// then Closing and the flashes. PlaceAtExit enters at ArrivalStart, Close at CloseWait, and
// ResumeAt at Open or GrantPower.
void BirdPortal::Update()
{
    const int16_t cameraSide = gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y));
    // A camera change or SilenceSounds stops the hum; while the portal is anywhere from Parting to
    // Closing it starts again here, now for the side the portal lies on.
    if (state >= int16_t(S::Parting) && state <= int16_t(S::Closing) && !humVoices) {
        StartHum(45, cameraSide);
    }
    switch (S(state)) {
    case S::Start:
        MakeBirds();
        SetState(S::Perched);
        break;
    case S::Perched:
        // The timer starts at 0, so the first chirp comes on the first perched update; later ones
        // follow after a random wait drawn from 24 to 40 frames.
        if (gFrameCounter >= timer) {
            Sfx_Play(kChirp, 35, scale);
            timer = gFrameCounter + Math_Random(24, 40);
        }
        if (EventBoard_Get(Event::Chanting)) {
            KillDigit();
            for (int32_t birdId : birdIds) {
                if (GameObject* bird = Find(birdId)) {
                    // y grows downwards, so the birds meet a little below the portal's centre.
                    static_cast<Bird*>(bird)->FlyTo(x, y + Scaled(20, scale));
                }
            }
            SetState(S::Gather);
            timer = gFrameCounter + 15;
            PostPortalEvent();
            Sfx_Play(kChirp, 70, scale);
        } else if (Disturbed()) {
            for (int32_t birdId : birdIds) {
                if (GameObject* bird = Find(birdId)) {
                    static_cast<Bird*>(bird)->FlyOff(1);
                }
            }
            // Cleared before the portal dies, so that its destructor does not kill the birds that
            // are flying off.
            birdsMade = 0;
            KillDigit();
            Sfx_Play(kChirp, 70, scale);
            flags |= ObjectFlag::Dead;
        }
        break;
    case S::Gather:
        PostPortalEvent();
        if (Passed()) {
            MakeHalves();
            SetState(S::HalvesAppear);
            timer = gFrameCounter + 5;
        }
        break;
    case S::HalvesAppear:
        PostPortalEvent();
        if (Passed()) {
            // The birds stay until the halves have been on screen for a few frames, which hides
            // the change from one to the other.
            KillBirds();
            SetState(S::HalvesOpening);
        }
        break;
    case S::HalvesOpening:
        PostPortalEvent();
        if (UpperOnLastFrame()) {
            OpenHalves();
            // The halves move before the timer is tested, and it passes one frame late, so 12
            // frames give 13 steps: 13 times 3.5 is 45.5 units for each half at full scale.
            timer = gFrameCounter + 12;
            SetState(S::Parting);
            StartHum(0, cameraSide);
            Sfx_PlayPitched(SfxId::Swell, 115, 300, scale);
        }
        break;
    case S::Parting:
        PostPortalEvent();
        MoveHalves(Math_FixedMul(kHalfStep, scale));
        if (Passed()) {
            SetState(S::Open);
        }
        break;
    case S::Open:
        PostPortalEvent();
        // Only rescue and power portals depend on the chant; a travel portal stays open until
        // Begin is called from outside.
        if (kind != 0 && !EventBoard_Get(Event::Chanting)) {
            // Begin is used here for its power-up choice and its chant answer. A power portal with
            // no workers left goes to PowerUp; in other cases the Closing state it sets is
            // replaced at once by Fading, so the halves fade where they are.
            Begin(0);
            if (state != int16_t(S::PowerUp)) {
                SetState(S::Fading);
                timer = gFrameCounter + 30;
            }
        } else if (gRandomTable[gRandomIndex++] % 8 == 0) {
            SpawnPortalBird();
        }
        break;
    case S::PowerUp:
        KillPortalBirds();
        PowerUpStep();
        break;
    case S::GrantPower:
        // Without a hero nothing is granted, yet the portal still goes on to close.
        if (gFrameCounter >= timer) {
            if (Kiv* hero = Hero()) {
                if (gMechanismLinks.loadVantaxisAnims) {
                    gMechanismLinks.loadVantaxisAnims(hero);
                }
                hero->powerExpiry = gFrameCounter + 32000;
                // The two powers exclude each other here: granting the destroyer power takes the
                // invisibility away.
                hero->destroyerPower = 1;
                hero->invisibilityPower = 0;
            }
            SetState(S::Closing);
            AnswerChant(0);
        }
        break;
    case S::Closing: {
        KillPortalBirds();
        // The negative step runs the parting backwards. From 45.5 units each, 13 steps bring the
        // halves together again.
        MoveHalves(-Math_FixedMul(kHalfStep, scale));
        PortalHalf* upper = Half(upperHalfId);
        PortalHalf* lower = Half(lowerHalfId);
        // A missing half counts as having met, otherwise the portal could never leave this state.
        // The test is "at or past", because a resumed portal starts from 45 units and its halves
        // cross by half a unit instead of meeting exactly.
        if (!upper || !lower || Whole(upper->y) >= Whole(lower->y)) {
            if (lower && ResourceHeap_Find(kAnim, kClosingFlashAnim, 1, 0)) {
                auto* flash = new (std::nothrow) EffectAnimation(lower->x, lower->y, kClosingFlashSet, 145, 74,
                                                                 ResourceHeap_Find(kAnim, kClosingFlashAnim, 1, 0));
                if (flash && !flash->Has(ObjectFlag::ConstructionFailed)) {
                    flash->anim.blendMode = 1;
                    flash->renderFlags &= ~kRenderTintByShadowZones;
                    flash->scale = scale;
                }
            }
            KillHalves();
            Sfx_PlayPitched(SfxId::MenuTick, 100, -1800, scale);
            SetState(S::FlashWait);
            timer = gFrameCounter + 5;
        }
        break;
    }
    case S::FlashWait:
        if (Passed()) {
            // FlashWait lies outside the range that restarts the hum at the top of Update, so it
            // stays silent from here.
            StopHum();
            SetState(S::Flash1);
        }
        break;
    case S::Flash1:
        // The flashes have a state each, so they come on three updates in a row, and the last one
        // is made with different settings.
        new (std::nothrow) ScreenFlash(40, 255, 255, 255, 1, 3, 1);
        SetState(S::Flash2);
        break;
    case S::Flash2:
        new (std::nothrow) ScreenFlash(40, 255, 255, 255, 1, 0, 1);
        SetState(S::Flash3);
        break;
    case S::Flash3:
        new (std::nothrow) ScreenFlash(40, 255, 255, 255, 0, 0, 1);
        SetState(S::AfterFlash);
        timer = gFrameCounter + 5;
        break;
    case S::AfterFlash:
        if (Passed()) {
            // A travel portal must outlive the level change to let the hero out at the other end,
            // so it waits in Departed; IsDepartureDone reports this. The other kinds are finished.
            if (kind != 0) {
                flags |= ObjectFlag::Dead;
            } else {
                SetState(S::Departed);
            }
        }
        break;
    case S::ArrivalStart:
        if (gCameraBackground) {
            gCameraBackground->MarkForced(0, 0, 640, 240);
        }
        // PlaceAtExit has already moved the portal, so the new halves appear at the exit. No birds
        // gather on this side.
        MakeHalves();
        SetState(S::ArrivalOpening);
        StartHum(0, cameraSide);
        break;
    case S::ArrivalOpening:
        if (UpperOnLastFrame()) {
            OpenHalves();
            timer = gFrameCounter + 12;
            SetState(S::ArrivalParting);
        }
        break;
    case S::ArrivalParting:
        // The same 13 steps as in Parting, but without the portal event: an arriving portal calls
        // nobody.
        MoveHalves(Math_FixedMul(kHalfStep, scale));
        if (Passed()) {
            SetState(S::Arrived);
        }
        break;
    case S::CloseWait:
        if (Passed()) {
            for (int32_t halfId : {upperHalfId, lowerHalfId}) {
                if (PortalHalf* half = Half(halfId)) {
                    half->anim.SetAnimation(kPortalHalfClosingSet, nullptr);
                }
            }
            SetState(S::Fading);
            timer = gFrameCounter + 30;
            // The screen-edge clips go together with the hero's change from the layer PlaceAtExit
            // gave him (30 or 11) to 32 or 13.
            RemoveEdges();
            if (Kiv* hero = Hero()) {
                hero->anim.layer = scale == kFixedOne ? 32 : 13;
            }
            StopHum();
        }
        break;
    case S::Fading:
        if (!Passed()) {
            for (int32_t halfId : {upperHalfId, lowerHalfId}) {
                if (PortalHalf* half = Half(halfId)) {
                    // Leaves about three quarters of the colour on each update, each part rounded
                    // down: 127 becomes 31 + 63 = 94, then 23 + 47 = 70. The halves themselves are
                    // removed by the destructor.
                    half->red = int16_t(half->red / 4 + half->red / 2);
                    half->green = int16_t(half->green / 4 + half->green / 2);
                    half->blue = int16_t(half->blue / 4 + half->blue / 2);
                }
            }
        } else {
            flags |= ObjectFlag::Dead;
        }
        break;
    case S::Idle8:
    case S::Departed:
    case S::Arrived:
        break;
    }
    // Tested after the state's own work, so a reset ends the portal whatever state it is in.
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
}

// Strictly later than the timer: one set to frame 115 passes on 116, whereas Reached already holds
// on 115.
bool BirdPortal::Passed() const
{
    return gFrameCounter > timer;
}

bool BirdPortal::Reached() const
{
    return gFrameCounter >= timer;
}

// Called on each update from Gather to Open, so the event is renewed for as long as the portal can
// be used or is about to open.
void BirdPortal::PostPortalEvent()
{
    // Only the first portal of the object list calls the workers with the first event.
    Event event = Event::PortalOpen2;
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o->type == uint16_t(ObjectType::BirdPortal)) {
            event = o == this ? Event::PortalOpen1 : Event::PortalOpen2;
            break;
        }
    }
    EventBoard_Post(event, this);
}

// Besides a shot or explosion, a listed kind of creature on the same path and at the same scale
// disturbs the birds when it is near. Scaled to the portal, the reach to each side is 75 units, or
// 37 at half scale; the 30 units up and down from the floor are not scaled.
bool BirdPortal::Disturbed() const
{
    if (EventBoard_Get(Event::ShotOrExplosion)) {
        return true;
    }
    const int32_t reach = Whole(Scaled(75, scale));
    for (int16_t i = 0; gCreatureList && i < gCreatureList->count && gCreatureList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gCreatureList->items[i]);
        switch (o->type) {
        // Type 40 does count here, in spite of the constant's name.
        case kUnused40:
        case uint16_t(ObjectType::Kiv):
        case uint16_t(ObjectType::TessukRecord):
        case uint16_t(ObjectType::Skellion):
        case uint16_t(ObjectType::Vorsk):
        case uint16_t(ObjectType::Grel):
            break;
        default:
            continue;
        }
        // The flag must be tested before the cast below, since path and scale are read through
        // AnimatedObject.
        if (!o->Has(ObjectFlag::Animated)) {
            continue;
        }
        auto* c = static_cast<AnimatedObject*>(o);
        if (c->path != path || c->scale != scale) {
            continue;
        }
        // Heights are compared with the floor, not with the portal's centre, which hangs 55 units
        // above it.
        const int32_t dx = Whole(c->x) - Whole(x), dy = Whole(c->y) - Whole(floorY);
        if (dx >= -reach && dx <= reach && dy >= -30 && dy <= 30) {
            return true;
        }
    }
    return false;
}

// Fills birdIds slot by slot, with -1 where a bird could not be made, so the loops over the birds
// can skip the gaps. Only a power portal also gets the numeral with its count.
void BirdPortal::MakeBirds()
{
    for (int i = 0; i < 6; ++i) {
        Bird* bird = Bird::BirdAtPoint(kBirdSet, 41, 20, int16_t(kBirdAnim), x, y, scale);
        birdIds[i] = bird ? bird->id : -1;
        if (!bird) {
            continue;
        }
        // 42 is about a sixth of the 256 values of the angle byte, so the birds start spread out
        // at 0, 42, 84, 126, 168 and 210.
        const uint8_t angle = uint8_t(i * 42);
        if (kind == 0) {
            bird->Circle(x, y + Scaled(30, scale), angle);
        } else {
            bird->CirclePulsing(x, y + Scaled(30, scale), angle);
        }
    }
    birdsMade = 1;
    if (kind == 2) {
        auto* digit = new (std::nothrow) FloatingNumeral(x, y + 10 * kFixedOne, scale == kFixedOne ? 27 : 8,
                                                         counter, 0);
        digitId = digit ? digit->id : -1;
    }
}

// Both halves start on the same centre and are only parted by MoveHalves. If one cannot be made
// its id is -1, and the later states go on without it.
void BirdPortal::MakeHalves()
{
    auto* upper = new (std::nothrow) PortalHalf(x, y, scale);
    auto* lower = new (std::nothrow) PortalHalf(x, y, scale);
    upperHalfId = upper ? upper->id : -1;
    lowerHalfId = lower ? lower->id : -1;
}

// The type is checked before the cast, so an id that leads to another kind of object gives null.
PortalHalf* BirdPortal::Half(int32_t halfId) const
{
    GameObject* o = Find(halfId);
    return o && o->type == uint16_t(ObjectType::PortalHalf) ? static_cast<PortalHalf*>(o) : nullptr;
}

// A positive step parts the halves, the upper one up and the lower one down; a negative step
// brings them together. The gap changes by twice the step.
void BirdPortal::MoveHalves(int32_t step)
{
    if (PortalHalf* upper = Half(upperHalfId)) {
        upper->y -= step;
    }
    if (PortalHalf* lower = Half(lowerHalfId)) {
        lower->y += step;
    }
}

bool BirdPortal::UpperOnLastFrame() const
{
    PortalHalf* upper = Half(upperHalfId);
    // Without its upper half the portal goes on as if it had opened.
    return !upper || (upper->anim.state & AnimState::LastFrame);
}

void BirdPortal::OpenHalves()
{
    for (int32_t halfId : {upperHalfId, lowerHalfId}) {
        if (PortalHalf* half = Half(halfId)) {
            half->anim.SetAnimation(kPortalHalfOpenSet, nullptr);
        }
    }
}

void BirdPortal::KillHalves()
{
    Kill(&upperHalfId);
    Kill(&lowerHalfId);
}

void BirdPortal::KillBirds()
{
    for (int32_t& birdId : birdIds) {
        Kill(&birdId);
    }
    birdsMade = 0;
}

// These birds are not kept by id, so they are found by type in the object list. That takes in the
// birds of other portals too.
void BirdPortal::KillPortalBirds()
{
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o->type == uint16_t(ObjectType::PortalBird)) {
            o->flags |= ObjectFlag::Dead;
        }
    }
}

void BirdPortal::KillDigit()
{
    Kill(&digitId);
}

// Keeps to one hum at a time: while humVoices is set a further call does nothing, so StopHum has
// to clear it before the hum can start again.
void BirdPortal::StartHum(int16_t volume, int16_t atSide)
{
    if (humVoices) {
        return;
    }
    humVoices = volume == 0 ? Sfx_Play(kHum, 0, scale) : Sfx_PlayAtSide(kHum, volume, atSide, scale);
}

void BirdPortal::StopHum()
{
    if (humVoices) {
        Sound_StopVoices(humVoices);
        humVoices = 0;
    }
}

void BirdPortal::SilenceSounds()
{
    StopHum();
}

// Needs the lower half for its position and the loaded art; without either, no bird comes and the
// portal carries on.
void BirdPortal::SpawnPortalBird()
{
    PortalHalf* lower = Half(lowerHalfId);
    ResourceHandle art = ResourceHeap_Find(kAnim, kPortalBirdAnim, 1, 0);
    if (!lower || !art) {
        return;
    }
    auto* bird = new (std::nothrow) EffectAnimation(lower->x, lower->y + Scaled(10, scale), kPortalBirdSet, 32, 69, art);
    if (!bird || bird->Has(ObjectFlag::ConstructionFailed)) {
        return;
    }
    // Replaces the type set by the effect's constructor, because KillPortalBirds looks for this
    // one.
    bird->type = uint16_t(ObjectType::PortalBird);
    bird->anim.blendMode = 1;
    bird->renderFlags &= ~kRenderTintByShadowZones;
    bird->scale = scale;
    // Birds made on odd frames start on the last picture and play backwards, so that they do not
    // all look alike.
    if (gFrameCounter & 1) {
        bird->anim.SetFrame(int16_t(bird->anim.GetFrameCount() - 1));
        bird->anim.state |= AnimState::Reverse;
    }
    if (gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y)) == 0) {
        Sfx_PlayPitched(kPortalBirdSound, 50, 2400, scale);
    }
}

// Releases seven birds, powerUpBirds going from 0 to 7, with random pauses between them. The
// update after the seventh moves on to GrantPower with a wait of 20 frames. While there is no hero
// the count stands still.
void BirdPortal::PowerUpStep()
{
    Kiv* hero = Hero();
    if (powerUpBirds > 6) {
        SetState(S::GrantPower);
        timer = gFrameCounter + 20;
        return;
    }
    if (!Reached() || !hero) {
        return;
    }
    timer = gFrameCounter + Math_Random(4, 12);
    // The birds start 16 scaled units from the centre on the near side, opposite the far side that
    // the side field names, at a random height within 32 scaled units.
    const int32_t bx = side ? x + Scaled(16, scale) : x - Scaled(16, scale);
    const int32_t by = y + Math_Random(int16_t(-Whole(Scaled(32, scale))), int16_t(Whole(Scaled(32, scale)))) * kFixedOne;
    if (Bird* bird = Bird::BirdAtPoint(kBirdSet, 41, 20, int16_t(kBirdAnim), bx, by, scale)) {
        bird->FlyTo(hero->x, hero->y + Math_Random(-36, 4) * kFixedOne);
    }
    Sfx_Play(kChirp, 70, scale);
    // True for the sixth bird only. The swarm is then aimed at the hero and its id dropped without
    // killing it, so it lives on by itself.
    if (powerUpBirds++ == 5) {
        if (GameObject* swarm = Find(swarmId); swarm && gMechanismLinks.retargetSwarm) {
            gMechanismLinks.retargetSwarm(swarm, Fx16(hero->x),
                                          Fx16(hero->y - Math_FixedMul(38 * kFixedOne, hero->scale)), hero->scale, hero);
        }
        swarmId = -1;
    }
}

int16_t BirdPortal::OpenEdges(int16_t requireOpen)
{
    if (requireOpen && state != int16_t(S::Open)) {
        return 0;
    }
    // Clips are made only when neither exists, so repeated calls do not pile them up.
    if (edgeIds[0] == -1 && edgeIds[1] == -1) {
        // 23 world units cover 40 screen columns, and the added 11 rounds to the nearest: 184
        // units from the camera's left give 7371 / 23 = 320.
        const int16_t screenX = int16_t(((Whole(x) - Whole(gMapManager.cameraX)) * 40 + 11) / 23);
        const bool full = scale == kFixedOne;
        // The first clip covers the far side of the portal, from its column to the screen's edge;
        // the second covers the whole screen. Their layers, 29 and 31 or 10 and 12, lie on either
        // side of the hero's 30 or 11 at an exit.
        const ClipPoint from = side ? ClipPoint{0, 0} : ClipPoint{screenX, 0};
        const ClipPoint to = side ? ClipPoint{screenX, 240} : ClipPoint{640, 240};
        auto* beyond = new (std::nothrow) ClipRect(from, to, int16_t(full ? 29 : 10));
        auto* whole = new (std::nothrow) ClipRect(ClipPoint{0, 0}, ClipPoint{640, 240}, int16_t(full ? 31 : 12));
        edgeIds[0] = beyond ? beyond->id : -1;
        edgeIds[1] = whole ? whole->id : -1;
    }
    return 1;
}

void BirdPortal::RemoveEdges()
{
    Kill(&edgeIds[0]);
    Kill(&edgeIds[1]);
}

// Without a hero the state stays unchanged. A power portal whose count has reached zero starts its
// power-up; all others start closing.
void BirdPortal::Begin(int16_t withSound)
{
    Kiv* hero = Hero();
    if (!hero) {
        return;
    }
    if (kind == 2 && counter <= 0) {
        Sound_PlaySequenceStereo(SeqId::Positive9, 1, 127, 127);
        SetState(S::PowerUp);
        timer = gFrameCounter + 12;
        // Must go back to 0 here, as PowerUpStep counts its birds from it.
        powerUpBirds = 0;
        if (gMechanismLinks.sparkleSwarm) {
            GameObject* swarm = gMechanismLinks.sparkleSwarm(
                Fx16(hero->x), Fx16(hero->y - Math_FixedMul(38 * kFixedOne, hero->scale)), hero->scale, 0);
            swarmId = swarm ? swarm->id : -1;
        }
        AnswerChant(1);
    } else {
        SetState(S::Closing);
        if (kind != 0) {
            AnswerChant(0);
        }
    }
    if (withSound) {
        Sfx_PlayPitched(SfxId::MenuTick, 70, -1600, scale);
    }
}

// Takes over the exit's side, scale and position, so everything made afterwards fits the new
// place. The current map must already be the destination, because the record is looked for in its
// current camera.
int16_t BirdPortal::PlaceAtExit()
{
    level = gMapManager.level;
    path = gMapManager.path;
    MapRecord exit = gPathData ? gPathData->FindRecordOfTypeInCamera(MapRecordType::BirdPortalExit, 0) : nullptr;
    if (!exit) {
        return 0;
    }
    const MapRect rect = exit.rect();
    const BirdPortalExitRecord f = RecordLayout_Read<BirdPortalExitRecord>(exit);
    side = f.side;
    scale = f.scale == 1 ? kFixedOne / 2 : kFixedOne;
    // Accepts a collision line of any kind, unlike the constructor, which picks the mask by scale.
    floorY = FloorAcross(rect, 0xFFFFFFFFu);
    x = (rect.left + (rect.right - rect.left) / 2) * kFixedOne;
    y = floorY - Scaled(kFloorToCentre, scale);
    if (Kiv* hero = Hero()) {
        const bool full = scale == kFixedOne;
        hero->anim.layer = full ? 30 : 11;
        hero->layer = full ? 1 : 0;
        hero->scale = scale;
        hero->level = gMapManager.level;
        hero->path = gMapManager.path;
    }
    // The halves are left to the next Update, which makes them at the position set above.
    SetState(S::ArrivalStart);
    return 1;
}

void BirdPortal::Close()
{
    SetState(S::CloseWait);
    timer = gFrameCounter + 30;
}

// A movie number above 0 selects transition 5 and is passed on; otherwise both the transition and
// the movie are 0.
void BirdPortal::GetDestination(int16_t* toLevel, int16_t* toPath, int16_t* toCamera, int16_t* transitionKind,
                                int16_t* movie)
{
    *toLevel = destinationLevel;
    *toPath = destinationPath;
    *toCamera = destinationCamera;
    *transitionKind = movieId > 0 ? 5 : 0;
    *movie = movieId > 0 ? movieId : 0;
}

// A portal lives through the change only between Gather and Arrived, and only if the level and
// path stay the same or a departed travel portal reaches its own destination. Otherwise its halves
// and edges are marked dead at once.
void BirdPortal::OnCameraChange()
{
    const bool between = state >= int16_t(S::Gather) && state <= int16_t(S::Arrived);
    const bool staying = gMapManager.nextLevel == gMapManager.level && gMapManager.nextPath == gMapManager.path;
    const bool toDestination = kind == 0 && state == int16_t(S::Departed) &&
                               gMapManager.nextLevel == destinationLevel && gMapManager.nextPath == destinationPath;
    if (!between || !(staying || toDestination)) {
        flags |= ObjectFlag::Dead;
        KillHalves();
        RemoveEdges();
        return;
    }
    // The side of the sound may differ under the new camera; Update starts the hum afresh if the
    // state calls for it.
    StopHum();
}

void BirdPortal_Create(MapRecord record, MapRecordId id)
{
    new (std::nothrow) BirdPortal(record, id);
}

// The buffer must hold kBirdPortalRecordSize bytes. It is cleared first, so bytes the layout
// leaves out are written as 0.
int32_t BirdPortal::WriteSaveRecord(uint8_t* b)
{
    std::fill_n(b, kBirdPortalRecordSize, uint8_t(0));
    BirdPortalSaveRecord r;
    r.type = uint16_t(ObjectType::BirdPortal);
    r.state = uint8_t(state);
    // Saves the charges used, not those left: a record with 5 and a counter of 3 saves 2, and
    // loading takes 2 from the record's 5 again.
    r.used = uint8_t(recordCounter - counter);
    r.recordId = int32_t(recordId);
    SaveLayout_Write(r, b);
    return kBirdPortalRecordSize;
}

// Birds in flight and half-played animations are not saved, so a state is rounded to the nearest
// one that can be set up directly. Saved states outside both ranges leave the new portal in Start,
// with its birds perched again.
void BirdPortal::ResumeAt(BirdPortalState saved)
{
    if (saved >= S::Gather && saved <= S::Open) {
        SetState(S::Open);
    } else if (saved >= S::PowerUp && saved <= S::GrantPower) {
        SetState(S::GrantPower);
        timer = gFrameCounter + 20;
    } else {
        return;
    }
    MakeHalves();
    OpenHalves();
    // Parts the halves in one go by 45 units, close to the 45.5 they travel when opening step by
    // step.
    MoveHalves(Scaled(45, scale));
}

namespace {

// Waits until the loader is idle, so the animation can be used as soon as this returns. Without a
// loader nothing is requested.
void LoadIfMissing(const char* file, uint32_t id)
{
    if (ResourceHeap_Find(kAnim, id, 0, 0) || !gResourceLoader) {
        return;
    }
    gResourceLoader->RequestFile(file, nullptr, 0, nullptr, 0);
    gResourceLoader->WaitUntilIdle(0);
}

} // namespace

int32_t BirdPortal_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kBirdPortalRecordSize)) {
        return kBirdPortalRecordSize;
    }
    const BirdPortalSaveRecord s = SaveLayout_Read<BirdPortalSaveRecord>(b);
    // The state is checked against the last enumerator before it is cast to the enum.
    if (s.type != uint16_t(ObjectType::BirdPortal) || s.state > uint8_t(S::Fading)) {
        return kBirdPortalRecordSize;
    }
    const MapRecordId id = MapRecordId(uint32_t(s.recordId));
    const MapRecord record = gPathData && gPathData->IsBound() ? gPathData->RecordFromId(id) : MapRecord();
    if (!record || record.type() != MapRecordType::BirdPortal) {
        return kBirdPortalRecordSize;
    }
    // Must come before the portal is made, since its constructor attaches these animations.
    LoadIfMissing("PORTAL.BND", kPortalBirdAnim);
    if (RecordLayout_Read<BirdPortalRecord>(record).kind == 2) {
        LoadIfMissing("SPLINE.BAN", 355);
        LoadIfMissing("VANTPORT.BND", 117);
    }
    auto* portal = new (std::nothrow) BirdPortal(record, id);
    if (!portal || portal->Has(ObjectFlag::ConstructionFailed)) {
        return kBirdPortalRecordSize;
    }
    portal->updateDelay = 1;
    // Only counter is lowered; recordCounter keeps the record's value, so the next save still
    // counts all charges used.
    portal->counter = int16_t(portal->counter - s.used);
    portal->ResumeAt(S(s.state));
    return kBirdPortalRecordSize;
}
