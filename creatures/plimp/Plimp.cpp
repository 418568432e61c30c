// The Plimp: crawling, pausing, turning, the squash by footsteps or a Skellion, and its quick-save record.
#include "creatures/plimp/Plimp.h"
#include "creatures/plimp/PlimpSave.h"

#include "effects/BloodSpray.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CreatureShadow.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/Sound.h"
#include "engine/state/CreatureSaveHeader.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Footsteps.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/PlimpRecord.h"

#include <algorithm>
#include <new>

namespace {

// Runs a small crawler as a three-state machine and saves or rebuilds it. Update first refills the
// crawl counter and tests for footsteps, then runs the state, and looks at map records, walls and
// gaps only if the Plimp has moved. Squash is the one way into the squashed state during play,
// reached from footsteps or from TakeDamage. Its animation then ends in the Dead flag, and the
// destructor reports the squash to the map record.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
// Bound for restored coordinates. Even twice this value, 0x60000000, fits a signed 32-bit integer,
// which leaves room for adding offsets.
constexpr int32_t kRestoreReach = 0x30000000;

// {level, red, green, blue}: alike on every level.
constexpr uint8_t kPlimpTint[] = {255, 102, 127, 118};

} // namespace

Plimp::Plimp(MapRecord source, MapRecordId recordId_) : Creature(0)
{
    const ResourceHandle art = AttachResource(kAnim, kPlimpAnimId);
    InitAnimation(kPlimpCrawlSet, 46, 15, art, 1, 1);
    flags |= ObjectFlag::HitByThrowables;
    type = uint16_t(ObjectType::Plimp);
    state = PlimpState::Crawl;
    currentRecord = source;
    const PlimpRecord fields = RecordLayout_Read<PlimpRecord>(source);
    if (source) {
        const MapRect r = source.rect();
        // Starts midway across its record and at the top of it: edges 100 and 125 give 112.
        x = kFixed((r.left + r.right) / 2);
        y = kFixed(r.top);
    }
    recordId = int32_t(recordId_);
    // Scale 1 means half size on the back layer; other values mean full size on layer 1. The layer
    // also picks the line mask of the floor search below.
    if (fields.scale == 1) {
        ownScale = kFixedOne / 2;
        anim.layer = 14;
        layer = 0;
    } else {
        ownScale = kFixedOne;
        anim.layer = 33;
        layer = 1;
    }
    path = gMapManager.path;
    level = gMapManager.level;
    // The first crawl lasts exactly crawlBase updates; later ones get a random length. A base of 0
    // makes it pause at its first update.
    crawlCounter = crawlBase = fields.crawlBase;
    SetTintForLevel(kPlimpTint, gMapManager.level);
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // Looks up to 24 units down for a floor to stand on. Without a hit it stays at the top of the
    // record.
    if (gCollisionLines && gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x), Fx16(y + kFixed(24)), &line, &hx, &hy,
                                                    layer == 1 ? 1u : 16u)) {
        y = hy.raw();
    }
    if (fields.startsLeft & 1) {
        // Drawn the way it goes from the start.
        plimpFlags |= PlimpFlag::MovingLeft;
        anim.flags |= AnimFlag::FlipX;
    }
    squashSwitch = fields.squashSwitch;
    StaggerAmongSameType(int16_t(ObjectType::Plimp));
    renderFlags |= kRenderFlashBeforeMovie;
    shadow = new (std::nothrow) CreatureShadow();
}

Plimp::~Plimp()
{
    // A spawner's Plimp has -1 here and writes nothing, since the record it was made from holds
    // the spawner's count.
    if (recordId != -1) {
        MapRecord_SetState(MapRecordId(recordId), -1, 0, state == PlimpState::Squashed ? 1 : 0);
    }
}

bool Plimp::LastFrame() const
{
    return (anim.state & AnimState::LastFrame) != 0;
}

