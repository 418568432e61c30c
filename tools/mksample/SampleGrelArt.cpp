#include "tools/mksample/SampleGrelArt.h"

#include "creatures/grel/Grel.h"
#include "engine/world/records/GrelActivatorRecord.h"
#include "engine/world/records/ShadowZoneRecord.h"
#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/PathWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/PoseRig.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SampleParticleArt.h"
#include "tools/mksample/SampleRigArt.h"

#include <utility>
#include <vector>

namespace {

using namespace sample_colour;

// What the guard's animation is made to hold (its constructor sets it up so).
constexpr int kGrelLargestFrameWidth = 160, kGrelLargestFrameHeight = 68;

// The guard's look with a rifle held across the body.
RigBody GuardBody()
{
    RigBody b = SampleGrelArt_GuardLook();
    b.extras.push_back({RigAttach::FrontHand, RigShape::Stick, 90, 0, 22, 2, kWood});
    return b;
}

RigPose Stand()
{
    RigPose p;
    p.armBack = {10, 30};
    p.armFront = {40, 60};
    p.face = {RigMouth::Frown, RigEyes::Open, RigBrow::Cross};
    return p;
}

RigPose Stride(int swing, int lift)
{
    RigPose p = Stand();
    p.y = int16_t(-lift);
    p.legBack = {int16_t(-swing), int16_t(-swing / 2 - 10)};
    p.legFront = {int16_t(swing), int16_t(-10)};
    return p;
}

// The kind of figure each motion shows.
enum class Kind { Stand, Walk, Run, Turn, Air, Down, Aim, Talk };

Kind KindOf(int motion)
{
    switch (motion) {
    case GrelMotion::WalkStart:
    case GrelMotion::Walk:
    case GrelMotion::StopStep:
    case GrelMotion::StepStart:
    case GrelMotion::WalkStop:
    case GrelMotion::TurnToWalk:
    case GrelMotion::AimStep: return Kind::Walk;
    case GrelMotion::RunStart:
    case GrelMotion::Run:
    case GrelMotion::SkidStop:
    case GrelMotion::SkidTurn:
    case GrelMotion::TurnToRun: return Kind::Run;
    case GrelMotion::Turn: return Kind::Turn;
    case GrelMotion::EdgeFall:
    case GrelMotion::EdgeStart:
    case GrelMotion::Land: return Kind::Air;
    case GrelMotion::Sleep:
    case GrelMotion::KnockedBack:
    case GrelMotion::Smash:
    case GrelMotion::KnockedForward:
    case GrelMotion::Shot: return Kind::Down;
    case GrelMotion::FireAhead:
    case GrelMotion::Shoot:
    case GrelMotion::ShootEnd: return Kind::Aim;
    default: return motion >= GrelMotion::SayHeel && motion <= GrelMotion::SayShout ? Kind::Talk : Kind::Stand;
    }
}

RigMotion MotionFor(int motion)
{
    const GrelMotionDef& def = kGrelMotions[size_t(motion)];
    RigMotion m{uint32_t(def.frameSet), def.frames, {}, true};
    const int last = def.frames - 1;
    switch (KindOf(motion)) {
    case Kind::Walk:
    case Kind::Run: {
        const int swing = KindOf(motion) == Kind::Run ? 40 : 25;
        const int lean = KindOf(motion) == Kind::Run ? 15 : 4;
        RigPose a = Stride(swing, 0), b = Stride(0, 2), c = Stride(-swing, 0);
        a.lean = b.lean = c.lean = int16_t(lean);
        m.keys = {{0, a}, {last / 2, c}, {last, a}};
        if (def.frames >= 4) {
            m.keys = {{0, a}, {last / 4, b}, {last / 2, c}, {3 * last / 4, b}, {last, a}};
        }
        break;
    }
    case Kind::Turn: {
        RigPose a = Stand(), b = Stand();
        b.spin = 60;
        m.keys = {{0, a}, {last / 2, b}, {last, a}};
        m.loop = false;
        break;
    }
    case Kind::Air: {
        RigPose p = Stand();
        p.armBack = {150, 10};
        p.armFront = {140, 20};
        p.legFront = {30, -40};
        p.face.mouth = RigMouth::Round;
        m.keys = {{0, p}};
        break;
    }
    case Kind::Down: {
        RigPose p = Stand();
        p.spin = -90;
        p.y = 22;
        p.face.eyes = RigEyes::Shut;
        m.keys = {{0, p}};
        break;
    }
    case Kind::Aim: {
        RigPose p = Stand();
        p.armFront = {90, 0};
        p.armBack = {70, 30};
        p.extra[0] = -90;
        m.keys = {{0, p}};
        if (motion == GrelMotion::FireAhead) {
            // The shot: entry 2 of the guard's events, the muzzle at the end of the raised arm.
            constexpr int16_t dx = 16, dy = -26;
            m.events.push_back({2, {2u, uint32_t(uint16_t(dx)) | (uint32_t(uint16_t(dy)) << 16)}});
        }
        break;
    }
    case Kind::Talk: {
        RigPose a = Stand(), b = Stand();
        b.face.mouth = RigMouth::Wide;
        b.head = -10;
        m.keys = {{0, a}, {last / 2, b}, {last, a}};
        break;
    }
    case Kind::Stand: {
        RigPose a = Stand(), b = Stand();
        b.y = 1;
        b.head = 5;
        m.keys = {{0, a}, {last / 2 > 0 ? last / 2 : 0, b}};
        break;
    }
    }
    return m;
}

// The 'Anim' data of one resource slot: every distinct frame set of its motions.
bool BuildSlot(int slot, std::vector<uint8_t>* out, std::string* error)
{
    const RigSpecies guard =
        RigArt_TableSpecies("GREL", "guard", kGrelLargestFrameWidth, kGrelLargestFrameHeight, kGrelMotions, MotionFor);
    return RigArt_Build(PoseRig{GuardBody()}, guard, RigArt_InSlot(kGrelMotions, slot), out, error);
}

// 'Anim' 28, the third towards-the-screen set no motion of today's guard plays: the rifle swung up across the
// body and brought down again.
bool BuildThirdScreenSet(std::vector<uint8_t>* out, std::string* error)
{
    const PoseRig rig{GuardBody()};
    RigPose rest = Stand(), up = Stand();
    up.armFront = {150, 40};
    up.armBack = {120, 50};
    up.head = -8;
    up.face.mouth = RigMouth::Wide;
    RigMotion m{0x23F8, 8, {{0, rest}, {3, up}, {5, up}, {7, rest}}, false};
    ArtAnim art{"GRELZ3", 8, FrameCompression::Lz, SamplePalette_Character(false), {rig.Render(m)}};
    return SampleAnim_Build(art, out, error);
}

// extra: effect art the bundle also carries, 'Anim' id and data.
bool AddFile(SampleFiles* out, const char* name, const std::vector<int>& slots, std::string* error,
             bool withPalette = false, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& extra = {})
{
    ResourceFileWriter file;
    if (withPalette) {
        // The guard's 'Palt' 412: the colours its frames are drawn in.
        ByteWriter palette;
        const std::vector<uint16_t> colours = SamplePalette_Character(false);
        palette.U32(uint32_t(colours.size()));
        for (uint16_t c : colours) {
            palette.U16(c);
        }
        file.Add("Palt", 412, palette.Bytes());
    }
    for (int slot : slots) {
        std::vector<uint8_t> data;
        if (!BuildSlot(slot, &data, error)) {
            return false;
        }
        file.Add("Anim", kGrelSlots[size_t(slot)].animId, data);
    }
    for (const auto& [id, data] : extra) {
        file.Add("Anim", id, data);
    }
    out->push_back({name, file.Bytes()});
    return true;
}

} // namespace

