/*
 * Places a light from a map record and lets it throw coloured spark sprays. Update chooses the
 * moment and Spark makes the spray, starting the hum if no light owns it. The two globals share
 * one hum among the lights, and StopHum acts only for its owner, so another light can claim the
 * hum with its next spray.
 */
#include "effects/SparkLight.h"

#include "effects/EffectAnimation.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/Sound.h"
#include "engine/state/Game.h"
#include "engine/world/records/SparkLightRecord.h"

SparkLight* gSparkHumOwner = nullptr;
uint32_t gSparkHumVoices = 0;

namespace {

constexpr int16_t kHumStartSfx = 82, kHumSfx = 83;
constexpr uint8_t kColours[5][3] = {{128, 128, 32}, {128, 32, 32}, {32, 128, 32}, {32, 32, 128}, {128, 128, 128}};

} // namespace

SparkLight::SparkLight(MapRecord record, MapRecordId recordId_) : GameObject(1, 0)
{
    flags |= ObjectFlag::UpdateEnabled;
    recordId = int32_t(recordId_);
    originalId = recordId;
    const SparkLightRecord r = RecordLayout_Read<SparkLightRecord>(record);
    beatPhase = Math_Random(0, 255) & 3;
    toggle = 1;
    switchId = r.switchId;
    kind = r.kind;
    const MapRect rect = record.rect();
    x = int32_t(uint32_t(int32_t(rect.left)) << 16);
    y = int32_t(uint32_t(int32_t(rect.top)) << 16);
}

SparkLight::~SparkLight()
{
    MapRecord_SetState(MapRecordId(recordId), -1, 0, 0);
    StopHum();
}

void SparkLight::StopHum()
{
    if (gSparkHumOwner != this) {
        return;
    }
    gSparkHumOwner = nullptr;
    Sound_StopVoices(gSparkHumVoices);
    gSparkHumVoices = 0;
}

void SparkLight::Spark()
{
    // Guards the five-row colour table; a kind above 4 gives neither spray nor hum.
    if (kind > 4) {
        return;
    }
    Effect_SpawnSparkSpray(x, y, kFixedOne / 2, 1, kColours[kind][0], kColours[kind][1], kColours[kind][2]);
    if (!gSparkHumOwner) {
        Sfx_Play(kHumStartSfx, 127, kFixedOne);
        gSparkHumOwner = this;
        gSparkHumVoices = Sfx_Play(kHumSfx, 127, kFixedOne);
    }
}

void SparkLight::Update()
{
    bool sparks = false;
    // With phase 3 the beat falls on frames 1, 5 and 9. Off the beat the switch test still runs,
    // and toggle limits its random draw to alternate updates.
    if (gGasReleased && (beatPhase + gFrameCounter) % 4 == 0) {
        sparks = true;
    } else if (SwitchTable_Get(switchId) && toggle && Math_Random(0, 1) == 1) {
        sparks = true;
    }
    if (sparks) {
        Spark();
    }
    toggle = int16_t(!toggle);
}
