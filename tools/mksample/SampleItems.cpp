// Item art drawn by code: a white bone, a grey rock, a red joint of meat, and three hanging sacks (a leather bag
// of bones, a sack of meat, a sack of rocks) that swing when hit; each set at the offset its class reads.
#include "tools/mksample/SampleItems.h"

#include "engine/world/MapRecordType.h"
#include "engine/world/records/ThrowableDispenserRecord.h"
#include "tools/datakit/PathWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SamplePalette.h"

#include <cmath>
#include <vector>

using namespace sample;

namespace {

// Palette entries of SamplePalette_Small: 1 ink, 2-8 ramp A dark to light, 9-15 ramp B.
constexpr uint8_t kInk = 1, kRampA = 2, kRampB = 9;

SampleCanvas Bone()
{
    SampleCanvas c(14, 9);
    c.Line(3, 4, 10, 4, 1, kRampA + 5);
    for (int end : {2, 11}) {
        c.ShadedEllipse(end, 2, 2, 2, kRampA + 2, 5);
        c.ShadedEllipse(end, 6, 2, 2, kRampA + 2, 5);
    }
    c.Outline(kInk);
    return c;
}

SampleCanvas Rock()
{
    SampleCanvas c(16, 9);
    c.ShadedEllipse(8, 5, 6, 3, kRampA, 7);
    c.Put(5, 4, kRampA + 6);
    c.Put(10, 6, kRampA + 1);
    c.Outline(kInk);
    return c;
}

SampleCanvas Meat()
{
    SampleCanvas c(16, 9);
    c.ShadedEllipse(7, 4, 6, 3, kRampA, 7);     // the red joint
    c.Line(12, 4, 14, 4, 0, kRampB + 6);        // the bone through it
    c.ShadedEllipse(14, 4, 1, 2, kRampB + 4, 3);
    c.Outline(kInk);
    return c;
}

// A sack hanging from a rope: swing is its tilt (-2..2), bulge its fill.
SampleCanvas Sack(int w, int h, int swing, uint8_t ramp, bool knots)
{
    SampleCanvas c(w, h);
    const int cx = w / 2 + swing * 2;
    c.Line(w / 2, 0, cx, h / 4, 0, kRampB + 2); // the rope
    c.ShadedEllipse(cx, h * 5 / 8, w / 2 - 4, h * 3 / 8 - 2, ramp, 7);
    c.Rect(cx - 3, h / 4, cx + 3, h / 4 + 3, kRampB + 1); // the tie
    if (knots) {
        for (int k = -1; k <= 1; ++k) {
            c.Ellipse(cx + k * w / 6, h * 5 / 8 + (k & 1) * 4, 2, 2, uint8_t(ramp + 6));
        }
    }
    c.Outline(kInk);
    return c;
}

// A sack's idle set and its hit sets: it swings one way and back.
std::vector<ArtFrame> Swing(int w, int h, uint8_t ramp, bool knots, std::initializer_list<int> tilts)
{
    std::vector<ArtFrame> frames;
    for (int t : tilts) {
        frames.push_back({Sack(w, h, t, ramp, knots), {int16_t(-w / 2), int16_t(-h)}});
    }
    return frames;
}

bool Build(const ArtAnim& art, uint32_t id, ResourceFileWriter* bundle, SampleFiles* out, std::string* error)
{
    std::vector<uint8_t> bytes;
    if (!SampleAnim_Build(art, &bytes, error)) {
        return false;
    }
    if (bundle) {
        bundle->Add("Anim", id, bytes);
    } else {
        out->push_back({art.name, ResourceFileWriter().Add("Anim", id, bytes).Bytes()});
    }
    return true;
}

std::vector<uint16_t> Palette(SpriteRgb darkA, SpriteRgb lightA, SpriteRgb darkB = {60, 45, 25},
                              SpriteRgb lightB = {200, 170, 110})
{
    // An 8-bit picture's palette holds 256 colours (or 64): a shorter one is read past its end and never loaded.
    std::vector<uint16_t> colours = SamplePalette_Small(darkA, lightA, darkB, lightB, false);
    colours.resize(256, 0);
    return colours;
}

} // namespace

