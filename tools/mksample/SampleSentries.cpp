/*
 * Places two machines in the mines' paths and draws their animation files. The path functions
 * append lines and records to the description they are given, and the art function draws each
 * frame on a canvas of palette indices, gathers the frames into a set and hands it to the file
 * builder with its own palette. The moving bomb depends on four pieces agreeing: its track, its
 * own record, a stop on the track, and a trigger zone that shares its switch id.
 */
#include "tools/mksample/SampleSentries.h"

#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/MovingBombRecord.h"
#include "engine/world/records/SecurityOrbRecord.h"
#include "engine/world/records/TriggerZoneRecord.h"
#include "mechanisms/MovingBomb.h"
#include "mechanisms/SecurityOrb.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleBombs.h"
#include "tools/mksample/SampleMineCar.h"
#include "tools/mksample/SamplePalette.h"

#include <cmath>

using namespace sample;

namespace {

// Palette entries of SamplePalette_Small: 1 ink, 2-8 ramp A dark to light, 9-15 ramp B.
constexpr uint8_t kInk = 1, kRampA = 2, kRampB = 9;
// The orb's glow repeats every 4 frames and its lamps sit 4 steps apart, so the count has to stay
// a multiple of 4, with the lamp spacing a third of it, for the loop to close evenly.
constexpr int kOrbFrames = 12;
constexpr int kBombFrames = 14;

// A steel ball with a glowing eye, two fins and a ring of lamps that runs round it; 53 x 28.
SampleCanvas Orb(int frame)
{
    SampleCanvas c(53, 28);
    c.ShadedRect(2, 12, 10, 15, kRampB + 1, 4);   // fins
    c.ShadedRect(42, 12, 50, 15, kRampB + 1, 4);
    c.ShadedEllipse(26, 14, 15, 12, kRampB, 7);
    c.Rect(12, 13, 40, 14, kRampB + 1);            // the seam
    // Counts 0, 1, 2, 1 over four frames, so the eye's radius swells from 4 to 6 and shrinks back
    // without a jump.
    const int glow = frame % 4 < 2 ? frame % 4 : 4 - frame % 4;
    c.ShadedEllipse(26, 14, 4 + glow, 4 + glow, kRampA, 7);
    for (int lamp = 0; lamp < 3; ++lamp) {
        const double a = (frame + lamp * 4) * 2 * M_PI / kOrbFrames;
        const int lx = 26 + int(std::lround(std::cos(a) * 13)), ly = 14 + int(std::lround(std::sin(a) * 3));
        // The sine is negative on the far side of the ring, where the ball would hide a lamp. The
        // small margin keeps the lamps at the two ends, where rounding may leave the sine just
        // under zero; 7 of the 12 positions are drawn.
        if (std::sin(a) > -0.2) {
            c.Rect(lx - 1, ly - 1, lx + 1, ly + 1, uint8_t(kRampA + 6));
        }
    }
    c.Outline(kInk);
    return c;
}

// A low iron sled with a warhead, two wheels on the rail and a blinking fuse lamp; 76 x 30.
SampleCanvas Bomb(int frame)
{
    SampleCanvas c(76, 30);
    c.ShadedRect(8, 14, 67, 22, kRampB, 6);                 // the sled
    c.ShadedEllipse(38, 11, 22, 9, kRampB + 1, 6);          // the warhead
    c.Rect(24, 4, 26, 18, kRampB + 5);                      // straps
    c.Rect(50, 4, 52, 18, kRampB + 5);
    for (int wx : {18, 58}) {
        c.ShadedEllipse(wx, 24, 5, 5, kRampB, 4);
        // One full turn over the loop, so the step from the last frame back to the first is as
        // large as the others and the wheel does not jerk.
        const double a = frame * 2 * M_PI / kBombFrames;
        c.Line(wx, 24, wx + int(std::lround(std::cos(a) * 4)), 24 + int(std::lround(std::sin(a) * 4)), 0, kInk);
    }
    const bool lit = frame < 2 || (frame >= 7 && frame < 9); // the lamp blinks with each hum
    c.ShadedEllipse(38, 3, 3, 2, lit ? uint8_t(kRampA + 3) : uint8_t(kRampA), lit ? 4 : 2);
    c.Outline(kInk);
    return c;
}

} // namespace

