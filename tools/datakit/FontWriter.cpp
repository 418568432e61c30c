// Font writer: segment-stroke glyphs drawn with soft edges into the glyph rectangles of the engine's tables.
#include "tools/datakit/FontWriter.h"

#include "engine/render/Font.h"
#include "tools/datakit/ResourceFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// A stroke's two end points. SegmentOf gives them on the unit box with y growing downwards; the
// stroking functions scale them to pixels.
struct Segment
{
    float x0, y0, x1, y1;
};

// Sixteen segments on a unit box: a/A top halves, b/c right, d/D bottom halves, e/f left, g/G middle halves,
// h/j upper diagonals, i/l middle verticals, k/m lower diagonals.
Segment SegmentOf(char s)
{
    switch (s) {
    case 'a':
        return {0, 0, 0.5f, 0};
    case 'A':
        return {0.5f, 0, 1, 0};
    case 'b':
        return {1, 0, 1, 0.5f};
    case 'c':
        return {1, 0.5f, 1, 1};
    case 'd':
        return {0, 1, 0.5f, 1};
    case 'D':
        return {0.5f, 1, 1, 1};
    case 'e':
        return {0, 0.5f, 0, 1};
    case 'f':
        return {0, 0, 0, 0.5f};
    case 'g':
        return {0, 0.5f, 0.5f, 0.5f};
    case 'G':
        return {0.5f, 0.5f, 1, 0.5f};
    case 'h':
        return {0, 0, 0.5f, 0.5f};
    case 'i':
        return {0.5f, 0, 0.5f, 0.5f};
    case 'j':
        return {1, 0, 0.5f, 0.5f};
    case 'k':
        return {0.5f, 0.5f, 0, 1};
    case 'l':
        return {0.5f, 0.5f, 0.5f, 1};
    default:
        return {0.5f, 0.5f, 1, 1}; // 'm'
    }
}

// Returns the segment letters that make up a character. Small letters share the capitals' shapes
// and differ only by the smaller box DrawCharacter gives them. An empty result means there is no
// shape, which DrawCharacter replaces with a plain box.
std::string_view SegmentsOf(char c)
{
    static constexpr std::string_view kDigits[10] = {"aAbcdDefjk", "bcj",       "aAbGgedD", "aAbGcdD",    "fgGbc",
                                                     "aAfgGcdD",   "aAfgGcdDe", "aAbc",     "aAbcdDefgG", "aAbcdDfgG"};
    static constexpr std::string_view kLetters[26] = {
        "aAbcefgG", "aAbcdDGil", "aAfedD", "aAbcdDil", "aAfegdD", "aAfeg",    "aAfedDcG", "fegGbc",    "aAildD",
        "bcdDe",    "fegjm",     "fedD",   "efbchj",   "efbchm",  "aAbcdDef", "aAbfegG",  "aAbcdDefm", "aAbfegGm",
        "aAfgGcdD", "aAil",      "febcdD", "fekj",     "efbckm",  "hjkm",     "hjl",      "aAjkdD"};
    if (c >= '0' && c <= '9') {
        return kDigits[c - '0'];
    }
    if (c >= 'A' && c <= 'Z') {
        return kLetters[c - 'A'];
    }
    if (c >= 'a' && c <= 'z') {
        return kLetters[c - 'a'];
    }
    switch (c) {
    case '!':
        return "i";
    case '-':
        return "gG";
    case '+':
        return "gGil";
    case '/':
        return "jk";
    case '\\':
        return "hm";
    case '?':
        return "aAbGl";
    case '=':
        return "gGdD";
    case '(':
        return "jm";
    case ')':
        return "hk";
    case '<':
        return "jm";
    case '>':
        return "hk";
    case '*':
        return "hjkmil";
    case '_':
        return "dD";
    case '"':
        return "fb";
    case '\'':
        return "i";
    case '#':
        return "gGilbc";
    default:
        return "";
    }
}

