// The sound layer's calls into the hero, through his resource slots.
#include "engine/sound/SoundCalls.h"

#include "engine/core/GameObject.h"
#include "engine/resources/ResourceHeap.h"

namespace {

constexpr uint32_t kTypeAnim = ResourceType_Make("Anim");
constexpr uint32_t kBasicAnimId = 10;
constexpr const char* kBasicAnimFile = "KIVBSIC.BAN";

} // namespace

bool SoundCall_FreeHeroBasicAnims()
{
    GameObject* hero = Hero_Object();
    if (!hero || hero->resources.count == 0 || !hero->resources.items[0]) {
        return false;
    }
    ResourceHeap_Release(static_cast<ResourceHandle>(hero->resources.items[0]));
    hero->resources.items[0] = nullptr;
    return true;
}

void SoundCall_ReloadHeroBasicAnims()
{
    GameObject* hero = Hero_Object();
    // A slot that holds something was not freed: taking another reference would keep it for ever.
    if (!hero || hero->resources.count == 0 || hero->resources.items[0]) {
        return;
    }
    ResourceHandle anims = ResourceHeap_Find(kTypeAnim, kBasicAnimId, 1, 0);
    if (!anims) {
        ResourceHeap_LoadFile(kBasicAnimFile, nullptr);
        anims = ResourceHeap_Find(kTypeAnim, kBasicAnimId, 1, 0);
    }
    hero->resources.items[0] = anims;
}
