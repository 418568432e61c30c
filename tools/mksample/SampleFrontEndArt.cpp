// The front end's sprite art, drawn by code: a talking head (face from the pose rig's expressions, head, hair,
// shoulders and a hand for gestures), the door it steps through, the cursor rings, the sparkles and the moods.
#include "tools/mksample/SampleFrontEndArt.h"

#include "frontend/FrontEndArt.h"
#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/PoseRig.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleMemo.h"
#include "tools/mksample/SampleMenuArt.h"
#include "tools/mksample/SamplePalette.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

using namespace sample_colour;
using namespace FrontEndArt;

namespace {

// ---- The talking head ----

constexpr int kHeadCanvasW = 180, kHeadCanvasH = kHeadMaxHeight;
// Puts the frame's anchor at the middle of the canvas's bottom edge: 90 to the left, the full
// height up.
constexpr AnimWriterPoint kHeadOrigin{-kHeadCanvasW / 2, -kHeadCanvasH};
constexpr int kHeadRadius = 34;

const RigFaceColours kFaceColours{kInk, kWhite, kPupil, kMouth, kTongue, kHair + 1};

// The defaults give a head at rest, looking ahead with no hand shown; the pose lists below end or
// start on it so that sets join without a jump. When chant is set, DrawHead ignores hand and wave.
struct HeadPose
{
    RigFace face;
    int turn = 0;       // the face moves sideways, the head follows by half
    int lower = 0;      // the whole figure moves down
    int hand = 0;       // 0 no hand; else how high the right hand is raised (1-40)
    int wave = 0;       // the raised hand's sideways swing
    bool chant = false; // both hands together under the chin
};

// Who the head belongs to: the hero, or one of the species of the word pages.
struct HeadLook
{
    uint8_t skin = kSkin;
    uint8_t hair = kHair; // 0: bald
    uint8_t coat = kBlue;
    int earWidth = 8, earHeight = 12;
    bool helmet = false; // a guard's round helmet over the brow
    int horns = 0;       // length of two horns on the crown
};

// The defaults of HeadLook are the hero's own colours and ears, so an empty initialiser is him.
const HeadLook kHeroLook{};

// The sparkles go through the head's animation, so they share its depth and palette.
SampleSparkleStyle Sparkle()
{
    return {8, FrameCompression::Lz, SamplePalette_Character(false), kGold + 5, kBlue + 6, kGold, kShades, kWhite};
}

// The sleeve is drawn first so that the palm covers its end, then three fingers fan out from the
// palm: 4 apart at the root, 5 at the tips.
void DrawHand(SampleCanvas& c, const HeadLook& look, int elbowX, int elbowY, int handX, int handY)
{
    c.Line(elbowX, elbowY, handX, handY, 6, uint8_t(look.coat + 3));
    c.ShadedEllipse(handX, handY - 4, 8, 9, look.skin, kShades);
    for (int f = -1; f <= 1; ++f) {
        c.Line(handX + f * 4, handY - 10, handX + f * 5, handY - 16, 2, uint8_t(look.skin + 5));
    }
}

// Paints from back to front, each part covering the ones before it: shoulders, neck, horns, back
// hair, ears, head, helmet or fringe, face, hands. Changing the order changes what hides what; the
// back hair, for one, would cover the face if drawn later.
SampleCanvas DrawHead(const HeadPose& p, const HeadLook& look = kHeroLook)
{
    SampleCanvas c(kHeadCanvasW, kHeadCanvasH);
    // The head takes half the turn and the face adds the whole turn on top: a turn of 4 puts the
    // head's middle at 92 and the face's at 96.
    const int cx = kHeadCanvasW / 2 + p.turn / 2, cy = 62 + p.lower;
    const int bottom = kHeadCanvasH - 1;
    // The middle lies 18 below the canvas's last row, so only the top of the ellipse shows. The
    // shoulders sink by half of what the head does: at lower 70 they are 35 down and wholly out of
    // the picture.
    c.ShadedEllipse(kHeadCanvasW / 2, bottom + 18 + p.lower / 2, 70, 40, look.coat, kShades); // shoulders
    // The lower end is held at the canvas's last row when a pose moves the head far down.
    c.Rect(cx - 13, cy + 26, cx + 13, std::min(cy + 48, bottom), uint8_t(look.skin + 3));     // neck
    // Steps from -1 to 1, so once for each side, and not at all without horns. Horns of 18 end 18
    // above their root and 12 further out.
    for (int side = -1; side <= 1 && look.horns > 0; side += 2) {
        c.Line(cx + side * 20, cy - 28, cx + side * (26 + look.horns / 3), cy - 28 - look.horns, 4, kStone + 6);
    }
    if (look.hair) {
        c.ShadedEllipse(cx, cy - 14, kHeadRadius + 9, kHeadRadius + 2, look.hair, kShades); // hair behind
    }
    c.ShadedEllipse(cx - kHeadRadius - 2, cy + 2, look.earWidth, look.earHeight, look.skin, kShades); // ears
    c.ShadedEllipse(cx + kHeadRadius + 2, cy + 2, look.earWidth, look.earHeight, look.skin, kShades);
    c.ShadedEllipse(cx, cy, kHeadRadius, kHeadRadius + 4, look.skin, kShades);
    // A helmet takes the place of the fringe, though hair behind the head would still be drawn for
    // a look that has both.
    if (look.helmet) {
        c.ShadedEllipse(cx, cy - 22, kHeadRadius + 4, 22, kStone, kShades);
        c.Rect(cx - kHeadRadius - 4, cy - 16, cx + kHeadRadius + 4, cy - 12, kStone + 2); // brim
    } else if (look.hair) {
        c.ShadedEllipse(cx - 14 + p.turn / 3, cy - 30, 20, 11, look.hair, kShades); // fringe
        c.ShadedEllipse(cx + 14 + p.turn / 3, cy - 32, 20, 11, look.hair, kShades);
    }
    const int fx = cx + p.turn;
    c.Ellipse(fx - 22, cy + 14, 6, 4, kCheek);
    c.Ellipse(fx + 22, cy + 14, 6, 4, kCheek);
    RigFace_Draw(c, fx, cy + 4, kHeadRadius, p.face, false, kFaceColours);
    // Chanting goes before a raised hand. The two hands end 8 to each side of the head's middle,
    // their elbows on the last row.
    if (p.chant) {
        DrawHand(c, look, cx - 40, bottom, cx - 8, cy + 54);
        DrawHand(c, look, cx + 40, bottom, cx + 8, cy + 54);
    } else if (p.hand > 0) {
        // Each step of hand lifts it by 2: at 40 it is 92 above the last row. Elbow and hand are
        // placed from the canvas's middle, so they stay put when the head turns.
        DrawHand(c, look, kHeadCanvasW / 2 + 58, bottom, kHeadCanvasW / 2 + 64 + p.wave, bottom - 12 - p.hand * 2);
    }
    // Comes last so that the ink is drawn with every part of the figure in place.
    c.Outline(kInk);
    return c;
}

// A set of the head: one pose a frame.
ArtSet HeadSet(uint32_t offset, uint16_t delay, bool loop, const std::vector<HeadPose>& poses,
               const HeadLook& look = kHeroLook)
{
    ArtSet s{offset, delay, loop, {}};
    for (const HeadPose& p : poses) {
        // Every frame has the same canvas size and origin, so the figure moves only by what its
        // pose says.
        s.frames.push_back({DrawHead(p, look), kHeadOrigin});
    }
    return s;
}

// Talking: the mouth runs through the shapes, the head sways a little; the last frame closes the mouth.
std::vector<HeadPose> Talk(std::initializer_list<RigMouth> mouths, RigBrow brow = RigBrow::Calm, int hand = 0)
{
    std::vector<HeadPose> out;
    int i = 0;
    for (RigMouth m : mouths) {
        HeadPose p;
        p.face.mouth = m;
        p.face.brow = brow;
        // Runs 0, 4, 0, -4 and over again, so the head passes the middle between the two sides.
        p.turn = (i % 4 == 1) ? 4 : (i % 4 == 3) ? -4 : 0;
        // A hand given as 20 swings between 20 and 24; 0 has to stay 0, or odd frames would show a
        // hand.
        p.hand = hand ? hand + (i % 2) * 4 : 0;
        out.push_back(p);
        ++i;
    }
    // This frame comes on top of the mouths given, so 11 mouths make 12 frames. It also drops the
    // hand and calms the brow.
    out.push_back(HeadPose{});
    return out;
}

std::vector<HeadPose> Idle(int frames)
{
    std::vector<HeadPose> out;
    for (int f = 0; f < frames; ++f) {
        HeadPose p;
        p.face.mouth = RigMouth::Smile;
        // One blink near the end of the loop: of 16 frames, frame 12 has the eyes half shut, 13
        // shut, and 14 and 15 open again.
        p.face.eyes = (f == frames - 4) ? RigEyes::Half : (f == frames - 3) ? RigEyes::Shut : RigEyes::Open;
        p.lower = (f / 4) % 2; // breathing
        out.push_back(p);
    }
    return out;
}

// Twelve frames in two halves: the head turns away to one side while the hand rises from 6 to 36,
// then from frame 6 the head comes back from -12 to -2 while the hand sinks from 40 to 10. The
// eyes change sides at the same frame.
std::vector<HeadPose> Gesture()
{
    std::vector<HeadPose> out;
    for (int f = 0; f < 12; ++f) {
        HeadPose p;
        p.face.mouth = f > 2 && f < 9 ? RigMouth::Grin : RigMouth::Smile;
        p.face.look = int8_t(f < 6 ? -3 : 3);
        p.turn = f < 6 ? -f * 2 : -(12 - f) * 2;
        p.hand = f < 6 ? 6 + f * 6 : 40 - (f - 6) * 6;
        p.wave = (f % 2) ? 6 : -6;
        out.push_back(p);
    }
    return out;
}

// Rises by 10 a frame from 70 below to the resting height at frame 7; the last two frames widen
// the eyes and smile.
std::vector<HeadPose> StepUp()
{
    std::vector<HeadPose> out;
    for (int f = 0; f < 8; ++f) {
        HeadPose p;
        p.lower = 70 - f * 10;
        p.face.eyes = f < 6 ? RigEyes::Open : RigEyes::Wide;
        p.face.mouth = f < 6 ? RigMouth::Closed : RigMouth::Smile;
        out.push_back(p);
    }
    return out;
}

// The loop has 8 frames and the ending 4. The loop dips by 2 in the middle of every four frames
// and finishes at height 0, where the ending begins; the ending holds the hands together for two
// frames, then drops them, opens the eyes and smiles.
std::vector<HeadPose> Chant(bool ending)
{
    std::vector<HeadPose> out;
    const int frames = ending ? 4 : 8;
    for (int f = 0; f < frames; ++f) {
        HeadPose p;
        p.chant = !ending || f < 2;
        p.face.eyes = ending ? (f < 2 ? RigEyes::Shut : RigEyes::Open) : RigEyes::Shut;
        p.face.mouth = ending && f >= 2 ? RigMouth::Smile : RigMouth::Round;
        p.lower = ending ? 0 : (f % 4 == 1 || f % 4 == 2) ? 2 : 0;
        out.push_back(p);
    }
    return out;
}

// Two nods, the first 9 deep and the second 6, finishing on two frames at the resting height.
std::vector<HeadPose> Nod()
{
    std::vector<HeadPose> out;
    for (int lower : {0, 3, 6, 9, 6, 3, 0, 3, 6, 3, 0, 0}) {
        HeadPose p;
        p.lower = lower;
        p.face.mouth = RigMouth::Grin;
        p.face.brow = RigBrow::Raised;
        out.push_back(p);
    }
    return out;
}

ArtAnim HeadAnim(const char* name, FrameCompression kind)
{
    // Every head slot goes through one animation: one depth, one palette.
    return ArtAnim{name, 8, kind, SamplePalette_Character(false), {}};
}

// Builds the four files' sets in memory first and adds them last. The first file that fails stops
// the chain, and those added before it stay in out.
bool AddHead(SampleFiles* out, std::string* error)
{
    ArtAnim door = HeadAnim(kFileDoor, FrameCompression::Lz);
    ArtSet opens{kSetDoorOpens, 4, false, {}};
    // Multiplying before dividing spreads the six steps evenly and ends on the full value: 0, 14,
    // 28, 43, 57, 72.
    for (int step = 0; step < 6; ++step) {
        opens.frames.push_back({SampleMenuArt_ArchDoor(step * 72 / 5, false), {-kHeadMaxWidth / 2, -kHeadMaxHeight}});
    }
    door.sets.push_back(std::move(opens));

    ArtAnim intro = HeadAnim(kFileKivIntro, FrameCompression::Lz);
    intro.sets.push_back(HeadSet(kSetKivStepsUp, 3, false, StepUp()));

    using M = RigMouth;
    ArtAnim idle = HeadAnim(kFileKivIdle, FrameCompression::Lz);
    idle.sets.push_back(HeadSet(
        kSetKivGreeting, 4, false,
        Talk({M::Small, M::Wide, M::Round, M::Grin, M::Wide, M::Small, M::Wide, M::Round, M::Small, M::Grin, M::Smile},
             RigBrow::Raised, 20)));
    idle.sets.push_back(HeadSet(kSetKivGesture, 4, false, Gesture()));
    idle.sets.push_back(HeadSet(kSetKivIdle, 6, true, Idle(16)));
    idle.sets.push_back(HeadSet(kSetKivApproval, 4, false, Nod()));

    ArtAnim speak = HeadAnim(kFileKivSpeak, FrameCompression::LzAlt);
    // The mouth lists live as long as the array below because it is initialised in place as an
    // aggregate. With a constructor taking the list, or a Word built elsewhere and copied in, they
    // would point at dead storage.
    struct Word
    {
        uint32_t set;
        std::initializer_list<M> mouths;
        RigBrow brow;
    };
    // The numbers are fixed set offsets, and the frames of a set must end before the next one. By
    // the count in FramesThatFit, 8 bytes and 4 a frame, the 44 bytes from 693912 to 693956 hold 9
    // frames: its 8 mouths and the closing one fill them. Nothing here checks this when a mouth is
    // added.
    const Word words[] = {
        {693504,
         {M::Small, M::Wide, M::Round, M::Small, M::Wide, M::Smile, M::Small, M::Smile, M::Smile},
         RigBrow::Sad},
        {693556,
         {M::Small, M::Round, M::Wide, M::Small, M::Teeth, M::Wide, M::Round, M::Small, M::Wide, M::Smile, M::Smile},
         RigBrow::Calm},
        {693672,
         {M::Wide, M::Small, M::Round, M::Wide, M::Small, M::Teeth, M::Round, M::Wide, M::Small, M::Round, M::Smile},
         RigBrow::Raised},
        {693912, {M::Round, M::Small, M::Wide, M::Small, M::Round, M::Wide, M::Small, M::Smile}, RigBrow::Calm},
        {693956,
         {M::Small, M::Wide, M::Small, M::Round, M::Wide, M::Teeth, M::Small, M::Wide, M::Round, M::Small, M::Smile},
         RigBrow::Raised},
        {694084,
         {M::Wide, M::Round, M::Small, M::Wide, M::Teeth, M::Round, M::Small, M::Wide, M::Smile},
         RigBrow::Cross},
        {694132,
         {M::Small, M::Small, M::Wide, M::Round, M::Small, M::Teeth, M::Wide, M::Round, M::Small, M::Wide, M::Smile},
         RigBrow::Calm},
        {694200,
         {M::Round, M::Wide, M::Small, M::Wide, M::Teeth, M::Round, M::Small, M::Wide, M::Round, M::Small, M::Smile},
         RigBrow::Raised},
    };
    for (const Word& w : words) {
        speak.sets.push_back(HeadSet(w.set, 4, false, Talk(w.mouths, w.brow)));
    }
    speak.sets.push_back(HeadSet(kSetKivChantEnd, 4, false, Chant(true)));
    speak.sets.push_back(HeadSet(kSetKivChant, 5, true, Chant(false)));

    return SampleAnim_AddFile(out, kFileDoor, kAnimDoor, door, error) &&
           SampleAnim_AddFile(out, kFileKivIntro, kAnimKivIntro, intro, error) &&
           SampleAnim_AddFile(out, kFileKivIdle, kAnimKivIdle, idle, error) &&
           SampleAnim_AddFile(out, kFileKivSpeak, kAnimKivSpeak, speak, error);
}

// ---- The species of the word pages ----

struct Species
{
    // Indexes kSlotArt for the file and picks the species' states out of kHeadStates.
    int16_t slot;
    HeadLook look;
    int idleFrames; // the idle set is re-entered at the start frames the word states give
    RigBrow brow;
};

// The look is filled by position: skin, hair, coat, ear width, ear height, helmet, horns.
const Species kSpecies[] = {
    {kSlotGrel, {kGreen, 0, kStone, 10, 8, true, 0}, 16, RigBrow::Cross},
    {kSlotMorbath, {kWood, kGold, kGreen, 6, 10, false, 18}, 20, RigBrow::Cross},
    {kSlotVorsk, {kBlue, kHair, kGold, 12, 14, false, 0}, 16, RigBrow::Raised},
    {kSlotSkellion, {kStone, 0, kWood, 5, 8, false, 10}, 16, RigBrow::Sad},
};

// Room for frame records up to the next set of the same file (the offsets are fixed), at most the wanted count.
int FramesThatFit(int16_t slot, uint32_t offset, int wanted)
{
    // Stays at the maximum when no later set shares the slot, and the wanted count then stands.
    // Otherwise a next set 52 bytes on leaves room for (52 - 8) / 4 = 11 frames.
    uint32_t next = UINT32_MAX;
    for (const HeadState& s : kHeadStates) {
        if (s.slot == slot && s.animSet > offset) {
            next = std::min(next, s.animSet);
        }
    }
    return next == UINT32_MAX ? wanted : std::min(wanted, int((next - offset - 8) / 4));
}

// Makes one set for each different offset among the species' head states, choosing the poses by
// how the state behaves: one that follows itself idles, one with a negative voice gestures, and
// the rest speak.
bool AddSpecies(SampleFiles* out, const Species& species, std::string* error)
{
    const SlotArt& slot = kSlotArt[size_t(species.slot)];
    ArtAnim art = ArtAnim{slot.fileName, 8, FrameCompression::Lz, SamplePalette_Character(false), {}};
    std::vector<uint32_t> done;
    using M = RigMouth;
    const M cycle[] = {M::Small, M::Wide, M::Round, M::Teeth, M::Wide,  M::Small, M::Round, M::Wide,
                       M::Small, M::Grin, M::Round, M::Wide,  M::Small, M::Teeth, M::Wide,  M::Round};
    for (int16_t state = 0; state < kHeadStateCount; ++state) {
        const HeadState& s = kHeadStates[size_t(state)];
        // Several states may share a set; the first in table order decides its poses and the
        // others are skipped, so no offset is added twice.
        if (s.slot != species.slot || std::find(done.begin(), done.end(), s.animSet) != done.end()) {
            continue;
        }
        done.push_back(s.animSet);
        std::vector<HeadPose> poses;
        if (s.next == state) {
            poses = Idle(FramesThatFit(species.slot, s.animSet, species.idleFrames));
        } else if (s.voice < 0) {
            poses = Gesture();
        } else {
            // Words: mouths run until the last frame, which closes; the Skellion's reach their sound frame.
            const int frames = FramesThatFit(species.slot, s.animSet, 14);
            // Stops one short to leave room for the closing pose: 14 frames are 13 mouths and the
            // close.
            for (int f = 0; f + 1 < frames; ++f) {
                HeadPose p;
                // Starting from the state's number gives neighbouring words different mouths; the
                // remainder wraps the 16 shapes, so state 5 at frame 12 takes shape 1.
                p.face.mouth = cycle[size_t(f + state) % std::size(cycle)];
                p.face.brow = species.brow;
                p.turn = (f % 4 == 1) ? 4 : (f % 4 == 3) ? -4 : 0;
                poses.push_back(p);
            }
            poses.push_back(HeadPose{});
        }
        // Gesture makes 12 frames whatever the room, so they are cut here to what fits before the
        // next set. The wanted count is the present size, so the list cannot grow.
        poses.resize(size_t(FramesThatFit(species.slot, s.animSet, int(poses.size()))));
        art.sets.push_back(HeadSet(s.animSet, 4, s.next == state, poses, species.look));
    }
    return SampleAnim_AddFile(out, slot.fileName, slot.animId, art, error);
}

} // namespace

