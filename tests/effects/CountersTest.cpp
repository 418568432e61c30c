// The counts the effects keep (rising numerals, shell casings) balance on every way the objects end: their own
// end, a camera change, a reset, a quick load, the game's end and a failed construction.
#include "effects/FloatingNumeral.h"
#include "effects/ShellCasing.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/state/SaveFile.h"
#include "engine/world/MapManager.h"
#include "platform/faults.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Makes rising numerals and shell casings, ends them in different ways, and checks that the global
// counts return to zero each time. The fixture starts the engine and zeroes both counts. A shared
// table of endings then drives one loop in each test, and a separate helper makes an object whose
// construction fails. The counts are read only after the object is really gone, so an ending that
// merely marks it dead must also run frames.
class CountersTest : public testing::Test, public EffectsFixture
{
protected:
    void SetUp() override
    {
        Start(Layout::L555);
        // The counts are globals, so a value left by an earlier test would upset the exact numbers
        // expected here.
        gRisingNumeralCount = 0;
        gShellCasingCount = 0;
        PutAnim(360, 320, 4, 4, {0x7FFF});
    }
    void TearDown() override { Stop(); }

    // One way for an object to end. When the call returns the object must already be deleted,
    // because the tests check that right after it.
    struct Ending
    {
        const char* name;
        std::function<void(GameObject*)> end;
    };
    static std::vector<Ending> Endings()
    {
        return {
            {"camera change",
             [](GameObject* o) {
                 // The next path differs from the current one only while the object is told of the
                 // change, and is put back before the frame runs.
                 gMapManager.nextPath = int16_t(gMapManager.path + 1);
                 o->OnCameraChange();
                 gMapManager.nextPath = gMapManager.path;
                 Step(1);
             }},
            {"reset",
             [](GameObject*) {
                 EventBoard_Post(Event::Reset, EventSender());
                 Step(2);
             }},
            {"quick load", [](GameObject*) { Objects_DeleteNonPersistent(); }},
            {"game end", [](GameObject*) { Engine_DeleteAllObjects(); }},
        };
    }
    // A draw list that cannot grow, so a new drawn object cannot join it.
    template <class Make> static GameObject* MadeWithFullDrawList(Make make)
    {
        PtrArray* saved = gDrawList;
        PtrArray full(1);
        int dummy = 0;
        full.Push(&dummy);
        gDrawList = &full;
        // Armed only once the small list is built and filled, so the failure falls on what the
        // constructor does.
        Fault_Arm("PtrArray.Alloc", 0, -1);
        GameObject* o = make();
        Fault_DisarmAll();
        gDrawList = saved;
        return o;
    }
};

TEST_F(CountersTest, RisingNumeralCount)
{
    auto* own = new FloatingNumeral(100 * 65536, 100 * 65536, 30, 3, 1);
    auto* hovering = new FloatingNumeral(100 * 65536, 100 * 65536, 30, 3, 0);
    EXPECT_EQ(gRisingNumeralCount, 1) << "only rising numerals count";
    int frames = Step(60);
    EXPECT_FALSE(Harness_IsLive(own));
    EXPECT_TRUE(Harness_IsLive(hovering));
    EXPECT_GT(frames, 0);
    EXPECT_EQ(gRisingNumeralCount, 0);
    // The hovering numeral outlives the 60 frames, so it is cleared before the loop.
    Engine_DeleteAllObjects();

    for (const Ending& e : Endings()) {
        SCOPED_TRACE(e.name);
        auto* n = new FloatingNumeral(100 * 65536, 100 * 65536, 30, 5, 1);
        // Exactly 1 also proves that the previous ending left nothing behind.
        EXPECT_EQ(gRisingNumeralCount, 1);
        e.end(n);
        EXPECT_FALSE(Harness_IsLive(n));
        EXPECT_EQ(gRisingNumeralCount, 0);
    }

    GameObject* failed =
        MadeWithFullDrawList([] { return new FloatingNumeral(100 * 65536, 100 * 65536, 30, 5, 1); });
    EXPECT_TRUE(failed->Has(ObjectFlag::ConstructionFailed));
    // The failed object stays live until a frame sweeps it, so the count is checked after this
    // step.
    Step(1);
    EXPECT_FALSE(Harness_IsLive(failed));
    EXPECT_EQ(gRisingNumeralCount, 0);
}

TEST_F(CountersTest, ShellCasingCount)
{
    std::vector<ShellCasing*> casings;
    for (int i = 0; i < 12; ++i) {
        casings.push_back(new ShellCasing(100 * 65536, 100 * 65536, 0, 0x10000));
    }
    EXPECT_EQ(gShellCasingCount, 12);
    EXPECT_TRUE(casings[11]->Has(ObjectFlag::Dead)) << "the twelfth dies at once";
    EXPECT_FALSE(casings[11]->Has(ObjectFlag::Drawable)) << "and is never drawn";
    EXPECT_FALSE(casings[10]->Has(ObjectFlag::Dead));
    // The twelfth casing is dead but still counted until this frame deletes it, taking the count
    // from 12 to 11.
    Step(1);
    EXPECT_EQ(gShellCasingCount, 11);
    Step(60); // off camera at the bottom
    EXPECT_EQ(gShellCasingCount, 0);

    for (const Ending& e : Endings()) {
        SCOPED_TRACE(e.name);
        auto* c = new ShellCasing(100 * 65536, 100 * 65536, 1, 0x10000);
        EXPECT_EQ(gShellCasingCount, 1);
        e.end(c);
        EXPECT_FALSE(Harness_IsLive(c));
        EXPECT_EQ(gShellCasingCount, 0);
    }

    // Without its art the casing fails and still gives its count back.
    ResourceHeap_Release(ResourceHeap_Find(kResourceTypeAnim, 360, 0, 0));
    auto* failed = new ShellCasing(100 * 65536, 100 * 65536, 1, 0x10000);
    EXPECT_TRUE(failed->Has(ObjectFlag::ConstructionFailed));
    Step(1);
    EXPECT_FALSE(Harness_IsLive(failed));
    EXPECT_EQ(gShellCasingCount, 0);
}

} // namespace
