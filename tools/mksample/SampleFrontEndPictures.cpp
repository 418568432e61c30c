// Page pictures of the front end: a backdrop per page, the page's title, and its printed labels in the menu
// font's own glyphs. Button labels sit on plaques where the page's buttons are, so the cursor ring lands on them;
// the labels of the key hints sit beside the places where the menu prints the player's keys.
#include "tools/mksample/SampleFrontEndPictures.h"

#include "engine/render/Font.h"
#include "frontend/FrontEndArt.h"
#include "tools/datakit/FontWriter.h"
#include "tools/mksample/SamplePictureCanvas.h"
#include "tools/mksample/SamplePictures.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 240;

// ---- Text in the menu font ----

const FontSheetImage& MenuFont()
{
    static const FontSheetImage sheet = FontWriter_DrawSheet(1);
    return sheet;
}

// Width in picture pixels of text whose glyphs are drawn sx times their sheet size across.
int TextWidth(std::string_view text, double sx)
{
    double w = 0;
    for (char ch : text) {
        const int entry = Font_GlyphIndex(uint8_t(ch));
        w += entry < 0 ? FontGlyphTable1[1].width : FontGlyphTable1[0].width + FontGlyphTable1[size_t(entry)].width;
    }
    return int(std::lround(w * sx));
}

// Glyphs sampled at sx by sy picture pixels per sheet pixel; x, y is the top left of the line.
void DrawText(SamplePictureCanvas& c, std::string_view text, double x, int y, double sx, double sy, SampleRgb colour,
              double alpha = 1.0)
{
    const FontSheetImage& sheet = MenuFont();
    // The alpha of each sheet level, and each glyph's sheet columns, worked out once rather than a pixel at a time.
    double levels[16];
    for (int v = 0; v < 16; ++v) {
        levels[v] = alpha * v / 15.0;
    }
    std::vector<int> columns;
    for (char ch : text) {
        const int entry = Font_GlyphIndex(uint8_t(ch));
        if (entry < 0) {
            x += FontGlyphTable1[1].width * sx;
            continue;
        }
        const GlyphRect& g = FontGlyphTable1[size_t(entry)];
        const int w = int(std::lround(g.width * sx)), h = int(std::lround(g.height * sy));
        const int x0 = int(std::lround(x));
        columns.resize(size_t(std::max(w, 0)));
        for (int tx = 0; tx < w; ++tx) {
            columns[size_t(tx)] = std::min(g.width - 1, int((tx + 0.5) / sx));
        }
        for (int ty = 0; ty < h; ++ty) {
            const int gy = std::min(g.height - 1, int((ty + 0.5) / sy));
            for (int tx = 0; tx < w; ++tx) {
                const uint8_t v = sheet.At(g.u + columns[size_t(tx)], g.v + gy);
                if (v != 0) {
                    c.Plot(x0 + tx, y + ty, colour, v < 16 ? levels[v] : alpha * v / 15.0);
                }
            }
        }
        x += (g.width + FontGlyphTable1[0].width) * sx;
    }
}

int LineHeight(double sy)
{
    return int(std::lround(FontGlyphTable1[34].height * sy)); // the height of a capital
}

enum class Align { Left, Centre, Right };

// Text with a dark drop shadow; x is the left edge, the centre or the right edge, y the middle of the line.
void Print(SamplePictureCanvas& c, std::string_view text, int x, int y, double size, Align align, SampleRgb colour)
{
    const double sx = size, sy = size;
    const int w = TextWidth(text, sx);
    const int left = align == Align::Left ? x : align == Align::Centre ? x - w / 2 : x - w;
    const int top = y - LineHeight(sy) / 2;
    DrawText(c, text, left + 2, top + 2, sx, sy, {0, 0, 0}, 0.7);
    DrawText(c, text, left, top, sx, sy, colour);
}

// ---- Page layouts ----

// Frame pixels of the 368-wide camera to picture pixels.
int PictureX(int frameX)
{
    return (frameX * kWidth + 184) / 368;
}

