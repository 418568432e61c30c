// The big and small blast: damage boxes on frames 0, 2, 4 and 6, debris and flashes on frames 3, 4 and 8, a
// shrinking tail, and the sleeping guard it wakes for good; the shared position-and-scale blast hurt.
#include "mechanisms/Explosion.h"

#include "effects/DebrisBurst.h"
#include "effects/EffectAnimation.h"
#include "effects/ScreenFlash.h"
#include "effects/ScreenShake.h"
#include "engine/core/Creature.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/sound/AmbientSounds.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/PathData.h"
#include "mechanisms/MechanismLinks.h"

#include <algorithm>
#include <new>

// While this is nonzero, a new blast passes 0 instead of 1 as the first argument of its screen
// shake.
int16_t gRockFallActive = 0;
// Starts zeroed, so a link such as gibs must be tested before it is called.
MechanismLinks gMechanismLinks{};

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
// Scale lost per update once the frame index passes 9: about 0.2 for the big blast and 0.066 for
// the small one. A big blast drawn at 2.0 would be close to zero after ten such updates.
constexpr int32_t kBigShrink = 0x3333;
constexpr int32_t kSmallShrink = 0x10E5;
constexpr int32_t kGibsOffset = 656;
constexpr uint32_t kSleepingGuardMode = 18; // byte offset of a Grel record's start behaviour
constexpr int16_t kSleeping = 2;

struct Span
{
    int32_t minX, minY, maxX, maxY;
};

Span Around(const AnimatedObject& source, BlastBox box)
{
    // The minimum and maximum let a box name its corners in either order. Corners -10, -10 and 10,
    // 10 around a source at 200, 100 give 190 to 210 and 90 to 110.
    const int32_t wx = Whole(source.x), wy = Whole(source.y);
    return Span{std::min(box.x1, box.x2) + wx, std::min(box.y1, box.y2) + wy, std::max(box.x1, box.x2) + wx,
                std::max(box.y1, box.y2) + wy};
}

template <class Fn> void ForEachCreature(Fn&& fn)
{
    // The count is read again on each pass, so a change that the callback makes to it is noticed.
    // An empty entry ends the walk.
    for (int16_t i = 0; gCreatureList && i < gCreatureList->count; ++i) {
        auto* object = static_cast<GameObject*>(gCreatureList->items[i]);
        if (!object) {
            break;
        }
        if (object->Has(ObjectFlag::IsCreature)) {
            fn(static_cast<Creature*>(object));
        }
    }
}

void Flash(int16_t blendMode)
{
    new (std::nothrow) ScreenFlash(39, 255, 255, 255, 1, blendMode, 1);
}

} // namespace

Explosion::Explosion(int32_t x_, int32_t y_, int32_t scale_, uint16_t small_) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::Explosion);
    flags |= ObjectFlag::UpdateEnabled;
    x = x_;
    y = y_;
    small = small_;
    baseScale = scale_;
    // Only the damage boxes shrink with blastScale; the layer, drawn size and debris still go by
    // baseScale.
    blastScale = small ? scale_ / 2 : scale_;
    const BlastArt& art = small ? kSmallBlastArt : kBigBlastArt;
    // Set up at full scale: the ordering-table layer stays the foreground's whatever the blast's scale.
    if (!InitAnimation(art.frameTable, art.width, art.height, AttachResource(kAnim, art.animId), 1, 1)) {
        return;
    }
    scale = baseScale * 2;
    layer = baseScale == kFixedOne ? 1 : 0;
    renderFlags &= ~kRenderTintByShadowZones;
    anim.state &= uint16_t(~AnimState::LastFrame);
    anim.blendMode = 1;

    new (std::nothrow) ScreenShake(gRockFallActive == 0 ? 1 : 0, small ? 1 : 0);
    // The first damage falls during construction. The layer must be set by now, because
    // DamageInBox spares creatures on another layer.
    DamageInBox(Scaled(10, 10, 10));
    Sound_PlaySequence(SeqId::GrelBomb, 1, 1);
}

BlastBox Explosion::Scaled(int16_t halfWidth, int16_t up, int16_t down) const
{
    // Scales whole units through 16.16 and back. A small blast of base scale 1.0 has blastScale
    // 0.5, so 20, 20, 10 becomes a box from -10, -10 to 10, 5; up is negative.
    auto s = [this](int32_t v) { return int16_t(Math_FixedMul(v * kFixedOne, blastScale) / kFixedOne); };
    return BlastBox{s(-halfWidth), s(-up), s(halfWidth), s(down)};
}

void Explosion::Debris()
{
    if (small) {
        new (std::nothrow) DebrisBurst(x, y, 6, baseScale, DebrisKind::OrangeSparks, 11);
    } else {
        new (std::nothrow) DebrisBurst(x, y, 20, baseScale, DebrisKind::OrangeSparks, 13);
    }
}

