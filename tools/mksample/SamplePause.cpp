/*
 * Draws the same head with three expressions and packs each as a one-frame animation file, Face
 * painting palette indices that AddFace pairs with the character palette.
 */
#include "tools/mksample/SamplePause.h"

#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SamplePalette.h"

namespace {

using namespace sample_colour;

enum class Mood { Happy, Angry, Normal };

// A round face with hair, eyes and a mouth that tells the mood: a wide smile, a frown under crossed brows, or a
// straight line.
SampleCanvas Face(Mood mood)
{
    SampleCanvas c(54, 47);
    c.ShadedEllipse(27, 25, 19, 19, kSkin, kShades);
    c.Ellipse(27, 9, 15, 5, kHair + 3);
    c.Ellipse(20, 22, 4, 5, kWhite);
    c.Ellipse(34, 22, 4, 5, kWhite);
    c.Ellipse(21, 23, 2, 2, kPupil);
    c.Ellipse(35, 23, 2, 2, kPupil);
    switch (mood) {
    case Mood::Happy:
        c.Ellipse(27, 34, 9, 5, kMouth);
        // Skin colour over rows 28 to 32 hides the top of the mouth ellipse (rows 29 to 39),
        // leaving the lower part as a smile, so it must follow the mouth.
        c.Rect(17, 28, 37, 32, kSkin + 5);
        c.Ellipse(27, 37, 4, 2, kTongue);
        break;
    case Mood::Angry:
        c.Line(15, 14, 24, 18, 1, kInk);
        c.Line(39, 14, 30, 18, 1, kInk);
        c.Line(19, 38, 27, 34, 1, kMouth);
        c.Line(27, 34, 35, 38, 1, kMouth);
        break;
    case Mood::Normal:
        c.Line(20, 36, 34, 36, 1, kMouth);
        break;
    }
    c.Outline(kInk);
    return c;
}

bool AddFace(SampleFiles* out, const char* file, uint32_t id, uint32_t offset, Mood mood, std::string* error)
{
    ArtAnim art{file, 8, FrameCompression::Lz, SamplePalette_Character(false), {}};
    // The point is minus half the 54 x 47 canvas, 47 / 2 rounding down to 23; change both
    // together.
    art.sets.push_back({offset, 8, true, {{Face(mood), AnimWriterPoint{-27, -23}}}});
    return SampleAnim_AddFile(out, file, id, art, error);
}

} // namespace

bool SamplePause_Add(SampleFiles* out, std::string* error)
{
    // The chain stops at the first failure, so later faces are not attempted.
    return AddFace(out, "EMOHAP.BAN", 201, 1252, Mood::Happy, error) &&
           AddFace(out, "EMOANGRY.BAN", 202, 1076, Mood::Angry, error) &&
           AddFace(out, "EMONORM.BAN", 203, 1248, Mood::Normal, error);
}