enum class Style {
    Button, // a plaque centred on a button of the page's table
    Key,    // beside a key hint: what the key does there
    Action, // a row of a key table or a word page, in the page's colour
};

struct Label
{
    Style style;
    int16_t x; // frame pixels; the edge or centre by align
    int16_t y; // the middle of the line
    Align align;
    const char* text;
};

struct PageLook
{
    int camera;
    const char* name;
    int backdrop;    // sample screen drawn under the page, 0 for the plain backdrop
    SampleRgb tint;  // the page's colour
    const char* title;
    std::span<const Label> labels;
    bool listPanel = false; // a panel in the middle for the rows the menu prints
    int titleX = kWidth / 2; // centre of the title, clear of the hints printed at the top
};

using S = Style;
using A = Align;

// Labels of the hints "x" and "esc": right of the first, left of the second.
#define CONFIRM(x, y, text) Label{S::Key, int16_t((x) + 12), y, A::Left, text}
#define BACK(x, y) Label{S::Key, int16_t((x) - 16), y, A::Right, "ZUR\x9A" "CK"}

constexpr Label kMain[] = {
    {S::Button, 70, 58, A::Centre, "NEUES SPIEL"}, {S::Button, 70, 104, A::Centre, "VERLASSEN"},
    {S::Button, 70, 150, A::Centre, "LADEN"},      {S::Button, 298, 58, A::Centre, "OPTIONEN"},
    {S::Button, 298, 104, A::Centre, "WORTE"},     CONFIRM(35, 203, "W\x8E" "HLEN"),
};
constexpr Label kWordMenu[] = {
    {S::Button, 70, 50, A::Centre, "KIV"},       {S::Button, 70, 100, A::Centre, "GREL"},
    {S::Button, 70, 150, A::Centre, "MORBATH"},  {S::Button, 298, 50, A::Centre, "VORSK"},
    {S::Button, 298, 100, A::Centre, "SKELLION"}, CONFIRM(35, 203, "ZUH\x99" "REN"),
    BACK(330, 203),
};
constexpr Label kOptions[] = {
    {S::Button, 70, 70, A::Centre, "STEUERUNG"},
    {S::Button, 70, 130, A::Centre, "DEMOS"},
    CONFIRM(35, 203, "W\x8E" "HLEN"),
    BACK(331, 203),
};
constexpr Label kLoad[] = {CONFIRM(32, 25, "LADEN"), BACK(331, 202)};
constexpr Label kMovies[] = {CONFIRM(32, 25, "ANSEHEN"), BACK(331, 202)};
constexpr Label kDemoList[] = {CONFIRM(32, 25, "ABSPIELEN"), BACK(331, 202)};
constexpr Label kLevelList[] = {CONFIRM(32, 25, "STARTEN"), BACK(331, 202)};
constexpr Label kController[] = {CONFIRM(34, 25, "W\x8E" "HLEN"), BACK(331, 202), CONFIRM(32, 201, "TASTEN BELEGEN")};
// The key assignment: the actions in cursor order, left and right of the keys the menu prints at x 152 and 250.
constexpr Label kKeys[] = {
    CONFIRM(31, 24, "\x8E" "NDERN"),          BACK(331, 202),
    {S::Action, 114, 77, A::Right, "LAUFEN"},  {S::Action, 114, 109, A::Right, "SCHLEICHEN"},
    {S::Action, 114, 142, A::Right, "SPRINGEN"}, {S::Action, 114, 174, A::Right, "SPRECHEN 1"},
    {S::Action, 288, 77, A::Left, "HANDELN"},  {S::Action, 288, 109, A::Left, "WERFEN"},
    {S::Action, 288, 142, A::Left, "FURZEN"},  {S::Action, 288, 174, A::Left, "SPRECHEN 2"},
};
// The controls reference: what each printed key does; the keys end at x 175 and 330.
constexpr Label kControls[] = {
    {S::Key, 67, 180, A::Left, "WORTE"}, BACK(153, 209),
    {S::Action, 8, 61, A::Left, "GEHEN"},       {S::Action, 8, 80, A::Left, "SCHLEICHEN"},
    {S::Action, 8, 99, A::Left, "RENNEN"},      {S::Action, 8, 118, A::Left, "SPRINGEN"},
    {S::Action, 8, 137, A::Left, "WEITSPRUNG"}, {S::Action, 8, 159, A::Left, "DUCKEN"},
    {S::Action, 190, 61, A::Left, "SCHIEBEN"},  {S::Action, 190, 80, A::Left, "KLETTERN"},
    {S::Action, 190, 99, A::Left, "HANDELN"},   {S::Action, 190, 118, A::Left, "WERFEN"},
    {S::Action, 190, 137, A::Left, "FURZEN"},   {S::Action, 190, 156, A::Left, "TR\x99" "STEN"},
    {S::Action, 190, 175, A::Left, "ZORN"},
};
constexpr Label kBegin[] = {
    {S::Button, 161, 100, A::Centre, "VORGESCHICHTE"},
    {S::Button, 161, 140, A::Centre, "SPIEL STARTEN"},
    CONFIRM(161, 162, "W\x8E" "HLEN"),
    BACK(165, 209),
};
// The word pages: each word beside the key the menu prints for it (words 1-4 left, 5-8 right of the head).
constexpr Label kHeroWords[] = {
    {S::Key, 200, 23, A::Left, "SINGEN"},   BACK(151, 209),
    {S::Action, 64, 86, A::Left, "HALLO"},   {S::Action, 55, 116, A::Left, "FOLG MIR"},
    {S::Action, 60, 148, A::Left, "WARTE"},  {S::Action, 68, 174, A::Left, "ARBEITE"},
    {S::Action, 302, 86, A::Right, "ZORN"}, {S::Action, 311, 116, A::Right, "IHR ALLE"},
    {S::Action, 309, 147, A::Right, "TR\x99" "STEN"}, {S::Action, 302, 176, A::Right, "H\x99" "R AUF"},
};
constexpr Label kGrelWords[] = {
    BACK(150, 209),
    {S::Action, 67, 86, A::Left, "HALT!"},    {S::Action, 68, 115, A::Left, "WER DA?"},
    {S::Action, 68, 153, A::Left, "HE DU!"},  {S::Action, 68, 180, A::Left, "LOS!"},
    {S::Action, 310, 86, A::Right, "HAHA"},   {S::Action, 310, 118, A::Right, "AUTSCH"},
    {S::Action, 310, 148, A::Right, "ALARM!"}, {S::Action, 310, 179, A::Right, "RUHE!"},
};
constexpr Label kMorbathWords[] = {
    BACK(151, 209),
    {S::Action, 52, 85, A::Left, "GRRR"},      {S::Action, 47, 113, A::Left, "HOHO"},
    {S::Action, 50, 150, A::Left, "ARBEIT!"},  {S::Action, 60, 183, A::Left, "SCHNELL!"},
    {S::Action, 314, 89, A::Right, "MEINS!"},  {S::Action, 318, 119, A::Right, "HAU AB"},
    {S::Action, 314, 151, A::Right, "NEIN!"},  {S::Action, 306, 178, A::Right, "PFUI"},
};
constexpr Label kVorskWords[] = {
    BACK(149, 210),
    {S::Action, 47, 103, A::Left, "HMM?"},
    {S::Action, 64, 132, A::Left, "HUI!"},
};
constexpr Label kSkellionWords[] = {
    BACK(150, 209),
    {S::Action, 66, 86, A::Left, "ZISCH"},   {S::Action, 66, 117, A::Left, "KLACK"},
    {S::Action, 66, 148, A::Left, "KRRK"},   {S::Action, 66, 179, A::Left, "SSST"},
    {S::Action, 306, 84, A::Right, "KLICK"}, {S::Action, 306, 109, A::Right, "SCHNAPP"},
};
#undef CONFIRM
#undef BACK

