// Calls of the game state into the hero and the alarms, which are linked in later. Each body is the least the
// ending selector needs until then; a test can set what they answer.
#pragma once

#include <cstdint>

// Kiv::portalId of gHero: the bird portal he is jumping into; -1 without a hero or portal.
int32_t GameCall_HeroPortalId();
void GameCall_SetHeroPortalId(int32_t id);
// gActiveAlarmId: the object id of the alarm that owns the screen, -1 when none.
int32_t GameCall_ActiveAlarmId();
void GameCall_SetActiveAlarmId(int32_t id);
