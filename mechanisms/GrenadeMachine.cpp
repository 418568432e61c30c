// A grenade machine: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/GrenadeMachine.h"

GrenadeMachine::GrenadeMachine(MapRecord, MapRecordId recordId_)
    : MapRecordObject(ObjectType::GrenadeMachine, recordId_)
{
}
