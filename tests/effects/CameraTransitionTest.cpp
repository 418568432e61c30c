// Camera transition: each band kind's clip and forced redraws update by update, the pixels it lets through in both
// layouts, the freeze hold on every path, and the movie kinds chained through the movie maker.
#include "effects/CameraTransition.h"
#include "engine/render/ClipRect.h"
#include "engine/world/MapManager.h"
#include "frontend/movie/MovieObject.h"
#include "tests/effects/TransitionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace camera_transition_test {

namespace {

constexpr uint16_t kOld = 0x1234;

struct Rect
{
    int x1, y1, x2, y2;
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "(" << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2 << ")";
}

struct BandCase
{
    const char* name;
    int16_t kind;
    int16_t x, y; // view units (kind 8)
    int updates;  // updates that draw a band
    Rect first, last;
};

const BandCase kBandCases[] = {
    {"Kind1RightToLeft", 1, 0, 0, 8, {560, 0, 640, 240}, {0, 0, 640, 240}},
    {"Kind2LeftToRight", 2, 0, 0, 9, {0, 0, 80, 240}, {0, 0, 640, 240}},
    {"Kind3BottomToTop", 3, 0, 0, 8, {0, 210, 640, 240}, {0, 0, 640, 240}},
    {"Kind4TopToBottom", 4, 0, 0, 8, {0, 0, 640, 30}, {0, 0, 640, 240}},
    {"Kind6VerticalCentre", 6, 0, 0, 9, {320, 0, 321, 240}, {0, 0, 641, 240}},
    {"Kind7HorizontalCentre", 7, 0, 0, 9, {0, 120, 640, 120}, {0, 0, 640, 240}},
    // x 58 view units is frame pixel 100: n = max(540 / 40, 200 / 15) + 1 = 14, steps 0-14.
    {"Kind8Point", 8, 58, 200, 15, {100, 200, 101, 200}, {0, 0, 641, 240}},
};

struct LayoutCase
{
    const char* name;
    DispType layout;
};
void PrintTo(const BandCase& c, std::ostream* os)
{
    *os << c.name;
}
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}
const LayoutCase kLayouts[] = {{"555", DISPTYPE_RGB555}, {"565", DISPTYPE_RGB565}};

class CameraTransitionTest : public testing::Test, public TransitionFixture
{
protected:
    void SetUp() override { Boot(DISPTYPE_RGB565); }
    void TearDown() override
    {
        gCameraTransitionMovieMaker = nullptr;
        gMovieObjectCount = 0;
        Shutdown();
    }
};

class CameraTransitionBandTest : public testing::TestWithParam<std::tuple<BandCase, LayoutCase>>, public TransitionFixture
{
protected:
    void SetUp() override { Boot(std::get<1>(GetParam()).layout); }
    void TearDown() override { Shutdown(); }

    // The draw-area primitives linked at a layer: (x, y, width, height).
    std::vector<Rect> DrawAreasAt(int layer) const
    {
        std::vector<Rect> out;
        uint32_t p = ot[layer];
        const ArenaAddr end = Arena_AddrOf(&ot[layer + 1]);
        while (p != end && p != kPrimEnd && p != 0) {
            const auto* b = Arena_As<uint8_t>(p);
            if (b[11] == PRIM_SET_DRAW_AREA) {
                int16_t v[4];
                std::memcpy(&v[0], b + 12, 2);
                std::memcpy(&v[1], b + 14, 2);
                std::memcpy(&v[2], b + 4, 2);
                std::memcpy(&v[3], b + 6, 2);
                out.push_back({v[0], v[1], v[2], v[3]});
            }
            p = *Arena_As<uint32_t>(p);
        }
        return out;
    }
    static Rect ClipOf(const ClipRect* c) { return {c->topLeft.x, c->topLeft.y, c->bottomRight.x, c->bottomRight.y}; }
};

