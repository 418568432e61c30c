// Our stand-in for the Windows interfaces the port layer calls: one include for all of it.
#pragma once

#include "platform/winapi_base.h"
#include "platform/winapi_kernel.h"
#include "platform/winapi_mm.h"
#include "platform/winapi_user.h"

#if __has_include("platform/winapi_gdi.h")
#include "platform/winapi_gdi.h"
#endif
#if __has_include("platform/ddraw.h")
#include "platform/ddraw.h"
#endif
#if __has_include("platform/dsound.h")
#include "platform/dsound.h"
#endif
