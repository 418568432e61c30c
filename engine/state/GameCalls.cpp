// Bodies of the game state's calls into the hero and the alarms: stored values until those exist.
#include "engine/state/GameCalls.h"

namespace {

int32_t gHeroPortalId = -1;
int32_t gAlarmId = -1;

} // namespace

int32_t GameCall_HeroPortalId()
{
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
