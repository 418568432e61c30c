// The factories of every map record type, installed into the engine's factory table.
#pragma once

// Fills gMapRecordFactories: one factory per MapRecordType, doing nothing for the types without an object.
void MapRecordFactories_Install();
