// The Plimp: crawling, pausing, turning, the squash by footsteps or a Skellion, and its quick-save record.
#include "creatures/plimp/Plimp.h"

#include "PSXEmu/ByteReader.h"
#include "effects/BloodSpray.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CreatureShadow.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/Sound.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Footsteps.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/PlimpRecord.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kRestoreReach = 0x30000000;

// {level, red, green, blue}: alike on every level.
constexpr uint8_t kPlimpTint[] = {255, 102, 127, 118};

constexpr int32_t kFixed(int32_t units)
{
    return units * kFixedOne;
}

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
        x = kFixed((r.left + r.right) / 2);
        y = kFixed(r.top);
    }
    recordId = int32_t(recordId_);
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
    crawlCounter = crawlBase = fields.crawlBase;
    SetTintForLevel(kPlimpTint, gMapManager.level);
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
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
        if (LastFrame()) {
            flags |= ObjectFlag::Dead;
        }
        break;
    }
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
    if (squashSwitch >= 2) {
        SwitchTable_Add(squashSwitch, 1);
    }
}

int16_t Plimp::TakeDamage(GameObject* attacker)
{
    if (!attacker || attacker->type != uint16_t(ObjectType::Skellion) || state == PlimpState::Squashed) {
        return 0;
    }
    Squash();
    return 1;
}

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
        const bool left = (plimpFlags & PlimpFlag::MovingLeft) != 0;
        if (r.type() == MapRecordType::BoundLeft && left) {
            TurnTo(false);
        } else if (r.type() == MapRecordType::BoundRight && !left) {
            TurnTo(true);
        }
    }
    const bool left = (plimpFlags & PlimpFlag::MovingLeft) != 0;
    const int32_t height = Math_FixedMul(kFixed(8), ownScale), ahead = Math_FixedMul(kFixed(6), ownScale);
    if (IsWallAhead(height, left ? -ahead : ahead) || IsGapAhead(left ? 1 : 0, 1)) {
        TurnTo(!left);
    }
}

int32_t Plimp::WriteSaveRecord(uint8_t* b)
{
    // A spawner's Plimp has no record to be rebuilt from.
    if ((creatureFlags & CreatureFlag::Dead) || recordId == -1) {
        return 0;
    }
    StoreLE16(b, uint16_t(ObjectType::Plimp));
    StoreLE32(b + 4, uint32_t(x));
    StoreLE32(b + 8, uint32_t(y));
    StoreLE32(b + 12, uint32_t(vx));
    StoreLE32(b + 16, uint32_t(ownScale));
    StoreLE16(b + 20, FacesLeft() ? 1 : 0);
    StoreLE16(b + 22, uint16_t(currentMotion));
    StoreLE16(b + 24, uint16_t(anim.frameIndex));
    StoreLE16(b + 26, anim.delayCount);
    b[28] = (anim.flags & AnimFlag::Visible) ? 1 : 0;
    b[29] = Has(ObjectFlag::Drawable) ? 1 : 0;
    StoreLE32(b + 32, uint32_t(anim.animSetOffset));
    StoreLE32(b + 36, uint32_t(recordId));
    StoreLE16(b + 40, uint16_t(state));
    const uint16_t kept = uint16_t(LoadLE16(b + 42) & ~3u);
    StoreLE16(b + 42, uint16_t(kept | (plimpFlags & 3u)));
    return kPlimpSaveRecordSize;
}

int32_t Plimp_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kPlimpSaveRecordSize)) {
        return kPlimpSaveRecordSize;
    }
    const auto id = MapRecordId(LoadLE32(b + 36));
    const MapRecord record = gPathData && gPathData->IsBound() ? gPathData->RecordFromId(id) : MapRecord();
    const int32_t set = int32_t(LoadLE32(b + 32));
    const int16_t state = int16_t(LoadLE16(b + 40));
    if (!record || record.type() != MapRecordType::Plimp ||
        (set != kPlimpCrawlSet && set != kPlimpPauseSet && set != kPlimpSquashedSet) || state < PlimpState::Crawl ||
        state > PlimpState::Squashed) {
        return kPlimpSaveRecordSize;
    }
    if (!ResourceHeap_Find(kAnim, kPlimpAnimId, 0, 0) && gResourceLoader) {
        gResourceLoader->RequestFile(kPlimpFile, nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
    }
    auto* p = new (std::nothrow) Plimp(record, id);
    if (!p) {
        return kPlimpSaveRecordSize;
    }
    p->x = std::clamp(int32_t(LoadLE32(b + 4)), -kRestoreReach, kRestoreReach);
    p->y = std::clamp(int32_t(LoadLE32(b + 8)), -kRestoreReach, kRestoreReach);
    p->vx = std::clamp(int32_t(LoadLE32(b + 12)), -kFixedOne, kFixedOne);
    SpriteAnim& anim = p->anim;
    anim.SetAnimation(set, nullptr);
    const int16_t frames = int16_t(anim.GetFrameCount());
    anim.SetFrame(std::clamp<int16_t>(int16_t(LoadLE16(b + 24)), 0, int16_t(frames > 0 ? frames - 1 : 0)));
    anim.delayCount = LoadLE16(b + 26);
    anim.flags = uint16_t(LoadLE16(b + 20) ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    p->flags = uint16_t(b[29] ? p->flags | ObjectFlag::Drawable : p->flags & ~ObjectFlag::Drawable);
    anim.flags = uint16_t(b[28] ? anim.flags | AnimFlag::Visible : anim.flags & ~AnimFlag::Visible);
    if (frames > 0 && anim.frameIndex == frames - 1) {
        anim.state |= AnimState::LastFrame;
    }
    p->state = state;
    p->plimpFlags = uint16_t((p->plimpFlags & ~3u) | (LoadLE16(b + 42) & 3u));
    return kPlimpSaveRecordSize;
}
