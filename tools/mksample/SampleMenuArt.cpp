/*
 * Draws menu pictures in code and packs them for the menus. The door comes back as a bare canvas
 * for the caller to place, while the moods and the start file are built into animations and
 * appended to the caller's file list. Callers vary the look by what they pass in: a ring switch, a
 * function that draws faces, or a sparkle style. Finished shapes get an ink outline as their last
 * step, except the sparkle, which is left without one.
 */
#include "tools/mksample/SampleMenuArt.h"

#include "frontend/FrontEndArt.h"
#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SamplePalette.h"

#include <utility>

using namespace sample_colour;
using namespace FrontEndArt;

namespace {

// A rounded ring of light around a button.
SampleCanvas DrawCapsule(int w, int h, int thickness)
{
    SampleCanvas c(w, h);
    c.ShadedEllipse(w / 2, h / 2, w / 2 - 1, h / 2 - 1, kGold, kShades);
    // Entry 0 clears the middle so that just a ring is left: at 110 by 40 with thickness 4, the
    // outer radii are 54 and 19 and the inner ones 50 and 15.
    c.Ellipse(w / 2, h / 2, w / 2 - 1 - thickness, h / 2 - 1 - thickness, 0);
    c.Outline(kInk);
    return c;
}

// A bar with arrow heads at both ends that breathe outwards.
SampleCanvas DrawArrowBar(int spread)
{
    SampleCanvas c(120, 30);
    c.ShadedRect(20, 11, 99, 18, kBlue, kShades);
    for (int side = -1; side <= 1; side += 2) {
        // Both ends of an arrow head move with spread, so it shifts without growing. At spread 4
        // the right head runs from x 104 to 116 and the left from 16 to 4, still inside the 120
        // wide canvas.
        const int tip = 60 + side * (52 + spread), base = 60 + side * (40 + spread);
        for (int i = 0; i <= 12; ++i) {
            const int x = base + (tip - base) * i / 12, half = 12 - i;
            // The head is built of upright columns, 24 pixels tall at the base and two shorter at
            // each step towards the tip.
            c.Rect(x, 15 - half, x, 14 + half, uint8_t(kGold + 3 + i / 3));
        }
    }
    c.Outline(kInk);
    return c;
}

SampleCanvas DrawSparkle(int reach, const SampleSparkleStyle& s)
{
    SampleCanvas c(kSparkleWidth, kSparkleHeight);
    const int cx = kSparkleWidth / 2, cy = kSparkleHeight / 2;
    c.Line(cx - reach, cy, cx + reach, cy, 1, s.ray);
    c.Line(cx, cy - reach / 2, cx, cy + reach / 2, 1, s.ray);
    c.Line(cx - reach / 3, cy - reach / 4, cx + reach / 3, cy + reach / 4, 0, s.crossRay);
    c.Line(cx - reach / 3, cy + reach / 4, cx + reach / 3, cy - reach / 4, 0, s.crossRay);
    c.ShadedEllipse(cx, cy, 3 + reach / 8, 2 + reach / 12, s.core, s.coreShades);
    for (int i = 0; i < 4; ++i) {
        // The products and remainders scatter four fixed sparks, the same in every frame, and
        // reach scales them outwards: the first lies at -20, -10 from the centre at reach 40 and
        // at -4, -2 at reach 8.
        c.Put(cx + (i * 23 % 40 - 20) * reach / 40, cy + (i * 17 % 20 - 10) * reach / 40, s.spark);
    }
    return c;
}

} // namespace

SampleCanvas SampleMenuArt_ArchDoor(int open, bool rings)
{
    SampleCanvas c(kHeadMaxWidth, kHeadMaxHeight);
    c.ShadedEllipse(116, 36, 96, 34, kStone, kShades);
    c.ShadedRect(20, 36, 212, 124, kStone, kShades);
    c.Ellipse(116, 46, 72, 22, kStone);
    c.Rect(44, 46, 188, 124, kStone);
    const int leftEnd = 116 - open, rightStart = 116 + open;
    for (int leaf = 0; leaf < 2; ++leaf) {
        // Each leaf keeps its outer edge at the arch and loses width from the middle. Shut, they
        // cover 44 to 115 and 116 to 188; at open 30, 44 to 85 and 146 to 188.
        const int x0 = leaf == 0 ? 44 : rightStart, x1 = leaf == 0 ? leftEnd - 1 : 188;
        if (x1 < x0) {
            continue;
        }
        c.ShadedRect(x0, 40, x1, 124, kWood, kShades);
        // Planks are counted from the edge at the gap, 12 apart, so they travel with the moving
        // leaf.
        for (int x = (leaf == 0 ? x1 : x0); x >= x0 && x <= x1; x += (leaf == 0 ? -12 : 12)) {
            c.Rect(x, 40, x, 124, kWood + 1); // planks
        }
        c.Rect(x0, 62, x1, 66, kStone + 2); // iron bands
        c.Rect(x0, 100, x1, 104, kStone + 2);
        const int ring = leaf == 0 ? x1 - 10 : x0 + 10;
        // A leaf of 13 pixels or less has no room for its ring, which is then left out.
        if (rings && ring > x0 + 2 && ring < x1 - 2) {
            c.Ellipse(ring, 84, 5, 6, kGold + 5);
            c.Ellipse(ring, 84, 2, 3, kWood + 2);
        }
    }
    c.Outline(kInk);
    return c;
}

