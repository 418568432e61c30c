// Page pictures of the front end: the sample screens where one fits the page, a plain menu backdrop elsewhere,
// and a name band along the bottom in the menu font's own glyphs.
#include "tools/mksample/SampleFrontEndPictures.h"

#include "engine/render/Font.h"
#include "tools/datakit/FontWriter.h"
#include "tools/mksample/SamplePictureCanvas.h"
#include "tools/mksample/SamplePictures.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 240;
constexpr int kBandTop = 212;

struct PageLook
{
    int camera;
    const char* name;
    int backdrop;   // sample screen drawn under the page, 0 for the plain backdrop
    SampleRgb tint; // the page's colour
};

constexpr PageLook kPages[] = {
    {25, "LOGO", 25, {200, 190, 240}},        {1, "HAUPTMENU", 1, {240, 200, 120}},
    {2, "WORTMENU", 0, {120, 230, 140}},      {3, "OPTIONEN", 3, {140, 190, 250}},
    {4, "SPIEL LADEN", 12, {240, 200, 120}},  {5, "TASTEN", 5, {140, 190, 250}},
    {6, "FILMLISTE", 6, {230, 150, 220}},     {9, "STEUERUNG", 9, {140, 190, 250}},
    {11, "VERLASSEN", 11, {250, 140, 120}},   {12, "BEGINNEN", 0, {250, 170, 90}},
    {13, "SPIELSTART", 13, {240, 200, 120}},  {14, "KIV WORTE", 0, {90, 220, 220}},
    {15, "GREL WORTE", 0, {200, 210, 90}},    {16, "MORBATH WORTE", 0, {190, 130, 250}},
    {17, "VORSK WORTE", 0, {250, 110, 110}},  {18, "SKELLION WORTE", 0, {230, 230, 200}},
    {20, "BILD", 0, {110, 140, 250}},         {22, "DEMO", 22, {230, 150, 220}},
    {23, "STEUERGERAT", 23, {140, 190, 250}}, {30, "DEMOLISTE", 30, {230, 150, 220}},
    {31, "LEVELLISTE", 0, {250, 140, 200}},
};

const PageLook* FindPage(int camera)
{
    for (const PageLook& p : kPages) {
        if (p.camera == camera) {
            return &p;
        }
    }
    return nullptr;
}

const FontSheetImage& MenuFont()
{
    static const FontSheetImage sheet = FontWriter_DrawSheet(1);
    return sheet;
}

// Text in the menu font's glyphs, each sheet pixel sx by sy picture pixels (pixels show twice as tall as wide).
int TextWidth(std::string_view text, int sx)
{
    int w = 0;
    for (char ch : text) {
        const int entry = Font_GlyphIndex(uint8_t(ch));
        w += (entry < 0 ? FontGlyphTable1[1].width : FontGlyphTable1[0].width + FontGlyphTable1[size_t(entry)].width) *
             sx;
    }
    return w;
}

void DrawText(SamplePictureCanvas& c, std::string_view text, int x, int y, int sx, int sy, SampleRgb colour)
{
    const FontSheetImage& sheet = MenuFont();
    for (char ch : text) {
        const int entry = Font_GlyphIndex(uint8_t(ch));
        if (entry < 0) {
            x += FontGlyphTable1[1].width * sx;
            continue;
        }
        const GlyphRect& g = FontGlyphTable1[size_t(entry)];
        for (int gy = 0; gy < g.height; ++gy) {
            for (int gx = 0; gx < g.width; ++gx) {
                const uint8_t v = sheet.At(g.u + gx, g.v + gy);
                if (v == 0) {
                    continue;
                }
                c.FillRect(x + gx * sx, y + gy * sy, x + (gx + 1) * sx, y + (gy + 1) * sy, colour, v / 15.0);
            }
        }
        x += (g.width + FontGlyphTable1[0].width) * sx;
    }
}

void ShadowedText(SamplePictureCanvas& c, std::string_view text, int x, int y, int sx, int sy, SampleRgb colour)
{
    DrawText(c, text, x + sx, y + sy, sx, sy, {0, 0, 0});
    DrawText(c, text, x, y, sx, sy, colour);
}

