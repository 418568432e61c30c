// Installs every table that knows the game's classes into the engine.
#include "game/GameInstall.h"

#include "game/MapRecordFactories.h"
#include "game/QuikSaveRestoreTable.h"
#include "game/ServiceBindings.h"

void Game_Install()
{
    MapRecordFactories_Install();
    QuikSaveRestoreTable_Install();
    ServiceBindings_Install();
}
