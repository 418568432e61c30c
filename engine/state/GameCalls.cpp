// Bodies of the game state's calls into the hero (through his service table) and the alarms (a stored value
// until they exist). Without a hero the portal id is the stored one.
#include "engine/state/GameCalls.h"

#include "engine/services/HeroServices.h"

namespace {

int32_t gHeroPortalId = -1;
int32_t gAlarmId = -1;

} // namespace

int32_t GameCall_HeroPortalId()
{
    int32_t id = -1;
    if (gHeroServices.portalId && gHeroServices.portalId(&id)) {
        return id;
    }
    return gHeroPortalId;
}

void GameCall_SetHeroPortalId(int32_t id)
{
    gHeroPortalId = id;
}

int32_t GameCall_ActiveAlarmId()
{
    return gAlarmId;
}

void GameCall_SetActiveAlarmId(int32_t id)
{
    gAlarmId = id;
}
