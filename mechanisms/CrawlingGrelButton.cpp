// The crawling guard button: joins the object list and keeps its record id until its behaviour is written.
#include "mechanisms/CrawlingGrelButton.h"

CrawlingGrelButton::CrawlingGrelButton(MapRecord, MapRecordId recordId_)
    : MapRecordObject(ObjectType::CrawlingGrelButton, recordId_)
{
}
