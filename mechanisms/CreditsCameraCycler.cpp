// The credits camera cycler: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/CreditsCameraCycler.h"

CreditsCameraCycler::CreditsCameraCycler(MapRecord, MapRecordId recordId_)
    : MapRecordObject(ObjectType::None, recordId_)
{
}