constexpr SampleRgb kGold{240, 200, 120};
constexpr SampleRgb kBlueTint{140, 190, 250};

constexpr PageLook kPages[] = {
    {25, "LOGO", 25, {200, 190, 240}, nullptr, {}},
    {1, "HAUPTMENU", 1, kGold, "HAUPTMEN\x9A", kMain},
    {2, "WORTMENU", 0, {120, 230, 140}, "WER SPRICHT?", kWordMenu},
    {3, "OPTIONEN", 3, kBlueTint, "OPTIONEN", kOptions},
    {4, "SPIEL LADEN", 12, kGold, "SPIEL LADEN", kLoad, true, 400},
    {5, "TASTEN", 5, kBlueTint, "TASTEN BELEGEN", kKeys, false, 400},
    {6, "FILMLISTE", 6, {230, 150, 220}, "FILME", kMovies, true, 400},
    {9, "STEUERUNG", 9, kBlueTint, "SO SPIELT MAN", kControls},
    {11, "VERLASSEN", 11, {250, 140, 120}, nullptr, {}},
    {12, "BEGINNEN", 0, {250, 170, 90}, "NEUES SPIEL", kBegin},
    {13, "SPIELSTART", 13, kGold, nullptr, {}},
    {14, "KIV WORTE", 0, {90, 220, 220}, "KIV SPRICHT", kHeroWords, false, 100},
    {15, "GREL WORTE", 0, {200, 210, 90}, "GREL", kGrelWords},
    {16, "MORBATH WORTE", 0, {190, 130, 250}, "MORBATH", kMorbathWords},
    {17, "VORSK WORTE", 0, {250, 110, 110}, "VORSK", kVorskWords},
    {18, "SKELLION WORTE", 0, {230, 230, 200}, "SKELLION", kSkellionWords},
    {20, "BILD", 0, {110, 140, 250}, nullptr, {}},
    {22, "DEMO", 22, {230, 150, 220}, nullptr, {}},
    {23, "STEUERGERAT", 23, kBlueTint, "STEUERUNG", kController, true, 400},
    {30, "DEMOLISTE", 30, {230, 150, 220}, "DEMOS", kDemoList, true, 400},
    {31, "LEVELLISTE", 0, {250, 140, 200}, "LEVEL", kLevelList, true, 400},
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

// A dusky backdrop in the page's colour with soft rings of light, for pages without a sample screen.
RgbPicture PlainBackdrop(int camera, SampleRgb tint)
{
    SamplePictureCanvas c(kWidth, kHeight);
    c.VerticalGradient(0, kHeight, SampleRgb_Scale(tint, 0.42), SampleRgb_Scale(tint, 0.12));
    for (int i = 0; i < 5; ++i) {
        const uint32_t h = SampleNoise_Hash(uint32_t(camera) * 977u, i, 3);
        c.Glow(double(h % kWidth), double((h >> 12) % 180), 90 + (h >> 24) % 60, 45, tint, 0.12);
    }
    return c.Take();
}

SamplePictureCanvas CanvasOf(const RgbPicture& base)
{
    SamplePictureCanvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = base.At(x, y);
            c.Plot(x, y, {p[0], p[1], p[2]});
        }
    }
    return c;
}

