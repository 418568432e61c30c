// A background animation: joins the object list and keeps its record id until its behaviour is written.
#include "effects/BackgroundAnimation.h"

BackgroundAnimation::BackgroundAnimation(MapRecord, MapRecordId recordId_)
    : MapRecordObject(ObjectType::BackgroundAnimation, recordId_)
{
}