void Plimp::Update()
{
    const int32_t oldX = x;
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    // A squashed Plimp stays squashed.
    if (crawlCounter == 0 && state != PlimpState::Squashed) {
        crawlCounter = int16_t(Math_Random(crawlBase, int16_t(crawlBase + 20)));
        state = PlimpState::Pause;
        anim.SetAnimation(kPlimpPauseSet, nullptr);
    }
    if (state != PlimpState::Squashed) {
        const ObjectBox box = GetBoundingBox(1);
        const FootstepBank& steps = Footsteps_Previous();
        for (uint8_t i = 0; i < steps.count && i < kFootstepsPerFrame; ++i) {
            const FootstepPoint p = steps.points[i];
            // The box is widened by 2 at the sides and 4 above and below, with the edges left out:
            // for a box from 100 to 110, x from 99 to 111 hits. The loop stops at the first hit,
            // so one update squashes it once.
            if (box.left - 2 < p.x && p.x < box.right + 2 && box.top - 4 < p.y && p.y < box.bottom + 4) {
                Squash();
                break;
            }
        }
    }
    switch (state) {
    case PlimpState::Crawl:
        vx = (plimpFlags & PlimpFlag::MovingLeft) ? -kFixedOne : kFixedOne;
        --crawlCounter;
        // The toggle lets it step on every second update only, so a crawl of 40 updates covers 20
        // units.
        plimpFlags ^= PlimpFlag::HalfStep;
        if (plimpFlags & PlimpFlag::HalfStep) {
            x += vx;
        }
        break;
    case PlimpState::Pause:
        vx = 0;
        if (anim.frameIndex == 0 && gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
            Sfx_Play(90, 0, kFixedOne);
        }
        if (LastFrame()) {
            state = PlimpState::Crawl;
            anim.SetAnimation(kPlimpCrawlSet, nullptr);
        }
        break;
    default:
        // The squashed Plimp stays until its animation has played out.
        if (LastFrame()) {
            flags |= ObjectFlag::Dead;
        }
        break;
    }
    // Steps alone trigger this, so a Plimp that is pausing or between half steps does not turn
    // again. The call is made even when no record is found, because it also tests for walls and
    // gaps.
    if (x != oldX && gPathData && gPathData->IsBound()) {
        currentRecord = gPathData->FindRecordAt(nullptr, Fx16(x), Fx16(y), Fx16(x), Fx16(y));
        OnMapRecords(currentRecord);
    }
}

void Plimp::Squash()
{
    state = PlimpState::Squashed;
    anim.SetAnimation(kPlimpSquashedSet, nullptr);
    new (std::nothrow) BloodSpray(x, y, 0, kFixed(5), ownScale, 20);
    EventBoard_Post(Event::Scare, this);
    Sfx_Play(89, 127, ownScale);
    // Switch numbers 0 and 1 are left alone.
    if (squashSwitch >= 2) {
        SwitchTable_Add(squashSwitch, 1);
    }
}

// Only a Skellion can hurt it this way. Returns 1 when this call squashed it, and 0 for other
// attackers, for none, or if it is squashed already.
int16_t Plimp::TakeDamage(GameObject* attacker)
{
    if (!attacker || attacker->type != uint16_t(ObjectType::Skellion) || state == PlimpState::Squashed) {
        return 0;
    }
    Squash();
    return 1;
}

// Direction flag and mirrored picture change together. The crawl counter is kept: turned with 12
// updates left, it crawls those 12 after the pause.
void Plimp::TurnTo(bool left)
{
    if (left) {
        plimpFlags |= PlimpFlag::MovingLeft;
        anim.flags |= AnimFlag::FlipX;
    } else {
        plimpFlags &= uint16_t(~PlimpFlag::MovingLeft);
        anim.flags &= uint16_t(~AnimFlag::FlipX);
    }
    state = PlimpState::Pause;
    anim.SetAnimation(kPlimpPauseSet, nullptr);
}

void Plimp::OnMapRecords(MapRecord first)
{
    for (MapRecord r = first; r && gPathData; r = gPathData->FindRecordAt(r, Fx16(x), Fx16(y), Fx16(x), Fx16(y))) {
        // Read again for each record, because TurnTo may have changed the direction. A bound
        // counts only when approached from inside, so a Plimp heading away from it passes.
        const bool left = (plimpFlags & PlimpFlag::MovingLeft) != 0;
        if (r.type() == MapRecordType::BoundLeft && left) {
            TurnTo(false);
        } else if (r.type() == MapRecordType::BoundRight && !left) {
            TurnTo(true);
        }
    }
    const bool left = (plimpFlags & PlimpFlag::MovingLeft) != 0;
    // Probes 8 units up and 6 ahead at full size, 4 and 3 at half size. The direction is read
    // afresh, so after a turn at a bound the new way is probed.
    const int32_t height = Math_FixedMul(kFixed(8), ownScale), ahead = Math_FixedMul(kFixed(6), ownScale);
    if (IsWallAhead(height, left ? -ahead : ahead) || IsGapAhead(left ? 1 : 0, 1)) {
        TurnTo(!left);
    }
}