// A plaque inside the cursor ring of a button (the ring is 150 x 65 frame pixels).
void Plaque(SamplePictureCanvas& c, int cx, int cy, SampleRgb tint)
{
    const int halfW = 100, halfH = 15;
    c.FillRoundRect(cx - halfW + 3, cy - halfH + 2, cx + halfW + 3, cy + halfH + 2, 12, {0, 0, 0}, 0.45);
    c.FillRoundRect(cx - halfW, cy - halfH, cx + halfW, cy + halfH, 12, SampleRgb_Scale(tint, 0.75), 0.95);
    c.FillRoundRect(cx - halfW + 3, cy - halfH + 2, cx + halfW - 3, cy + halfH - 2, 10, SampleRgb_Scale(tint, 0.16));
    c.FillRect(cx - halfW + 14, cy - halfH + 3, cx + halfW - 14, cy - halfH + 4, SampleRgb_Scale(tint, 0.45), 0.6);
}

void DrawLabel(SamplePictureCanvas& c, const Label& l, SampleRgb tint)
{
    const int x = PictureX(l.x);
    switch (l.style) {
    case Style::Button: {
        Plaque(c, x, l.y, tint);
        const double size = TextWidth(l.text, 0.8) > 180 ? 180.0 / TextWidth(l.text, 1.0) : 0.8;
        Print(c, l.text, x, l.y, size, Align::Centre, SampleRgb_Mix(tint, {255, 255, 255}, 0.55));
        break;
    }
    case Style::Key:
        Print(c, l.text, x, l.y, 0.62, l.align, {235, 230, 215});
        break;
    case Style::Action:
        Print(c, l.text, x, l.y, 0.62, l.align, SampleRgb_Mix(tint, {255, 255, 255}, 0.35));
        break;
    }
}

