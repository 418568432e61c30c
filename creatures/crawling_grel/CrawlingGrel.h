// A crawling guard: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class CrawlingGrel : public MapRecordObject
{
public:
    CrawlingGrel(MapRecord record, MapRecordId id);
};
