// The sample world headless with the real hero: the trip through the gallery's bird portal to the deep mine and
// out of its exit, the same trip with the portal gone mid-way, the deep mine's wheel opening its door, a portal and
// a wheel through a quick save and load, the workshop's wheel changing the level, and a blast drawn, sounded and
// hurting what stands in it.
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/QuikSave.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndMenu.h"
#include "hero/Kiv.h"
#include "mechanisms/BirdPortal.h"
#include "mechanisms/DoorBase.h"
#include "mechanisms/Explosion.h"
#include "mechanisms/PortalHalf.h"
#include "mechanisms/WorkWheel.h"
#include "platform/winapi.h"
#include "tests/harness/HeroRecorders.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleBrewery.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleGrel3.h"
#include "tools/mksample/SampleMech3.h"
#include "tools/mksample/SampleMechanisms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace portal_run_test {

namespace {

using namespace sample;

constexpr int32_t U(int32_t units)
{
    return units * 0x10000;
}

class PortalRunTest : public SampleProgramTest
{
protected:
    PortalRunTest() : SampleProgramTest("portal") {}
    void SetUp() override
    {
        SampleProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        host_.SetKeepFrames(1);
        ASSERT_NE(EnterPath(1, 4, 40), nullptr) << "the hero starts in camera 4";
        RunFrames(1);
        hero = gHero;
    }
    // The hero put down at a floor of another camera, landing there.
    void PutHero(int16_t path, int16_t camera, int x, int floorY)
    {
        hero->x = U(x);
        hero->y = U(floorY - 4);
        hero->vx = hero->vy = 0;
        hero->floorLine = nullptr;
        hero->SetMotionFall();
        ASSERT_EQ(gMapManager.RequestChange(1, path, camera, 0, 0, 0), 1);
        RunFrames(40);
        ASSERT_EQ(gMapManager.path, path);
        ASSERT_EQ(gMapManager.camera, camera);
        ASSERT_NEAR(hero->y, U(floorY), U(1)) << "stands on the floor";
    }
    // In the gallery, the portal opened by a chant; the hero beside it facing it, ready to jump.
    BirdPortal* OpenGalleryPortal()
    {
        PutHero(1, kMinesPortalCamera, kMinesPortalX + 100, kMinesGalleryY);
        auto* portal = FirstLiving<BirdPortal>(ObjectType::BirdPortal);
        EXPECT_NE(portal, nullptr);
        if (!portal) {
            return nullptr;
        }
        EXPECT_EQ(portal->state, int16_t(BirdPortalState::Perched)) << "the birds are not scared 100 units away";
        for (int i = 0; i < 60 && portal->state != int16_t(BirdPortalState::Open); ++i) {
            EventBoard_Post(Event::Chanting, hero);
            RunFrames(1);
        }
        EXPECT_EQ(portal->state, int16_t(BirdPortalState::Open));
        hero->x = U(kMinesPortalX + 40);
        hero->anim.flags |= AnimFlag::FlipX;
        return portal;
    }
    // Space held for three frames (a demo pad would end in the front end).
    void Jump()
    {
        host_.KeyDown(VK_SPACE);
        RunFrames(3);
        host_.KeyUp(VK_SPACE);
    }
    bool Visible() const { return (hero->anim.flags & AnimFlag::Visible) != 0; }