// The title on a ribbon across the top.
void Title(SamplePictureCanvas& c, std::string_view text, int centre, SampleRgb tint)
{
    const double size = 0.95;
    const int w = TextWidth(text, size);
    const int x0 = centre - w / 2 - 26, x1 = centre + w / 2 + 26;
    c.FillRoundRect(x0, 2, x1, 29, 14, {0, 0, 0}, 0.55);
    c.FillRect(x0 + 10, 28, x1 - 10, 29, tint, 0.8);
    Print(c, text, centre, 15, size, Align::Centre, SampleRgb_Mix(tint, {255, 255, 255}, 0.3));
}

// The bars behind the key hints at the bottom (and the top corner of the list pages).
void HintBars(SamplePictureCanvas& c, std::span<const Label> labels, SampleRgb tint)
{
    bool bottom = false, top = false;
    for (const Label& l : labels) {
        if (l.style == Style::Key) {
            bottom = bottom || l.y > 150;
            top = top || (l.y < 40 && l.x < 100);
        }
    }
    if (bottom) {
        c.FillRect(0, 193, kWidth, kHeight, {0, 0, 0}, 0.5);
        c.FillRect(0, 193, kWidth, 194, tint, 0.7);
    }
    if (top) {
        c.FillRoundRect(30, 14, 210, 36, 10, {0, 0, 0}, 0.5);
    }
}

// The talking head's alcove on pages that show the head without a sample screen of their own.
void HeadAlcove(SamplePictureCanvas& c, SampleRgb tint)
{
    c.FillEllipse(320, 92, 126, 66, SampleRgb_Scale(tint, 0.55));
    c.FillRect(194, 92, 447, 166, SampleRgb_Scale(tint, 0.55));
    c.FillEllipse(320, 92, 118, 61, SampleRgb_Scale(tint, 0.18));
    c.FillRect(202, 92, 439, 166, SampleRgb_Scale(tint, 0.18));
    c.Glow(320, 100, 110, 64, tint, 0.35);
    c.FillRect(182, 164, 459, 173, SampleRgb_Scale(tint, 0.35));
    c.FillRect(182, 164, 459, 165, SampleRgb_Scale(tint, 0.8));
}

// Big centred words on a dark card, for the pages that only tell what happens.
void Card(SamplePictureCanvas& c, std::string_view line1, std::string_view line2, SampleRgb tint)
{
    c.FillRoundRect(90, 70, 550, 170, 18, {0, 0, 0}, 0.55);
    c.FillRoundRect(94, 73, 546, 167, 16, SampleRgb_Scale(tint, 0.2), 0.6);
    Print(c, line1, kWidth / 2, 104, 1.35, Align::Centre, SampleRgb_Mix(tint, {255, 255, 255}, 0.4));
    Print(c, line2, kWidth / 2, 146, 0.7, Align::Centre, {230, 226, 214});
}