RigBody SampleGrelArt_GuardLook()
{
    RigBody b;
    // The guard's frames must fit its largest frame, 160 x 68.
    b.thigh = 9;
    b.shin = 10;
    b.torso = 15;
    b.chestRadius = 10;
    b.hipRadius = 8;
    b.headRadius = 6;
    b.armRadius = 3;
    b.skin = kGreen;
    b.hair = kStone;
    b.shirt = kStone;
    b.trousers = kBlue;
    b.shoes = kWood;
    b.hairTuft = false;
    b.ink = kInk;
    b.face = {kInk, kWhite, kRed, kMouth, kTongue, kInk};
    b.extras = {{RigAttach::Head, RigShape::Cap, 0, -1, 8, 8, kStone}};
    return b;
}

bool SampleGrelArt_Add(SampleFiles* out, std::string* error)
{
    // The shot's muzzle flash and casings travel with the guard's own art, the flash of a shot towards the
    // screen with the towards-the-screen sets.
    std::vector<uint8_t> muzzle, casing, shot, third;
    if (!SampleParticleArt_MuzzleFlash(&muzzle, error) || !SampleParticleArt_ShellCasing(&casing, error) ||
        !SampleParticleArt_ShotFlash(&shot, error) || !BuildThirdScreenSet(&third, error)) {
        return false;
    }
    return AddFile(out, "GREL.BND", {0, 2}, error, true, {{319, muzzle}, {360, casing}}) &&
           AddFile(out, "GRLSLEEP.BAN", {1}, error) && AddFile(out, "GRLEDGE.BAN", {3}, error) &&
           AddFile(out, "GRLSMASH.BAN", {4}, error) &&
           AddFile(out, "GRELZ.BND", {5}, error, false, {{344, shot}, {28, third}}) &&
           AddFile(out, "GRLKNFD.BAN", {6}, error) &&
           AddFile(out, "GRLLEVER.BAN", {7}, error) && AddFile(out, "GRLLIFT.BAN", {8}, error) &&
           AddFile(out, "GRLBEAT.BAN", {9}, error);
}

