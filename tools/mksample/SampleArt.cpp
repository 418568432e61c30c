// The sample world's sprite art: pictures drawn by code, written as 'Anim' files with sets where objects look.
#include "tools/mksample/SampleArt.h"

#include "engine/render/FrameCodec.h"
#include "engine/render/Vram.h"
#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleArtCanvas.h"
#include "tools/mksample/SampleDoorSheets.h"
#include "tools/mksample/SampleMenuArt.h"
#include "tools/mksample/SamplePalette.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace sample_colour;

// Sine of whole degrees in 1024ths, from a ten-degree table.
int Sin1024(int degrees)
{
    static const int kTable[10] = {0, 178, 350, 512, 658, 784, 887, 962, 1008, 1024};
    // The remainder keeps the sign of a negative angle, so -40 stays -40 here and becomes 320
    // below.
    degrees %= 360;
    if (degrees < 0) {
        degrees += 360;
    }
    int sign = 1;
    // The second half turn mirrors the first with the sign reversed: 320 becomes 140 with sign -1,
    // then 40 below, giving -658.
    if (degrees >= 180) {
        degrees -= 180;
        sign = -1;
    }
    if (degrees > 90) {
        degrees = 180 - degrees;
    }
    const int i = degrees / 10, rest = degrees % 10;
    // After the folding i is 9 only at exactly 90 degrees, where kTable[i + 1] would lie past the
    // table. In between the values are blended: 25 degrees gives 350 + 162 * 5 / 10 = 431.
    const int v = i >= 9 ? kTable[9] : kTable[i] + (kTable[i + 1] - kTable[i]) * rest / 10;
    return sign * v;
}
// Uses cos a = sin(90 - a); Sin1024 wraps any angle, so negative ones work: -40 asks for the sine
// of 130, which is 784.
int Cos1024(int degrees)
{
    return Sin1024(90 - degrees);
}

// ---- The talking head and its door ----

constexpr int kHeadW = 150, kHeadH = 120;
// Half the canvas width to the left and its full height up, so the middle of the bottom edge lies
// on the owner's position. It has to follow kHeadW and kHeadH.
constexpr AnimWriterPoint kHeadOrigin{-75, -120};

enum Mouth { Smile, Small, Wide, Round, Grin, Frown, Flat };

// What differs between head frames. The defaults are the resting face, so a sequence sets just the
// fields it changes.
struct Face
{
    int turn = 0;  // features move sideways, the head follows by half
    int lower = 0; // the whole head moves down
    int eyes = 2;  // 0 shut, 1 half, 2 open
    Mouth mouth = Smile;
    int brow = 0; // -1 cross, 0 calm, 1 raised
};

void DrawCurve(SampleCanvas& c, int cx, int y, int halfWidth, int depth, uint8_t index)
{
    // A parabola through the two corners with its middle depth pixels lower (negative: higher).
    int px = -halfWidth, py = y;
    // The width from corner to corner is even, so steps of two land exactly on the right corner,
    // where the curve is back at y. With half width 11 and depth 4, dx = 9 gives y + 4 - 324 / 121
    // = y + 2.
    for (int dx = -halfWidth + 2; dx <= halfWidth; dx += 2) {
        const int ny = y + depth - depth * dx * dx / (halfWidth * halfWidth);
        c.Line(cx + px, py, cx + dx, ny, 1, index);
        px = dx;
        py = ny;
    }
}

void DrawMouth(SampleCanvas& c, int x, int y, Mouth mouth)
{
    switch (mouth) {
    case Smile:
        DrawCurve(c, x, y, 11, 4, kInk);
        break;
    case Small:
        c.Ellipse(x, y + 2, 7, 4, kMouth);
        break;
    case Wide:
        c.Ellipse(x, y + 3, 11, 8, kMouth);
        // Tongue and teeth go over the open mouth, so they must be drawn after it.
        c.Ellipse(x, y + 7, 6, 3, kTongue);
        break;
    case Round:
        c.Ellipse(x, y + 2, 6, 7, kMouth);
        break;
    case Grin:
        c.Ellipse(x, y + 1, 13, 7, kMouth);
        c.Rect(x - 9, y - 4, x + 9, y - 2, kWhite);
        break;
    case Frown:
        // The corners start 4 lower and the middle rises by 4, so the frown fills the same rows as
        // the smile, from y to y + 4.
        DrawCurve(c, x, y + 4, 10, -4, kInk);
        break;
    case Flat:
        c.Line(x - 8, y + 2, x + 8, y + 2, 1, kInk);
        break;
    }
}

