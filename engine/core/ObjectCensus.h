// While on, counts by object type how many objects were constructed (counted once each, when they go or when
// the census is read) and how often they were updated and drawn by the frame loop.
#pragma once

#include <cstdint>
#include <string>

class GameObject;

struct ObjectCensusCount
{
    uint64_t constructed = 0;
    uint64_t updated = 0;
    uint64_t drawn = 0;
};

void ObjectCensus_Enable(bool on);
bool ObjectCensus_Enabled();
// Clears every count.
void ObjectCensus_Reset();

// Called by the object's destructor and the frame loop's passes.
void ObjectCensus_NoteGone(const GameObject* object);
void ObjectCensus_NoteUpdate(const GameObject* object);
void ObjectCensus_NoteDraw(const GameObject* object);

// The counts of a type; the live objects of gObjectList count as constructed.
ObjectCensusCount ObjectCensus_Count(uint16_t type);
// One line per type seen, in type order: "type 33 Door constructed 4 updated 120 drawn 118" (no name for a
// number the enum does not have).
std::string ObjectCensus_Text();
// The enumerator's name of a type, or null.
const char* ObjectType_Name(uint16_t type);
