// The vault of path 7: its lines, its mechanisms' records, its two camera pictures and the mechanisms' art.
#include "tools/mksample/SampleMech4.h"

#include "engine/render/Vram.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/AlarmRecord.h"
#include "engine/world/records/ClimbableWebRecord.h"
#include "engine/world/records/CrawlingGrelButtonRecord.h"
#include "engine/world/records/DoorLockRecord.h"
#include "engine/world/records/DoorRecord.h"
#include "engine/world/records/FloorTriggerRecord.h"
#include "engine/world/records/GrelRecord.h"
#include "engine/world/records/LcdScreenRecord.h"
#include "engine/world/records/MotionDetectorRecord.h"
#include "engine/world/records/SecretDoorRecord.h"
#include "engine/world/records/SecurityDoorRecord.h"
#include "engine/world/records/SnoreEmitterRecord.h"
#include "engine/world/records/StatusLightRecord.h"
#include "engine/world/records/SwitchRelayRecord.h"
#include "engine/world/records/TimedSwitchGroupRecord.h"
#include "engine/world/records/TrapDoorRecord.h"
#include "engine/world/records/WellRecord.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleGrelArt.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SamplePictureCanvas.h"
#include "tools/mksample/SampleRoute.h"
#include "tools/mksample/SampleVaultCrawler.h"

#include <cmath>

using namespace sample;

