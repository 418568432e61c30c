// A crawling guard: joins the object list and keeps its record id until its behaviour is written.
#include "creatures/crawling_grel/CrawlingGrel.h"

CrawlingGrel::CrawlingGrel(MapRecord, MapRecordId recordId_) : MapRecordObject(ObjectType::CrawlingGrel, recordId_) {}