// Draws both eyes and brows about the midpoint (x, y), with gap from there to each eye's centre.
// The head and the mood pictures share it at sizes 8 and 5, so the parts are derived from size.
void DrawEyes(SampleCanvas& c, int x, int y, int gap, int size, int look, int eyes, int brow)
{
    for (int side = -1; side <= 1; side += 2) {
        const int ex = x + side * gap;
        if (eyes >= 2) {
            c.Ellipse(ex, y, size, size + size / 4, kWhite);
            c.Ellipse(ex + look, y + 2, size / 2, size / 2 + 1, kPupil);
            // A glint on the pupil, put there last or the pupil would cover it.
            c.Put(ex + look - 1, y, kWhite);
        } else if (eyes == 1) {
            c.Ellipse(ex, y + size / 2, size, size / 2 + 1, kWhite);
            c.Ellipse(ex + look, y + size / 2 + 1, size / 2, size / 3 + 1, kPupil);
        } else {
            DrawCurve(c, ex, y + 1, size - 1, 2, kInk);
        }
        // For size 8 the brow line lies 12 pixels above the eye's centre when calm, 15 when raised
        // and 9 when cross.
        const int by = y - size - size / 2 - brow * 3;
        // Inner is the end towards the nose on either side, which lets one formula slant both
        // brows. A cross brow of size 8 runs from y - 5 at the inner end to y - 10 at the outer.
        const int inner = ex - side * size, outer = ex + side * size;
        c.Line(inner, by + (brow < 0 ? 4 : 0), outer, by - (brow < 0 ? 1 : 0), 1, kHair + 1);
    }
}

// Paints from back to front, so the order of the calls decides what covers what: the face hides
// most of the back hair, and the fringe lies over the face.
SampleCanvas DrawHead(const Face& f)
{
    SampleCanvas c(kHeadW, kHeadH);
    // The features add the full turn to the head's half: a turn of -12 moves the head 6 pixels
    // left and the eyes, nose and mouth 18, which makes the face seem to look aside.
    const int cx = 75 + f.turn / 2, top = f.lower;
    // Centred below the 120-line canvas, so just the upper curve shows. The shoulders ignore the
    // turn and sink half as far as the head.
    c.ShadedEllipse(75, 132 + f.lower / 2, 62, 32, kBlue, kShades); // shoulders
    c.Rect(cx - 12, 86 + top, cx + 12, 106 + top, kSkin + 3);       // neck
    c.ShadedEllipse(cx, 46 + top, 46, 38, kHair, kShades);          // hair behind
    c.ShadedEllipse(cx - 40, 64 + top, 9, 13, kSkin, kShades);      // ears
    c.ShadedEllipse(cx + 40, 64 + top, 9, 13, kSkin, kShades);
    c.ShadedEllipse(cx, 62 + top, 38, 40, kSkin, kShades);
    c.ShadedEllipse(cx - 16 + f.turn / 3, 28 + top, 22, 12, kHair, kShades); // fringe
    c.ShadedEllipse(cx + 15 + f.turn / 3, 26 + top, 22, 12, kHair, kShades);
    const int fx = cx + f.turn;
    c.Ellipse(fx - 24, 76 + top, 7, 4, kCheek);
    c.Ellipse(fx + 24, 76 + top, 7, 4, kCheek);
    DrawEyes(c, fx, 56 + top, 15, 8, f.turn / 4, f.eyes, f.brow);
    c.ShadedEllipse(fx, 70 + top, 5, 4, kSkin, 5); // nose
    DrawMouth(c, fx, 86 + top, f.mouth);
    c.Outline(kInk);
    return c;
}

ArtFrame HeadFrame(const Face& f)
{
    return {DrawHead(f), kHeadOrigin};
}

