// Sparkle swarms: a sparkle every fourth update up to 16, then circling until the owner retargets or disperses
// them; the swarm ends once every sparkle is out.
#include "effects/SparkleSwarm.h"

#include <new>

SparkleSwarm::SparkleSwarm(int32_t x_, int32_t y_, int32_t scale_, int16_t variant_) : GameObject(1, 0)
{
    type = uint16_t(ObjectType::None);
    variant = variant_;
    x = x_;
    y = y_;
    scale = scale_;
    onDrawList_ = gDrawList && gDrawList->Push(this);
    if (onDrawList_) {
        flags |= ObjectFlag::Drawable;
    } else {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
    }
}

SparkleSwarm::~SparkleSwarm()
{
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
    for (Sparkle*& s : sparkles) {
        delete s;
        s = nullptr;
    }
}

void SparkleSwarm::Update()
{
    if (state == Adding) {
        if (tick % 4 == 0 && count < kMaxSparkles) {
            // A sparkle that cannot be had is skipped; the count goes on so the swarm still fills.
            sparkles[count++] = new (std::nothrow) Sparkle(x, y, scale, variant);
        }
        if (count >= kMaxSparkles) {
            state = Full;
        }
    } else if (state == Finishing) {
        bool allOut = true;
        for (int16_t i = 0; i < count; ++i) {
            allOut = allOut && (!sparkles[i] || sparkles[i]->Finished());
        }
        if (allOut) {
            flags |= ObjectFlag::Dead;
        }
    }
    for (int16_t i = 0; i < count; ++i) {
        if (sparkles[i] && !sparkles[i]->Finished()) {
            sparkles[i]->Update();
        }
    }
    ++tick;
}

void SparkleSwarm::Render(uint32_t* orderingTable)
{
    for (int16_t i = 0; i < count; ++i) {
        if (sparkles[i] && !sparkles[i]->Finished()) {
            sparkles[i]->Render(orderingTable);
        }
    }
}

void SparkleSwarm::Retarget(int32_t x_, int32_t y_, int32_t scale_, AnimatedObject* target)
{
    for (int16_t i = 0; i < count; ++i) {
        if (sparkles[i] && !sparkles[i]->Finished()) {
            sparkles[i]->Retarget(x_, y_, scale_, target);
        }
    }
    state = Finishing;
}

void SparkleSwarm::Disperse()
{
    for (int16_t i = 0; i < count; ++i) {
        if (sparkles[i] && !sparkles[i]->Finished()) {
            sparkles[i]->Disperse();
        }
    }
    state = Finishing;
}
