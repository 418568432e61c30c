// The brew machine: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/BrewMachine.h"

BrewMachine::BrewMachine(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::BrewMachine, recordId_) {}
