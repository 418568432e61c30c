// The start level's page cameras: each page's picture with its camera number and page name printed large in the
// menu font, so that screenshots and pixel probes tell the pages apart.
#pragma once

#include "tools/datakit/TestPicture.h"

#include <string_view>

// Name printed on the page of a camera ("" for a camera that is no page).
std::string_view SampleFrontEnd_PageName(int camera);
// The 640 x 240 picture of a page camera of the start level.
RgbPicture SampleFrontEnd_PagePicture(int camera);
// A camera of the credits roll (level 16): its number and a line of credits on a dark backdrop.
RgbPicture SampleFrontEnd_CreditsPicture(int camera);