    Kiv* hero = nullptr;
};

TEST_F(PortalRunTest, TheHeroJumpsThroughThePortalToTheDeepMineAndOut)
{
    BirdPortal* portal = OpenGalleryPortal();
    ASSERT_NE(portal, nullptr);
    const int32_t portalId = portal->id;
    Jump();

    bool hidden = false, departed = false, visibleAgain = false;
    int32_t outX = 0, outY = 0;
    int16_t outLevel = 0, outPath = 0;
    for (int f = 0; f < 400 && !visibleAgain; ++f) {
        RunFrames(1);
        auto* p = static_cast<BirdPortal*>(gObjectIds->Find(portalId));
        ASSERT_NE(p, nullptr) << "the portal lives through the whole trip, frame " << f;
        hidden = hidden || (!Visible() && hero->portalId == portalId);
        departed = departed || p->state == int16_t(BirdPortalState::Departed);
        if (hidden && Visible() && hero->portalId == -1) {
            visibleAgain = true;
            outX = hero->x;
            outY = hero->y;
            outLevel = gMapManager.level;
            outPath = gMapManager.path;
            EXPECT_EQ(p->state, int16_t(BirdPortalState::CloseWait));
        }
        if (!hidden) {
            EXPECT_EQ(gMapManager.path, 1) << "no change before he is in, frame " << f;
        }
    }
    EXPECT_TRUE(hidden) << "unseen once past the portal's middle";
    EXPECT_TRUE(departed);
    ASSERT_TRUE(visibleAgain);
    EXPECT_EQ(outLevel, 1);
    EXPECT_EQ(outPath, kDeepPath);
    EXPECT_EQ(gMapManager.camera, 1);
    // Facing right out of an exit whose far side is to the right: one block left of it, on its floor.
    EXPECT_EQ(outX, U(kDeepExitX) - Grid_BlockWidth(0x10000));
    EXPECT_NEAR(outY, U(kDeepFloorY), U(1));
    EXPECT_FALSE(hero->FacesLeft());
    EXPECT_EQ(hero->currentMotion, KivMotion::StandingJumpStart);

    // The portal closes behind him and goes; he stands on the deep mine's floor, drawn at his own layer.
    RunFrames(90);
    EXPECT_EQ(gObjectIds->Find(portalId), nullptr);
    EXPECT_TRUE(Visible());
    EXPECT_EQ(hero->anim.layer, 32);
    EXPECT_NEAR(hero->y, U(kDeepFloorY), U(1));
    EXPECT_GT(hero->x, U(kDeepExitX)) << "he jumped out past the exit";
}

TEST_F(PortalRunTest, APortalDeletedMidTripLetsTheHeroFallOnVisible)
{
    BirdPortal* portal = OpenGalleryPortal();
    ASSERT_NE(portal, nullptr);
    Jump();
    for (int f = 0; f < 60 && Visible(); ++f) {
        RunFrames(1);
    }
    ASSERT_FALSE(Visible()) << "he went in";
    ASSERT_EQ(hero->portalJumpStep, 1);
    portal->flags |= ObjectFlag::Dead;
    RunFrames(2);
    EXPECT_TRUE(Visible());
    EXPECT_EQ(hero->portalId, -1);
    RunFrames(60);
    EXPECT_EQ(gMapManager.path, 1) << "no trip without the portal";
    EXPECT_NEAR(hero->y, U(kMinesGalleryY), U(1)) << "fell on to the gallery's floor";
    EXPECT_TRUE(Visible());
}

TEST_F(PortalRunTest, TheDeepMinesWheelOpensItsDoor)
{
    SwitchTable_Set(kDeepWheelSwitch, 0);
    PutHero(kDeepPath, 2, kDeepWheelX - 30, kDeepFloorY);
    auto* wheel = FirstLiving<WorkWheel>(ObjectType::WorkWheel);
    auto* door = FirstLiving<DoorBase>(ObjectType::Door);
    ASSERT_NE(wheel, nullptr);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->IsOpen(), 0);
    EXPECT_TRUE(door->anim.flags & AnimFlag::Visible);
    wheel->StartTurning();
    RunFrames(kDeepWheelThreshold);
    EXPECT_EQ(SwitchTable_Get(kDeepWheelSwitch), 0) << "not before the threshold";
    RunFrames(2);
    EXPECT_EQ(SwitchTable_Get(kDeepWheelSwitch), 1);
    RunFrames(40);
    EXPECT_EQ(door->IsOpen(), 1);
    EXPECT_FALSE(door->anim.flags & AnimFlag::Visible) << "an open door shows the doorway behind it";
    WorkWheel_Release(wheel, 1);
    RunFrames(2);
    EXPECT_EQ(SwitchTable_Get(kDeepWheelSwitch), 1) << "this wheel's record keeps its switch when let go";
}