namespace {

// Row 0 goes both to the path's description and to the camera pictures. The two must use the same
// row, or the painted floor and pit no longer lie under the collision lines.
constexpr int kRow = 0;
// Top of the web's track line. The web's record, the detector's lamp and the top of the detector's
// area are measured down from it, so moving it moves them all.
constexpr int kTrackTop = 40;
// The painted frame and the screen's record both use this rectangle, so the black surround follows
// when the screen is moved.
constexpr int kLcdLeft = 150, kLcdRight = 330, kLcdTop = 30, kLcdBottom = 60;

// Grey steel plates with rivets; a dark pit under the trap door; the LCD's frame black.
SampleRgb VaultPixel(double wx, double wy, double n)
{
    // For n from 0 up to 1 this gives four flat shades, not a smooth blend: n = 0.6 gives
    // floor(2.4) = 2, so a mix of 2/3.
    const SampleRgb steel = SampleRgb_Mix({44, 48, 58}, {96, 104, 120}, std::floor(n * 4.0) / 3.0);
    // Everything from the floor down is settled here first, so the well, the screen's frame and
    // the plates below need no check against it. The pit takes columns 612 to 683, the same gap
    // the floor lines leave.
    if (wy >= kVaultFloorY) {
        if (wx >= kVaultTrapLeft && wx < kVaultTrapRight) {
            return wy < kVaultPitFloorY ? SampleRgb{8, 8, 12} : SampleRgb{40, 30, 20};
        }
        // A light edge three units deep marks where the floor line runs, with darkened steel under
        // it.
        return wy < kVaultFloorY + 3 ? SampleRgb{150, 156, 170} : SampleRgb_Scale(steel, 0.6);
    }
    // The well: a ring of stones round a dark mouth.
    if (std::abs(wx - kVaultWellX) < 20 && wy >= kVaultFloorY - 28) {
        // The ring covers 28 units above the floor. Its top six, heights 172 to 177, are dark
        // within 15 of the centre, which leaves a rim 5 wide at each side.
        if (wy < kVaultFloorY - 22 && std::abs(wx - kVaultWellX) < 15) {
            return {10, 12, 10};
        }
        // Each course is 6 high and shifts by 5, half a stone, so the joints alternate as in
        // brickwork: height 180 is course 30 with shift 150, which is 0 within a 10-wide stone,
        // and height 186 is course 31 with shift 5. The first 1.5 of each stone is its dark joint.
        const double stone = SampleFmod(wx + (int(wy) / 6) * 5, 10.0);
        return stone < 1.5 ? SampleRgb{40, 36, 30} : SampleRgb{112, 100, 84};
    }
    // The frame stands 4 units out from the screen's record on each side.
    if (wx >= kLcdLeft - 4 && wx < kLcdRight + 4 && wy >= kLcdTop - 4 && wy < kLcdBottom + 4) {
        return {6, 10, 6};
    }
    // Plates repeat every 60 by 50 units of world position, not picture position, so the pattern
    // carries on unbroken from one camera to the next.
    const double px = SampleFmod(wx, 60.0), py = SampleFmod(wy, 50.0);
    if (px < 2 || py < 2) {
        return SampleRgb_Scale(steel, 0.5);
    }
    // Four rivets, 6 in from each side of a plate: 6 and 54 across, 6 and 44 down.
    if ((std::abs(px - 6) < 1.5 || std::abs(px - 54) < 1.5) && (std::abs(py - 6) < 1.5 || std::abs(py - 44) < 1.5)) {
        return {170, 176, 190};
    }
    return steel;
}

RgbPicture VaultPicture(int camera)
{
    return SampleCamera_RowPicture(camera, kRow, {97, 30.0, 30.0, 3}, VaultPixel);
}

// Builds a 16-entry palette from the list. Entry 0 stays 0 and the list starts at entry 1, so a
// value drawn on a canvas is the colour's place in the list counted from one. Entries the list
// does not reach stay 0.
std::vector<uint16_t> Colours(std::initializer_list<SampleRgb> list)
{
    std::vector<uint16_t> out(16, 0);
    size_t i = 1;
    for (const SampleRgb& c : list) {
        // There is room for 15 colours; a sixteenth and later ones are dropped without an error.
        if (i < out.size()) {
            out[i++] = Palette_PackColour(c.r, c.g, c.b, 0);
        }
    }
    return out;
}

// One frame: a canvas drawn by the function, with its origin.
template <class Draw> ArtFrame Frame(int width, int height, AnimWriterPoint origin, Draw draw)
{
    SampleCanvas c(width, height);
    // The draw function must take the canvas by reference. One that takes it by value would
    // compile, but would draw on a copy and leave this frame undrawn.
    draw(c);
    return ArtFrame{std::move(c), origin};
}

// Builds one animation and puts it in a file of its own, with the file's name serving as the
// animation's name too. The format is fixed at 4 bits per pixel, which fits the 16-entry palette
// from Colours.
bool Add(SampleFiles* out, const char* file, uint32_t id, std::vector<uint16_t> palette, std::vector<ArtSet> sets,
         std::string* error)
{
    return SampleAnim_AddFile(out, file, id,
                              ArtAnim{file, 4, FrameCompression::Raw, std::move(palette), std::move(sets)}, error);
}

} // namespace