// Distance from a point to the nearest place on the segment: the point is projected onto the line
// and the position t held between the two ends.
float SegmentDistance(float px, float py, const Segment& s)
{
    const float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const float len2 = dx * dx + dy * dy;
    // A segment of zero length is treated as a point, which avoids dividing by zero.
    float t = len2 > 0 ? ((px - s.x0) * dx + (py - s.y0) * dy) / len2 : 0;
    // Clamping to the ends is what gives strokes their round caps.
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = px - (s.x0 + t * dx), ey = py - (s.y0 + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Position and size measured from the glyph rectangle's top left corner; the rectangle's u and v
// are added only when a pixel is written.
struct Box
{
    float x, y, w, h; // in sheet pixels
};

// Strokes segments on the unit box scaled into the box, with a soft edge, keeping the brighter of old and new
// pixels.
void StrokeLines(FontSheetImage& img, const GlyphRect& g, const Box& box, std::initializer_list<Segment> lines,
                 float thickness)
{
    // Only the glyph's own rectangle is visited, so a stroke that reaches past it is cut off and
    // can't touch neighbouring glyphs.
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            // Larger than any distance in a sheet, so an empty list of lines leaves the pixels as
            // they are.
            float d = 1e9f;
            for (Segment seg : lines) {
                seg = {box.x + seg.x0 * box.w, box.y + seg.y0 * box.h, box.x + seg.x1 * box.w, box.y + seg.y1 * box.h};
                // Distances are taken from pixel centres, hence the half pixel.
                d = std::min(d, SegmentDistance(float(x) + 0.5f, float(y) + 0.5f, seg));
            }
            // The edge fades over one pixel around half the thickness. At thickness 2 a pixel is
            // full up to distance 0.5 and empty from 1.5; at distance 1 it is half covered and
            // gets 7.5, rounded to 8.
            const float cover = std::clamp(thickness * 0.5f + 0.5f - d, 0.0f, 1.0f);
            const auto value = uint8_t(std::lround(cover * 15.0f));
            // There is no bounds check here: the glyph rectangle has to lie inside the sheet.
            uint8_t& p = img.pixels[size_t(g.v + y) * size_t(img.width) + size_t(g.u + x)];
            p = std::max(p, value);
        }
    }
}

// Strokes the named segments scaled into the box, with a soft edge, keeping the brighter of old and new pixels.
void Stroke(FontSheetImage& img, const GlyphRect& g, const Box& box, std::string_view segments, float thickness)
{
    // Works as StrokeLines does, but looks each segment up by its letter. The shortest distance
    // over all segments is used, so joints don't get brighter than the strokes.
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            float d = 1e9f;
            for (char s : segments) {
                Segment seg = SegmentOf(s);
                seg = {box.x + seg.x0 * box.w, box.y + seg.y0 * box.h, box.x + seg.x1 * box.w, box.y + seg.y1 * box.h};
                d = std::min(d, SegmentDistance(float(x) + 0.5f, float(y) + 0.5f, seg));
            }
            const float cover = std::clamp(thickness * 0.5f + 0.5f - d, 0.0f, 1.0f);
            const auto value = uint8_t(std::lround(cover * 15.0f));
            uint8_t& p = img.pixels[size_t(g.v + y) * size_t(img.width) + size_t(g.u + x)];
            p = std::max(p, value);
        }
    }
}

// Draws a filled disc with the same one-pixel fade and the same maximum rule, so it can be laid
// over strokes in either order.
void Dot(FontSheetImage& img, const GlyphRect& g, float cx, float cy, float radius)
{
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            const auto value = uint8_t(std::lround(std::clamp(radius + 0.5f - d, 0.0f, 1.0f) * 15.0f));
            uint8_t& p = img.pixels[size_t(g.v + y) * size_t(img.width) + size_t(g.u + x)];
            p = std::max(p, value);
        }
    }
}

