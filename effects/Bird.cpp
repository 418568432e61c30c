// A bird: joins the object list and keeps its record id until its behaviour is written.
#include "effects/Bird.h"

Bird::Bird(int16_t, int16_t, int16_t, int16_t, MapRecordId recordId_, int32_t scale_)
    : MapRecordObject(ObjectType::Bird, recordId_), scale(scale_)
{
}