TEST_F(PortalRunTest, AnOpenPortalComesBackOpenFromAQuickLoad)
{
    BirdPortal* portal = OpenGalleryPortal();
    ASSERT_NE(portal, nullptr);
    const int32_t record = portal->originalId;
    const int32_t centreY = portal->y;
    ASSERT_TRUE(QuikSave_Save());
    // Closed and gone before the load, so only the save can bring it back.
    portal->flags |= ObjectFlag::Dead;
    RunFrames(2);
    ASSERT_TRUE(QuikSave_Load());
    RunFrames(40);

    const auto portals = Living<BirdPortal>(ObjectType::BirdPortal);
    ASSERT_EQ(portals.size(), 1u) << "made by its save record only, not again by its camera";
    EXPECT_EQ(portals[0]->originalId, record);
    EXPECT_EQ(portals[0]->state, int16_t(BirdPortalState::Open));
    const auto halves = Living<PortalHalf>(ObjectType::PortalHalf);
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_EQ(halves[1]->y - halves[0]->y, U(90)) << "parted as an opening parts them";
    EXPECT_EQ(portals[0]->y, centreY);
    EXPECT_EQ(portals[0]->OpenEdges(1), 1) << "workers and the hero may use it at once";
    portals[0]->RemoveEdges();
}

TEST_F(PortalRunTest, ATurningWheelTurnsOnThroughAQuickLoad)
{
    SwitchTable_Set(kDeepWheelSwitch, 0);
    PutHero(kDeepPath, 2, kDeepWheelX - 30, kDeepFloorY);
    auto* wheel = FirstLiving<WorkWheel>(ObjectType::WorkWheel);
    ASSERT_NE(wheel, nullptr);
    wheel->StartTurning();
    RunFrames(kDeepWheelThreshold - 10);
    const uint16_t turned = wheel->turnedFrames;
    ASSERT_TRUE(QuikSave_Save());
    wheel->StopTurning(0);
    ASSERT_TRUE(QuikSave_Load());
    RunFrames(2);
    const auto wheels = Living<WorkWheel>(ObjectType::WorkWheel);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(wheels[0]->turning, 1);
    EXPECT_GE(wheels[0]->turnedFrames, turned) << "the count goes on from the saved one";
    EXPECT_EQ(SwitchTable_Get(kDeepWheelSwitch), 0);
    RunFrames(12);
    EXPECT_EQ(SwitchTable_Get(kDeepWheelSwitch), 1) << "past its threshold without starting again";
}

// The workshop's wheel sets the switch of the camera's level change in its first turned frame: the hero's turn
// waits for the change, the screen fades, and he comes down at the tunnel's hero start.
TEST_F(PortalRunTest, TurningTheWorkshopWheelChangesTheLevel)
{
    SwitchTable_Set(kShopWheelSwitch, 0);
    PutHero(kShopPath, 2, kShopWheelX, kShopFloorY);
    ASSERT_NE(FirstLiving<WorkWheel>(ObjectType::WorkWheel), nullptr);
    SoundRecorder sounds;
    host_.KeyDown(VK_UP);
    bool turned = false, waited = false, switched = false;
    for (int f = 0; f < 200 && gMapManager.path == kShopPath; ++f) {
        switched = switched || SwitchTable_Get(kShopWheelSwitch) == 1;
        RunFrames(1);
        turned = turned || hero->currentMotion == KivMotion::TurnWheel;
        waited = waited || (hero->currentMotion == KivMotion::TurnWheel && hero->subState == 2);
    }
    host_.KeyUp(VK_UP);
    EXPECT_TRUE(turned);
    EXPECT_TRUE(waited) << "the switch was on as he began to turn";
    EXPECT_TRUE(switched) << "the wheel's switch went on before the change";
    EXPECT_GE(sounds.CountSequence(SoundCallKind::Sequence, SeqId::Positive1), 1);
    ASSERT_EQ(gMapManager.level, kShopChangeLevel);
    ASSERT_EQ(gMapManager.path, kShopChangePath);
    EXPECT_EQ(gMapManager.camera, kShopChangeCamera);
    RunFrames(60);
    hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->health, 0x10000) << "a soft landing";
    EXPECT_NEAR(hero->y, U(kBeatFloorY), U(1)) << "on the beat's floor";
    EXPECT_NEAR(hero->x, U(48), U(13)) << "under the hero start, in the recess";
    EXPECT_EQ(hero->workWheelId, -1);
    EXPECT_EQ(FirstLiving<WorkWheel>(ObjectType::WorkWheel), nullptr) << "the workshop's wheel stayed behind";
}

