// The climbable web: found on its track line and cut to the camera, gone without one, its pulse running down,
// the wobble a climber makes (a half sine above him and one below, nothing at the ends and at him, dying out in
// 7 frames).
#include "engine/world/CollisionLines.h"
#include "engine/world/records/ClimbableWebRecord.h"
#include "mechanisms/ClimbableWeb.h"
#include "mechanisms/WebStrand.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr int16_t kWebX = 300;

class WebTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        ASSERT_NE(Mech_MakeAnim(2034, {{148, 1}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(312, {{1632, 1}}), nullptr);
    }
    // A track line from y1 to y2 at the web's x; the record's corner 10 units left of it.
    ClimbableWeb* Make(int16_t y1, int16_t y2, int16_t reduced = 0, int16_t cornerX = kWebX - 10)
    {
        ClimbableWebRecord r;
        r.reduced = reduced;
        PathLineDesc track{kWebX, y1, kWebX, y2, uint8_t(LineType::Track)};
        placed_ =
            Level({{0, 200, 740, 200}, track},
                  {PathRecord_Of(MapRecordType::ClimbableWeb, MapRect{cornerX, 50, int16_t(cornerX + 10), 60}, r)});
        // The web looks for its track line while it is being made, so the level with that line has
        // to exist first.
        return new ClimbableWeb(Record(placed_, 0), Id(placed_, 0));
    }
    std::vector<PathRecordPlacement> placed_;
};

