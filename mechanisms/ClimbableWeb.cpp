// A climbable web: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/ClimbableWeb.h"

ClimbableWeb::ClimbableWeb(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::ClimbableWeb, recordId_) {}
