/*
 * Builds the sample world's kennel: its path and records, its camera pictures and the dog's
 * animation files. DogStand gives the dog's base pose, the other pose functions alter copies of
 * it, and DogMotion turns one row of kBrakMotions into key poses. BuildDogSlot hands DogMotion to
 * the rig builder as a callback, and AddDogFile packs the results into a bundle. Path and pictures
 * share the header's constants, so the painted floor, walls and alarm panel agree with the
 * records. The lever and both spawners are tied together by one switch number.
 */
#include "tools/mksample/SampleBrak.h"

#include "creatures/brak/Brak.h"
#include "creatures/grel/Grel.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/BrakRecord.h"
#include "engine/world/records/BrakSpawnerRecord.h"
#include "engine/world/records/CreatureStopRecord.h"
#include "engine/world/records/GrelRecord.h"
#include "engine/world/records/GrelSpawnerRecord.h"
#include "engine/world/records/LeverRecord.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/PoseRig.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleGrelArt.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SamplePictureCanvas.h"
#include "tools/mksample/SampleRigArt.h"

#include <cmath>

using namespace sample;
using namespace sample_colour;

namespace {

constexpr int kDogLargestWidth = 121, kDogLargestHeight = 57;
constexpr int kHouseLeft = 600, kHouseRight = 700, kHouseTop = kKennelFloorY - 80;

// The box of something on the kennel's floor, given by its middle and its height above the floor
// line: the dog at 560 with 10 and 10 gets 550 to 570 across and 450 to 460 down.
MapRect Standing(int x, int halfWidth, int height)
{
    return MapRect{int16_t(x - halfWidth), int16_t(kKennelFloorY - height), int16_t(x + halfWidth),
                   int16_t(kKennelFloorY)};
}

// ---- The dog ----

// A brown four-legged beast: the rig's torso laid level, its arms the front legs, a long snout, ears and a tail.
RigBody DogBody()
{
    RigBody b = RigArt_Sized({10, 10, 5, 3}, {10, 10, 3, 3}, {30, 9, 11, 4, 8});
    RigArt_Coat(b, kWood, kHair, kHair);
    // The order counts: the poses turn the tail as extra[0], so it has to stay first. The snout
    // and the ear follow it.
    b.extras = {
        {RigAttach::Hips, RigShape::Stick, -45, 0, 18, 3, kWood, true},
        {RigAttach::Head, RigShape::Blob, 145, -1, 10, 5, kWood},
        {RigAttach::Head, RigShape::Blob, -105, -1, 6, 3, kHair, true},
    };
    return b;
}

// The pose that the others start from; a change here shows in nearly every motion, since they set
// only the joints that differ.
RigPose DogStand()
{
    return RigArt_FourLegStand(-15, 90, -35);
}

// One moment of a stride, used as raw material for the leap, the fall and the snap. Walking and
// running take their keys from RigArt_FourLegStride instead.
RigPose DogGait(int swing, int lift)
{
    return RigArt_FourLegGait(DogStand(), swing, lift);
}

// Shut eyes serve sleep, the end of lying down and death; half open ones serve the first moment of
// waking.
RigPose DogLying(bool eyesShut)
{
    RigPose p = DogStand();
    p.y = 12;
    p.head = -20;
    p.legBack = {80, 10};
    p.legFront = {90, 0};
    p.armBack = {85, 0};
    p.armFront = {95, 0};
    p.extra[0] = 60;
    p.face.eyes = eyesShut ? RigEyes::Shut : RigEyes::Half;
    p.face.brow = RigBrow::Calm;
    return p;
}

// The hind legs are folded to 90 and 80 while the front legs, the rig's arms, stay near upright at
// 5 and 10, and the lean raises the chest over them.
RigPose DogSitting()
{
    RigPose p = DogStand();
    p.lean = 50;
    p.y = 7;
    p.x = -6;
    p.head = 0;
    p.legBack = {90, 0};
    p.legFront = {80, 0};
    p.armBack = {5, 0};
    p.armFront = {10, 0};
    return p;
}

// Makes the keys of one motion. The frame set and frame count come from the table row, so keys are
// placed relative to the last frame where possible: 9 frames give last = 8 and half = 4. The
// motion number indexes the table unchecked and must be a valid row.
RigMotion DogMotion(int motion)
{
    const BrakMotionDef& def = kBrakMotions[size_t(motion)];
    // Motions loop unless their case clears the flag. Those that loop through several keys mostly
    // end on their first pose, so that the round closes without a jump.
    RigMotion m{uint32_t(def.frameSet), def.frames, {}, true};
    const int last = def.frames - 1;
    const int half = last / 2;
    switch (motion) {
    case BrakMotion::Walk:
    case BrakMotion::Run:
    case BrakMotion::RunStop:
    case BrakMotion::RunTurn:
    case BrakMotion::WalkStart:
    case BrakMotion::WalkStop: {
        // Running is whatever is not named here: a motion added to the labels above counts as a
        // run unless it is excluded in this test too.
        const bool run = motion != BrakMotion::Walk && motion != BrakMotion::WalkStart && motion != BrakMotion::WalkStop;
        m.keys = RigArt_FourLegStride(DogStand(), run, def.frames);
        break;
    }
    case BrakMotion::Turn: {
        m.keys = RigArt_TurnAbout(DogStand(), def.frames);
        m.loop = false;
        break;
    }
    case BrakMotion::Fall:
    case BrakMotion::Leap: {
        // A single key, so the airborne pose is held for the whole motion.
        RigPose p = DogGait(50, 6);
        p.legBack = {-60, 10};
        p.legFront = {-40, 0};
        p.armFront = {120, 0};
        p.armBack = {100, 0};
        p.face.mouth = RigMouth::Teeth;
        m.keys = {{0, p}};
        if (motion == BrakMotion::Leap) {
            // The bite: event 0 of the dog, the jaw at the front of its snout.
            constexpr int16_t dx = 30, dy = -20;
            // The first and last frames carry no bite: a leap of 6 frames bites on frames 1 to 4,
            // one of 2 frames not at all.
            for (int f = 1; f < def.frames - 1; ++f) {
                // The offset travels as one word, dx in the low half and dy in the high half: 30
                // and -20 give 0xFFEC001E. Going through uint16_t first keeps the sign bits of a
                // negative dx out of dy's half.
                m.events.push_back({f, {0u, uint32_t(uint16_t(dx)) | (uint32_t(uint16_t(dy)) << 16)}});
            }
        }
        break;
    }
    case BrakMotion::Bark:
    case BrakMotion::Alert:
    case BrakMotion::Growl: {
        RigPose a = DogStand(), b = DogStand();
        b.head = motion == BrakMotion::Growl ? -20 : -60;
        b.face.mouth = motion == BrakMotion::Growl ? RigMouth::Teeth : RigMouth::Wide;
        b.extra[0] = 20;
        // The max keeps the middle key off frame 0, where it would collide with the first key when
        // half comes to 0.
        m.keys = {{0, a}, {std::max(1, half), b}, {last, a}};
        break;
    }
    case BrakMotion::Snap: {
        RigPose a = DogStand(), b = DogGait(10, 10);
        b.head = -10;
        b.armFront = {110, 0};
        b.face.mouth = RigMouth::Teeth;
        // Frame 12 is fixed, unlike the keys that follow the frame count, so the motion needs more
        // than 13 frames for the return to the stand to come after the snap.
        m.keys = {{0, a}, {12, b}, {last, a}};
        m.loop = false;
        break;
    }
    case BrakMotion::Eat: {
        RigPose a = DogStand(), b = DogStand();
        a.head = b.head = 30;
        a.armFront = b.armFront = {20, 0};
        b.face.mouth = RigMouth::Teeth;
        // Set after the shared value of 30, so the head dips from 30 to 40 over the meal; the
        // motion ends there and does not return.
        b.head = 40;
        m.keys = {{0, a}, {last, b}};
        m.loop = false;
        break;
    }
    case BrakMotion::Sleep:
    case BrakMotion::LieDown:
    case BrakMotion::WakeUp: {
        RigPose lying = DogLying(true), up = DogStand();
        if (motion == BrakMotion::Sleep) {
            RigPose breathe = lying;
            // One unit off the lying pose's 12 and back again makes the breathing.
            breathe.y = 11;
            m.keys = {{0, lying}, {std::max(1, half), breathe}, {last, lying}};
        } else {
            // Lying down ends on the pose sleep begins with, so the two join. The vector type is
            // spelled out because the conditional operator does not accept bare brace lists.
            m.keys = motion == BrakMotion::LieDown ? std::vector<RigKey>{{0, up}, {last, lying}}
                                                   : std::vector<RigKey>{{0, DogLying(false)}, {last, up}};
            m.loop = false;
        }
        break;
    }
    case BrakMotion::SitDown:
    case BrakMotion::Sit:
    case BrakMotion::StandUp: {
        RigPose s = DogSitting();
        if (motion == BrakMotion::Sit) {
            RigPose bark = s;
            bark.face.mouth = RigMouth::Wide;
            m.keys = {{0, bark}, {last, s}};
        } else {
            // Each of these two holds a single pose, the stand for sitting down and the seat for
            // standing up.
            m.keys = {{0, motion == BrakMotion::SitDown ? DogStand() : s}};
        }
        break;
    }
    case BrakMotion::Scratch: {
        RigPose a = DogSitting(), b = DogSitting();
        a.legFront = {60, 30};
        b.legFront = {100, 20};
        b.head = -15;
        // The hind leg swaps between two poses every second frame. These frame numbers are fixed
        // up to 14, so the last frame must lie beyond that.
        m.keys = {{0, a}, {2, b}, {4, a}, {6, b}, {8, a}, {10, b}, {12, a}, {14, b}, {last, a}};
        break;
    }
    case BrakMotion::Die: {
        // Starts from the sleeping pose for its shut eyes, then throws the hind legs back and
        // sinks 2 further, from 12 to 14. The motion does not loop, so the body stays down.
        RigPose a = DogStand(), b = DogLying(true);
        b.legBack = {-100, 0};
        b.legFront = {-90, 0};
        b.armBack = {95, 0};
        b.armFront = {105, 0};
        b.y = 14;
        b.face.mouth = RigMouth::Round;
        m.keys = {{0, a}, {last, b}};
        m.loop = false;
        break;
    }
    // Motions without a case of their own get a standing dog that shifts by one unit and moves its
    // tail, so a new table row still has keys to draw.
    default: {
        RigPose a = DogStand(), b = DogStand();
        b.y = 1;
        b.extra[0] = 15;
        m.keys = {{0, a}, {std::max(1, half), b}, {last, a}};
        break;
    }
    }
    return m;
}

// A slot is one animation resource: it selects the motions of the table that belong to it, and the
// same number indexes kBrakAnimIds in AddDogFile.
bool BuildDogSlot(int slot, std::vector<uint8_t>* out, std::string* error)
{
    const RigSpecies dog{"BRAK", "dog", kDogLargestWidth, kDogLargestHeight, kBrakMotionCount, DogMotion};
    return RigArt_Build(PoseRig{DogBody()}, dog, RigArt_InSlot(kBrakMotions, slot), out, error);
}

// Builds the slots in the given order into one bundle. The bundle is appended only once all have
// succeeded, so a failing slot leaves no partial file in the list.
bool AddDogFile(SampleFiles* out, const char* name, const std::vector<int>& slots, std::string* error)
{
    ResourceFileWriter file;
    for (int slot : slots) {
        std::vector<uint8_t> data;
        if (!BuildDogSlot(slot, &data, error)) {
            return false;
        }
        file.Add("Anim", kBrakAnimIds[size_t(slot)], data);
    }
    out->push_back({name, file.Bytes()});
    return true;
}

// ---- The kennel's pictures ----

// Planked walls over a straw floor; a dog house in camera 2, a red alarm panel in camera 3.
SampleRgb KennelPixel(double wx, double wy, double n)
{
    const int top = kKennelRow * kCellHeight;
    const SampleRgb rock = SampleRgb_Mix({48, 40, 34}, {98, 84, 70}, std::floor(n * 5.0) / 4.0);
    // Earlier tests win over later ones: side walls, floor, ceiling band, hut, panel, and planks
    // for what remains. The hut and the panel can therefore ignore the floor, which has already
    // been painted.
    if (wx < kKennelLeftWallX || wx >= kKennelRightWallX) {
        return SampleRgb_Scale(rock, 1.1);
    }
    if (wy >= kKennelFloorY) {
        const double straw = SampleNoise_Value(85, wx / 3.0, wy / 2.0);
        return wy < kKennelFloorY + 3 ? SampleRgb{200, 170, 90}
                                      : SampleRgb_Mix({90, 70, 30}, {170, 140, 70}, straw * 0.8);
    }
    if (wy < top + 24) {
        return SampleRgb_Scale(rock, 0.6);
    }
    // The dog house: a peaked wooden hut with a dark round door.
    if (wx >= kHouseLeft && wx < kHouseRight && wy >= kHouseTop - (50 - std::abs(wx - 650.0)) * 0.6) {
        // The door is an ellipse 20 by 30 about a point 18 above the floor, joined with a straight
        // part below that point, which makes an arch with upright sides reaching up to 412.
        const double dx = wx - 650.0, dy = wy - (kKennelFloorY - 18);
        if (dx * dx / 400.0 + dy * dy / 900.0 < 1.0 || (std::abs(dx) < 20 && wy > kKennelFloorY - 18)) {
            return {20, 14, 10};
        }
        const bool seam = SampleFmod(wy, 10.0) < 1.5;
        return seam ? SampleRgb{90, 50, 24} : SampleRgb{150, 90, 44};
    }
    // The alarm panel by the lever.
    if (wx >= kKennelLeverX - 40 && wx < kKennelLeverX - 10 && wy >= kKennelFloorY - 90 && wy < kKennelFloorY - 60) {
        // The panel spans 780 to 810 across and 370 to 400 down, and its red lamp is a disc of
        // radius 8 (8 * 8 = 64) about the middle, 795 and 385.
        const double lx = wx - (kKennelLeverX - 25), ly = wy - (kKennelFloorY - 75);
        return lx * lx + ly * ly < 64 ? SampleRgb{240, 40, 30} : SampleRgb{70, 70, 76};
    }
    // Planks with dark seams, a warmer kennel in camera 2.
    const double plank = SampleFmod(wx + 1000.0, 40.0);
    SampleRgb wood = SampleRgb_Mix({84, 56, 32}, {128, 88, 50}, SampleNoise_Value(87, wx / 40.0, wy / 90.0));
    if (wx >= kCellWidth && wx < 2 * kCellWidth) {
        wood = SampleRgb_Scale(wood, 1.15);
    }
    return plank < 2.0 ? SampleRgb_Scale(wood, 0.45) : wood;
}

RgbPicture KennelPicture(int camera)
{
    return SampleCamera_RowPicture(camera, kKennelRow, {83, 30.0, 20.0, 3}, KennelPixel);
}

} // namespace