void TitleScreenText(SamplePictureCanvas& c)
{
    const std::string_view title = "KIV'S VESSANTH";
    const double sx = 1.75, sy = 2.2;
    const int w = TextWidth(title, sx);
    const int x = (kWidth - w) / 2, y = 22;
    c.Glow(320, 48, 300, 50, {140, 120, 220}, 0.4);
    DrawText(c, title, x + 4, y + 4, sx, sy, {8, 6, 20}, 0.9);
    DrawText(c, title, x - 1, y - 1, sx, sy, {250, 246, 255});
    DrawText(c, title, x, y, sx, sy, {190, 176, 236});
    const std::string_view prompt = "GLEICH GEHT ES LOS ...";
    Print(c, prompt, kWidth / 2, 226, 0.7, Align::Centre, {255, 226, 170});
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
    SamplePictureCanvas c = CanvasOf(page && page->backdrop ? SamplePicture_StartCamera(page->backdrop)
                                                            : PlainBackdrop(camera, tint));
    if (!page) {
        return c.Take();
    }
    const bool head = camera == 3 || (camera >= 14 && camera <= 18);
    if (head) {
        HeadAlcove(c, tint);
    }
    if (page->listPanel) {
        // The rows the menu prints: five 26 apart, the chosen one in the middle between the two lines.
        c.FillRoundRect(90, 44, 550, 182, 18, {0, 0, 0}, 0.45);
        c.FillRoundRect(93, 46, 547, 180, 16, SampleRgb_Scale(tint, 0.25), 0.5);
        c.FillRect(110, 109, 530, 110, tint, 0.5);
        c.FillRect(110, 140, 530, 141, tint, 0.5);
    }
    if (camera == 5) {
        // Slots for the keys the menu prints in the two columns of the key assignment.
        for (int row : {75, 107, 140, 172}) {
            for (int column : {152, 250}) {
                const int x = PictureX(column);
                c.FillRoundRect(x - 46, row - 11, x + 46, row + 13, 8, {0, 0, 0}, 0.45);
                c.FillRect(x - 40, row + 12, x + 40, row + 13, tint, 0.6);
            }
        }
    }
    HintBars(c, page->labels, tint);
    if (page->title) {
        Title(c, page->title, page->titleX, tint);
    }
    for (const Label& l : page->labels) {
        DrawLabel(c, l, tint);
    }
    switch (camera) {
    case 25:
        TitleScreenText(c);
        break;
    case 11:
        Card(c, "AUF WIEDERSEHEN", "BIS ZUM N\x8E" "CHSTEN MAL", tint);
        break;
    case 13:
        Card(c, "LOS GEHT'S", "DAS ABENTEUER BEGINNT", tint);
        break;
    case 20:
        Card(c, "KIV'S VESSANTH", "EIN SPIEL VOM KIV-TEAM", tint);
        break;
    case 22:
        Card(c, "DEMO", "EINE TASTE BEENDET DIE VORF\x9A" "HRUNG", tint);
        break;
    default:
        break;
    }
    return c.Take();
}

