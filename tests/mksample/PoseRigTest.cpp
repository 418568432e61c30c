// The pose rig draws an outlined figure standing where its frame says, moves its limbs between keyframes, and
// carries events, extra parts and faces.
#include "tools/mksample/PoseRig.h"

#include "tools/mksample/SamplePalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <thread>

namespace {

using namespace sample_colour;

RigBody Figure()
{
    RigBody b;
    b.skin = kSkin;
    b.hair = kHair;
    b.shirt = kGreen;
    b.trousers = kBlue;
    b.shoes = kWood;
    b.ink = kInk;
    b.face = {kInk, kWhite, kPupil, kMouth, kTongue, kHair};
    return b;
}

int Differences(const ArtFrame& a, const ArtFrame& b)
{
    // Compares the two frames placed where they are drawn.
    int diff = 0;
    for (int y = -120; y < 60; ++y) {
        for (int x = -90; x < 90; ++x) {
            const uint8_t pa = a.canvas.At(x - a.origin.x, y - a.origin.y);
            const uint8_t pb = b.canvas.At(x - b.origin.x, y - b.origin.y);
            diff += pa != pb ? 1 : 0;
        }
    }
    return diff;
}

TEST(PoseRigTest, AStandingFigureIsOutlinedAndStandsOnItsPosition)
{
    const PoseRig rig{Figure()};
    const ArtFrame f = rig.Draw(RigPose{});
    const SampleCanvas& c = f.canvas;
    // Every coloured pixel that meets the clear background (or the frame's edge) is the outline.
    int edge = 0, inner = 0;
    std::set<uint8_t> colours;
    for (int y = 0; y < c.Height(); ++y) {
        for (int x = 0; x < c.Width(); ++x) {
            const uint8_t v = c.At(x, y);
            if (v == 0) {
                continue;
            }
            colours.insert(v);
            const bool touchesClear = c.At(x - 1, y) == 0 || c.At(x + 1, y) == 0 || c.At(x, y - 1) == 0 ||
                                      c.At(x, y + 1) == 0 || x == 0 || y == 0 || x == c.Width() - 1 ||
                                      y == c.Height() - 1;
            if (touchesClear) {
                ++edge;
                EXPECT_EQ(v, kInk) << x << "," << y;
            } else {
                inner += v == kInk ? 0 : 1;
            }
        }
    }
    EXPECT_GT(edge, 100);
    EXPECT_GT(inner, 500);
    // Shaded: several entries of each ramp, not flat colours.
    int skinShades = 0, shirtShades = 0;
    for (uint8_t v : colours) {
        skinShades += v >= kSkin && v < kSkin + kShades ? 1 : 0;
        shirtShades += v >= kGreen && v < kGreen + kShades ? 1 : 0;
    }
    EXPECT_GE(skinShades, 3);
    EXPECT_GE(shirtShades, 3);

    // The feet stand on the position: the lowest row is the floor's, and the figure is about it sideways.
    const int bottom = f.origin.y + c.Height() - 1;
    EXPECT_GE(bottom, -1);
    EXPECT_LE(bottom, 1);
    EXPECT_LT(std::abs(f.origin.x + c.Width() / 2), 8);
    const RigBody& b = rig.Body();
    const int height = b.thigh + b.shin + 2 + b.torso + b.neck + 2 * b.headRadius;
    EXPECT_GE(c.Height(), height);
    EXPECT_LE(c.Height(), height + 8); // the hair's tuft

    // Moving the hips moves the frame's offset, not the pixels.
    RigPose shifted;
    shifted.x = 10;
    shifted.y = -30;
    const ArtFrame g = rig.Draw(shifted);
    EXPECT_EQ(g.origin.x, f.origin.x + 10);
    EXPECT_EQ(g.origin.y, f.origin.y - 30);
    EXPECT_EQ(g.canvas.Pixels(), c.Pixels());
}

TEST(PoseRigTest, NarrowPixelsWidenTheFigureNotItsHeight)
{
    RigBody wide = Figure();
    wide.xStretch16 = 32;
    RigPose shifted;
    shifted.x = 10;
    const ArtFrame square = PoseRig{Figure()}.Draw(shifted), stretched = PoseRig{wide}.Draw(shifted);
    EXPECT_EQ(stretched.canvas.Height(), square.canvas.Height());
    EXPECT_NEAR(stretched.canvas.Width(), 2 * square.canvas.Width(), 4);
    // Offsets from the owner's position widen with it.
    EXPECT_NEAR(stretched.origin.x + stretched.canvas.Width() / 2, 2 * (square.origin.x + square.canvas.Width() / 2),
                4);
}

TEST(PoseRigTest, LimbsMoveBetweenKeyframesAndLoopsWrap)
{
    const PoseRig rig{Figure()};
    RigPose stride, other;
    stride.legFront = {30, -10};
    stride.legBack = {-30, -10};
    stride.armFront = {-25, 20};
    other.legFront = {-30, -10};
    other.legBack = {30, -10};
    other.armFront = {25, 20};
    const RigMotion walk{100, 8, {{0, stride}, {4, other}}, true};

    const auto frontFoot = [&](int frame) { return rig.Place(PoseRig::PoseAt(walk, frame)).frontFootX; };
    EXPECT_EQ(PoseRig::PoseAt(walk, 0).legFront.upper, 30);
    EXPECT_EQ(PoseRig::PoseAt(walk, 4).legFront.upper, -30);
    // In between the foot travels back and then, wrapping from the last key to the first, forward again.
    EXPECT_GT(frontFoot(0), frontFoot(1));
    EXPECT_GT(frontFoot(1), frontFoot(2));
    EXPECT_GT(frontFoot(3), frontFoot(4));
    EXPECT_LT(frontFoot(5), frontFoot(6));
    EXPECT_LT(frontFoot(7), frontFoot(0));
    EXPECT_EQ(PoseRig::PoseAt(walk, 2).legFront.upper, 0); // the middle of an eased blend

    const ArtSet set = rig.Render(walk);
    ASSERT_EQ(set.frames.size(), 8u);
    EXPECT_EQ(set.offset, 100u);
    EXPECT_TRUE(set.loop);
    EXPECT_GT(Differences(set.frames[0], set.frames[4]), 100);
    EXPECT_GT(Differences(set.frames[0], set.frames[2]), 30);
    EXPECT_GT(Differences(set.frames[2], set.frames[4]), 30);

    // Without a loop the last key holds.
    const RigMotion once{100, 8, {{0, stride}, {4, other}}};
    EXPECT_EQ(PoseRig::PoseAt(once, 7).legFront.upper, -30);
}

TEST(PoseRigTest, AFigureDrawnAfterOthersIsTheOneAFreshThreadDraws)
{
    // The rig keeps its whole-figure canvases from one drawing to the next.
    const PoseRig rig{Figure()};
    RigPose reach, crouch;
    reach.armFront = {-150, 10};
    reach.armBack = {150, -10};
    reach.legFront = {60, -40};
    crouch.y = 20;
    crouch.flip = true;
    const auto same = [](const ArtFrame& a, const ArtFrame& b) {
        return a.canvas.Width() == b.canvas.Width() && a.canvas.Height() == b.canvas.Height() &&
               a.canvas.Pixels() == b.canvas.Pixels() && a.origin.x == b.origin.x && a.origin.y == b.origin.y;
    };
    for (const RigPose& pose : {crouch, RigPose{}}) {
        ArtFrame fresh{SampleCanvas(1, 1), {}};
        std::thread([&] { fresh = rig.DrawAfresh(pose); }).join();
        rig.DrawAfresh(reach);
        EXPECT_TRUE(same(rig.DrawAfresh(pose), fresh));
    }
}

TEST(PoseRigTest, RememberedFramesAreTheFramesDrawnAfresh)
{
    // Poses met again, by the same rig, by a rig of the same body, and by rigs whose bodies differ in one field or
    // one extra part (made and dropped in turn, so they may share an address).
    const auto same = [](const ArtFrame& a, const ArtFrame& b) {
        return a.canvas.Width() == b.canvas.Width() && a.canvas.Height() == b.canvas.Height() &&
               a.canvas.Pixels() == b.canvas.Pixels() && a.origin.x == b.origin.x && a.origin.y == b.origin.y;
    };
    RigBody tall = Figure();
    tall.shin += 3;
    RigBody tool = Figure();
    tool.extras.push_back({RigAttach::FrontHand, RigShape::Stick, 30, 0, 12, 2, kWood});
    RigBody otherTool = tool;
    otherTool.extras[0].length = 16;
    RigBody narrow = Figure();
    narrow.xStretch16 = 28;
    std::vector<RigPose> poses(4);
    poses[1].armFront = {-120, 20};
    poses[1].extra[0] = 25;
    poses[2].face.mouth = RigMouth::Wide;
    poses[2].flip = true;
    poses[3].y = 12;
    poses[3].legBack = {40, -30};
    for (int round = 0; round < 2; ++round) {
        for (const RigBody& body : {Figure(), tall, tool, otherTool, narrow, Figure()}) {
            const PoseRig rig{body};
            for (const RigPose& pose : poses) {
                SCOPED_TRACE(testing::Message() << "round " << round << " shin " << body.shin << " extras "
                                                << body.extras.size() << " stretch " << body.xStretch16);
                EXPECT_TRUE(same(rig.Draw(pose), rig.DrawAfresh(pose)));
            }
        }
    }
}

TEST(PoseRigTest, EventsLandOnTheirFrames)
{
    const PoseRig rig{Figure()};
    const RigMotion m{64, 6, {{0, RigPose{}}}, false, 2, {{3, {0, 7}}, {5, {1}}}};
    const ArtSet set = rig.Render(m);
    ASSERT_EQ(set.frames.size(), 6u);
    EXPECT_EQ(set.delay, 2);
    for (size_t i = 0; i < set.frames.size(); ++i) {
        const size_t expected = i == 3 || i == 5 ? 1 : 0;
        EXPECT_EQ(set.frames[i].events.size(), expected) << i;
    }
    EXPECT_EQ(set.frames[3].events[0], (std::vector<uint32_t>{0, 7}));
}

TEST(PoseRigTest, ExtraPartsFollowTheirSlotAndHand)
{
    RigBody body = Figure();
    body.extras.push_back({RigAttach::FrontHand, RigShape::Stick, 0, 0, 16, 2, kWood});
    body.extras.push_back({RigAttach::Head, RigShape::Cap, 0, -1, 4, 6, kGold});
    const PoseRig rig(body);
    const PoseRig plain{Figure()};
    RigPose up;
    up.armFront = {90, 0}; // pointing ahead
    const ArtFrame with = rig.Draw(up), without = plain.Draw(up);
    EXPECT_GT(with.canvas.Width(), without.canvas.Width());   // the tool reaches ahead
    EXPECT_GT(with.canvas.Height(), without.canvas.Height()); // the hat sits on top
    RigPose tilted = up;
    tilted.extra[0] = 90; // the tool turns up
    EXPECT_GT(Differences(rig.Draw(tilted), with), 20);
}

TEST(PoseRigTest, FaceExpressionsDrawDifferently)
{
    const RigFaceColours k{kInk, kWhite, kPupil, kMouth, kTongue, kHair};
    const auto draw = [&](const RigFace& face, bool profile) {
        SampleCanvas c(80, 80);
        c.Ellipse(40, 40, 30, 30, kSkin + 4);
        RigFace_Draw(c, 40, 40, 30, face, profile, k);
        return c.Pixels();
    };
    for (bool profile : {false, true}) {
        SCOPED_TRACE(profile ? "profile" : "front");
        const RigFace calm;
        std::set<std::vector<uint8_t>> looks;
        for (RigMouth m : {RigMouth::Closed, RigMouth::Smile, RigMouth::Small, RigMouth::Wide, RigMouth::Round,
                           RigMouth::Grin, RigMouth::Frown, RigMouth::Flat, RigMouth::Teeth}) {
            RigFace f;
            f.mouth = m;
            looks.insert(draw(f, profile));
        }
        EXPECT_EQ(looks.size(), 9u); // every mouth shape is its own
        for (RigEyes e : {RigEyes::Shut, RigEyes::Half, RigEyes::Wide}) {
            RigFace f;
            f.eyes = e;
            EXPECT_NE(draw(f, profile), draw(calm, profile));
        }
        for (RigBrow br : {RigBrow::Raised, RigBrow::Cross, RigBrow::Sad}) {
            RigFace f;
            f.brow = br;
            EXPECT_NE(draw(f, profile), draw(calm, profile));
        }
    }
    // An open mouth shows the mouth colour; a closed one does not.
    RigFace open;
    open.mouth = RigMouth::Wide;
    const std::vector<uint8_t> px = draw(open, false);
    EXPECT_NE(std::find(px.begin(), px.end(), kMouth), px.end());
    const std::vector<uint8_t> shut = draw(RigFace{}, false);
    EXPECT_EQ(std::find(shut.begin(), shut.end(), kMouth), shut.end());
}

// The bar's division by its squared length, done by a multiply and a mend, against the clamped division: quotients
// at and next to whole numbers, either side of 0 and 1024, small and large lengths, and numerators past 2^50.
TEST(PoseRigTest, PartAlongABarEqualsTheClampedDivision)
{
    const auto check = [](int64_t n, int64_t d) {
        ASSERT_EQ(PoseRig_Part1024(n, d, 1.0 / double(d)), std::clamp<int64_t>(n / d, 0, 1024)) << n << " / " << d;
    };
    uint64_t s = 77;
    const auto next = [&] {
        s = s * 6364136223846793005u + 1442695040888963407u;
        return s >> 11;
    };
    for (int64_t d : {int64_t(1), int64_t(2), int64_t(3), int64_t(7), int64_t(255), int64_t(1) << 20,
                      (int64_t(1) << 30) + 7, (int64_t(1) << 40) - 1}) {
        for (int64_t k : {int64_t(0), int64_t(1), int64_t(2), int64_t(511), int64_t(1023), int64_t(1024),
                          int64_t(1025)}) {
            for (int64_t off : {int64_t(-1), int64_t(0), int64_t(1)}) {
                check(k * d + off, d);
                check(-(k * d + off), d);
            }
        }
        for (int i = 0; i < 2000; ++i) {
            check(int64_t(next() % uint64_t(1100 * d)) - 50 * d, d);
        }
    }
    for (int i = 0; i < 20000; ++i) {
        const int64_t d = int64_t(next() % (uint64_t(1) << 36)) + 1;
        check(int64_t(next() % uint64_t(1030 * d)), d);
    }
}

// The shading's truncating division by a multiply and a mend, against the division operator: quotients at and next
// to whole numbers on both sides of 0, the radii the bars take, and numerators past 2^50.
TEST(PoseRigTest, QuotientEqualsTheTruncatingDivision)
{
    const auto check = [](int64_t n, int64_t d) {
        ASSERT_EQ(PoseRig_Quotient(n, d, 1.0 / double(d)), n / d) << n << " / " << d;
    };
    uint64_t s = 91;
    const auto next = [&] {
        s = s * 6364136223846793005u + 1442695040888963407u;
        return s >> 11;
    };
    for (int64_t d : {int64_t(1), int64_t(3), int64_t(8), int64_t(24), int64_t(200), int64_t(1023),
                      (int64_t(1) << 30) + 7}) {
        for (int64_t k : {int64_t(0), int64_t(1), int64_t(2), int64_t(1023), int64_t(1024), int64_t(1) << 30}) {
            for (int64_t off : {int64_t(-1), int64_t(0), int64_t(1)}) {
                check(k * d + off, d);
                check(-(k * d + off), d);
            }
        }
        for (int i = 0; i < 2000; ++i) {
            check(int64_t(next() % uint64_t(4096 * d)) - 2048 * d, d);
        }
    }
    for (int64_t n : {(int64_t(1) << 50) - 1, int64_t(1) << 50, (int64_t(1) << 62) + 5}) {
        check(n, 7);
        check(-n, 7);
    }
}

// Bars four pixels at a time against a pixel at a time: tapered and even, long and short and of no length (a
// disc), lying every way, on narrow, square and wide pixels, partly off the canvas, with darkening and wrapped
// colour entries; every pixel and the box of coloured ones the same.
TEST(PoseRigTest, WideBarsEqualTheBarsDrawnPixelByPixel)
{
    uint32_t s = 12345;
    const auto next = [&](int below) {
        s = s * 1664525u + 1013904223u;
        return int((s >> 8) % uint32_t(below));
    };
    SampleCanvas wide(96, 80), plain(96, 80);
    for (int i = 0; i < 3000; ++i) {
        wide.Clear();
        plain.Clear();
        const int stretch = 8 + next(17), originX = next(96);
        const int ax = (next(140) - 20) * 16 + next(16), ay = (next(120) - 20) * 16 + next(16);
        const bool disc = next(5) == 0;
        const int bx = disc ? ax : ax + (next(81) - 40) * 16 + next(16), by = disc ? ay : ay + (next(81) - 40) * 16;
        const int r0 = next(12), r1 = next(4) == 0 ? r0 : next(12);
        const uint8_t first = uint8_t(next(4) == 0 ? 250 : 1 + next(200));
        const int shades = 1 + next(8), darken = next(3);
        PoseRig_Bar(wide, originX, stretch, ax, ay, bx, by, r0, r1, first, shades, darken, true);
        PoseRig_Bar(plain, originX, stretch, ax, ay, bx, by, r0, r1, first, shades, darken, false);
        for (int y = 0; y < plain.Height(); ++y) {
            for (int x = 0; x < plain.Width(); ++x) {
                ASSERT_EQ(wide.At(x, y), plain.At(x, y)) << "bar " << i << " at " << x << ", " << y;
            }
        }
        int box[2][4] = {};
        ASSERT_EQ(wide.Bounds(&box[0][0], &box[0][1], &box[0][2], &box[0][3]),
                  plain.Bounds(&box[1][0], &box[1][1], &box[1][2], &box[1][3]));
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(box[0][k], box[1][k]) << "bar " << i;
        }
    }
}

} // namespace
