// The program on the sample world, headless, through the mines' cameras: every shown frame of each camera change
// is kept and compared, point by point, with the last frame of the old camera and the first settled frame of the
// new one, so each transition shows its bands revealing the new camera. A few frames are checked against small
// goldens (KIV_UPDATE_GOLDEN=1 writes them).
#include "effects/CameraTransition.h"
#include "engine/core/AnimatedObject.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/world/MapManager.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 80; // one point every 8 frame pixels
constexpr int kRows = 30;

// A frame as points: 'o' the old camera's, 'n' the new one's, '=' both alike, '?' neither.
std::string Classify(const HeadlessFrame& f, const HeadlessFrame& before, const HeadlessFrame& after)
{
    std::string out;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const int x = (c * 8 + 4) * f.width / 640, y = (r * 8 + 4) * f.height / 240;
            uint8_t p[3], o[3], n[3];
            f.Rgb(x, y, p[0], p[1], p[2]);
            before.Rgb(x, y, o[0], o[1], o[2]);
            after.Rgb(x, y, n[0], n[1], n[2]);
            const bool isOld = std::equal(p, p + 3, o), isNew = std::equal(p, p + 3, n);
            out += isOld && isNew ? '=' : isOld ? 'o' : isNew ? 'n' : '?';
        }
        out += '\n';
    }
    return out;
}

int Count(const std::string& s, char c)
{
    return int(std::count(s.begin(), s.end(), c));
}

class MinesTransitionRunTest : public SampleProgramTest
{
protected:
    MinesTransitionRunTest() : SampleProgramTest("mines_fx") {}
    void SetUp() override
    {
        SampleProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        host_.SetKeepFrames(1);
        host_.SetFrameHook([this](uint64_t) {
            if (recording_) {
                if (auto f = host_.LastFrame()) {
                    frames_.push_back(*f);
                }
            }
        });
    }

    bool recording_ = false;
    std::vector<HeadlessFrame> frames_;
};

struct Hop
{
    int from, to;
    EdgeDirection direction;
    int walkerX; // world units, where the one crossing the edge stands
    int16_t kind;
    int bandFrames;
    std::vector<int> goldenFrames; // these frames after the change go to the golden
};

TEST_F(MinesTransitionRunTest, EachChangeRevealsTheNewCameraBandByBand)
{
    using namespace sample;
    RunFrames(5);
    ASSERT_EQ(gMapManager.RequestChange(1, 1, 4, 0, 0, 0), 1);
    RunFrames(40);
    ASSERT_EQ(gMapManager.level, 1);
    ASSERT_EQ(gMapManager.camera, 4);

    // Walking right: the edge kind into 5, the sample's exits into 6 (from a point) and 7 (from the centre
    // line); walking back left the edge kind again.
    const Hop hops[] = {
        {4, 5, EdgeDirection::Right, MinesCellLeft(5) - 2, 1, 8, {1, 4, 8}},
        {5, 6, EdgeDirection::Right, MinesCellLeft(6) + 10, 8, 0, {2, 6}},
        {6, 7, EdgeDirection::Right, MinesCellLeft(7) + 10, 6, 9, {1, 5}},
        {7, 6, EdgeDirection::Left, MinesCellLeft(7) - 10, 2, 9, {3}},
    };
    auto* walker = new AnimatedObject(0);
    std::ostringstream golden;
    for (const Hop& hop : hops) {
        SCOPED_TRACE(testing::Message() << hop.from << " to " << hop.to);
        ASSERT_EQ(gMapManager.camera, hop.from);
        frames_.clear();
        recording_ = true;
        RunFrames(1);
        ASSERT_EQ(frames_.size(), 1u);
        const HeadlessFrame before = frames_.back();
        frames_.clear();

        walker->x = int32_t(hop.walkerX) << 16;
        walker->y = int32_t(kMinesFloorY - 30) << 16;
        ASSERT_EQ(gMapManager.RequestCameraChange(hop.direction, walker, -1), 1);
        RunFrames(1); // the change runs at the end of this frame
        EXPECT_EQ(gMapManager.transitionKind, hop.kind);
        const std::vector<GameObject*> transitions = Harness_ObjectsOfType(ObjectType::CameraTransition);
        ASSERT_EQ(transitions.size(), 1u);
        const int16_t bands = static_cast<CameraTransition*>(transitions[0])->lastStep;
        const int expectedBands = hop.bandFrames ? hop.bandFrames : bands + 1;
        // The frame shown next is the one drawn before the first band: the display lags the drawing by one.
        frames_.clear();
        RunFrames(expectedBands + 3);
        recording_ = false;
        ASSERT_EQ(gMapManager.camera, hop.to);
        ASSERT_EQ(gFreezeCounter, 0);
        ASSERT_GE(frames_.size(), size_t(expectedBands + 2));
        const HeadlessFrame after = frames_[size_t(expectedBands + 1)];

        // Bands only ever add new camera, and the old one is gone once the last band is in.
        int lastNew = -1;
        for (int k = 0; k <= expectedBands; ++k) {
            SCOPED_TRACE(testing::Message() << "frame " << k << " after the change");
            const std::string points = Classify(frames_[size_t(k)], before, after);
            const int news = Count(points, 'n') + Count(points, '=');
            EXPECT_GE(news, lastNew);
            lastNew = news;
            if (k == 0) {
                // The figures moving in the old camera may match the new one at a point or two.
                EXPECT_LE(Count(points, 'n'), kColumns * kRows / 100) << points;
            } else if (k == 1) {
                EXPECT_GT(Count(points, 'o'), kColumns * kRows / 2) << "the first band shows little of the new one";
            }
            if (k == expectedBands) {
                EXPECT_EQ(Count(points, 'o'), 0) << points;
            }
            for (int g : hop.goldenFrames) {
                if (g == k) {
                    golden << "camera " << hop.from << " to " << hop.to << ", kind " << hop.kind << ", frame " << g
                           << " after the change\n"
                           << points;
                }
            }
        }
    }

    const std::string path = std::string(KIV_SOURCE_DIR) + "/tests/effects/golden/mines_transitions.txt";
    if (std::getenv("KIV_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << golden.str();
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << "missing golden " << path << " (run with KIV_UPDATE_GOLDEN=1 to write it)";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(golden.str(), expected.str());
}

} // namespace
