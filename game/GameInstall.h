// The one place that joins the engine to the classes above it: record factories, the quick-load restore table and
// the engine's service tables. The program calls it once before the engine starts; so do the tests.
#pragma once

void Game_Install();