// A dusky backdrop in the page's colour with soft rings of light, for pages without a sample screen.
RgbPicture PlainBackdrop(int camera, SampleRgb tint)
{
    SamplePictureCanvas c(kWidth, kHeight);
    c.VerticalGradient(0, kHeight, SampleRgb_Scale(tint, 0.42), SampleRgb_Scale(tint, 0.12));
    for (int i = 0; i < 5; ++i) {
        const uint32_t h = SampleNoise_Hash(uint32_t(camera) * 977u, i, 3);
        c.Glow(double(h % kWidth), double((h >> 12) % 180), 90 + (h >> 24) % 60, 45, tint, 0.12);
    }
    c.FillRoundRect(120, 24, 520, 196, 18, {0, 0, 0}, 0.25);
    c.FillRoundRect(116, 20, 516, 192, 18, SampleRgb_Scale(tint, 0.5), 0.35);
    c.FillRoundRect(120, 23, 512, 189, 16, SampleRgb_Scale(tint, 0.15), 0.6);
    return c.Take();
}

} // namespace

std::string_view SampleFrontEnd_PageName(int camera)
{
    const PageLook* page = FindPage(camera);
    return page ? page->name : "";
}

RgbPicture SampleFrontEnd_PagePicture(int camera)
{
    const PageLook* page = FindPage(camera);
    const SampleRgb tint = page ? page->tint : SampleRgb{160, 160, 170};
    RgbPicture base = page && page->backdrop ? SamplePicture_StartCamera(page->backdrop) : PlainBackdrop(camera, tint);
    SamplePictureCanvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const size_t at = (size_t(y) * size_t(kWidth) + size_t(x)) * 3;
            c.Plot(x, y, {base.rgb[at], base.rgb[at + 1], base.rgb[at + 2]});
        }
    }
    // The name band: the camera's number at the left, the page's name beside it.
    c.FillRect(0, kBandTop, kWidth, kHeight, {0, 0, 0}, 0.55);
    c.FillRect(0, kBandTop, kWidth, kBandTop + 1, tint, 0.8);
    char number[8];
    std::snprintf(number, sizeof number, "C%02d", camera);
    ShadowedText(c, number, 12, kBandTop + 3, 2, 1, {255, 255, 255});
    ShadowedText(c, page ? page->name : "KEINE SEITE", 12 + TextWidth(number, 2) + 24, kBandTop + 3, 2, 1, tint);
    return c.Take();
}

RgbPicture SampleFrontEnd_CreditsPicture(int camera)
{
    SamplePictureCanvas c(kWidth, kHeight);
    const SampleRgb gold{240, 210, 140};
    c.VerticalGradient(0, kHeight, {10, 8, 22}, {28, 20, 44});
    for (int i = 0; i < 40; ++i) {
        const uint32_t h = SampleNoise_Hash(uint32_t(camera), i, 11);
        c.FillRect(int(h % kWidth), int((h >> 10) % kHeight), int(h % kWidth) + 2, int((h >> 10) % kHeight) + 1,
                   {200, 200, 255}, 0.5);
    }
    char title[24];
    std::snprintf(title, sizeof title, "ABSPANN %02d", camera);
    ShadowedText(c, title, (kWidth - TextWidth(title, 3)) / 2, 56, 3, 2, gold);
    const std::string line = "SEITE " + std::to_string(camera) + " VON 58";
    ShadowedText(c, line, (kWidth - TextWidth(line, 2)) / 2, 150, 2, 1, {220, 220, 235});
    return c.Take();
}

void SampleFrontEnd_ShadowedText(SamplePictureCanvas& c, std::string_view text, int x, int y, int sx, int sy,
                                 SampleRgb colour)
{
    ShadowedText(c, text, x, y, sx, sy, colour);
}

int SampleFrontEnd_TextWidth(std::string_view text, int sx)
{
    return TextWidth(text, sx);
}
