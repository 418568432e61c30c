/*
 * Plays out one request at a time from the grenade machine, either a click or a throw, and returns
 * to rest. A refusal waits a few frames and clicks; a throw waits as long, swings the arm and
 * releases the grenade when the swing's animation has ended. Requests are accepted only at rest,
 * so using the machine repeatedly can't restart the wait or queue a second batch.
 */
#include "mechanisms/GrenadeMachineNozzle.h"

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "hero/items/Grenade.h"
#include "hero/items/ThrowableInventory.h"

#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kRestSet = 3700;
constexpr int32_t kSwingSet = 3672;
constexpr int16_t kPrimeFrames = 10;

} // namespace

GrenadeMachineNozzle::GrenadeMachineNozzle(int32_t atX, int32_t atY, int32_t atScale, int16_t count_)
    : AnimatedObject(0)
{
    ResourceHandle art = AttachResource(kAnim, 6009);
    if (!InitAnimation(kRestSet, 67, 36, art, 1, 1)) {
        return;
    }
    anim.flags &= uint16_t(~AnimFlag::SemiTransparent);
    renderFlags = int16_t(renderFlags & ~kRenderTintByShadowZones);
    scale = atScale;
    layer = scale == kFixedOne ? 1 : 0;
    x = atX;
    y = atY;
    count = count_;
    state = NozzleState::Idle;
}

void GrenadeMachineNozzle::StartThrow()
{
    if (state == NozzleState::Idle) {
        state = NozzleState::Priming;
        // The wait ends on the first update past this frame: started at frame 200 the timer is
        // 210, and the swing begins at 211.
        timer = gFrameCounter + kPrimeFrames;
    }
}

void GrenadeMachineNozzle::StartRefuse()
{
    if (state == NozzleState::Idle) {
        state = NozzleState::Refusing;
        timer = gFrameCounter + kPrimeFrames;
    }
}

void GrenadeMachineNozzle::Update()
{
    switch (state) {
    case NozzleState::Refusing:
        if (gFrameCounter > timer) {
            Sfx_PlayPitched(4, 60, -1800, scale);
            state = NozzleState::Idle;
        }
        break;
    case NozzleState::Priming:
        if (gFrameCounter > timer) {
            state = NozzleState::Swinging;
            anim.SetAnimation(kSwingSet, nullptr);
        }
        break;
    case NozzleState::Swinging: {
        // The grenade must not leave before the arm has finished its swing.
        if (!(anim.flags & AnimFlag::Ended)) {
            break;
        }
        Sfx_PlayPitched(SfxId::Swipe, 127, -900, scale);
        if (ThrowableInventory* inventory = ThrowableInventory_Get()) {
            // The inventory gets the whole count now, although only one grenade object is thrown;
            // that object is given the same count.
            inventory->Add(count);
        }
        const bool mirrored = FacesLeft();
        // The release point is 6 units ahead of and above the nozzle at full scale, 3 at half.
        const int32_t ahead = Math_FixedMul(6 * kFixedOne, scale);
        auto* grenade = static_cast<Grenade*>(Throwable_Made(new (std::nothrow) Grenade(
            mirrored ? x - ahead : x + ahead, y - ahead, count, 0, 0, nullptr)));
        if (grenade) {
            // At the machine's scale and layer, so that a half-scale machine's grenade meets its own floors.
            grenade->scale = scale;
            grenade->layer = layer;
            grenade->anim.layer = int16_t(scale == kFixedOne ? 27 : 8);
            // In 16.16 this is 0.75 sideways, negative when the nozzle faces left, and 3 for the
            // second value.
            grenade->Throw(mirrored ? -0xC000 : 0xC000, 0x30000);
        }
        anim.SetAnimation(kRestSet, nullptr);
        state = NozzleState::Idle;
        break;
    }
    default: break;
    }
}