// The band kinds: the clip grows by one band an update from the table's first band to the whole screen, every
// revealed pixel is the new picture's, everything outside the clip keeps the old frame, and a stripe drawn over
// the screen shows only inside the clip.
TEST_P(CameraTransitionBandTest, RevealsTheNewPictureBandByBand)
{
    const BandCase& c = std::get<0>(GetParam());
    FillFrame(kOld);
    AddTileEveryFrame(20, 0, 100, 640, 4, 255, 255, 255);
    auto* t = new CameraTransition(Picture(7, 501), c.kind, c.x, c.y);
    ASSERT_FALSE(t->Has(ObjectFlag::ConstructionFailed));
    EXPECT_EQ(gFreezeCounter, 1);
    ASSERT_EQ(Live<ClipRect>().size(), 1u);
    ClipRect* clip = Live<ClipRect>()[0];
    EXPECT_EQ(clip->layer, 0);

    Draw();
    int shown = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 640; ++x) {
            shown += Frame(x, y) != kOld;
        }
    }
    EXPECT_EQ(shown, 0) << "nothing shows before the first band";

    Rect previous{};
    for (int u = 1; u <= c.updates; ++u) {
        SCOPED_TRACE(testing::Message() << "update " << u);
        Step();
        ASSERT_EQ(Live<CameraTransition>().size(), 1u);
        const Rect r = ClipOf(clip);
        if (u == 1) {
            EXPECT_EQ(r, c.first);
        } else {
            EXPECT_TRUE(r.x1 <= previous.x1 && r.y1 <= previous.y1 && r.x2 >= previous.x2 && r.y2 >= previous.y2)
                << r << " does not hold " << previous;
        }
        previous = r;
        // Layer 0 of the table holds the clip's draw area, the first thing the walk meets.
        const std::vector<Rect> areas = DrawAreasAt(0);
        ASSERT_EQ(areas.size(), 1u);
        EXPECT_EQ(areas[0], (Rect{r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1})) << "as x, y, width, height";
        int wrongInside = 0, wrongOutside = 0;
        const uint16_t white = Frame(std::min(r.x1, 639), 100);
        if (r.y1 <= 100 && r.y2 > 100) {
            EXPECT_NE(white, kOld);
            EXPECT_NE(white, PicturePixel(std::min(r.x1, 639), 100));
        }
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 640; ++x) {
                const bool inside = x >= r.x1 && x < std::min(r.x2, 640) && y >= r.y1 && y < r.y2;
                const uint16_t want = !inside ? kOld : (y >= 100 && y < 104) ? white : PicturePixel(x, y);
                (inside ? wrongInside : wrongOutside) += Frame(x, y) != want;
            }
        }
        EXPECT_EQ(wrongInside, 0);
        EXPECT_EQ(wrongOutside, 0);
    }
    EXPECT_EQ(previous, c.last);
    Step();
    EXPECT_TRUE(Live<CameraTransition>().empty());
    EXPECT_TRUE(Live<ClipRect>().empty()) << "the clip ends with the transition";
    EXPECT_EQ(gFreezeCounter, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CameraTransitionBandTest,
                         testing::Combine(testing::ValuesIn(kBandCases), testing::ValuesIn(kLayouts)),
                         [](const auto& c) {
                             return std::string(std::get<0>(c.param).name) + "_" + std::get<1>(c.param).name;
                         });

// Kind 1 forces the redraw of exactly the band it reveals: 560-639 first, 0-79 last.
TEST_F(CameraTransitionTest, Kind1ForcesOneColumnBandAnUpdate)
{
    auto* t = new CameraTransition(Picture(3, 502), 1, 0, 0);
    std::vector<int> firstColumns;
    for (int u = 0; u < 8; ++u) {
        SCOPED_TRACE(u);
        t->Update();
        const int x1 = 80 * (7 - u);
        for (int x = 0; x < 640; x += 16) {
            const bool want = x >= (x1 / 32) * 32 && x <= ((x1 + 79) / 32) * 32 + 31;
            EXPECT_EQ(gCameraBackground->IsTileDirty(kCameraSetForced, x, 120) != 0, want) << "x " << x;
        }
        EXPECT_EQ(t->step, 7 - u);
        gCameraBackground->ClearSet(kCameraSetForced);
    }
    EXPECT_FALSE(t->Has(ObjectFlag::Dead));
    t->Update();
    EXPECT_TRUE(t->Has(ObjectFlag::Dead));
}