// Starts from the hall's row, then adds lines and records. The records know each other only by
// switch ids: the plate's 60 feeds the relay and the timed group, the relay's 61 reaches the
// detector and the lock bar, 65 joins detector, secret door, trap door and alarm, and 66 carries
// the security code to the snoring and the exit. Changing an id means changing it for each record
// that names it, which the shared constants do.
PathDescription SampleMech4_VaultPath()
{
    PathDescription d = SampleHall_Row(1, kVaultPath, kVaultCameras, kRow);
    auto line = [&](int x1, int y1, int x2, int y2, LineType type) {
        // The coordinates are narrowed to 16 bits with no check, so a line must stay within that
        // range.
        PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
        l.type = uint8_t(type);
        d.lines.push_back(l);
    };
    // The floor is two lines with a gap from 612 to 684, the exact width of the trap door's
    // record. The pit's floor lies 36 lower and runs 10 past the gap at each side.
    line(0, kVaultFloorY, kVaultTrapLeft, kVaultFloorY, LineType::Floor);
    line(kVaultTrapRight, kVaultFloorY, 2 * kCellWidth, kVaultFloorY, LineType::Floor);
    line(kVaultTrapLeft - 10, kVaultPitFloorY, kVaultTrapRight + 10, kVaultPitFloorY, LineType::Floor);
    // The walls stand 20 in from the outer edges of a room two cells wide. The width is written as
    // 2 here and in the floor line, not taken from kVaultCameras, so another camera needs these
    // lines changed too.
    line(20, 20, 20, kVaultFloorY, LineType::WallA);
    line(2 * kCellWidth - 20, 20, 2 * kCellWidth - 20, kVaultFloorY, LineType::WallB);
    // The web hangs on this track: its record below ends at the same x and begins 10 under the
    // track's top.
    line(kVaultWebX, kTrackTop, kVaultWebX, kVaultFloorY, LineType::Track);

    // The start lies between the left wall at 20 and the well, whose record begins at 142.
    d.records.push_back(
        PathRecord_Plain(MapRecordType::HeroStart, WorldRect(38, kVaultFloorY - 30, 58, kVaultFloorY - 10)));
    ClimbableWebRecord web;
    d.records.push_back(PathRecord_Of(MapRecordType::ClimbableWeb,
                                      WorldRect(kVaultWebX - 10, kTrackTop + 10, kVaultWebX, kTrackTop + 20), web));
    // A well by the entrance, blowing leaves; it throws a hero who jumps in back by the wall.
    WellRecord well;
    well.throwX = 60;
    well.throwY = kVaultFloorY;
    well.leaves = 1;
    d.records.push_back(PathRecord_OfUpTo(
        MapRecordType::Well, WorldRect(kVaultWellX - 20, kVaultFloorY - 30, kVaultWellX + 20, kVaultFloorY), well,
        &WellRecord::leaves));
    LcdScreenRecord lcd;
    lcd.fixedKey = 2;
    lcd.randomLow = 1;
    lcd.randomHigh = 30; // 29 and 30 are empty
    lcd.switchKey = 68;
    // The switch is the timed group's output, set up further down.
    lcd.switchId = kVaultGroupSwitch;
    d.records.push_back(
        PathRecord_Of(MapRecordType::LcdScreen, WorldRect(kLcdLeft, kLcdTop, kLcdRight, kLcdBottom), lcd));

    // The plate's switch is read by four other records below: the relay, the timed group and both
    // lights.
    FloorTriggerRecord plate;
    plate.switchId = kVaultPlateSwitch;
    plate.switchOp = int16_t(2); // toggle
    d.records.push_back(PathRecord_Of(MapRecordType::FloorTrigger,
                                      WorldRect(kVaultPlateX - 20, kVaultFloorY - 10, kVaultPlateX + 20, kVaultFloorY),
                                      plate));
    // The rectangle spans heights 160 to 176. A crawler on the floor at 200 reaches to 170, which
    // falls inside it; moving the button or the floor alone can break that.
    CrawlingGrelButtonRecord button;
    button.switchId = kVaultButtonSwitch;
    button.switchOp = 2;
    button.onSound = 2;
    button.pan = 2;
    // Low on the wall over a grid line, where a crawling Grel's reach (30 units over its feet) finds it.
    d.records.push_back(PathRecord_Of(MapRecordType::CrawlingGrelButton,
                                      WorldRect(kVaultButtonGridX - 10, 160, kVaultButtonGridX + 10, 176), button));
    // The relay passes the plate's switch on as a separate one, so what hangs on switch 61 follows
    // the plate after the delay and not directly.
    SwitchRelayRecord relay;
    relay.inputSwitchId = kVaultPlateSwitch;
    relay.delay = 20;
    relay.output0 = kVaultRelaySwitch;
    d.records.push_back(PathRecord_Of(MapRecordType::SwitchRelay, WorldRect(200, 100, 210, 110), relay));
    TimedSwitchGroupRecord group;
    group.outputSwitchId = kVaultGroupSwitch;
    group.outputOp = 2;
    group.timeLimit = 300;
    group.input0 = kVaultPlateSwitch;
    group.input1 = kVaultButtonSwitch;
    // Switch 1 always reads on, so the four spare inputs never hold the group back and only the
    // plate and the button decide it.
    group.input2 = group.input3 = group.input4 = group.input5 = 1;
    d.records.push_back(PathRecord_Of(MapRecordType::TimedSwitchGroup, WorldRect(210, 100, 220, 110), group));
    // The two lights differ only in place, 20 apart, and in the main switch they show: the group's
    // output first, then the relay's. Both name the plate and the button as their inputs.
    for (int i = 0; i < 2; ++i) {
        StatusLightRecord light;
        light.mainSwitchId = i == 0 ? kVaultGroupSwitch : kVaultRelaySwitch;
        light.switch1 = kVaultPlateSwitch;
        light.switch2 = kVaultButtonSwitch;
        light.freePlacement = 1;
        d.records.push_back(
            PathRecord_Of(MapRecordType::StatusLight, WorldRect(300 + 20 * i, 95, 310 + 20 * i, 105), light));
    }
    // A motion detector's beam sweeps the passage to the lock bar until the relay turns it off; a walker it sees
    // sets off an alarm, and the alarm opens the trap door of camera 2.
    MotionDetectorRecord detector;
    // The lamp is at 310, 70, within the detector's 270 to 330 but 10 above the top of its area.
    detector.lampX = uint16_t(kVaultDetectorLeft + 40);
    detector.lampY = uint16_t(kTrackTop + 30);
    detector.speed = 2 * 256;
    detector.lampFlags = 1;
    detector.offSwitch = kVaultRelaySwitch;
    detector.alarmSwitch = kVaultAlarmSwitch;
    detector.alarmDuration = 120;
    d.records.push_back(PathRecord_Of(MapRecordType::MotionDetector,
                                      WorldRect(kVaultDetectorLeft, kTrackTop + 40, kVaultDetectorRight, kVaultFloorY),
                                      detector));
    // The bar hangs on the same relay switch as the detector and stands just past its area, at 340
    // against 330, so the plate deals with both.
    DoorLockRecord lock;
    lock.switchId = kVaultRelaySwitch;
    d.records.push_back(PathRecord_Of(MapRecordType::DoorLock, WorldRect(340, 150, 370, kVaultFloorY), lock));

    SecretDoorRecord secret;
    secret.scale = 1;
    secret.answerSwitchId = kVaultSecretSwitch;
    // This is the detector's alarm switch as well, so the trap door further down answers to either
    // of them.
    secret.alarmSwitchId = kVaultAlarmSwitch;
    d.records.push_back(PathRecord_Of(MapRecordType::SecretDoor, WorldRect(420, 120, 480, kVaultFloorY), secret));
    SecurityDoorRecord security;
    security.switchId = kVaultCodeSwitch;
    security.codeFirst = 57;
    security.codeSecond = 8;
    d.records.push_back(PathRecord_Of(MapRecordType::SecurityDoor, WorldRect(520, 120, 590, kVaultFloorY), security));
    // The record covers the gap in the floor exactly, 72 wide, and its 41 of height matches the 72
    // by 41 frames drawn for it in SampleMech4_AddArt.
    TrapDoorRecord trap;
    trap.switchId = kVaultAlarmSwitch;
    trap.openValue = 1;
    trap.autoClose = 1;
    trap.openFrames = 90;
    d.records.push_back(PathRecord_Of(
        MapRecordType::TrapDoor, WorldRect(kVaultTrapLeft, kVaultFloorY, kVaultTrapRight, kVaultFloorY + 41), trap));

    // A guard dozing by the panels: a chant takes him over, and his Grel words answer the security door.
    GrelRecord guard = SampleGrelArt_Guard(2, 0); // asleep
    guard.startWait = 30000;
    d.records.push_back(PathRecord_Of(
        MapRecordType::Grel, WorldRect(kVaultGuardX, kVaultFloorY - 10, kVaultGuardX + 20, kVaultFloorY), guard));
    // Over him the Zs of his sleep, until the code is answered.
    SnoreEmitterRecord snore;
    snore.switchId = kVaultCodeSwitch;
    snore.interval = 40;
    d.records.push_back(
        PathRecord_Of(MapRecordType::SnoreEmitter,
                      WorldRect(kVaultGuardX + 4, kVaultFloorY - 34, kVaultGuardX + 8, kVaultFloorY - 30), snore));
    // The red lights of an alarm when the trap door opens.
    AlarmRecord alarm;
    alarm.switchId = kVaultAlarmSwitch;
    alarm.duration = 150;
    d.records.push_back(PathRecord_Of(MapRecordType::Alarm, WorldRect(400, 100, 410, 110), alarm));

    // The way out past the trap door opens on the security code and leads on to the possession room's ledge.
    DoorRecord exit;
    exit.destinationLevel = 1;
    exit.destinationPath = 10;
    exit.destinationCamera = 1;
    exit.doorId = kVaultExitDoorId;
    exit.switchId = kVaultCodeSwitch;
    exit.openWhenOn = 1;
    exit.targetDoorId = kRouteVaultArrivalId;
    exit.movie = 20304; // the long way up: the passage, the stair, the light of the tunnel ahead
    d.records.push_back(PathRecord_Of(
        MapRecordType::Door, WorldRect(kVaultExitX - 20, kVaultFloorY - 70, kVaultExitX + 20, kVaultFloorY), exit));
    // The crawler's record comes from its own source; its art is added by SampleMech4_AddCameras,
    // so a build that uses this path needs both calls.
    SampleVaultCrawler_AddRecord(&d);
    return d;
}