// Starts an animation without sets; the caller adds them. SampleAnim_Build uses the name in its
// messages, while the file's name is passed separately to SampleAnim_AddFile.
ArtAnim HeadAnim(const std::string& name, FrameCompression kind)
{
    return ArtAnim{name, 8, kind, SamplePalette_Character(false), {}};
}

// One frame per mouth, played once. The lists below all end in Smile, the resting face's mouth.
ArtSet Speech(uint32_t offset, std::initializer_list<Mouth> mouths, int brow = 0)
{
    ArtSet s{offset, 4, false, {}};
    int i = 0;
    for (Mouth m : mouths) {
        Face f;
        f.mouth = m;
        f.brow = brow;
        // Sways through -3, 0 and 3 by frame number, so the head moves a little while it talks.
        f.turn = (i % 3 - 1) * 3;
        s.frames.push_back(HeadFrame(f));
        ++i;
    }
    return s;
}

// The set offsets are fixed places, and the gap to the next set limits how many frames fit: 693504
// and 693556 are 52 bytes apart. A longer list can run out of room and fail the build.
bool AddHead(SampleFiles* out, std::string* error)
{
    // The four head files go through one animation: one depth, one palette, one decoder family.
    ArtAnim door = HeadAnim("STDOOR.BAN", FrameCompression::Lz);
    ArtSet opens{50212, 4, false, {}};
    // Six even steps from 0 to exactly 72: 0, 14, 28, 43, 57, 72.
    for (int step = 0; step < 6; ++step) {
        opens.frames.push_back({SampleMenuArt_ArchDoor(step * 72 / 5, true), {-116, -125}});
    }
    door.sets.push_back(std::move(opens));

    ArtAnim intro = HeadAnim("KIVINTRO.BAN", FrameCompression::Lz);
    ArtSet stepUp{25888, 3, false, {}};
    for (int step = 0; step < 6; ++step) {
        Face f;
        // Starts 75 pixels down and rises 15 a frame, reaching the resting height on the sixth,
        // where the eyes are half shut.
        f.lower = 75 - step * 15;
        f.eyes = step < 5 ? 2 : 1;
        stepUp.frames.push_back(HeadFrame(f));
    }
    intro.sets.push_back(std::move(stepUp));

    ArtAnim idle = HeadAnim("KIVSPEK2.BAN", FrameCompression::Lz);
    idle.sets.push_back(Speech(247620, {Smile, Small, Wide, Grin, Wide, Smile}, 1)); // greeting
    ArtSet gesture{247684, 4, false, {}};
    for (int turn : {-6, -12, -6, 0, 6, 0}) {
        Face f;
        f.turn = turn;
        gesture.frames.push_back(HeadFrame(f));
    }
    idle.sets.push_back(std::move(gesture));
    ArtSet still{247808, 6, true, {}};
    // The open face is held for four frames before the blink. The four are equal, so
    // SampleAnim_Build stores one image for them.
    for (int eyes : {2, 2, 2, 2, 1, 0}) {
        Face f;
        f.eyes = eyes;
        still.frames.push_back(HeadFrame(f));
    }
    idle.sets.push_back(std::move(still));
    ArtSet nod{247924, 4, false, {}};
    for (int lower : {0, 4, 8, 4, 0, 0}) {
        Face f;
        f.lower = lower;
        f.mouth = Grin;
        nod.frames.push_back(HeadFrame(f));
    }
    idle.sets.push_back(std::move(nod));

    ArtAnim speak = HeadAnim("KIVSPEAK.BAN", FrameCompression::LzAlt);
    speak.sets.push_back(Speech(693504, {Small, Wide, Round, Small, Smile, Smile}, 1)); // farewell
    speak.sets.push_back(Speech(693556, {Small, Round, Wide, Small, Smile}));
    speak.sets.push_back(Speech(693672, {Wide, Small, Round, Wide, Small, Smile}));
    ArtSet chantEnd{693748, 4, false, {}};
    // The first frame equals the first of the looping chant below, so the ending follows on from
    // it without a jump before the eyes open.
    for (int eyes : {0, 1, 2}) {
        Face f;
        f.eyes = eyes;
        f.mouth = eyes == 0 ? Round : Smile;
        chantEnd.frames.push_back(HeadFrame(f));
    }
    speak.sets.push_back(std::move(chantEnd));
    ArtSet chant{693772, 5, true, {}};
    // Down and back up without repeating 0 at the end, since the loop itself returns to it.
    for (int lower : {0, 2, 4, 2}) {
        Face f;
        f.eyes = 0;
        f.mouth = Round;
        f.lower = lower;
        chant.frames.push_back(HeadFrame(f));
    }
    speak.sets.push_back(std::move(chant));
    speak.sets.push_back(Speech(693912, {Round, Small, Wide, Small, Smile}));
    speak.sets.push_back(Speech(693956, {Small, Wide, Small, Round, Wide, Smile}, 1));
    speak.sets.push_back(Speech(694084, {Wide, Round, Small, Wide, Smile}));
    speak.sets.push_back(Speech(694132, {Small, Small, Wide, Round, Small, Smile}));
    speak.sets.push_back(Speech(694200, {Round, Wide, Small, Wide, Smile}));

    return SampleAnim_AddFile(out, "STDOOR.BAN", 8001, door, error) && SampleAnim_AddFile(out, "KIVINTRO.BAN", 131, intro, error) &&
           SampleAnim_AddFile(out, "KIVSPEK2.BAN", 132, idle, error) && SampleAnim_AddFile(out, "KIVSPEAK.BAN", 130, speak, error);
}

