// The brightness patch: joins the object list and keeps its record id until its behaviour is written.
#include "effects/ShimmerSurface.h"

ShimmerSurface* gShimmerSurface = nullptr;

ShimmerSurface::ShimmerSurface(int16_t, int16_t, MapRecord, MapRecordId recordId_)
    : MapRecordObject(ObjectType::ShimmerSurface, recordId_)
{
    gShimmerSurface = this;
}

ShimmerSurface::~ShimmerSurface()
{
    if (gShimmerSurface == this) {
        gShimmerSurface = nullptr;
    }
}