TEST_F(WebTest, TheWebHangsAlongItsTrackLineCutToTheCamera)
{
    struct Case
    {
        int16_t y1, y2, reduced;
        int16_t top, bottom;
        // The counts agree with length / 15 + 1, or length / 7 + 1 when reduced: 150 units give 11
        // or 22, and the 200 left of the cut line give 14.
        uint16_t count;
    } cases[] = {
        {40, 190, 0, 40, 190, 11},
        {190, 40, 0, 40, 190, 11}, // a line stored bottom-up
        {40, 400, 0, 40, 240, 14}, // longer than the camera
        {40, 190, 1, 40, 190, 22},
    };
    for (const Case& c : cases) {
        ClimbableWeb* web = Make(c.y1, c.y2, c.reduced);
        ASSERT_FALSE(web->Has(ObjectFlag::Dead)) << c.y1 << "-" << c.y2;
        EXPECT_EQ(web->x, U(kWebX));
        EXPECT_EQ(web->top, c.top);
        EXPECT_EQ(web->bottom, c.bottom);
        EXPECT_EQ(web->y, U(c.bottom));
        EXPECT_EQ(web->segmentCount, c.count);
        EXPECT_EQ(web->pulseStep, c.reduced ? 1 : 2);
        // Whichever box is asked for, the answer is the same: the whole thread, 2 units to each
        // side.
        for (int16_t box : {0, 1, 5}) {
            const ObjectBox b = web->GetBoundingBox(box);
            EXPECT_EQ(b.left, kWebX - 2);
            EXPECT_EQ(b.right, kWebX + 2);
            EXPECT_EQ(b.top, c.top);
            EXPECT_EQ(b.bottom, c.bottom);
        }
        web->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(WebTest, AWebOutOfReachOfATrackLineRemovesItself)
{
    // The record's rectangle now spans x 270 to 280, too far from the track at 300. The web flags
    // itself Dead while being made and is gone after the next step.
    ClimbableWeb* web = Make(40, 190, 0, kWebX - 30);
    EXPECT_TRUE(web->Has(ObjectFlag::Dead));
    Harness_StepFrames(1);
    EXPECT_EQ(GameObject::FindIdByOriginalId(int32_t(Id(placed_, 0))), -1);
}

TEST_F(WebTest, TheWobbleSwingsAroundTheClimberAndDiesOutInSevenFrames)
{
    ClimbableWeb* web = Make(40, 190);
    // 115 is the middle of 40 to 190, so both halves are 75 long and swing equally far. 77 and 153
    // lie about half way along each, where the half sine peaks.
    web->SetClimberPosition(115);
    EXPECT_EQ(web->climberTimer, 7);
    EXPECT_EQ(web->SegmentX(40), web->x) << "still at the top";
    EXPECT_EQ(web->SegmentX(190), web->x) << "still at the bottom";
    EXPECT_EQ(web->SegmentX(115), web->x) << "the climber holds the thread";
    const int32_t above = web->SegmentX(77) - web->x, below = web->SegmentX(153) - web->x;
    EXPECT_NEAR(std::abs(above), U(4), U(1) / 8) << "the full amplitude of timer 7 half way up";
    EXPECT_NEAR(std::abs(below), U(4), U(1) / 8) << "and half way down";
    // A negative product means opposite signs. It is taken in 64 bits because 4 units are 262144
    // in fixed point, and the square of that overflows 32 bits.
    EXPECT_LT(int64_t(above) * below, 0) << "the two halves swing opposite ways";
    EXPECT_LT(std::abs(web->SegmentX(50) - web->x), std::abs(above));
    std::vector<int32_t> offsets;
    for (int f = 0; f < 8; ++f) {
        // Sampled before each step, so the eight values belong to timers 7 down to 0.
        offsets.push_back(web->SegmentX(77) - web->x);
        Harness_StepFrames(1);
    }
    // The last sample is left out because at timer 0 the offset is 0 and has no sign.
    for (size_t i = 1; i + 1 < offsets.size(); ++i) {
        EXPECT_LT(int64_t(offsets[i]) * offsets[i - 1], 0) << "the sign alternates, frame " << i;
    }
    EXPECT_EQ(web->climberTimer, 0);
    EXPECT_EQ(web->SegmentX(77), web->x) << "died out";
    web->SetClimberPosition(10);
    EXPECT_EQ(web->climberY, 40) << "above the top counts as the top";
    web->SetClimberPosition(500);
    EXPECT_EQ(web->climberY, 190);
}

TEST_F(WebTest, ThePulseRunsDownAndStartsAgainAtTheTop)
{
    ClimbableWeb* web = Make(40, 190);
    web->pulseWait = 3;
    Harness_StepFrames(3);
    EXPECT_EQ(web->pulseY, 40) << "waiting";
    // Ten steps of 2 units take the pulse from 40 to 60.
    Harness_StepFrames(10);
    EXPECT_EQ(web->pulseY, 60) << "2 units a frame";
    // Emptied so that any sound found afterwards comes from the steps that follow.
    sounds.calls.clear();
    // 65 steps bring the pulse from 60 to 190, the web's bottom, and the 66th takes it past and
    // back to 40.
    Harness_StepFrames(66);
    EXPECT_EQ(web->pulseY, 40) << "past the bottom: back to the top";
    EXPECT_FALSE(sounds.calls.empty()) << "with its soft sound";
    web->SetClimberPosition(100);
    Harness_StepFrames(1);
    EXPECT_EQ(web->pulseY, 40) << "held at the top while somebody climbs";
}

} // namespace

namespace {

TEST_F(WebTest, ARetractingStrandIsGoneInTheFrameItsBottomReachesItsTop)
{
    Level({{0, 200, 740, 200}}, {});
    auto* strand = new WebStrand(U(kWebX), 40, 80, kFixedOne);
    // The count covers the screen's full 240 units, not the 40 this strand hangs at the start.
    EXPECT_EQ(strand->segmentCount, 16) << "240 / 15";
    // 45875 is about 0.7 in 16.16 fixed point, and at this scale the segments are 7 units apart
    // and not 15.
    auto* far = new WebStrand(U(kWebX), 40, 80, 45875);
    EXPECT_EQ(far->segmentCount, 34) << "240 / 7";
    EXPECT_EQ(far->ropeX, kWebX + 2) << "the reduced strand sits 2 units right";
    Harness_StepFrames(3);
    EXPECT_EQ(strand->bottom, 80) << "it hangs until told";
    // Kept because the strand is removed in the loop below and can then only be looked for by its
    // id.
    const int32_t id = strand->id;
    strand->retract = 1;
    int gone = -1;
    for (int f = 1; f <= 8 && gone < 0; ++f) {
        Harness_StepFrames(1);
        if (!gObjectIds->Find(id)) {
            gone = f;
        }
    }
    // The bottom goes 72, 64, 56, 48, 40, and the strand is removed in that fifth frame, not in
    // the one after.
    EXPECT_EQ(gone, 5) << "80 to 40, 8 units a frame";
}

} // namespace