// ---- Menu pieces ----

// A ring of eight dots; the lit one goes round.
SampleCanvas DrawLoadingRing(int lit)
{
    static const int kDots[8][2] = {{16, 0}, {11, 9}, {0, 13}, {-11, 9}, {-16, 0}, {-11, -9}, {0, -13}, {11, -9}};
    SampleCanvas c(50, 38);
    for (int i = 0; i < 8; ++i) {
        // How many places dot i lies ahead of the lit one; the added 8 keeps it from going
        // negative. 7 is the dot just behind, drawn a little larger as a trail: with dot 2 lit,
        // that is dot 1.
        const int d = (i - lit + 8) % 8;
        const int r = d == 0 ? 5 : d == 7 ? 4 : 3;
        c.ShadedEllipse(25 + kDots[i][0], 19 + kDots[i][1], r, r, d == 0 ? kGold : kBlue, kShades);
    }
    c.Outline(kInk);
    return c;
}

bool AddMoods(SampleFiles* out, std::string* error)
{
    return SampleMenuArt_AddMoods(
        out,
        [](SampleCanvas& c, int mood, bool open) {
            // Mood 1 smiles with raised brows, mood 2 frowns with cross ones, and any other has
            // calm brows and a flat mouth. The eyes are either fully open or shut.
            DrawEyes(c, 27, 19, 9, 5, 0, open ? 2 : 0, mood == 2 ? -1 : mood == 1 ? 1 : 0);
            DrawMouth(c, 27, 31, mood == 1 ? Smile : mood == 2 ? Frown : Flat);
        },
        error);
}

// ---- The hero's effects ----

SampleCanvas DrawShadow()
{
    SampleCanvas c(64, 6);
    // From the widest ellipse inwards, each over the last with a higher entry; in the reverse
    // order the wide one would cover the others.
    c.Ellipse(32, 3, 31, 3, kRampA + 1);
    c.Ellipse(32, 3, 24, 2, kRampA + 3);
    c.Ellipse(32, 3, 14, 2, kRampA + 5);
    return c;
}

bool AddShadow(SampleFiles* out, std::string* error)
{
    // Drawn subtracting: lighter entries darken the floor more.
    ArtAnim art{"SHADOW.BAN",
                4,
                FrameCompression::ByteRuns,
                SamplePalette_Small({20, 20, 20}, {120, 120, 110}, {20, 20, 20}, {120, 120, 110}, true),
                {}};
    art.sets.push_back({240, 8, true, {{DrawShadow(), {-32, -3}}}});
    return SampleAnim_AddFile(out, "SHADOW.BAN", 2035, art, error);
}

