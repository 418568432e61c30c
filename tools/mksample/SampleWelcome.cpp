// The welcome of the sample mines: records in the start camera and the art they use: the robot (a jointed
// figure on a wheel), the brew button, the brew's gas cloud and the LCD font.
#include "tools/mksample/SampleWelcome.h"

#include "creatures/welcomer/Welcomer.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/BarMeterRecord.h"
#include "engine/world/records/BrewMachineRecord.h"
#include "engine/world/records/RescueTallyRecord.h"
#include "engine/world/records/WelcomerRecord.h"
#include "tools/datakit/FontWriter.h"
#include "tools/datakit/PathWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/PoseRig.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleHeroArt.h"
#include "tools/mksample/SamplePalette.h"

#include <cmath>

namespace {

using namespace sample;
using namespace sample_colour;

constexpr int kBrewX = MinesCellLeft(4) + 310;    // before the guard's camera

// ---- The robot ----

// A steel barrel of a body on one wheel, a glass dome for a head with a lamp on a stalk, two claws.
RigBody RobotBody()
{
    RigBody b = SampleHero_Body();
    b.thigh = 3;
    b.shin = 3;
    b.legRadius = 2;
    b.footLength = 2;
    b.torso = 17;
    b.hipRadius = 11;
    b.chestRadius = 12;
    b.headRadius = 8;
    b.upperArm = 7;
    b.forearm = 6;
    b.armRadius = 2;
    b.handRadius = 3;
    b.hairTuft = false;
    b.skin = kBlue;
    b.shirt = kStone;
    b.trousers = kStone;
    b.shoes = kStone;
    b.face = {kInk, kWhite, kRed, kInk, kRed, kBlue};
    b.extras = {
        {RigAttach::Hips, RigShape::Blob, 0, -1, 6, 9, kWood, true},
        {RigAttach::Head, RigShape::Stick, 170, -1, 9, 1, kStone},
        {RigAttach::Head, RigShape::Blob, 170, -1, 11, 3, kGold},
    };
    return b;
}

RigPose Robot(int lean, RigLimb arms, RigMouth mouth, bool facingLeft = true, int bob = 0)
{
    RigPose p;
    p.y = int16_t(bob);
    p.lean = int16_t(lean);
    p.armBack = {int16_t(arms.upper - 20), arms.lower};
    p.armFront = arms;
    p.face = {mouth, RigEyes::Wide, RigBrow::Raised};
    p.flip = facingLeft;
    return p;
}

std::vector<ArtSet> RobotSets()
{
    const PoseRig rig{RobotBody()};
    const RigLimb rest{20, 40}, reach{80, 10}, up{150, 10}, back{-30, 20};
    std::vector<RigMotion> motions = {
        {kWelcomerPatrolSet, 8,
         {{0, Robot(0, rest, RigMouth::Smile, true, 0)}, {4, Robot(4, rest, RigMouth::Smile, true, 1)}}, true},
        {kWelcomerTurnSet, 6,
         {{0, Robot(0, rest, RigMouth::Smile, true)}, {5, Robot(0, rest, RigMouth::Smile, false)}}},
        {kWelcomerSpeakSet, 8,
         {{0, Robot(-6, up, RigMouth::Wide)}, {3, Robot(-2, reach, RigMouth::Round)},
          {7, Robot(-6, up, RigMouth::Teeth)}}},
        {kWelcomerScanSet, 8,
         {{0, Robot(18, reach, RigMouth::Grin, true, 0)}, {4, Robot(22, reach, RigMouth::Teeth, true, 1)}}, true},
        {kWelcomerFallSet, 4, {{0, Robot(-10, up, RigMouth::Round)}, {3, Robot(-16, up, RigMouth::Wide)}}},
        {kWelcomerRecoilSet, 6,
         {{0, Robot(-24, back, RigMouth::Round)}, {3, Robot(-14, back, RigMouth::Frown)},
          {5, Robot(0, rest, RigMouth::Flat)}}},
    };
    std::vector<ArtSet> sets;
    for (const RigMotion& m : motions) {
        sets.push_back(rig.Render(m));
    }
    return sets;
}

// ---- The brew button and the cloud ----

ArtSet ButtonSet()
{
    SampleCanvas c(19, 11);
    c.ShadedRect(0, 5, 18, 10, kStone, kShades);
    c.ShadedEllipse(9, 5, 6, 4, kGreen, kShades);
    c.Outline(kInk);
    return ArtSet{316, 1, false, {{c, {-9, 0}}}};
}

ArtSet CloudSet()
{
    ArtSet s{3532, 2, true, {}};
    for (int f = 0; f < 4; ++f) {
        SampleCanvas c(40, 28);
        for (int k = 0; k < 5; ++k) {
            const double a = (k * 72 + f * 20) * 3.14159265 / 180;
            c.ShadedEllipse(20 + int(std::lround(10 * std::cos(a))), 14 + int(std::lround(6 * std::sin(a))), 9, 7,
                            kGreen, kShades);
        }
        c.ShadedEllipse(20, 14, 10, 8, kGreen, kShades);
        // The cloud's place is under the hero's feet; its body, which walls and floors stop, floats 54 above.
        s.frames.push_back({c, {-20, -14 - 54}});
    }
    return s;
}

} // namespace