// Kind 8 at (100, 200) plays sound 84 and steps 0 to 14; kind 0 force-redraws everything and ends at once.
TEST_F(CameraTransitionTest, PointKindStepsAndInstantKindEndsAtOnce)
{
    auto* point = new CameraTransition(Picture(3, 503), 8, 58, 200);
    EXPECT_EQ(point->pointX, 100);
    EXPECT_EQ(point->lastStep, 14);
    std::vector<int> steps;
    while (!point->Has(ObjectFlag::Dead)) {
        point->Update();
        if (!point->Has(ObjectFlag::Dead)) {
            steps.push_back(point->step);
        }
    }
    ASSERT_EQ(steps.size(), 15u);
    EXPECT_EQ(steps.front(), 0);
    EXPECT_EQ(steps.back(), 14);
    Sweep();
    EXPECT_EQ(gFreezeCounter, 0);

    auto* instant = new CameraTransition(Picture(4, 504), 0, 0, 0);
    EXPECT_TRUE(instant->Has(ObjectFlag::Dead));
    EXPECT_TRUE(Live<ClipRect>().empty());
    for (int x = 0; x < 640; x += 32) {
        EXPECT_TRUE(gCameraBackground->IsTileDirty(kCameraSetForced, x, 0));
        EXPECT_TRUE(gCameraBackground->IsTileDirty(kCameraSetForced, x, 239));
    }
    Sweep();
    EXPECT_EQ(gFreezeCounter, 0);
}

// The hold is given back however the transition ends: run out, deleted mid-run (a quit or a load), or failed
// because another transition made in the same frame holds the freeze.
TEST_F(CameraTransitionTest, FreezeHoldIsGivenBackOnEveryPath)
{
    auto* first = new CameraTransition(Picture(5, 505), 3, 0, 0);
    auto* second = new CameraTransition(Picture(6, 506), 1, 0, 0);
    EXPECT_FALSE(first->Has(ObjectFlag::ConstructionFailed));
    EXPECT_TRUE(second->Has(ObjectFlag::ConstructionFailed));
    EXPECT_TRUE(second->Has(ObjectFlag::Dead));
    EXPECT_FALSE(second->Has(ObjectFlag::UpdateEnabled));
    EXPECT_EQ(gFreezeCounter, 2);
    EXPECT_EQ(Live<ClipRect>().size(), 1u) << "the failed one makes no clip";
    Step();
    EXPECT_EQ(gFreezeCounter, 1) << "the failed one is deleted at the end of its frame";
    EXPECT_EQ(first->step, 7);

    // A camera change leaves it alone; deleting it mid-run gives the hold back and ends the clip.
    first->OnCameraChange();
    EXPECT_FALSE(first->Has(ObjectFlag::Dead));
    Step();
    ClipRect* clip = Live<ClipRect>()[0];
    first->flags |= ObjectFlag::Dead;
    Sweep();
    EXPECT_EQ(gFreezeCounter, 0);
    EXPECT_FALSE(Harness_IsLive(clip)) << "the clip is marked dead and goes in the same sweep";

    // Under an iris's freeze a transition fails too, and gives back only its own hold.
    gFreezeCounter = 1;
    new CameraTransition(Picture(7, 507), 4, 0, 0);
    Sweep();
    EXPECT_EQ(gFreezeCounter, 1);
    gFreezeCounter = 0;

    // The change's flash flag is served and cleared by the destructor.
    gChangeFlash = 1;
    new CameraTransition(Picture(8, 508), 0, 0, 0);
    Sweep();
    EXPECT_EQ(gChangeFlash, 0);
}

// A stand-in movie object: it plays for a few updates, then ends.
class FakeMovie : public GameObject
{
public:
    FakeMovie(std::vector<std::string>* log_, std::string name_) : GameObject(1, 0), log(log_), name(std::move(name_))
    {
        flags |= ObjectFlag::UpdateWhenFrozen | ObjectFlag::Persistent;
        type = uint16_t(ObjectType::MovieObject);
        log->push_back("start " + name);
        ++gMovieObjectCount; // counted from its making to its end, as a movie object is
    }
    void Update() override
    {
        log->push_back(name + (gCameraBackground->active ? " over the game" : " alone"));
        if (--left == 0) {
            flags |= ObjectFlag::Dead;
            --gMovieObjectCount;
        }
    }
    std::vector<std::string>* log;
    std::string name;
    int left = 2;
};

std::vector<std::string>* gMovieLog = nullptr;

GameObject* MakeFake(const TransitionMovie& movie)
{
    if (std::string(movie.fileName) == "MISSING") {
        gMovieLog->push_back("missing");
        return nullptr;
    }
    return new FakeMovie(gMovieLog, movie.fileName);
}

