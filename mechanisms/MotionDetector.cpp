// A motion detector: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/MotionDetector.h"

MotionDetector::MotionDetector(MapRecord, MapRecordId recordId_, int16_t)
    : MapRecordObject(ObjectType::MotionDetector, recordId_)
{
}