// Up held on the wheel through its fade and on after the arrival: he stays where he came down, in the recess;
// let go and pressed again, Up acts there.
TEST_F(PortalRunTest, UpHeldThroughTheWheelsFadeActsInTheNewPathOnlyWhenPressedAgain)
{
    SwitchTable_Set(kShopWheelSwitch, 0);
    PutHero(kShopPath, 2, kShopWheelX, kShopFloorY);
    host_.KeyDown(VK_UP);
    ASSERT_TRUE(RunUntil([&] { return gMapManager.path == kShopChangePath && !gMapManager.pending; }, 300));
    ASSERT_TRUE(RunUntil([&] { return Kiv_Get() && Kiv_Get()->IsStanding(); }, 200));
    hero = Kiv_Get();
    const int32_t arrivedX = hero->x;
    bool acted = false;
    for (int f = 0; f < 90; ++f) {
        RunFrames(1);
        acted = acted || !hero->IsStanding() || hero->x != arrivedX;
    }
    EXPECT_FALSE(acted) << "Up still held from the wheel";
    host_.KeyUp(VK_UP);
    RunFrames(3);
    host_.KeyDown(VK_UP);
    for (int f = 0; f < 60 && !acted; ++f) {
        RunFrames(1);
        acted = !hero->IsStanding() || hero->x != arrivedX;
    }
    host_.KeyUp(VK_UP);
    EXPECT_TRUE(acted) << "pressed again, Up acts";
}

// A creature of a class not built yet, keeping the blasts that hit it.
class Bystander : public Creature
{
public:
    Bystander(int32_t atX, int32_t atY) : Creature(0)
    {
        type = uint16_t(ObjectType::Grel);
        x = atX;
        y = atY;
    }
    int16_t TakeDamage(GameObject* attacker) override
    {
        attackers.push_back(attacker);
        return 1;
    }
    void OnCameraChange() override {}
    std::vector<GameObject*> attackers;
};

TEST_F(PortalRunTest, ABlastIsDrawnSoundedAndHurtsWhatStandsInIt)
{
    ASSERT_EQ(ResourceHeap_LoadFile("EXPLO2.BAN", nullptr), 1);
    RunFrames(2);
    const HeadlessFrame before = *host_.LastFrame();
    SoundRecorder sounds;
    const int32_t bx = hero->x + U(120), by = hero->y - U(40);
    auto* near = new Bystander(bx + U(15), by);
    auto* far = new Bystander(bx + U(100), by);
    auto* blast = new Explosion(bx, by, 0x10000, 0);
    ASSERT_FALSE(blast->Has(ObjectFlag::Dead));
    RunFrames(4);
    const HeadlessFrame during = *host_.LastFrame();

    // Fire colours around the blast's point on the screen that were not there before.
    int16_t camX = 0, camY = 0;
    gMapManager.GetCameraOrigin(&camX, &camY);
    const int sx = ((bx >> 16) - camX) * 640 / 368, sy = (by >> 16) - camY;
    int fire = 0;
    for (int y = std::max(0, sy - 40); y < std::min(240, sy + 40); ++y) {
        for (int x = std::max(0, sx - 80); x < std::min(640, sx + 80); ++x) {
            uint8_t r, g, b, r0, g0, b0;
            during.Rgb(x * during.width / 640, y * during.height / 240, r, g, b);
            before.Rgb(x * before.width / 640, y * before.height / 240, r0, g0, b0);
            fire += r > 200 && g > 90 && b < g && (r != r0 || g != g0);
        }
    }
    EXPECT_GT(fire, 400) << "the fire ball shows";
    EXPECT_EQ(sounds.CountSequence(SoundCallKind::Sequence, SeqId::GrelBomb), 1);
    EXPECT_TRUE(Sound_IsSequencePlaying(SeqId::GrelBomb));
    ASSERT_FALSE(near->attackers.empty());
    EXPECT_EQ(near->attackers[0], blast);
    EXPECT_TRUE(far->attackers.empty());
    RunFrames(30);
    near->flags |= ObjectFlag::Dead;
    far->flags |= ObjectFlag::Dead;
    RunFrames(1);
}

} // namespace

} // namespace portal_run_test