// ---- Moods of the pause menu ----

bool SampleFrontEnd_MoodArt(SampleFiles* out, std::string* error)
{
    // The callback draws one face for a mood with its eyes open or shut: mood 1 grins, mood 2
    // frowns with a cross brow, and any other value gets the flat, calm face.
    return SampleMenuArt_AddMoods(
        out,
        [](SampleCanvas& c, int mood, bool open) {
            RigFace face;
            face.eyes = open ? RigEyes::Open : RigEyes::Shut;
            face.mouth = mood == 1 ? RigMouth::Grin : mood == 2 ? RigMouth::Frown : RigMouth::Flat;
            face.brow = mood == 2 ? RigBrow::Cross : mood == 1 ? RigBrow::Raised : RigBrow::Calm;
            RigFace_Draw(c, 27, 23, 22, face, false, kFaceColours);
        },
        error);
}

// Stops at the first failure and may leave out partly filled, so a caller with files to protect
// should pass a list of its own, as SampleFrontEnd_StartLevel does.
bool SampleFrontEnd_StartArt(SampleFiles* out, std::string* error)
{
    if (!AddHead(out, error) || !SampleMenuArt_AddStartAnims(out, Sparkle(), error) ||
        !SampleMemo_Files(SampleFrontEnd_MoodArt, out, error)) {
        return false;
    }
    for (const Species& species : kSpecies) {
        if (!AddSpecies(out, species, error)) {
            return false;
        }
    }
    return true;
}

// A replaced file keeps its place in the list. Files already appended are searched too, so of two
// new files with one name the later wins. The contents are moved, so the source list is of no use
// afterwards.
void SampleFrontEnd_Replace(SampleFiles* list, SampleFiles&& files)
{
    for (SampleFile& f : files) {
        auto same = std::find_if(list->begin(), list->end(), [&](const SampleFile& g) { return g.name == f.name; });
        if (same != list->end()) {
            *same = std::move(f);
        } else {
            list->push_back(std::move(f));
        }
    }
}
