// An LCD screen: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/LcdScreen.h"

LcdScreen::LcdScreen(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_) {}