// If the crawler's art fails after the cameras succeed, the camera files stay in the list, so a
// caller should give up on the whole list when this returns false.
bool SampleMech4_AddCameras(SampleFiles* out, std::string* error)
{
    if (!SampleCamera_AddAll(out, "MI", kVaultPath, kVaultCameras, VaultPicture, "vault", error)) {
        return false;
    }
    return SampleVaultCrawler_AddArt(out, error);
}

bool SampleMech4_AddArt(SampleFiles* out, std::string* error)
{
    // Drawing values by place: 1 dark, 2 mid grey, 3 light grey, 4 near white, 5 red, 6 green, 7
    // yellow. Putting a colour in the middle of the list would recolour the drawings below.
    const auto metal = Colours(
        {{30, 30, 36}, {80, 84, 96}, {150, 156, 170}, {220, 226, 240}, {200, 60, 40}, {60, 200, 80}, {240, 200, 60}});
    // The origin puts the bottom of the thread's middle column on the animation's point, so the
    // thread rises from it.
    auto thread = Frame(5, 16, {-2, -15}, [](SampleCanvas& c) { c.Line(2, 0, 2, 15, 0, 3); });
    // The speaker lights up for each word it says, so that its code can be counted off the screen.
    auto panel = [](int mouth) {
        return Frame(70, 19, {-35, -10}, [mouth](SampleCanvas& c) {
            c.Rect(0, 0, 69, 18, 2);
            c.Rect(2, 2, 67, 16, uint8_t(mouth ? 7 : 1));
            // Six bars, 10 apart, from columns 6 to 10 up to 56 to 60. Speaking makes them grow
            // from rows 6 to 12 to rows 4 to 14.
            for (int k = 0; k < 6; ++k) {
                c.Rect(6 + 10 * k, mouth ? 4 : 6, 10 + 10 * k, mouth ? 14 : 12, uint8_t(mouth ? 4 : 6));
            }
        });
    };
    auto trap = [](double open) {
        return Frame(72, 41, {-36, 0}, [open](SampleCanvas& c) {
            // The leaves grow downward as they open: 0 ends at row 5, 0.33 gives a drop of 11 and
            // ends at row 16, 0.66 gives 23 and ends at row 28. A full opening drops 36, the depth
            // of the pit.
            const int drop = int(open * 36);
            c.Rect(0, 0, 35, 5 + drop, 2);
            c.Rect(36, 0, 71, 5 + drop, 2);
            c.Line(0, 0, 71, 0, 0, 3);
        });
    };
    auto plate = [](int down) {
        // Pressed, the whole frame sits one unit lower and the cap's top sinks from row 2 to row
        // 7, level with the inside of the base, turning from yellow to red.
        return Frame(45, 11, {-22, int16_t(-11 + down)}, [down](SampleCanvas& c) {
            c.Rect(0, 4, 44, 10, 1);
            c.Rect(4, down ? 7 : 2, 40, 10, down ? 5 : 7);
        });
    };
    auto bar = [](int drop) {
        // The bottom row stays put while the top comes down, so the bar thins as drop grows. Keep
        // drop at 9 or less: there the light inner strip is down to the single row 11.
        return Frame(87, 14, {-43, 0}, [drop](SampleCanvas& c) {
            c.Rect(0, drop, 86, 13, 2);
            c.Rect(2, drop + 2, 84, 11, 3);
        });
    };
    // A lamp reads at a glance: dark glass when off, yellow with a white core when on.
    auto light = [](bool on) {
        return Frame(14, 9, {-7, -4}, [on](SampleCanvas& c) {
            c.Ellipse(7, 4, 6, 4, uint8_t(on ? 7 : 2));
            c.Ellipse(7, 4, 4, 2, uint8_t(on ? 4 : 1));
        });
    };
    // Pressed in, the button's cap turns from green to red.
    auto knob = [](int in) {
        return Frame(25, 12, {-12, -12}, [in](SampleCanvas& c) {
            c.Rect(0, 0, 24, 11, 1);
            // The cap also narrows when pressed, from 8 to 6 on each side of its centre.
            c.Ellipse(12, 6, 8 - 2 * in, 4, uint8_t(in ? 5 : 6));
        });
    };
    // The first number of each set is the offset by which the mechanism's class finds it, so it
    // must not be changed here alone. The trap door has shut, open, closing and opening sets in
    // that order, the moving ones ending on the matching still picture. The chain stops at the
    // first failure and leaves the files already added in the list.
    return Add(out, "WEB.BAN", 2034, metal, {{148, 1, false, {thread}}}, error) &&
           Add(out, "SECDOOR.BAN", 6027, metal, {{1512, 1, false, {panel(0)}}, {1528, 4, false, {panel(1), panel(1), panel(1), panel(1), panel(0)}}},
               error) &&
           Add(out, "TRAPDOOR.BAN", 1004, metal,
               {{4788, 1, false, {trap(0)}},
                {4800, 1, false, {trap(1)}},
                {4812, 2, false, {trap(0.66), trap(0.33), trap(0)}},
                {4840, 2, false, {trap(0.33), trap(0.66), trap(1)}}},
               error) &&
           Add(out, "TRIGGER.BAN", 2010, metal, {{568, 8, true, {plate(0), plate(0)}}, {588, 1, false, {plate(1)}}},
               error) &&
           Add(out, "DOORLOCK.BAN", 374, metal, {{1608, 3, false, {bar(4), bar(9)}}, {1624, 1, false, {bar(0)}}},
               error) &&
           Add(out, "STATUSLT.BAN", 373, metal, {{240, 1, false, {light(true)}}, {252, 1, false, {light(false)}}}, error) &&
           Add(out, "CGRLBUTN.BAN", 1057, metal, {{408, 1, false, {knob(0)}}, {420, 2, false, {knob(1)}}}, error);
}
