// The start level's page cameras: each page's picture with its camera number and page name printed large in the
// menu font, so that screenshots and pixel probes tell the pages apart.
#pragma once

#include "tools/datakit/TestPicture.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <string_view>

// Name printed on the page of a camera ("" for a camera that is no page).
std::string_view SampleFrontEnd_PageName(int camera);
// The 640 x 240 picture of a page camera of the start level.
RgbPicture SampleFrontEnd_PagePicture(int camera);
// A camera of the credits roll (level 16): its number and a line of credits on a dark backdrop.
RgbPicture SampleFrontEnd_CreditsPicture(int camera);

// Text in the menu font's glyphs, each sheet pixel sx by sy picture pixels, with a black shadow; and its width.
void SampleFrontEnd_ShadowedText(SamplePictureCanvas& c, std::string_view text, int x, int y, int sx, int sy,
                                 SampleRgb colour);
int SampleFrontEnd_TextWidth(std::string_view text, int sx);