PathDescription SampleBrak_KennelPath()
{
    PathDescription d = SampleHall_Path(kKennelPath, kKennelCameras, kKennelRow, kKennelFloorY, kKennelLeftWallX, kKennelRightWallX);

    d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart, Standing(kKennelStartX, 10, 20)));

    // Camera 2: the dog watches the way in, facing left; it grows angry as the hero comes close, and a loud
    // noise or its switch sends it at once.
    BrakRecord dog;
    dog.facing = 0;
    dog.wakeLevel = 2;
    dog.alertStep = 8;
    dog.attackStep = 10;
    dog.chaseDelay = 6;
    // Switch 31, one above the alarm's 30, so that pulling the lever does not set off this dog as
    // well.
    dog.switchId = kKennelAlarmSwitch + 1;
    dog.boneWait = 60;
    d.records.push_back(PathRecord_Of(MapRecordType::Brak, Standing(kKennelDogX, 10, 10), dog));
    // Its chase ends at the camera's right end (switch 1 always reads on): the hero who has run past it into
    // camera 3 has the time to stop and take the door.
    d.records.push_back(PathRecord_Of(MapRecordType::CreatureStop, Standing(kKennelDogStopX, 10, 30),
                                      CreatureStopRecord{.direction = 1, .switchId = 1}));

    // Camera 3: the alarm lever turns the spawners' switch on.
    LeverRecord lever;
    lever.switchOp = 0;
    lever.onSound = 3;
    lever.offSound = 3;
    // The same number goes into both spawners below; all three must change together or the lever
    // no longer calls them.
    lever.switchId = kKennelAlarmSwitch;
    d.records.push_back(PathRecord_Of(MapRecordType::Lever, Standing(kKennelLeverX, 30, 20), lever));
    const GrelRecord guard = SampleGrelArt_Guard(1, 0);
    // The record is first filled with the guard to be sent, and the spawner's own fields are then
    // put into it. Building it the other way round would lay the guard's data over the switch
    // number.
    PathRecordDesc guardSpawner = PathRecord_Of(MapRecordType::GrelSpawner, Standing(kKennelGuardX, 10, 10), guard);
    GrelSpawnerRecord sends;
    sends.switchId = kKennelAlarmSwitch;
    sends.repeatBits = 1;
    PathRecord_Put(guardSpawner, sends);
    guardSpawner.length = uint16_t(kGrelRecordSize); // the guard's whole record
    d.records.push_back(guardSpawner);
    BrakSpawnerRecord dogs;
    // As many may be alive as are sent in all, so the second dog need not wait for the first to
    // die.
    dogs.total = 2;
    dogs.mostAlive = 2;
    dogs.faceBits = 1;
    dogs.interval = 90;
    dogs.switchId = kKennelAlarmSwitch;
    dogs.answersHeel = 1;
    dogs.chaseDelay = 20;
    d.records.push_back(PathRecord_Of(MapRecordType::BrakSpawner, Standing(kKennelSpawnerX, 10, 10), dogs));
    return d;
}

bool SampleBrak_AddCameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_AddAll(out, "MI", kKennelPath, kKennelCameras, KennelPicture, "kennel", error);
}

bool SampleBrak_AddArt(SampleFiles* out, std::string* error)
{
    // Slot 3 goes into a file of its own, apart from the other four. If that second file fails,
    // the first bundle is already in the list even though the result is false.
    return AddDogFile(out, kBrakBundleFile, {0, 1, 2, 4}, error) && AddDogFile(out, kBrakDeathFile, {3}, error);
}
