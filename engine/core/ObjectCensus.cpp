#include "engine/core/ObjectCensus.h"

#include "engine/core/GameObject.h"
#include "engine/core/PtrArray.h"

#include <array>
#include <cinttypes>
#include <cstdio>

namespace {

bool gCensusOn = false;
std::array<ObjectCensusCount, 65536>* gCounts = nullptr;

ObjectCensusCount& CountOf(uint16_t type)
{
    if (!gCounts) {
        gCounts = new std::array<ObjectCensusCount, 65536>();
    }
    return (*gCounts)[type];
}

uint64_t LiveOf(uint16_t type)
{
    uint64_t n = 0;
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        const auto* object = static_cast<const GameObject*>(gObjectList->items[i]);
        if (object && object->type == type) {
            ++n;
        }
    }
    return n;
}

} // namespace

void ObjectCensus_Enable(bool on)
{
    gCensusOn = on;
}

bool ObjectCensus_Enabled()
{
    return gCensusOn;
}

void ObjectCensus_Reset()
{
    if (gCounts) {
        gCounts->fill(ObjectCensusCount{});
    }
}

void ObjectCensus_NoteGone(const GameObject* object)
{
    if (gCensusOn) {
        ++CountOf(object->type).constructed;
    }
}

void ObjectCensus_NoteUpdate(const GameObject* object)
{
    if (gCensusOn) {
        ++CountOf(object->type).updated;
    }
}

void ObjectCensus_NoteDraw(const GameObject* object)
{
    if (gCensusOn) {
        ++CountOf(object->type).drawn;
    }
}

ObjectCensusCount ObjectCensus_Count(uint16_t type)
{
    ObjectCensusCount c = gCounts ? (*gCounts)[type] : ObjectCensusCount{};
    c.constructed += LiveOf(type);
    return c;
}

std::string ObjectCensus_Text()
{
    std::string text;
    for (uint32_t type = 0; type < 65536; ++type) {
        const ObjectCensusCount c = ObjectCensus_Count(uint16_t(type));
        if (c.constructed == 0 && c.updated == 0 && c.drawn == 0) {
            continue;
        }
        const char* name = ObjectType_Name(uint16_t(type));
        char line[160];
        std::snprintf(line, sizeof line, "type %u%s%s constructed %" PRIu64 " updated %" PRIu64 " drawn %" PRIu64 "\n",
                      unsigned(type), name ? " " : "", name ? name : "", c.constructed, c.updated, c.drawn);
        text += line;
    }
    return text;
}
