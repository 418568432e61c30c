// The tortured worker: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/TorturedTessuk.h"

TorturedTessuk::TorturedTessuk(MapRecord, MapRecordId recordId_)
    : MapRecordObject(ObjectType::TorturedTessuk, recordId_)
{
}
