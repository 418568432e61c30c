#include "tools/mksample/SampleTessuk2.h"

#include "engine/world/MapRecordType.h"
#include "engine/world/records/TessukRecord.h"
#include "engine/world/records/TorturedTessukRecord.h"
#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SampleTessukArt.h"

namespace {

using namespace sample_colour;

// In the gallery's camera 10, between the meat sack and the gap, where the hero walks past him.
constexpr int kMinesTorturedX = sample::MinesCellLeft(10) + 145;
// Nothing in the mines sets these: he stays held behind his wall, crying and shocked.
constexpr int16_t kMinesTorturedReleaseSwitch = 71;
constexpr int16_t kMinesTorturedKillSwitch = 70;

RigPose Kneel()
{
    RigPose p;
    p.y = 12;
    p.lean = 20;
    p.head = 25;
    p.armBack = {150, 20};
    p.armFront = {160, 15};
    p.legBack = {80, -110};
    p.legFront = {90, -100};
    p.face = {RigMouth::Frown, RigEyes::Shut, RigBrow::Sad};
    return p;
}

// Crying on his knees with his hands up against the wall (frames 0-5), then the shock (6-11): thrown back,
// eyes wide, teeth bared.
RigMotion Held()
{
    RigPose sob = Kneel(), sobDown = Kneel();
    sobDown.y = 14;
    sobDown.head = 35;
    RigPose jolt = Kneel();
    jolt.lean = -15;
    jolt.head = -20;
    jolt.armBack = {110, 60};
    jolt.armFront = {120, 70};
    jolt.face = {RigMouth::Teeth, RigEyes::Wide, RigBrow::Raised};
    RigPose shake = jolt;
    shake.x = 2;
    shake.lean = -5;
    return RigMotion{20892, 12, {{0, sob}, {3, sobDown}, {5, sob}, {6, jolt}, {8, shake}, {10, jolt}, {11, sob}},
                     true, 3};
}

RigMotion Released()
{
    RigPose stand;
    stand.lean = 10;
    stand.head = 5;
    stand.armBack = {-5, 20};
    stand.armFront = {10, 25};
    stand.face = {RigMouth::Smile, RigEyes::Open, RigBrow::Raised};
    return RigMotion{21000, 10, {{0, Kneel()}, {9, stand}}, false, 3};
}

RigMotion Dying()
{
    RigPose slump = Kneel();
    slump.spin = 80;
    slump.y = 22;
    slump.face = {RigMouth::Round, RigEyes::Shut, RigBrow::Sad};
    return RigMotion{20864, 5, {{0, Kneel()}, {4, slump}}, false, 4};
}

// Tears running down from his eyes, a frame a drop lower.
ArtSet Tears()
{
    ArtSet set{500, 4, true, {}};
    for (int f = 0; f < 3; ++f) {
        SampleCanvas c(17, 19);
        for (int side : {3, 12}) {
            const int y = 2 + ((f * 6 + side) % 15);
            c.Ellipse(side, y, 1, 2, kBlue + 6);
            c.Put(side, y - 3, kBlue + 4);
        }
        set.frames.push_back({c, {-8, -58}});
    }
    return set;
}

// The electric wall: posts at each side and crackling bolts between them, 24 frames of flicker (the electric
// wall mechanism starts on frames up to 22).
ArtSet Wall()
{
    ArtSet set{15384, 2, true, {}};
    for (int f = 0; f < 24; ++f) {
        SampleCanvas c(50, 80);
        c.ShadedRect(0, 0, 3, 79, kStone, kShades);
        c.ShadedRect(46, 0, 49, 79, kStone, kShades);
        for (int y = 6 + (f * 5) % 11; y < 76; y += 11) {
            int x0 = 4, y0 = y;
            for (int x1 = 10; x1 <= 46; x1 += 6) {
                const int y1 = y + ((x1 / 6 + f) % 2 ? -3 : 3) + (f * 7 + x1 + y) % 5 - 2;
                c.Line(x0, y0, x1, y1, 0, (x1 / 6) % 3 ? kBlue + 7 : kWhite);
                x0 = x1;
                y0 = y1;
            }
        }
        set.frames.push_back({c, {-25, -80}});
    }
    return set;
}

} // namespace

void SampleTessuk2_AddRecords(PathDescription* path)
{
    using namespace sample;
    // One block right of the lever, facing the way the hero comes in; it keeps with him from camera to camera.
    TessukRecord scrubber;
    scrubber.kind = 1;
    scrubber.facing = 0;
    scrubber.voicePitch = 150;
    scrubber.flagA0002 = 1;
    const int16_t x = int16_t(kMinesLeverX + 25);
    path->records.push_back(PathRecord_Of(
        MapRecordType::Tessuk,
        MapRect{int16_t(x - 10), int16_t(kMinesFloorY - 60), int16_t(x + 10), int16_t(kMinesFloorY)}, scrubber));
    // Behind his electric wall in the gallery, on the way from the gap to the meat sack.
    SampleTessuk2_AddTortured(path, kMinesTorturedX, kMinesGalleryY, kMinesTorturedReleaseSwitch,
                              kMinesTorturedKillSwitch);
}

void SampleTessuk2_AddTortured(PathDescription* path, int x, int floorY, int16_t releaseSwitch, int16_t killSwitch)
{
    TorturedTessukRecord r;
    r.releaseSwitch = releaseSwitch;
    r.killSwitch = killSwitch;
    path->records.push_back(PathRecord_Of(
        MapRecordType::TorturedTessuk,
        MapRect{int16_t(x), int16_t(floorY), int16_t(x + 20), int16_t(floorY + 10)}, r));
}

bool SampleTessuk2_AddArt(SampleFiles* out, std::string* error)
{
    const PoseRig rig = SampleTessukArt_Rig();
    const std::vector<uint16_t> palette = SamplePalette_Character(false);
    const ArtAnim body{"TSKTORT.BAN", 8, FrameCompression::Lz, palette,
                       {rig.Render(Dying()), rig.Render(Held()), rig.Render(Released())}};
    const ArtAnim tears{"TEARS.BAN", 8, FrameCompression::Lz, palette, {Tears()}};
    const ArtAnim wall{"ELECWALL.BAN", 8, FrameCompression::Lz, palette, {Wall()}};
    return SampleAnim_AddFile(out, "TSKTORT.BAN", 518, body, error) &&
           SampleAnim_AddFile(out, "TEARS.BAN", 375, tears, error) &&
           SampleAnim_AddFile(out, "ELECWALL.BAN", 6000, wall, error);
}
