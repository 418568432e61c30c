// While on, counts by object type how many objects were constructed (counted once each, when they go or when
// the census is read) and how often they were updated and drawn by the frame loop; and by class, since several
// classes share a type: an object's class is taken from its dynamic type when the census first sees it live (in a
// frame pass, a frame's end or the reading), so an object made and gone between two of those counts by type only.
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
// Notes the class of every object in gObjectList (at the end of each frame).
void ObjectCensus_NoteLive();

// The counts of a type; the live objects of gObjectList count as constructed.
ObjectCensusCount ObjectCensus_Count(uint16_t type);
// One line per type seen, in type order: "type 33 Door constructed 4 updated 120 drawn 118" (no name for a
// number the enum does not have).
// Then one line per class seen, in name order: "class TimedBomb type 24 constructed 2".
std::string ObjectCensus_Text();
// How many objects of a class (its name as ObjectCensus_Text gives it) were seen.
uint64_t ObjectCensus_ClassCount(const std::string& className);
// The enumerator's name of a type, or null.
const char* ObjectType_Name(uint16_t type);
