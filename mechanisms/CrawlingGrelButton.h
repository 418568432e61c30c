// The crawling guard button: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class CrawlingGrelButton : public MapRecordObject
{
public:
    CrawlingGrelButton(MapRecord record, MapRecordId id);
};