SampleCanvas DrawDust(int step)
{
    SampleCanvas c(61, 44);
    // The puff swells, rises and thins out to pale grey.
    const int grow = 4 + std::min(step, 4) * 3, rise = step * 4;
    // The cap stops the shade at kStone + 7 from step 3 on.
    const uint8_t shade = uint8_t(kStone + 4 + std::min(step, 3));
    c.ShadedEllipse(30, 36 - rise, grow, grow * 3 / 4, shade - 2, 3);
    c.ShadedEllipse(30 - 6 - step * 3, 38 - rise / 2, grow * 2 / 3, grow / 2, shade - 2, 3);
    c.ShadedEllipse(30 + 6 + step * 3, 38 - rise / 2, grow * 2 / 3, grow / 2, shade - 2, 3);
    // The last two frames go without an outline, so the cloud fades instead of ending hard.
    if (step < 4) {
        c.Outline(uint8_t(kStone + 1));
    }
    return c;
}

bool AddDust(SampleFiles* out, std::string* error)
{
    ArtAnim art{"DUST.BAN", 8, FrameCompression::Dict8, SamplePalette_Character(false), {}};
    ArtSet puff{4488, 2, false, {}};
    for (int step = 0; step < 6; ++step) {
        puff.frames.push_back({DrawDust(step), {-30, -40}});
    }
    art.sets.push_back(std::move(puff));
    return SampleAnim_AddFile(out, "DUST.BAN", 303, art, error);
}

SampleCanvas DrawIris(int hole)
{
    SampleCanvas c(57, 32);
    c.ShadedEllipse(28, 16, 28, 15, kStone, kShades);
    // Entry 0 cuts the hole into the finished disc; PackRows turns it into colour 0.
    c.Ellipse(28, 16, 14 + hole, 7 + hole / 2, 0);
    return c;
}

bool AddSpotlight(SampleFiles* out, std::string* error)
{
    // Sixteen-bit pixels: each holds its colour, no palette.
    ArtAnim art{"SPOTLITE.BAN", 16, FrameCompression::Raw, SamplePalette_Character(true), {}};
    art.sets.push_back({1536, 6, true, {{DrawIris(0), {-28, -16}}, {DrawIris(2), {-28, -16}}}});
    return SampleAnim_AddFile(out, "SPOTLITE.BAN", 316, art, error);
}

// ---- Mines ----

// A steel shutter sliding down in its stone frame; drop from 0 (up, open) to 3 (down, closed).
SampleCanvas DrawShutter(int drop)
{
    SampleCanvas c(77, 69);
    const int bottom = 9 + 6 + drop * 18;
    c.ShadedRect(11, 9, 65, std::min(bottom, 68), kBlue, kShades);
    for (int y = bottom - 6; y > 9; y -= 12) {
        c.Rect(11, y, 65, y + 1, kBlue + 1); // slats
        c.Put(15, y - 5, kWhite);            // rivets
        c.Put(61, y - 5, kWhite);
    }
    c.ShadedRect(0, 0, 10, 68, kStone, kShades);
    c.ShadedRect(66, 0, 76, 68, kStone, kShades);
    c.ShadedRect(0, 0, 76, 8, kStone + 2, 6);
    c.Outline(kInk);
    return c;
}

bool AddDoor(SampleFiles* out, std::string* error)
{
    // 256 colours: the door decodes into video memory from its first frame, 6-bit runs included.
    ArtAnim art{"DOOR.BAN", 8, FrameCompression::Runs6, SamplePalette_Character(false, 256), {}};
    const AnimWriterPoint origin{-38, -69};
    // The closed door by itself; its picture is also the last frame of the closing set, so the
    // image is shared.
    art.sets.push_back({8692, 4, true, {{DrawShutter(3), origin}}});
    // Played forwards to close and backwards from frame 3 to open, so it stops on its ends.
    ArtSet closing{8704, 3, false, {}};
    for (int drop = 0; drop < 4; ++drop) {
        closing.frames.push_back({DrawShutter(drop), origin});
    }
    art.sets.push_back(std::move(closing));
    // Has to come before SampleAnim_AddFile, which builds the file from the art as it stands at
    // that moment.
    SampleDoorSheets_AddToMinesSheet(&art, kInk, kStone, kBlue, kShades);
    return SampleAnim_AddFile(out, "DOOR.BAN", 2012, art, error);
}