GrelRecord SampleGrelArt_Guard(int16_t startKind, int16_t facing)
{
    GrelRecord guard;
    guard.startKind = startKind;
    guard.facing = facing;
    guard.challengeWait = 30;
    guard.burstShots = 3;
    guard.listenTime = 60;
    return guard;
}

GrelRecord SampleGrelArt_Patrol(int16_t startKind, int16_t facing, int16_t group, int16_t pauseMin, int16_t pauseMax)
{
    GrelRecord guard = SampleGrelArt_Guard(startKind, facing);
    guard.group = group;
    guard.pauseLeftMin = guard.pauseRightMin = pauseMin;
    guard.pauseLeftMax = guard.pauseRightMax = pauseMax;
    return guard;
}

void SampleGrelArt_AddBounds(PathDescription* path, int16_t group, int leftX, int rightX, int floorY)
{
    for (auto [type, at] :
         {std::pair{MapRecordType::GrelActivator, leftX}, std::pair{MapRecordType::GrelActivatorB, rightX}}) {
        path->records.push_back(
            PathRecord_OfUpTo(type, MapRect{int16_t(at), int16_t(floorY - 20), int16_t(at + 10), int16_t(floorY)},
                              GrelActivatorRecord{.group = group}, &GrelActivatorRecord::group));
    }
}

void SampleGrelArt_AddRecords(PathDescription* path, int cameraLeft, int floorY)
{
    // The guard of the door: it watches the way on past the door, turns to what it hears, halts the hero and
    // shoots when he comes on. A dark alcove left of the door is cover to sneak up in.
    GrelRecord guard = SampleGrelArt_Patrol(0, 1, 7, 40, 90);
    guard.grumbleChance = 30;
    const int16_t x = int16_t(cameraLeft + 250);
    path->records.push_back(PathRecord_Of(MapRecordType::Grel, MapRect{x, int16_t(floorY - 10), int16_t(x + 20),
                                                                       int16_t(floorY)}, guard));
    // The group's bounds, a block inside the camera's edges.
    SampleGrelArt_AddBounds(path, guard.group, cameraLeft + 40, cameraLeft + 330, floorY);
    // A zone hides only a figure wholly inside it, so the hiding zone reaches below the floor the hero's frames
    // hang under; the shade stops at the floor.
    const MapRect alcove{int16_t(cameraLeft + 70), int16_t(floorY - 110), int16_t(cameraLeft + 178), int16_t(floorY)};
    MapRect cover = alcove;
    cover.bottom = int16_t(floorY + 30);
    path->records.push_back(PathRecord_Plain(MapRecordType::HidingZone, cover));
    ShadowZoneRecord shade;
    shade.red = shade.green = -70;
    shade.blue = -40;
    shade.layerFilter = 2;
    path->records.push_back(PathRecord_Of(MapRecordType::ShadowZone, alcove, shade));
}