bool SampleMenuArt_AddMoods(SampleFiles* out, const std::function<void(SampleCanvas&, int mood, bool open)>& features,
                            std::string* error)
{
    const struct
    {
        const char* file;
        uint32_t id;
        uint32_t set;
        int mood;
    } kMoods[] = {{"EMOHAP.BAN", 201, 1252, 1}, {"EMOANGRY.BAN", 202, 1076, 2}, {"EMONORM.BAN", 203, 1248, 0}};
    for (const auto& m : kMoods) {
        ArtAnim art{m.file, 8, FrameCompression::Dict6, SamplePalette_Character(false), {}};
        ArtSet blink{m.set, 10, true, {}};
        // Three open frames to one shut make the blink short.
        for (bool open : {true, true, true, false}) {
            SampleCanvas c(54, 47);
            c.ShadedEllipse(27, 23, 25, 22, m.mood == 2 ? kSkin : kGold, kShades);
            if (m.mood != 0) {
                const uint8_t cheek = m.mood == 2 ? kRed : kCheek; // flushed or beaming
                c.Ellipse(14, 30, 4, 3, cheek);
                c.Ellipse(40, 30, 4, 3, cheek);
            }
            // The face goes on after the cheeks, so it may cover them, and before the outline.
            features(c, m.mood, open);
            c.Outline(kInk);
            blink.frames.push_back({std::move(c), {-27, -23}});
        }
        art.sets.push_back(std::move(blink));
        if (!SampleAnim_AddFile(out, m.file, m.id, art, error)) {
            return false;
        }
    }
    return true;
}

bool SampleMenuArt_AddStartAnims(SampleFiles* out, const SampleSparkleStyle& style, std::string* error)
{
    ArtAnim cursor{"STARTANM.BND cursor", 8, FrameCompression::Packed6, SamplePalette_Character(true), {}};
    cursor.sets.push_back(
        {kSetCursorButton,
         8,
         true,
         {{DrawCapsule(kCursorMaxWidth, kCursorMaxHeight, 5), {-kCursorMaxWidth / 2, -kCursorMaxHeight / 2}}}});
    cursor.sets.push_back({kSetCursorSmall, 8, true, {{DrawCapsule(110, 40, 4), {-55, -20}}}});
    ArtSet keys{kSetCursorKeys, 4, true, {}};
    // The step back through 2 lets the arrows return smoothly when the set repeats.
    for (int spread : {0, 2, 4, 2}) {
        keys.frames.push_back({DrawArrowBar(spread), {-60, -15}});
    }
    cursor.sets.push_back(std::move(keys));

    ArtAnim sparkle{"STARTANM.BND sparkle", style.bitsPerPixel, style.kind, style.palette, {}};
    ArtSet burst{kSetSparkle, 2, false, {}};
    // The burst swells to reach 40 in its fourth frame, then shrinks.
    for (int reach : {8, 18, 30, 40, 28, 14}) {
        burst.frames.push_back({DrawSparkle(reach, style), {-kSparkleWidth / 2, -kSparkleHeight / 2}});
    }
    sparkle.sets.push_back(std::move(burst));

    std::vector<uint8_t> cursorData, sparkleData;
    // Both animations are built before the file is put together, so a failure adds nothing to out.
    if (!SampleAnim_Build(cursor, &cursorData, error) || !SampleAnim_Build(sparkle, &sparkleData, error)) {
        return false;
    }
    // A whole 256-colour palette, enough for a slot of any size.
    ByteWriter palette;
    const std::vector<uint16_t> colours = SamplePalette_Character(false, 256);
    // The palette data is a 32-bit count followed by that many 16-bit colours.
    palette.U32(uint32_t(colours.size()));
    for (uint16_t c : colours) {
        palette.U16(c);
    }
    ResourceFileWriter file;
    file.Add("Anim", kAnimCursor, cursorData)
        .Add("Anim", kAnimSparkle, sparkleData)
        .Add("Palt", kPaltStart, palette.Bytes());
    out->push_back({kFileStartAnims, file.Bytes()});
    return true;
}