// A floor lever on a stone block; angle in degrees, negative leaning left.
SampleCanvas DrawLever(int angle)
{
    SampleCanvas c(66, 40);
    const int px = 33, py = 31, length = 24;
    // The angle is measured from upright and y grows downwards, so the cosine is subtracted. At 0
    // the knob is at (33, 7), at -40 at (18, 13).
    const int tx = px + length * Sin1024(angle) / 1024, ty = py - length * Cos1024(angle) / 1024;
    c.Line(px, py, tx, ty, 2, kRampA + 4);
    c.ShadedEllipse(tx, ty, 4, 4, kRampB, kSmallShades);
    // Drawn after the handle to hide its foot, which reaches one line below the block's top.
    c.ShadedRect(19, 30, 46, 39, kRampA, kSmallShades);
    c.Ellipse(px, 30, 5, 3, kRampA + 5);
    c.Outline(kInk);
    return c;
}

bool AddLever(SampleFiles* out, std::string* error)
{
    ArtAnim art{"SWITCH1.BAN",
                4,
                FrameCompression::Dict8,
                SamplePalette_Small({45, 45, 55}, {200, 200, 210}, {120, 20, 20}, {255, 160, 110}, false),
                {}};
    const AnimWriterPoint origin{-33, -40};
    // Makes a set that plays once, one frame per angle, all with the block on the same spot.
    const auto sweep = [&](uint32_t offset, std::initializer_list<int> angles) {
        ArtSet s{offset, 3, false, {}};
        for (int a : angles) {
            s.frames.push_back({DrawLever(a), origin});
        }
        return s;
    };
    art.sets.push_back({5696, 8, true, {{DrawLever(0), origin}}});
    // A pull from the left draws the handle towards the puller; the return swings it back upright.
    art.sets.push_back(sweep(5708, {0, -8, -16, -24, -32, -40}));
    // Starts at -30 because the pull before it already ended on -40. The upright lever occurs in
    // all five sets but is stored as one image.
    art.sets.push_back(sweep(5760, {-30, -20, -10, 0}));
    art.sets.push_back(sweep(5796, {0, 8, 16, 24, 32, 40}));
    art.sets.push_back(sweep(5848, {30, 20, 10, 0}));
    return SampleAnim_AddFile(out, "SWITCH1.BAN", 1009, art, error);
}

} // namespace

// Adds the spotlight alone. SampleArt_StartLevel adds the same file, and nothing here checks for
// duplicates, so calling both on one list would enter it twice.
bool SampleArt_Spotlight(SampleFiles* out, std::string* error)
{
    return AddSpotlight(out, error);
}

bool SampleArt_StartLevel(SampleFiles* out, std::string* error)
{
    ArtAnim loading{"LOADING.BAN", 8, FrameCompression::Runs6, SamplePalette_Character(false), {}};
    ArtSet spin{900, 4, false, {}};
    // Lights every other dot, which makes four frames; going from dot 6 back to dot 0 is a step of
    // two like the rest.
    for (int lit = 0; lit < 8; lit += 2) {
        spin.frames.push_back({DrawLoadingRing(lit), {-25, -19}});
    }
    loading.sets.push_back(std::move(spin));
    const SampleSparkleStyle sparkle{
        4,
        FrameCompression::NibbleRuns,
        SamplePalette_Small({180, 120, 20}, {255, 250, 190}, {60, 90, 200}, {225, 240, 255}, false),
        kRampA + 4,
        kRampB + 5,
        kRampA,
        kSmallShades,
        kRampB + 6};
    // Stops at the first failure, with that step's message in error. Files added before it stay in
    // out, so the list is complete only when this returns true.
    return SampleMenuArt_AddStartAnims(out, sparkle, error) && AddHead(out, error) &&
           SampleAnim_AddFile(out, "LOADING.BAN", 8010, loading, error) && AddMoods(out, error) &&
           AddShadow(out, error) && AddDust(out, error) && AddSpotlight(out, error);
}

bool SampleArt_Mines(SampleFiles* out, std::string* error)
{
    // The shadow is added here as well as for the start level, so either list holds its own copy.
    return AddDoor(out, error) && AddLever(out, error) && AddShadow(out, error);
}
