#include "tools/mksample/SampleVorsk.h"

#include "creatures/plimp/Plimp.h"
#include "creatures/vorsk/VorskAnimTable.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/CreatureStopRecord.h"
#include "engine/world/records/FloorTriggerRecord.h"
#include "engine/world/records/PlimpRecord.h"
#include "engine/world/records/StatusLightRecord.h"
#include "engine/world/records/VorskRecord.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/PoseRig.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SamplePictureCanvas.h"
#include "tools/mksample/SampleRigArt.h"

#include <algorithm>
#include <cmath>

using namespace sample;
using namespace sample_colour;

namespace {

constexpr int kVorskLargestWidth = 156, kVorskLargestHeight = 69;
constexpr int kPlimpLargestWidth = 46, kPlimpLargestHeight = 15;
constexpr int kCrackX = kDenPlimpX;

MapRect Standing(int x, int halfWidth, int height)
{
    return MapRect{int16_t(x - halfWidth), int16_t(kDenFloorY - height), int16_t(x + halfWidth),
                   int16_t(kDenFloorY)};
}

// ---- The Vorsk ----

// A hulking green four-legged beast: the rig's torso laid level, heavy front legs, a horned head, a short tail.
RigBody VorskBody()
{
    RigBody b = RigArt_Sized({12, 12, 6, 5}, {13, 12, 5, 5}, {38, 12, 15, 4, 10});
    RigArt_Coat(b, kGreen, kStone, kStone, {kInk, kGold, kRed, kMouth, kTongue, kInk});
    b.extras = {
        {RigAttach::Hips, RigShape::Stick, -60, 0, 14, 4, kGreen, true},
        {RigAttach::Head, RigShape::Stick, -20, -1, 12, 3, kWhite, false},
        {RigAttach::Head, RigShape::Blob, 140, -1, 9, 6, kGreen},
    };
    return b;
}

RigPose VorskStand()
{
    return RigArt_FourLegStand(-18, 85, -30);
}

RigPose VorskGait(int swing, int lift)
{
    return RigArt_FourLegGait(VorskStand(), swing, lift);
}

RigPose VorskLying()
{
    RigPose p = VorskStand();
    p.y = 16;
    p.head = -10;
    p.legBack = {-100, 0};
    p.legFront = {-90, 0};
    p.armBack = {95, 0};
    p.armFront = {105, 0};
    p.extra[0] = 60;
    p.face = {RigMouth::Round, RigEyes::Shut, RigBrow::Calm, 0};
    return p;
}

RigPose VorskLeap()
{
    RigPose p = VorskGait(45, 6);
    p.legBack = {-60, 10};
    p.legFront = {-40, 0};
    p.armFront = {110, 0};
    p.armBack = {90, 0};
    p.face.mouth = RigMouth::Teeth;
    return p;
}

RigMotion VorskMotionArt(int motion)
{
    const VorskMotionDef& def = kVorskMotions[size_t(motion)];
    RigMotion m{uint32_t(def.frameSet), def.frames, {}, true};
    const int last = def.frames - 1;
    const int half = std::max(1, last / 2);
    switch (motion) {
    case 1: // Walk
    case 2: // Run
    case 9:
    case 10:
    case 11:
    case 16:
    case 17: {
        const bool run = motion == 2 || motion == 10 || motion == 16;
        m.keys = RigArt_FourLegStride(VorskStand(), run, def.frames);
        break;
    }
    case 3: { // Turn
        m.keys = RigArt_TurnAbout(VorskStand(), def.frames);
        m.loop = false;
        break;
    }
    case 4: { // RunStop
        RigPose a = VorskGait(30, 0), b = VorskStand();
        b.lean = 70;
        m.keys = {{0, a}, {last, b}};
        m.loop = false;
        break;
    }
    case 5:
    case 6:
    case 7:
    case 8:
    case 12:
    case 13:
    case 14:
    case 15:
    case 20: { // the jumps and falls
        m.keys = {{0, VorskLeap()}};
        break;
    }
    case 37:   // Pounce
    case 38:   // Swipe
    case 31:   // Brawl
    case 32: { // SpinAttack
        RigPose a = VorskStand(), b = VorskLeap();
        b.armFront = {130, 0};
        b.head = -10;
        m.keys = {{0, a}, {half, b}, {last, a}};
        m.loop = false;
        break;
    }
    case 24:   // Dead
    case 39:   // Die
    case 19: { // Shrink
        m.keys = motion == 24 ? std::vector<RigKey>{{0, VorskLying()}}
                              : std::vector<RigKey>{{0, VorskStand()}, {last, VorskLying()}};
        m.loop = false;
        break;
    }
    case 18: { // KnockedBack
        RigPose a = VorskStand(), b = VorskStand();
        b.lean = 110;
        b.y = 4;
        b.face.mouth = RigMouth::Round;
        m.keys = {{0, a}, {half, b}, {last, a}};
        m.loop = false;
        break;
    }
    case 33:
    case 34:
    case 35:
    case 36: { // eating, head down
        RigPose a = VorskStand(), b = VorskStand();
        a.head = b.head = 30;
        b.head = 40;
        b.face.mouth = RigMouth::Teeth;
        m.keys = {{0, a}, {half, b}, {last, a}};
        break;
    }
    default: { // idle, calls, stomps: breathing with the mouth opening
        RigPose a = VorskStand(), b = VorskStand();
        b.y = 1;
        b.extra[0] = 15;
        if (motion != 0) {
            b.head = -55;
            b.face.mouth = RigMouth::Wide;
        }
        m.keys = {{0, a}, {half, b}, {last, a}};
        break;
    }
    }
    return m;
}

// The 'Anim' data of one slot: every distinct frame set of its motions.
bool BuildVorskSlot(int slot, std::vector<uint8_t>* out, std::string* error)
{
    const RigSpecies vorsk =
        RigArt_TableSpecies("VORSK", "vorsk", kVorskLargestWidth, kVorskLargestHeight, kVorskMotions, VorskMotionArt);
    return RigArt_Build(PoseRig{VorskBody()}, vorsk, RigArt_InSlot(kVorskMotions, slot), out, error);
}

// ---- The Plimp ----

// A pink grub, its body bunching and stretching as it crawls; flat when squashed.
ArtFrame PlimpFrame(int length, int height, bool squashed)
{
    SampleCanvas c(kPlimpLargestWidth - 6, kPlimpLargestHeight);
    const int cx = (kPlimpLargestWidth - 6) / 2, bottom = kPlimpLargestHeight - 1;
    if (squashed) {
        c.Ellipse(cx, bottom - 1, 18, 2, kInk);
        c.ShadedEllipse(cx, bottom - 1, 17, 1, kCheek, 1);
        c.Ellipse(cx - 10, bottom - 1, 3, 1, kRed);
    } else {
        c.Ellipse(cx, bottom - height / 2, length / 2 + 1, height / 2 + 1, kInk);
        c.ShadedEllipse(cx, bottom - height / 2, length / 2, height / 2, kSkin, kShades);
        for (int s = -length / 2 + 4; s < length / 2 - 2; s += 4) {
            c.Put(cx + s, bottom - height / 2, uint8_t(kSkin + 1));
            c.Put(cx + s, bottom - height / 2 + 1, uint8_t(kSkin + 1));
        }
        // Its face at the front (the right: the art faces right).
        c.Put(cx + length / 2 - 3, bottom - height + 3, kInk);
        c.Put(cx + length / 2 - 1, bottom - height / 2 + 1, kMouth);
    }
    return {std::move(c), {int16_t(-cx), int16_t(-kPlimpLargestHeight)}};
}

bool AddPlimpFile(SampleFiles* out, std::string* error)
{
    ArtAnim art{"PLIMP", 8, FrameCompression::Lz, SamplePalette_Character(false), {}};
    ArtSet crawl{uint32_t(kPlimpCrawlSet), 3, true, {}};
    const int lengths[] = {28, 24, 20, 18, 22, 26};
    for (int l : lengths) {
        crawl.frames.push_back(PlimpFrame(l, 6 + (28 - l) / 3, false));
    }
    ArtSet pause{uint32_t(kPlimpPauseSet), 3, false, {}};
    for (int f = 0; f < 8; ++f) {
        pause.frames.push_back(PlimpFrame(26, 8 + (f % 4 == 1 ? 1 : 0), false));
    }
    ArtSet squashed{uint32_t(kPlimpSquashedSet), 1, false, {PlimpFrame(0, 0, true)}};
    art.sets = {std::move(crawl), std::move(pause), std::move(squashed)};
    return SampleAnim_AddFile(out, kPlimpFile, kPlimpAnimId, art, error);
}

// ---- The den's pictures ----

// A dim green cave: rough rock walls over a mossy floor, a dark crack the Plimps come from in camera 1, bones
// scattered round the Vorsk's lair in camera 2.
SampleRgb DenPixel(double wx, double wy, double n)
{
    const int top = kDenRow * kCellHeight;
    const SampleRgb rock = SampleRgb_Mix({30, 40, 34}, {80, 96, 78}, std::floor(n * 5.0) / 4.0);
    if (wx < kDenLeftWallX || wx >= kDenRightWallX) {
        return SampleRgb_Scale(rock, 1.1);
    }
    if (wy >= kDenFloorY) {
        const double moss = SampleNoise_Value(93, wx / 4.0, wy / 2.0);
        return wy < kDenFloorY + 3 ? SampleRgb{90, 130, 60} : SampleRgb_Mix({30, 44, 24}, {70, 96, 50}, moss);
    }
    if (wy < top + 24) {
        return SampleRgb_Scale(rock, 0.55);
    }
    // The crack low in the wall.
    const double cdx = wx - kCrackX, cdy = wy - (kDenFloorY - 12);
    if (cdx * cdx / 400.0 + cdy * cdy / 120.0 < 1.0) {
        return {10, 8, 8};
    }
    // The iron plate of the lamp over the crack that counts the squashed Plimps.
    const double ldx = std::abs(wx - kCrackX), ldy = std::abs(wy - (kDenFloorY - 70));
    if (ldx < 9.0 && ldy < 9.0) {
        return ldx > 7.0 || ldy > 7.0 ? SampleRgb{96, 92, 88} : SampleRgb{36, 34, 34};
    }
    // Bones by the lair.
    if (wx >= kCellWidth + 40 && wx < 2 * kCellWidth - 40 && wy >= kDenFloorY - 5) {
        const double b = SampleNoise_Value(95, wx / 6.0, 0.0);
        if (b > 0.7) {
            return {220, 214, 190};
        }
    }
    SampleRgb wall = SampleRgb_Scale(rock, 0.8);
    if (wx >= kCellWidth && wx < 2 * kCellWidth) {
        wall = SampleRgb_Scale(wall, 0.85);
    }
    return wall;
}

RgbPicture DenPicture(int camera)
{
    return SampleCamera_RowPicture(camera, kDenRow, {91, 26.0, 18.0, 3}, DenPixel);
}

} // namespace

