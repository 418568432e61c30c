// Fills the engine's service tables (engine/services/) with the classes of the subsystems above it.
#pragma once

void ServiceBindings_Install();
// The worker's links alone (part of the whole install).
void ServiceBindings_InstallTessukLinks();
// The beast's links to the web strand and the climbable web (part of the whole install).
void ServiceBindings_InstallSkellionLinks();