void Explosion::OneShotCopy()
{
    const BlastArt& art = small ? kSmallBlastArt : kBigBlastArt;
    ResourceHandle handle = ResourceHeap_Find(kAnim, art.animId, 1, 0);
    // Without the art in the heap there is no copy, and the blast itself carries on.
    if (!handle) {
        return;
    }
    auto* copy = new (std::nothrow) EffectAnimation(x, y, art.frameTable, art.width, art.height, handle);
    if (!copy) {
        return;
    }
    if (copy->Has(ObjectFlag::ConstructionFailed)) {
        copy->flags |= ObjectFlag::Dead;
        return;
    }
    copy->anim.flags &= uint16_t(~AnimFlag::FlipX);
    copy->renderFlags &= ~kRenderTintByShadowZones;
    copy->anim.blendMode = 1;
    // A blast of base scale 1.0 is drawn at 2.0, which makes the copy 0.5.
    copy->scale = scale / 4;
}

void Explosion::Update()
{
    // Posted again on each update for as long as the blast lives, not just when it starts.
    EventBoard_Post(Event::ShotOrExplosion, this);
    EventBoard_Post(Event::Scare, this);
    EventBoard_Post(Event::SuspiciousNoise, this);
    // The boxes grow as the animation advances: 20, 38, then 60 units to either side before
    // scaling. A creature near the middle can therefore be hurt by several of them.
    switch (anim.frameIndex) {
    case 1:
        OneShotCopy();
        break;
    case 2:
        DamageInBox(Scaled(20, 20, 10));
        break;
    case 3:
    case 8:
        Debris();
        Flash(3);
        break;
    case 4:
        Flash(1);
        DamageInBox(Scaled(38, 38, 19));
        break;
    case 6:
        DamageInBox(Scaled(60, 60, 30));
        break;
    default:
        break;
    }
    if (anim.frameIndex > 9) {
        scale -= small ? kSmallShrink : kBigShrink;
    }
    if (anim.flags & AnimFlag::Ended) {
        flags |= ObjectFlag::Dead;
    }
}

void Explosion::OnCameraChange()
{
    // A camera change inside the same area lets the blast play on.
    if (gMapManager.GetNextAreaId() != gMapManager.areaId) {
        flags |= ObjectFlag::Dead;
    }
}

void Explosion::DamageInBox(BlastBox box)
{
    const Span s = Around(*this, box);
    ForEachCreature([&](Creature* creature) {
        const ObjectBox b = creature->GetBoundingBox(1);
        // Boxes that merely touch count as hit, since only a clear gap on some side rules a
        // creature out.
        if (b.left > s.maxX || b.right < s.minX || b.bottom < s.minY || b.top > s.maxY) {
            return;
        }
        if (creature->layer != layer) {
            return;
        }
        creature->TakeDamage(this);
    });

    // A sleeping guard not made yet is never made: its body parts fly from beside the blast instead.
    if (!gPathData || !gPathData->IsBound()) {
        return;
    }
    MapRecord guard =
        gPathData->FindRecordOfTypeAt(Units(s.minX), Units(s.minY), Units(s.maxX), Units(s.maxY), MapRecordType::Grel);
    // Done covers guards already dealt with. It also keeps the later, larger boxes of this blast
    // from handling the same guard twice.
    if (!guard || guard.Has(MapRecordFlag::Done) || guard.S16(kSleepingGuardMode) != kSleeping) {
        return;
    }
    guard.SetFlags(uint8_t(guard.flags() | MapRecordFlag::Done));
    const MapRect r = guard.rect();
    const int16_t side =
        gMapManager.DirectionOfPoint(gMapManager.level, gMapManager.path, Fx16(Units(r.left)), Fx16(Units(r.top)));
    if (gMechanismLinks.gibs && (side == 3 || side == 4)) {
        // Side 3 puts the body parts 656 units to the right of the blast and side 4 as far to the
        // left. On other sides none fly, though the guard is still marked and the ambient sound
        // stopped.
        const int32_t dx = (side == 3 ? kGibsOffset : -kGibsOffset) * kFixedOne;
        gMechanismLinks.gibs(1, Fx16(x + dx), Fx16(y), 0, 0, kFixedOne, 0);
    }
    AmbientSounds_Stop(side, 0);
}

void Blast_DamageCreaturesInRect(AnimatedObject* source, BlastBox box)
{
    if (!source) {
        return;
    }
    const Span s = Around(*source, box);
    ForEachCreature([&](Creature* creature) {
        // Tests the creature's own point, not its bounding box, so a body that just reaches into
        // the rectangle is not hurt.
        const int32_t wx = Whole(creature->x), wy = Whole(creature->y);
        if (wx < s.minX || wx > s.maxX || wy < s.minY || wy > s.maxY) {
            return;
        }
        // Scales take the place of a layer test. 0x2C000 is 2.75, so a creature at 1.0 is hurt by
        // a source whose scale is exactly 2.75, and one at 0.5 by a source at 1.375.
        if (Math_FixedMul(creature->scale, 0x2C000) != source->scale) {
            return;
        }
        creature->TakeDamage(source);
    });
}
