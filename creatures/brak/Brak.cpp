// A guard beast: joins the object list and keeps its record id until its behaviour is written.
#include "creatures/brak/Brak.h"

Brak::Brak(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::Brak, recordId_) {}
