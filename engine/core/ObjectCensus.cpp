/*
 * Tallies game objects in two parallel ways: by 16-bit type number in a flat array, and by
 * demangled class name in maps. The Note functions feed both while the census is on. An object
 * enters the constructed totals when it goes, and the readers add those still alive, so a reading
 * combines stored counts with a walk over gObjectList or the recorded live objects. The state is
 * global to the file, has no locking, is allocated at first use and is emptied rather than freed
 * by a reset.
 */
#include "engine/core/ObjectCensus.h"

#include "engine/core/GameObject.h"
#include "engine/core/PtrArray.h"

#include <cxxabi.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <typeinfo>
#include <unordered_map>

namespace {

bool gCensusOn = false;
// One entry for each uint16_t value, so indexing by type needs no range check. The table takes
// about 1.5 MB and is allocated only when something is first counted.
std::array<ObjectCensusCount, 65536>* gCounts = nullptr;

ObjectCensusCount& CountOf(uint16_t type)
{
    if (!gCounts) {
        gCounts = new std::array<ObjectCensusCount, 65536>();
    }
    return (*gCounts)[type];
}

struct ClassCount
{
    // Type number of the object of this class that was first seen most recently.
    uint16_t type = 0;
    uint64_t gone = 0;
};
// The class of each live object seen, and the objects of each class that went.
std::unordered_map<const GameObject*, std::string>* gClassOf = nullptr;
// Created and cleared together with gClassOf, so testing one pointer for null covers both.
std::map<std::string, ClassCount>* gClasses = nullptr;

std::string ClassName(const GameObject* object)
{
    // typeid gives the dynamic class only while the object is whole. Once its destructor has
    // reached the base class the derived name is lost, which is why ObjectCensus_NoteGone uses the
    // stored name instead.
    const char* mangled = typeid(*object).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    // The demangler allocates its result with malloc, so it is released with free, which also
    // accepts the null of a failure.
    std::free(plain);
    return name;
}

void NoteClass(const GameObject* object)
{
    if (!gClassOf) {
        gClassOf = new std::unordered_map<const GameObject*, std::string>();
        gClasses = new std::map<std::string, ClassCount>();
    }
    // Adds an empty name only for an address not yet present, so the costly demangling runs once
    // per object and not in every pass.
    auto [it, added] = gClassOf->try_emplace(object);
    if (added) {
        it->second = ClassName(object);
        (*gClasses)[it->second].type = object->type;
    }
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
    if (gClassOf) {
        gClassOf->clear();
        gClasses->clear();
    }
}

void ObjectCensus_NoteGone(const GameObject* object)
{
    if (gCensusOn) {
        // The end of an object is what counts as its construction here, and LiveOf covers the
        // rest. An object noted as gone but still in gObjectList at a reading would count twice.
        ++CountOf(object->type).constructed;
        if (gClassOf) {
            if (auto it = gClassOf->find(object); it != gClassOf->end()) {
                ++(*gClasses)[it->second].gone;
                // The address may be reused by a later object, which would otherwise inherit this
                // one's class name.
                gClassOf->erase(it);
            }
        }
    }
}

void ObjectCensus_NoteUpdate(const GameObject* object)
{
    if (gCensusOn) {
        ++CountOf(object->type).updated;
        NoteClass(object);
    }
}

void ObjectCensus_NoteDraw(const GameObject* object)
{
    if (gCensusOn) {
        ++CountOf(object->type).drawn;
        NoteClass(object);
    }
}

void ObjectCensus_NoteLive()
{
    for (int16_t i = 0; gCensusOn && gObjectList && i < gObjectList->count; ++i) {
        if (const auto* object = static_cast<const GameObject*>(gObjectList->items[i])) {
            NoteClass(object);
        }
    }
}

uint64_t ObjectCensus_ClassCount(const std::string& className)
{
    // Picks up live objects that no pass has noted yet. With the census off this adds nothing, and
    // the totals gathered before remain readable.
    ObjectCensus_NoteLive();
    if (!gClasses) {
        return 0;
    }
    const auto it = gClasses->find(className);
    uint64_t n = it == gClasses->end() ? 0 : it->second.gone;
    for (const auto& [object, name] : *gClassOf) {
        n += name == className ? 1 : 0;
    }
    return n;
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
        // Every call walks gObjectList, so one report costs 65536 walks; it is too heavy to build
        // every frame.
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
    ObjectCensus_NoteLive();
    if (gClasses) {
        std::map<std::string, uint64_t> live;
        for (const auto& [object, name] : *gClassOf) {
            ++live[name];
        }
        for (const auto& [name, c] : *gClasses) {
            // A class with no live object gets 0 from the map lookup. With 3 gone and 2 live the
            // line says constructed 5.
            text += "class " + name + " type " + std::to_string(c.type) + " constructed " +
                    std::to_string(c.gone + live[name]) + "\n";
        }
    }
    return text;
}