void SampleSentries_AddOrb(PathDescription* carRun)
{
    // Full scale, in front; the record's left and top are its place.
    const int16_t y = int16_t(kCarFloorY - kCarOrbHeight);
    carRun->records.push_back(PathRecord_Of(MapRecordType::SecurityOrb,
                                            MapRect{int16_t(kCarOrbX), y, int16_t(kCarOrbX + 10), int16_t(y + 10)},
                                            SecurityOrbRecord{.scale = 0}));
}

void SampleSentries_AddMovingBomb(PathDescription* minefield)
{
    // The track lies on the floor and runs from right to left, so the bomb comes at a hero walking in.
    PathLineDesc track{int16_t(kFieldBombStartX + 20), int16_t(kFieldFloorY), int16_t(kFieldBombTrackEndX),
                       int16_t(kFieldFloorY)};
    // The track begins at x 740, 20 units before the bomb's centre at 720, and ends at 385, so
    // both the bomb and its stop at 575 lie within it. Moving one of these constants means
    // checking the others.
    track.type = uint8_t(LineType::Track);
    minefield->lines.push_back(track);

    MovingBombRecord bomb;
    bomb.topSpeed = 2 * 256;
    bomb.startSpeed = 0;
    // The same id goes into the trigger zone below; if the two differ, walking through the zone no
    // longer reaches the bomb.
    bomb.switchId = kFieldBombSwitch;
    bomb.hidden = 0;
    bomb.size = 0;
    bomb.flags = 0;
    bomb.stayNear = 0;
    minefield->records.push_back(PathRecord_Of(MapRecordType::MovingBomb,
                                               MapRect{int16_t(kFieldBombStartX - 10), int16_t(kFieldFloorY - 20),
                                                       int16_t(kFieldBombStartX + 10), int16_t(kFieldFloorY)},
                                               bomb));
    // The stop's rectangle reaches 4 units below the floor, so the track, which lies exactly at
    // floor height, passes through it and not along its edge.
    BombStopRecord stop;
    stop.shortestHalt = 40;
    stop.longestHalt = 80;
    minefield->records.push_back(PathRecord_Of(MapRecordType::BombStop,
                                               MapRect{int16_t(kFieldBombStopX - 6), int16_t(kFieldFloorY - 10),
                                                       int16_t(kFieldBombStopX + 6), int16_t(kFieldFloorY + 4)},
                                               stop));
    TriggerZoneRecord zone;
    zone.switchId = kFieldBombSwitch;
    zone.switchOp = 0;
    zone.scaleFilter = 2;
    minefield->records.push_back(PathRecord_Of(MapRecordType::TriggerZone,
                                               MapRect{int16_t(kFieldBombTriggerLeft), int16_t(kFieldFloorY - 80),
                                                       int16_t(kFieldBombTriggerRight), int16_t(kFieldFloorY)},
                                               zone));
}

bool SampleSentries_AddArt(SampleFiles* out, std::string* error)
{
    const std::vector<uint16_t> orbPalette =
        SamplePalette_Small({120, 10, 10}, {255, 200, 150}, {40, 44, 52}, {190, 200, 215}, false);
    ArtSet hover{uint32_t(kSecurityOrbSet), 3, true, {}};
    for (int f = 0; f < kOrbFrames; ++f) {
        hover.frames.push_back({Orb(f), {-26, -27}});
    }
    const std::vector<uint16_t> bombPalette =
        SamplePalette_Small({130, 60, 10}, {255, 230, 120}, {34, 34, 30}, {170, 164, 150}, true);
    ArtSet run{uint32_t(kMovingBombSet), 2, true, {}};
    for (int f = 0; f < kBombFrames; ++f) {
        run.frames.push_back({Bomb(f), {-38, -30}});
    }
    // The second file is not attempted when the first fails, so the error string describes the
    // file that stopped the work.
    return SampleAnim_AddFile(out, "MAIMORB.BAN", 2006,
                              ArtAnim{"MAIMORB.BAN", 8, FrameCompression::Lz, orbPalette, {hover}}, error) &&
           SampleAnim_AddFile(out, "MOVEBOMB.BAN", 3006,
                              ArtAnim{"MOVEBOMB.BAN", 8, FrameCompression::Lz, bombPalette, {run}}, error);
}