// Three movies play back to back with the background off between them, a missing one is skipped, and then the
// held picture is decoded with the whole screen dirty and drawing on again.
TEST_F(CameraTransitionTest, MovieKindsChainTheirMoviesThenShowTheNewCamera)
{
    std::vector<std::string> log;
    gMovieLog = &log;
    gCameraTransitionMovieMaker = &MakeFake;
    FillFrame(kOld);
    const uint16_t before = PicturePixel(10, 10);
    ResourceHandle picture = Picture(9, 509);
    EXPECT_EQ(PicturePixel(10, 10), before) << "nothing decoded before the movies";
    const TransitionMovie a{"A", 0, 0, 0, 100}, missing{"MISSING", 0, 0, 0, 100}, c{"C", 0, 0, 0, 100};
    CameraTransition* t = CameraTransition::CameraTransitionThreeMovies(picture, a, missing, c);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, 10);
    ASSERT_EQ(Live<ClipRect>().size(), 1u);
    EXPECT_EQ(Live<ClipRect>()[0]->bottomRight.x, 1);
    for (int i = 0; i < 12 && !Live<CameraTransition>().empty(); ++i) {
        Step();
    }
    EXPECT_TRUE(Live<CameraTransition>().empty());
    const std::vector<std::string> expected = {"start A", "A over the game", "A alone", "missing",
                                               "start C", "C alone",         "C alone"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(gCameraBackground->active, 1);
    EXPECT_NE(PicturePixel(10, 10), before) << "the held picture is decoded after the movies";
    for (int set = 0; set < 3; ++set) {
        EXPECT_TRUE(gCameraBackground->IsTileDirty(set, 320, 120) || set == gCameraBackground->currentSet)
            << "set " << set;
    }
    EXPECT_EQ(gFreezeCounter, 0);
}

// A movie made by someone else while the transition's own plays holds the new camera back until it ends too.
TEST_F(CameraTransitionTest, AnyLiveMovieHoldsTheNewCamera)
{
    std::vector<std::string> log;
    gMovieLog = &log;
    gCameraTransitionMovieMaker = &MakeFake;
    const TransitionMovie a{"A", 0, 0, 0, 100};
    CameraTransition* t = CameraTransition::CameraTransitionMovie(Picture(9, 512), a);
    ASSERT_NE(t, nullptr);
    auto* other = new FakeMovie(&log, "B");
    other->left = 6;
    int steps = 0;
    while (steps < 20 && !Live<CameraTransition>().empty()) {
        Step();
        ++steps;
    }
    EXPECT_TRUE(Live<CameraTransition>().empty());
    EXPECT_EQ(gMovieObjectCount, 0);
    EXPECT_GE(steps, 6) << "waited for B's six updates, not A's two";
    EXPECT_EQ(gCameraBackground->active, 1);
    EXPECT_EQ(gFreezeCounter, 0);
}

// With no movie player every movie is skipped and the new camera still shows.
TEST_F(CameraTransitionTest, UnplayableMoviesAreSkipped)
{
    const uint16_t before = PicturePixel(10, 10);
    const TransitionMovie a{"A", 0, 0, 0, 100};
    CameraTransition::CameraTransitionTwoMovies(Picture(9, 510), a, a);
    for (int i = 0; i < 5 && !Live<CameraTransition>().empty(); ++i) {
        Step();
    }
    EXPECT_TRUE(Live<CameraTransition>().empty());
    EXPECT_NE(PicturePixel(10, 10), before);
    EXPECT_EQ(gCameraBackground->active, 1);
    EXPECT_EQ(gFreezeCounter, 0);
}

// A movie transition that fails under another freeze makes no movie and shows the new picture at once.
TEST_F(CameraTransitionTest, FailedMovieTransitionDecodesAtOnceAndMakesNoMovie)
{
    std::vector<std::string> log;
    gMovieLog = &log;
    gCameraTransitionMovieMaker = &MakeFake;
    const uint16_t before = PicturePixel(10, 10);
    gFreezeCounter = 1;
    const TransitionMovie a{"A", 0, 0, 0, 100};
    CameraTransition* t = CameraTransition::CameraTransitionMovie(Picture(9, 511), a);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->Has(ObjectFlag::ConstructionFailed));
    EXPECT_TRUE(log.empty());
    EXPECT_NE(PicturePixel(10, 10), before);
    EXPECT_TRUE(gCameraBackground->IsTileDirty(kCameraSetForced, 320, 120));
    Sweep();
    EXPECT_EQ(gFreezeCounter, 1);
    gFreezeCounter = 0;
}

} // namespace

} // namespace camera_transition_test