bool SampleItems_Add(SampleFiles* out, std::string* error)
{
    const ArtAnim bone{"BONE.BAN", 8, FrameCompression::Lz, Palette({120, 115, 100}, {250, 248, 235}),
                       {{456, 1, true, {{Bone(), {-7, -9}}}}}};
    const ArtAnim rock{"PUIROCK.BAN", 8, FrameCompression::Lz, Palette({50, 50, 55}, {175, 170, 165}),
                       {{488, 1, true, {{Rock(), {-8, -9}}}}}};
    const ArtAnim meat{"MEAT.BAN", 8, FrameCompression::Lz,
                       Palette({90, 10, 10}, {235, 90, 80}, {150, 140, 120}, {250, 245, 230}),
                       {{488, 1, true, {{Meat(), {-8, -9}}}}}};
    const SpriteRgb leather0{70, 40, 20}, leather1{190, 120, 60};
    const ArtAnim boneBag{"BONEBAG.BAN", 8, FrameCompression::Lz, Palette(leather0, leather1),
                          {{8708, 2, false, Swing(64, 60, kRampA, true, {2, 1, 0, -1})},
                           {8748, 2, true, Swing(64, 60, kRampA, true, {0, 0, 1})},
                           {8788, 2, false, Swing(64, 60, kRampA, true, {1, 0, -1, 0})}}};
    const ArtAnim meatSack{"MEATSACK.BAN", 8, FrameCompression::Lz,
                           Palette({110, 30, 25}, {230, 120, 100}),
                           {{15848, 8, true, Swing(92, 86, kRampA, false, {0, 1, 0, -1})},
                            {15888, 2, false, Swing(92, 86, kRampA, false, {2, 1, 0, -1, 0})}}};
    const ArtAnim rockSack{"ROCKSACK.BAN", 8, FrameCompression::Lz, Palette({70, 65, 50}, {190, 180, 150}),
                           {{29700, 2, false, Swing(70, 60, kRampA, true, {2, 1, 0, -1})},
                            {29748, 2, true, Swing(70, 60, kRampA, true, {0, 0, 1})},
                            {29772, 2, false, Swing(70, 60, kRampA, true, {1, 0, -1, 0})}}};
    // The rock's and the meat's own files carry their sack's art too: whichever file made the item resident (a
    // quick load brings the item back from its own file), the sack's camera then finds its art.
    ResourceFileWriter rockFile, meatFile;
    if (!Build(bone, 591, nullptr, out, error) || !Build(rock, 350, &rockFile, out, error) ||
        !Build(rockSack, 1002, &rockFile, out, error) || !Build(meat, 2023, &meatFile, out, error) ||
        !Build(meatSack, 4002, &meatFile, out, error) || !Build(boneBag, 590, nullptr, out, error)) {
        return false;
    }
    out->push_back({rock.name, rockFile.Bytes()});
    out->push_back({meat.name, meatFile.Bytes()});
    // The records' bundles: the hero's two sets, the item, and the sack's own art, which nothing else loads.
    struct BundleDef
    {
        const char* name;
        const ArtAnim* item;
        uint32_t itemId;
        const ArtAnim* sack;
        uint32_t sackId;
    } bundles[] = {{"BTHROW.BND", &bone, 591, nullptr, 0},
                   {"RTHROW.BND", &rock, 350, &rockSack, 1002},
                   {"MTHROW.BND", &meat, 2023, &meatSack, 4002}};
    for (const BundleDef& b : bundles) {
        ResourceFileWriter bundle;
        if (!SampleAnim_CopyChunks(*out, "KIVPICK.BAN", &bundle, "each throw bundle", error) ||
            !SampleAnim_CopyChunks(*out, "KIVTHROW.BAN", &bundle, "each throw bundle", error) ||
            !Build(*b.item, b.itemId, &bundle, out, error) ||
            (b.sack && !Build(*b.sack, b.sackId, &bundle, out, error))) {
            return false;
        }
        out->push_back({b.name, bundle.Bytes()});
    }
    return true;
}

void SampleItems_AddRecords(PathDescription* d)
{
    auto add = [d](MapRecordType type, int x, int width, int height, uint16_t direction, int16_t count) {
        ThrowableDispenserRecord r;
        r.direction = direction;
        r.speedX = 640;  // 2.5 units a frame
        r.speedUp = 1536; // 6 up
        r.scale = 0;
        r.countPerHit = count;
        const int floor = kMinesGalleryY;
        // The sacks hang with their bottom at the hero's chest.
        const MapRect rect{int16_t(x - width / 2), int16_t(floor - 40 - height), int16_t(x + width / 2),
                           int16_t(floor - 40)};
        d->records.push_back(PathRecord_Of(type, rect, r));
    };
    // Rocks for the end wall at the gallery's left (camera 8), thrown back towards it.
    add(MapRecordType::RockSack, MinesCellLeft(8) + 262, 40, 40, 0, 5);
    // No bone bag here: the path throws what it holds as rocks, so a bone taken here would leave his hand as a
    // rock; the bone vale (level 8) has the bag.
    // The meat sack, placed by its record's top left (its picture hangs above that point), in camera 10 before
    // the gap.
    ThrowableDispenserRecord meat;
    meat.direction = 0;
    meat.speedX = 512;
    meat.speedUp = 1280;
    meat.countPerHit = 3;
    const int left = MinesCellLeft(10) + 67; // its middle on a step
    d->records.push_back(PathRecord_Of(MapRecordType::MeatSack,
                                       MapRect{int16_t(left), int16_t(kMinesGalleryY - 40), int16_t(left + 40),
                                               int16_t(kMinesGalleryY)},
                                       meat));
}
