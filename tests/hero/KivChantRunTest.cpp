// The sample world headless with the real hero: his chant, held on the keyboard, opens the gallery's bird
// portal, and ends once the key is let go.
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndMenu.h"
#include "hero/Kiv.h"
#include "mechanisms/BirdPortal.h"
#include "platform/winapi.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleMechanisms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Its own namespace: the test programs compile their files in batches.
namespace kiv_chant_run_test {

namespace {

using namespace sample;

// Boots the sample program, puts the hero beside the portal and polls both once per frame. The
// fixture's SetUp switches the map and flags the menu dead before it stores the hero, so tests
// start with a valid pointer. Map changes are requested first and checked only after RunFrames has
// let them happen. Positions are 16.16 fixed point: U(3) is 0x30000.
constexpr int32_t U(int32_t units)
{
    return units * 0x10000;
}

constexpr int kChantKey = '0';

class KivChantRunTest : public SampleProgramTest
{
protected:
    KivChantRunTest() : SampleProgramTest("chant") {}
    void SetUp() override
    {
        SampleProgramTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so this one must
        // stop itself.
        if (HasFatalFailure()) {
            return;
        }
        host_.SetKeepFrames(1);
        RunFrames(5);
        ASSERT_EQ(gMapManager.RequestChange(1, 1, 4, 0, 0, 0), 1);
        RunFrames(40);
        ASSERT_NE(gHero, kNoHero);
        for (int16_t i = 0; i < gObjectList->count && gObjectList->items[i]; ++i) {
            if (auto* menu = dynamic_cast<FrontEndMenu*>(static_cast<GameObject*>(gObjectList->items[i]))) {
                menu->flags |= ObjectFlag::Dead;
            }
        }
        RunFrames(1);
        hero = gHero;
    }
    // Returns the first live portal, or null when there is none or no object list. The type is
    // compared before the cast, which is itself unchecked.
    BirdPortal* Portal() const
    {
        for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            if (o->type == uint16_t(ObjectType::BirdPortal) && !o->Has(ObjectFlag::Dead)) {
                return static_cast<BirdPortal*>(o);
            }
        }
        return nullptr;
    }

    Kiv* hero = nullptr;
};

TEST_F(KivChantRunTest, TheChantOpensTheGalleryPortal)
{
    hero->x = U(kMinesPortalX + 100);
    hero->y = U(kMinesGalleryY - 4);
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    // He starts 4 units above the gallery without a floor line and has to land by himself; the
    // Idle check below proves that he did.
    hero->SetMotionFall();
    ASSERT_EQ(gMapManager.RequestChange(1, 1, kMinesPortalCamera, 0, 0, 0), 1);
    RunFrames(40);
    ASSERT_EQ(gMapManager.camera, kMinesPortalCamera);
    ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
    BirdPortal* portal = Portal();
    ASSERT_NE(portal, nullptr);
    ASSERT_EQ(portal->state, int16_t(BirdPortalState::Perched));

    host_.KeyDown(kChantKey);
    int chanting = 0, opened = -1;
    // Stops at the opening frame. If that is f = 50, 51 frames have run, and the check below wants
    // at least 50 of them chanting, so a single frame may go to starting the chant.
    for (int f = 0; f < 200 && opened < 0; ++f) {
        RunFrames(1);
        chanting += hero->currentMotion == KivMotion::Chant;
        if (portal->state == int16_t(BirdPortalState::Open)) {
            opened = f;
        }
    }
    EXPECT_GE(opened, 0) << "the portal opens to the chant";
    EXPECT_GE(chanting, opened) << "he chanted throughout";
    EXPECT_EQ(hero->subState, 0) << "nothing here to take over: the charge waits";
    EXPECT_EQ(hero->chantTargetId, -1);

    host_.KeyUp(kChantKey);
    RunFrames(20);
    EXPECT_EQ(hero->currentMotion, KivMotion::Idle);
    EXPECT_EQ(portal->state, int16_t(BirdPortalState::Open)) << "it stays open for him";
}

} // namespace

} // namespace kiv_chant_run_test