// Returns 0 and leaves the buffer alone when nothing is saved. The crawl counter is not stored, so
// a rebuilt Plimp starts again from crawlBase.
int32_t Plimp::WriteSaveRecord(uint8_t* b)
{
    // A spawner's Plimp has no record to be rebuilt from.
    if ((creatureFlags & CreatureFlag::Dead) || recordId == -1) {
        return 0;
    }
    PlimpSaveRecord r;
    r.type = uint16_t(ObjectType::Plimp);
    r.x = x;
    r.y = y;
    r.vx = vx;
    r.ownScale = ownScale;
    r.facesLeft = FacesLeft() ? 1 : 0;
    r.motion = currentMotion;
    r.frame = anim.frameIndex;
    r.delay = anim.delayCount;
    r.visible = (anim.flags & AnimFlag::Visible) ? 1 : 0;
    r.drawable = Has(ObjectFlag::Drawable) ? 1 : 0;
    r.animSet = anim.animSetOffset;
    r.recordId = recordId;
    r.state = state;
    // Reads the buffer before writing it, to carry over the bits above the lowest two.
    r.flags = uint16_t((SaveLayout_Read<PlimpSaveRecord>(b).flags & ~3u) | (plimpFlags & 3u));
    SaveLayout_Write(r, b);
    return kPlimpSaveRecordSize;
}

int32_t Plimp_Restore(const uint8_t* b, size_t size)
{
    const auto saved =
        CreatureSave_Open(b, size, kPlimpSaveRecordSize, &PlimpSaveRecord::recordId, {MapRecordType::Plimp});
    if (!saved) {
        return kPlimpSaveRecordSize;
    }
    const PlimpSaveRecord& r = saved->fields;
    const int32_t set = r.animSet;
    const int16_t state = r.state;
    // The set is an offset into the art, so only the three known ones are accepted; otherwise the
    // record is skipped and no Plimp is made.
    if ((set != kPlimpCrawlSet && set != kPlimpPauseSet && set != kPlimpSquashedSet) || state < PlimpState::Crawl ||
        state > PlimpState::Squashed) {
        return kPlimpSaveRecordSize;
    }
    // The constructor attaches this art at once, so it has to be loaded before that.
    if (!ResourceHeap_Find(kAnim, kPlimpAnimId, 0, 0) && gResourceLoader) {
        gResourceLoader->RequestFile(kPlimpFile, nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
    }
    auto* p = new (std::nothrow) Plimp(saved->record, saved->id);
    if (!p) {
        return kPlimpSaveRecordSize;
    }
    p->x = std::clamp(r.x, -kRestoreReach, kRestoreReach);
    p->y = std::clamp(r.y, -kRestoreReach, kRestoreReach);
    p->vx = std::clamp(r.vx, -kFixedOne, kFixedOne);
    SpriteAnim& anim = p->anim;
    anim.SetAnimation(set, nullptr);
    const int16_t frames = int16_t(anim.GetFrameCount());
    // Kept inside the set: with 8 frames a saved 12 becomes 7, and an empty set gives 0.
    anim.SetFrame(std::clamp<int16_t>(r.frame, 0, int16_t(frames > 0 ? frames - 1 : 0)));
    anim.delayCount = r.delay;
    anim.flags = uint16_t(r.facesLeft ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    p->flags = uint16_t(r.drawable ? p->flags | ObjectFlag::Drawable : p->flags & ~ObjectFlag::Drawable);
    anim.flags = uint16_t(r.visible ? anim.flags | AnimFlag::Visible : anim.flags & ~AnimFlag::Visible);
    // Marks the end again, so LastFrame() holds for a Plimp saved on its last frame.
    if (frames > 0 && anim.frameIndex == frames - 1) {
        anim.state |= AnimState::LastFrame;
    }
    p->state = state;
    // Replaces the direction the constructor took from the map record.
    p->plimpFlags = uint16_t((p->plimpFlags & ~3u) | (r.flags & 3u));
    return kPlimpSaveRecordSize;
}
static_assert(SaveLayout_Size<PlimpSaveRecord>() == kPlimpSaveRecordSize);