// The plain character drawn for each code from 0x80 on, indexed by code - 0x80: 0x81 becomes 'u'
// with two dots above it.
constexpr const char kAccentBase[] = "CueaaaaceeeiiiAAEaAooouuyOUoLOxfaiounNao?R-22!<>";

void DrawCharacter(FontSheetImage& img, const GlyphRect& g, int code)
{
    // The stroke is a seventh of the cell's shorter side, but at least 1.5 pixels so that it stays
    // visible in small cells.
    const float t = std::max(1.5f, float(std::min<int>(g.width, g.height)) / 7.0f);
    // Half the stroke plus the half pixel of fade, so strokes on the box's border just fit the
    // cell. A 14 by 20 cell gives t = 2, m = 1.5 and a box of 11 by 17.
    const float m = t * 0.5f + 0.5f;
    Box box{m, m, float(g.width) - 2 * m, float(g.height) - 2 * m};
    char c = char(code);
    bool accent = false;
    if (code >= 0x80 && code <= 0xAE) {
        c = kAccentBase[code - 0x80];
        accent = true;
    }
    // The box shrinks from the top and keeps its bottom edge, so small letters stand on the same
    // line as capitals. This also leaves room for the accent dots.
    if ((c >= 'a' && c <= 'z') || accent) {
        // Small letters and accented ones use the lower part of the cell.
        box.y += box.h * 0.3f;
        box.h *= 0.7f;
    }
    // Point-like characters are finished here. Comma and full stop look the same, as do colon and
    // semicolon. Code 0xAD maps to '!' and so also returns here, without accent dots.
    if (c == '.' || c == ',' || c == ':' || c == ';' || c == '!') {
        Dot(img, g, float(g.width) * 0.5f, box.y + box.h - t * 0.5f, t * 0.6f);
        if (c == ':' || c == ';') {
            Dot(img, g, float(g.width) * 0.5f, box.y + box.h * 0.4f, t * 0.6f);
        }
        if (c == '!') {
            Stroke(img, g, {box.x, box.y, box.w, box.h * 0.7f}, "il", t);
        }
        return;
    }
    std::string_view segments = SegmentsOf(c);
    if (segments.empty()) {
        segments = "aAbcdDef"; // a plain box for codes without a shape
    }
    Stroke(img, g, box, segments, t);
    // All accents look alike: two dots level with the top of the cell, above the lowered letter
    // box.
    if (accent) {
        Dot(img, g, float(g.width) * 0.3f, m + t * 0.5f, t * 0.5f);
        Dot(img, g, float(g.width) * 0.7f, m + t * 0.5f, t * 0.5f);
    }
}

// Button and key symbols: a rounded frame around one of four shapes.
void DrawSymbol(FontSheetImage& img, const GlyphRect& g, int code)
{
    const float t = 1.5f;
    const Box frame{1, 1, float(g.width) - 2, float(g.height) - 2};
    Stroke(img, g, frame, "aAbcdDef", t);
    const Box inner{frame.x + frame.w * 0.25f, frame.y + frame.h * 0.25f, frame.w * 0.5f, frame.h * 0.5f};
    // Only four inner shapes exist, so codes four apart look the same; code 7 gets the disc.
    switch (code % 4) {
    case 0:
        Stroke(img, g, inner, "hjkm", t);
        break;
    case 1:
        Stroke(img, g, inner, "aAbcdDef", t);
        break;
    case 2:
        Stroke(img, g, inner, "jkdD", t);
        break;
    default:
        Dot(img, g, inner.x + inner.w * 0.5f, inner.y + inner.h * 0.5f, inner.h * 0.4f);
        break;
    }
}