void SampleWelcome_AddRecords(PathDescription* path)
{
    const int floor = kMinesFloorY, top = MinesCellTop(4);

    // The tally high on the left wall: the level's workers, those left here, the rescued and the killed.
    RescueTallyRecord tally;
    tally.areaWorkers = 3;
    tally.areaIndex = 1;
    path->records.push_back(PathRecord_Of(MapRecordType::RescueTally,
                                          WorldRect(MinesCellLeft(4) + 30, top + 24, MinesCellLeft(4) + 70, top + 88),
                                          tally));

    // Over the lever: each pull of it lights a third of the bar.
    BarMeterRecord meter;
    meter.switchId = kMinesDoorSwitch;
    meter.activationsNeeded = 3;
    meter.countdownSeconds = 90;
    path->records.push_back(PathRecord_Of(
        MapRecordType::BarMeter, WorldRect(kMinesLeverX - 22, floor - 80, kMinesLeverX + 22, floor - 70), meter));

    // Two brews before the guard's camera: a cloud is worth steering at him.
    BrewMachineRecord brew;
    brew.initialBrews = 2;
    path->records.push_back(
        PathRecord_Of(MapRecordType::BrewMachine, WorldRect(kBrewX - 20, floor - 45, kBrewX + 20, floor + 1), brew));
}

void SampleWelcome_AddRobot(PathDescription* path, int x, int floor, int patrolLeft, int patrolRight)
{
    // The robot rolls between its bounds; its detector's beam sweeps before and behind it.
    WelcomerRecord robot;
    robot.direction = 0;
    path->records.push_back(
        PathRecord_Of(MapRecordType::Welcomer, WorldRect(x - 20, floor - 20, x + 20, floor), robot));
    path->records.push_back(
        PathRecord_Plain(MapRecordType::BoundLeft, WorldRect(patrolLeft - 10, floor - 60, patrolLeft, floor + 10)));
    path->records.push_back(
        PathRecord_Plain(MapRecordType::BoundRight, WorldRect(patrolRight, floor - 60, patrolRight + 10, floor + 10)));
}

bool SampleWelcome_AddArt(SampleFiles* out, std::string* error)
{
    const std::vector<uint16_t> palette = SamplePalette_Character(false);
    if (!SampleAnim_AddFile(out, "WELCOMER.BAN", kWelcomerAnimId,
                            ArtAnim{"WELCOMER.BAN", 8, FrameCompression::Lz, palette, RobotSets()}, error) ||
        !SampleAnim_AddFile(out, "BREWBTN.BAN", 6016,
                            ArtAnim{"BREWBTN.BAN", 8, FrameCompression::Lz, palette, {ButtonSet()}}, error) ||
        !SampleAnim_AddFile(out, "EVILFART.BAN", 6017,
                            ArtAnim{"EVILFART.BAN", 8, FrameCompression::Lz, SamplePalette_Character(true),
                                    {CloudSet()}},
                            error)) {
        return false;
    }
    ResourceFileWriter font;
    font.Add("Font", 2, FontWriter_Resource(FontWriter_DrawSheet(2)));
    out->push_back({"LCDFONT.FNT", font.Bytes()});
    return true;
}
