// The start level's page cameras: each page's picture with its title and its buttons' and key hints' labels in the
// menu font where the menu puts its cursor and prints its keys; the credits roll's cameras.
#pragma once

#include "tools/datakit/TestPicture.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <string_view>

// Name printed on the page of a camera ("" for a camera that is no page).
std::string_view SampleFrontEnd_PageName(int camera);
// The 640 x 240 picture of a page camera of the start level.
RgbPicture SampleFrontEnd_PagePicture(int camera);
// A camera of the credits roll (level 16): one role and its names on a starry backdrop.
RgbPicture SampleFrontEnd_CreditsPicture(int camera);

class SamplePictureCanvas;
struct SampleRgb;
// Text in the menu font's glyphs, sx by sy picture pixels a sheet pixel, centred on x with its capitals' middle at
// y, blended by alpha.
void SampleFrontEnd_DrawCentredText(SamplePictureCanvas& c, std::string_view text, int x, int y, double sx, double sy,
                                    const SampleRgb& colour, double alpha);
// Text in the menu font's glyphs, each sheet pixel sx by sy picture pixels, with a black shadow; and its width.
void SampleFrontEnd_ShadowedText(SamplePictureCanvas& c, std::string_view text, int x, int y, int sx, int sy,
                                 SampleRgb colour);
int SampleFrontEnd_TextWidth(std::string_view text, int sx);