PathDescription SampleVorsk_DenPath()
{
    PathDescription d = SampleHall_Path(kDenPath, kDenCameras, kDenRow, kDenFloorY, kDenLeftWallX, kDenRightWallX);

    d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart, Standing(kDenStartX, 10, 20)));
    // Walked to the far wall of camera 1 and let go, the Vorsk stays penned there (a stop for its way right,
    // switch 1 always on) while the hero runs on to the door.
    d.records.push_back(PathRecord_Of(MapRecordType::CreatureStop, Standing(kDenPenX, 10, 30),
                                      CreatureStopRecord{.direction = 1, .switchId = 1}));

    // Camera 2: the Vorsk walks its den, pausing at either end, and hunts what it sees.
    VorskRecord beast;
    beast.pounceDelay = 45; // a second and a half after it sees him: a person's time to chant
    beast.walkChance = 0;
    beast.pauseLeftMin = 20;
    beast.pauseLeftMax = 60;
    beast.pauseRightMin = 20;
    beast.pauseRightMax = 60;
    beast.huntMemory = 120;
    beast.spinDuration = 30;
    d.records.push_back(PathRecord_Of(MapRecordType::Vorsk, Standing(kDenVorskX, 12, 10), beast));

    // Camera 1: Plimps crawl out of the crack while the always-on switch holds.
    PlimpSpawnerRecord plimps;
    plimps.crawlBase = 40;
    plimps.delay = 60;
    plimps.maximum = 3;
    plimps.switchId = 1;
    d.records.push_back(PathRecord_Of(MapRecordType::PlimpSpawner, Standing(kDenPlimpX, 10, 10), plimps));

    for (int x : kDenRecordPlimpX) {
        PlimpRecord plimp;
        plimp.crawlBase = 30;
        plimp.startsLeft = x > kDenPlimpX ? 1 : 0;
        plimp.squashSwitch = uint8_t(kDenSquashSwitch);
        d.records.push_back(PathRecord_Of(MapRecordType::Plimp, Standing(x, 10, 10), plimp));
    }
    StatusLightRecord lamp;
    lamp.mainSwitchId = kDenSquashSwitch;
    lamp.freePlacement = 1;
    d.records.push_back(PathRecord_Of(
        MapRecordType::StatusLight,
        MapRect{int16_t(kDenPlimpX - 5), int16_t(kDenFloorY - 75), int16_t(kDenPlimpX + 5), int16_t(kDenFloorY - 65)},
        lamp));

    // Camera 3: a second Vorsk waits behind its own switch.
    VorskSpawnerRecord more;
    more.pounceDelay = 10;
    more.pauseLeftMin = more.pauseRightMin = 20;
    more.pauseLeftMax = more.pauseRightMax = 60;
    more.huntMemory = 120;
    more.switchId = kDenVorskSwitch;
    d.records.push_back(PathRecord_Of(MapRecordType::VorskSpawner, Standing(kDenSpawnerX, 12, 10), more));
    // The plate in front of it: the hero who steps on it lets the second Vorsk out, and the two fight.
    FloorTriggerRecord plate;
    plate.switchId = kDenVorskSwitch;
    plate.switchOp = int16_t(SwitchOp::On);
    d.records.push_back(PathRecord_Of(MapRecordType::FloorTrigger, Standing(kDenPlateX, 20, 10), plate));
    d.records.push_back(PathRecord_Of(MapRecordType::CreatureStop, Standing(kDenEndStopX, 10, 30),
                                      CreatureStopRecord{.direction = 1, .switchId = 1}));
    return d;
}

bool SampleVorsk_AddCameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_AddAll(out, "MI", kDenPath, kDenCameras, DenPicture, "den", error);
}

bool SampleVorsk_AddArt(SampleFiles* out, std::string* error)
{
    ResourceFileWriter file;
    for (int slot = 0; slot < kVorskResourceSlots; ++slot) {
        if (kVorskSlotAnims[size_t(slot)] == 0) {
            continue;
        }
        std::vector<uint8_t> data;
        if (!BuildVorskSlot(slot, &data, error)) {
            return false;
        }
        file.Add("Anim", kVorskSlotAnims[size_t(slot)], data);
    }
    out->push_back({kVorskFile, file.Bytes()});
    return AddPlimpFile(out, error);
}