// The arrow keys' glyphs (codes 16 up, 17 down, 18 left, 19 right): a shaft with its head.
void DrawArrow(FontSheetImage& img, const GlyphRect& g, int code)
{
    const float t = std::max(1.5f, float(std::min<int>(g.width, g.height)) / 7.0f);
    const float m = t * 0.5f + 1.0f;
    const Box box{m, m, float(g.width) - 2 * m, float(g.height) - 2 * m};
    switch (code) {
    // In each case the first line is the shaft and the other two run back from the tip, here at
    // (0.5, 0).
    case 16:
        StrokeLines(img, g, box, {{0.5f, 1, 0.5f, 0}, {0.5f, 0, 0.1f, 0.45f}, {0.5f, 0, 0.9f, 0.45f}}, t);
        break;
    case 17:
        StrokeLines(img, g, box, {{0.5f, 0, 0.5f, 1}, {0.5f, 1, 0.1f, 0.55f}, {0.5f, 1, 0.9f, 0.55f}}, t);
        break;
    case 18:
        StrokeLines(img, g, box, {{1, 0.5f, 0, 0.5f}, {0, 0.5f, 0.45f, 0.1f}, {0, 0.5f, 0.45f, 0.9f}}, t);
        break;
    // Code 19; DrawSheet passes no codes here but 16 to 19.
    default:
        StrokeLines(img, g, box, {{0, 0.5f, 1, 0.5f}, {1, 0.5f, 0.55f, 0.1f}, {1, 0.5f, 0.55f, 0.9f}}, t);
        break;
    }
}

} // namespace

FontSheetImage FontWriter_DrawSheet(int fontId)
{
    const bool second = fontId == 2;
    const FontGlyphTable& table = second ? FontGlyphTable2 : FontGlyphTable1;
    FontSheetImage img;
    img.width = second ? kFontSheet2Width : kFontSheet1Width;
    img.height = second ? kFontSheet2Height : kFontSheet1Height;
    img.pixels.assign(size_t(img.width) * size_t(img.height), 0);
    // Entry 2 is code 33, '!', and entry 143 is code 174, the last one DrawCharacter treats as
    // accented. Entries from 144 on are symbols.
    for (int entry = 2; entry < kFontGlyphCount; ++entry) {
        const GlyphRect& g = table[size_t(entry)];
        // An entry without an area has nothing to draw.
        if (g.width == 0 || g.height == 0) {
            continue;
        }
        if (entry >= 144) {
            // Codes 16-19 are the arrow keys' names; 22-31 the digits of the pause menu's camera name.
            const int code = entry == 144 ? 7 : entry - 137;
            // The arrows are entries 153 to 156, and the digits below are entries 159 to 168.
            if (code >= 16 && code <= 19) {
                DrawArrow(img, g, code);
            } else if (code >= 22 && code <= 31) {
                DrawCharacter(img, g, '0' + code - 22);
            } else {
                DrawSymbol(img, g, code);
            }
        } else {
            DrawCharacter(img, g, entry + 31);
        }
    }
    return img;
}

std::vector<uint8_t> FontWriter_Resource(const FontSheetImage& sheet)
{
    std::vector<uint8_t> out(size_t(kFontPixelOffset) + sheet.pixels.size() / 2, 0);
    const int16_t header[3] = {int16_t(sheet.width), int16_t(sheet.height), 4};
    for (int i = 0; i < 3; ++i) {
        out[size_t(2 * i)] = uint8_t(header[i] & 0xFF);
        out[size_t(2 * i + 1)] = uint8_t((header[i] >> 8) & 0xFF);
    }
    // Pairs run through the whole pixel array rather than row by row, so the width must be even
    // for each row to begin in a low nibble. A left-over odd pixel is not written.
    for (size_t i = 0; i + 1 < sheet.pixels.size(); i += 2) {
        // Pixels 3 and 12 become the byte 0xC3.
        out[kFontPixelOffset + i / 2] = uint8_t((sheet.pixels[i] & 15) | ((sheet.pixels[i + 1] & 15) << 4));
    }
    return out;
}

std::vector<uint8_t> FontWriter_FontFile(int fontId)
{
    ResourceFileWriter file;
    file.Add("Font", uint32_t(fontId), FontWriter_Resource(FontWriter_DrawSheet(fontId)));
    return file.Bytes();
}