namespace {

struct CreditsLine
{
    const char* role;
    const char* names[3];
};

// One entry a camera of the roll, in the order the roll shows them (path 2 first, then path 1).
constexpr CreditsLine kCredits[] = {
    {"KIV'S VESSANTH", {"EIN SPIEL VOM KIV-TEAM", nullptr, nullptr}},
    {"IDEE UND SPIEL", {"DAS KIV-TEAM", nullptr, nullptr}},
    {"SPIELDESIGN", {"MARA FELDSTEIN", nullptr, nullptr}},
    {"SPIELDESIGN", {"OSKAR BRUNNLEHNER", nullptr, nullptr}},
    {"GESCHICHTE", {"IDA WOLKENREUTER", nullptr, nullptr}},
    {"WELT VON VESSANTH", {"IDA WOLKENREUTER", "MARA FELDSTEIN", nullptr}},
    {"PROGRAMMIERUNG", {"DAS KIV-TEAM", nullptr, nullptr}},
    {"ENGINE", {"TILO KRANZBERG", nullptr, nullptr}},
    {"ENGINE", {"FINJA OSTERHOLM", nullptr, nullptr}},
    {"FIGUREN UND BEWEGUNG", {"JONAS HALMERICH", nullptr, nullptr}},
    {"K\x9ANSTLICHE DUMMHEIT", {"PEER GRAUWINKEL", nullptr, nullptr}},
    {"MECHANISMEN", {"GUSTAV ZAHNRADT", nullptr, nullptr}},
    {"MEN\x9AS UND FILME", {"LENE SPRINGFELD", nullptr, nullptr}},
    {"TON UND MUSIK IM CODE", {"BJARNE SCHALLWEG", nullptr, nullptr}},
    {"WERKZEUGE", {"ARNO KLEEBACH", nullptr, nullptr}},
    {"WERKZEUGE", {"SVEA MOORLAND", nullptr, nullptr}},
    {"GRAFIK", {"DAS KIV-TEAM", nullptr, nullptr}},
    {"HINTERGR\x9ANDE", {"ROSA HEIDENLAUF", nullptr, nullptr}},
    {"HINTERGR\x9ANDE", {"BENNO STEINACKER", nullptr, nullptr}},
    {"FIGUREN", {"MALTE QUIRINGER", nullptr, nullptr}},
    {"TRICKFILM", {"NELE BIRKENHAIN", nullptr, nullptr}},
    {"TRICKFILM", {"KONRAD WISPELT", nullptr, nullptr}},
    {"LICHT UND FEUER", {"ELLI FUNKENSTEG", nullptr, nullptr}},
    {"SCHRIFT UND MEN\x9AS", {"LENE SPRINGFELD", nullptr, nullptr}},
    {"TON", {"DAS KIV-TEAM", nullptr, nullptr}},
    {"MUSIK", {"HANNES TAUBENKLANG", nullptr, nullptr}},
    {"GER\x8EUSCHE", {"GRETA RASSELBERG", nullptr, nullptr}},
    {"GER\x8EUSCHE", {"UWE KNARZINGER", nullptr, nullptr}},
    {"STIMME VON KIV", {"FRIDO SCHNATTERMANN", nullptr, nullptr}},
    {"STIMME DER GREL", {"BRUNO GROLLINGER", nullptr, nullptr}},
    {"STIMME DER MORBATH", {"OLGA BRUMMSTEIN", nullptr, nullptr}},
    {"STIMME DER VORSK", {"LUTZ PIEPENBROCK", nullptr, nullptr}},
    {"STIMME DER SKELLION", {"ZORA KNISTERMANN", nullptr, nullptr}},
    {"STIMMEN DER TESSUKS", {"DER CHOR VOM", "SCHACHT SIEBEN", nullptr}},
    {"LEVELBAU", {"DAS KIV-TEAM", nullptr, nullptr}},
    {"DIE MINEN", {"KARLA SCHACHTNER", nullptr, nullptr}},
    {"DIE WERKSTATT", {"EMIL SCHRAUBENDORF", nullptr, nullptr}},
    {"DIE WERKE", {"HEDDA KESSELRING", nullptr, nullptr}},
    {"R\x8ETSEL", {"PIA KNOBELMANN", nullptr, nullptr}},
    {"R\x8ETSEL", {"LEO T\x9A" "FTLER", nullptr, nullptr}},
    {"TEST", {"DAS KIV-TEAM", nullptr, nullptr}},
    {"FEHLERJAGD", {"RUDI ZWICKLER", nullptr, nullptr}},
    {"FEHLERJAGD", {"MONA SUCHMEIER", "TOM HAKENBERG", nullptr}},
    {"AUTOMATISCHE TESTS", {"DIE NACHTSCHICHT", nullptr, nullptr}},
    {"PRODUKTION", {"DAS KIV-TEAM", nullptr, nullptr}},
    {"LEITUNG", {"VERA LANGSTRECK", nullptr, nullptr}},
    {"ORGANISATION", {"KAI TERMINGER", nullptr, nullptr}},
    {"ORGANISATION", {"LOTTE PLANBURG", nullptr, nullptr}},
    {"HANDBUCH", {"HENRIKE SEITENFELD", nullptr, nullptr}},
    {"SPRACHE", {"JAN WORTREICH", nullptr, nullptr}},
    {"KAFFEE", {"DIE MASCHINE IM FLUR", nullptr, nullptr}},
    {"BESONDERER DANK", {"ALLEN FAMILIEN", "UND FREUNDEN", nullptr}},
    {"BESONDERER DANK", {"DEN TESSUKS", "F\x9AR IHRE GEDULD", nullptr}},
    {"KEIN GREL", {"WURDE BEIM SPIELEN", "ERNSTHAFT VERLETZT", nullptr}},
    {"DANK AN DIE SPIELER", {"OHNE EUCH", nullptr, nullptr}},
    {"DANK AN DIE SPIELER", {"W\x8ERE KIV ALLEIN", nullptr, nullptr}},
    {"DAS KIV-TEAM", {"SAGT DANKE", nullptr, nullptr}},
    {"ENDE", {"BIS BALD IN VESSANTH", nullptr, nullptr}},
};
static_assert(std::size(kCredits) == FrontEndArt::kCreditsPath1Cameras + FrontEndArt::kCreditsPath2Cameras);

} // namespace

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
    c.Glow(320, 110, 260, 80, {90, 70, 150}, 0.3);
    constexpr int kCameras = FrontEndArt::kCreditsPath1Cameras + FrontEndArt::kCreditsPath2Cameras;
    // The roll starts on path 2 (shown as cameras 37-58) and ends on path 1 (cameras 1-36).
    const int step = camera > FrontEndArt::kCreditsPath1Cameras ? camera - FrontEndArt::kCreditsPath1Cameras - 1
                                                                : FrontEndArt::kCreditsPath2Cameras + camera - 1;
    const CreditsLine& line = kCredits[size_t(std::clamp(step, 0, kCameras - 1))];
    int names = 0;
    while (names < 3 && line.names[names]) {
        ++names;
    }
    const int roleY = names == 3 ? 62 : 78;
    const double roleSize = TextWidth(line.role, 1.2) > 600 ? 600.0 / TextWidth(line.role, 1.0) : 1.2;
    Print(c, line.role, kWidth / 2, roleY, roleSize, Align::Centre, gold);
    c.FillRect(220, roleY + 20, 420, roleY + 21, gold, 0.6);
    for (int i = 0; i < names; ++i) {
        const double size = TextWidth(line.names[i], 0.85) > 600 ? 600.0 / TextWidth(line.names[i], 1.0) : 0.85;
        Print(c, line.names[i], kWidth / 2, roleY + 50 + i * 32, size, Align::Centre, {226, 224, 238});
    }
    return c.Take();
}

void SampleFrontEnd_DrawCentredText(SamplePictureCanvas& c, std::string_view text, int x, int y, double sx, double sy,
                                    const SampleRgb& colour, double alpha)
{
    DrawText(c, text, x - TextWidth(text, sx) / 2.0, y - LineHeight(sy) / 2, sx, sy, colour, alpha);
}

void SampleFrontEnd_ShadowedText(SamplePictureCanvas& c, std::string_view text, int x, int y, int sx, int sy,
                                 SampleRgb colour)
{
    DrawText(c, text, x + sx, y + sy, sx, sy, {0, 0, 0}, 1.0);
    DrawText(c, text, x, y, sx, sy, colour, 1.0);
}

int SampleFrontEnd_TextWidth(std::string_view text, int sx)
{
    return TextWidth(text, sx);
}
