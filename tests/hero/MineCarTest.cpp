// The mine car driven by the real hero on a small track: boarding, grid steps and the 25-unit coast, the corner
// up a wall carried by the held button, climbing out, the drop off a wall, running creatures over, and the
// 104-byte record with its save numbering.
#include "engine/core/ControlledCharacter.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "hero/KivLinks.h"
#include "hero/MineCar.h"
#include "tests/mechanisms/MechanismFixture.h"
#include "tests/harness/SaveBytes.h"

#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace mine_car_test {

namespace {

// Grid lines at full scale lie 25 units apart, and 137 is one of them, so a car that starts here
// can also come to rest on the grid. The walls and tracks in TrackLevel are laid out around these
// values, so move them together.
constexpr int16_t kFloorY = 200, kLedgeY = 100, kWallX = 475, kCorner = 437, kBoardX = 137;

// The coordinates are cast one by one because braces refuse a narrowing from int to int16_t. The
// type goes in afterwards as a single byte.
PathLineDesc Line(int x1, int y1, int x2, int y2, LineType type)
{
    PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
    l.type = uint8_t(type);
    return l;
}

// A creature of a chosen type that counts who ran it over.
class CrushTarget : public Creature
{
public:
    // Stands the creature on the track floor. Animation 9999 comes from the fixture's SetUp, so a
    // target can be built only inside a MineCarTest.
    CrushTarget(ObjectType t, int16_t atX, int32_t atScale) : Creature(0)
    {
        type = uint16_t(t);
        flags |= ObjectFlag::IsCreature;
        // Positions are 16.16 fixed point, so whole units are multiplied by 65536.
        x = atX * 65536;
        y = kFloorY * 65536;
        scale = atScale;
        InitAnimation(64, 16, 20, ResourceHeap_Find(ResourceType_Make("Anim"), 9999, 0, 0), 1, 0);
        anim.flags |= AnimFlag::Visible;
    }
    // Notes the attacker's type, or 0 when there is none, and takes no health off. The target
    // therefore outlives the first hit and can be hit again on later frames, which is why the test
    // reads just the first entry or whether there is one.
    int16_t TakeDamage(GameObject* attacker) override
    {
        hits.push_back(attacker ? attacker->type : 0);
        return 1;
    }
    std::vector<uint16_t> hits;
};

// Builds the track, the car and the boarded hero that the tests start from. The usual order is
// TrackLevel, Car, Board and then Drive, since each step needs what the one before it made.
class MineCarTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        // Each pair is an animation set and its number of frames: one for the standing sets, four
        // for the moving ones. A failed ASSERT here keeps the test body from running, so no test
        // drives a car without its animation.
        ASSERT_NE(Mech_MakeAnim(kMineCarAnimId,
                                {{uint32_t(kMineCarParkedSet), 1}, {uint32_t(kMineCarFrontStandingSet), 1},
                                 {uint32_t(kMineCarOccupiedSet), 1}, {uint32_t(kMineCarFrontRollingSet), 4},
                                 {uint32_t(kMineCarRightSet), 4}, {uint32_t(kMineCarLeftSet), 4}},
                                {uint32_t(kMineCarFrontRollingSet), uint32_t(kMineCarRightSet),
                                 uint32_t(kMineCarLeftSet)}),
                  nullptr);
        // The single one-frame set that CrushTarget starts with.
        ASSERT_NE(Mech_MakeAnim(9999, {{64, 1}}), nullptr);
        MineCar_InstallLinks();
    }
    // A floor with its track, a wall at x 475 with a wall track climbing it, and a ledge beyond with its track.
    void TrackLevel()
    {
        // Both level tracks run 20 units above their floors: 180 over 200 and 80 over 100. The
        // wall track stands 2 units left of the wall and reaches up to y 60, past the ledge, while
        // the upper track starts at x 440. The tracks thus cross at both corners, where the car
        // changes from one to the other.
        Level({Line(0, kFloorY, 740, kFloorY, LineType::Floor), Line(kWallX, kLedgeY, kWallX, kFloorY, LineType::WallA),
               Line(kWallX, kLedgeY, 740, kLedgeY, LineType::Floor), Line(0, 180, 640, 180, LineType::CarTrackA),
               Line(473, 60, 473, kFloorY, LineType::CarTrackB), Line(440, 80, 700, 80, LineType::CarTrackA)},
              {});
    }
    MineCar* Car(int16_t atX)
    {
        std::vector<uint8_t> rec = Kit_Record(uint32_t(MapRecordType::MineCar), atX, kFloorY - 10, int16_t(atX + 60),
                                              kFloorY);
        // The record is brought to 20 bytes with zeros behind what the kit wrote, and byte 2 is
        // given the same 20.
        rec.resize(20, 0);
        rec[2] = 20;
        // The bytes are kept in the fixture because MapRecord is given a pointer to them, and the
        // local vector ends with this call. A second Car in the same test replaces them.
        record_ = rec;
        auto* car = new MineCar(MapRecord(record_.data(), uint32_t(record_.size())), MapRecordId(0));
        EXPECT_FALSE(car->Has(ObjectFlag::ConstructionFailed));
        return car;
    }
    // The hero beside the car, and the car taking him in.
    Kiv* Board(MineCar* car)
    {
        Kiv* hero = DropHero(kFixedOne, kBoardX + 4, kFloorY, 60);
        // 2 frames of Up and 30 of waiting make the 32 frames run, so the script is played out
        // before the checks. Those checks do not stop the test, so a failed boarding shows here
        // first and then again in the caller.
        Run(hero, "hold Up 2; wait 30", 32);
        EXPECT_EQ(hero->currentMotion, KivMotion::MineCarDrive);
        EXPECT_EQ(gControlledCharacter, car);
        EXPECT_EQ(car->state, MineCarState::Stopped);
        return hero;
    }
    // Plays a pad script and returns the car's x after each frame, so the first entry is already
    // one frame past the start. The frame count is not taken from the script: "hold Right 10; wait
    // 30" needs 40.
    std::vector<int32_t> Drive(MineCar* car, const std::string& script, int frames)
    {
        std::vector<int32_t> xs;
        PadScript_Start(PadScript_Parse(script));
        for (int f = 0; f < frames; ++f) {
            Harness_StepFrames(1);
            xs.push_back(car->x);
            // Once set it stays set over several drives, so a test that cares about one stretch
            // clears it first.
            shook = shook || !Harness_ObjectsOfType(ObjectType::ScreenShake).empty();
        }
        return xs;
    }
    std::vector<uint8_t> record_;
    // Whether a screen shake was live after any frame driven: a shake that is drawn ends after its 14 frames.
    bool shook = false;
};

TEST_F(MineCarTest, DrivesInGridStepsAndCoastsTwentyFiveUnitsOntoTheGrid)
{
    TrackLevel();
    MineCar* car = Car(kBoardX);
    EXPECT_EQ(car->x, kBoardX * 65536);
    EXPECT_NEAR(car->y, kFloorY * 65536, 65536) << "it stands on the floor below its record";
    Kiv* hero = Board(car);
    EXPECT_EQ(car->anim.layer, 35);
    // The fourth frame is compared with the third, when the car is already rolling evenly. A block
    // of 25 units over 4 frames gives 6.25, or 409600 in 16.16.
    const std::vector<int32_t> xs = Drive(car, "hold Right 10; wait 30", 40);
    // 6.25 a frame while held.
    EXPECT_EQ(xs[3] - xs[2], Grid_BlockWidth(kFixedOne) / 4);
    // Released: on to the next grid line, then 6 + 5 + 4 + 4 + 3 + 2 + 1.
    std::vector<int32_t> coast;
    for (size_t i = 1; i < xs.size(); ++i) {
        // Frames standing still and frames at the full 6.25 are left out, so what remains is the
        // slowing down in order. The seven steps add up to 25, exactly one block, which brings the
        // car from one grid line to the next.
        const int32_t d = xs[i] - xs[i - 1];
        if (d != 0 && d != Grid_BlockWidth(kFixedOne) / 4) {
            coast.push_back(d / 65536);
        }
    }
    EXPECT_EQ(coast, (std::vector<int32_t>{6, 5, 4, 4, 3, 2, 1}));
    EXPECT_EQ(car->state, MineCarState::Stopped);
    // No fraction may be left over, and snapping must leave x unchanged: together these say that
    // the car is exactly on a grid line.
    EXPECT_EQ(car->x % 65536, 0);
    EXPECT_EQ(Grid_SnapX(kFixedOne, car->x / 65536), car->x / 65536);
    EXPECT_EQ(hero->x, car->x) << "he rides inside";
    Remove(hero);
}

TEST_F(MineCarTest, HeldRightCarriesTheCarUpTheWallAndOnAlongTheLedge)
{
    TrackLevel();
    MineCar* car = Car(kBoardX);
    Kiv* hero = Board(car);
    // Remembered over the whole run, because the car is back on a floor surface by the last frame
    // and the end state alone would not show the climb.
    bool climbed = false;
    PadScript_Start(PadScript_Parse("hold Right 90"));
    for (int f = 0; f < 90; ++f) {
        Harness_StepFrames(1);
        climbed = climbed || car->surface == MineCarSurface::RightWall;
    }
    EXPECT_TRUE(climbed);
    EXPECT_NEAR(car->y, kLedgeY * 65536, 65536);
    EXPECT_GT(car->x, kWallX * 65536) << "on along the ledge";
    EXPECT_EQ(car->surface, MineCarSurface::Floor);
    EXPECT_NEAR(hero->y, car->y, 2 * 65536);
    Remove(hero);
}

TEST_F(MineCarTest, ReleasedOnTheWallItStopsAndActionDropsItBackToTheFloor)
{
    TrackLevel();
    MineCar* car = Car(kBoardX);
    Kiv* hero = Board(car);
    // The button is still down on the last of the 60 frames, so the car is caught in the middle of
    // its climb. The rest of the test means nothing elsewhere, hence the ASSERT.
    Drive(car, "hold Right 60", 60);
    ASSERT_EQ(car->surface, MineCarSurface::RightWall);
    const int32_t y = car->y;
    Drive(car, "wait 3", 3);
    EXPECT_EQ(car->state, MineCarState::Stopped);
    // y grows downward, so climbing makes it smaller. The 5 units allowed are less than one
    // rolling step of 6.25, which rules out a coast like the one on the floor.
    EXPECT_GE(car->y, y - 5 * 65536) << "released on a wall it stops at once";
    EXPECT_EQ(car->surface, MineCarSurface::RightWall);
    // Cleared so that only a shake during the fall counts.
    shook = false;
    Drive(car, "hold Action 1; wait 40", 41);
    EXPECT_EQ(car->state, MineCarState::Stopped);
    EXPECT_EQ(car->surface, MineCarSurface::Floor);
    EXPECT_NEAR(car->y, kFloorY * 65536, 65536);
    EXPECT_TRUE(shook) << "a long fall shakes the screen";
    EXPECT_EQ(hero->x, car->x);
    Remove(hero);
}

TEST_F(MineCarTest, ActionOnTheFloorLetsHimOutAndTheCarParks)
{
    TrackLevel();
    MineCar* car = Car(kBoardX);
    Kiv* hero = Board(car);
    // The same button that drops the car off a wall lets the hero out when it stands on the floor.
    Run(hero, "hold Action 2; wait 30", 32);
    EXPECT_EQ(car->state, MineCarState::Parked);
    EXPECT_EQ(gControlledCharacter, static_cast<GameObject*>(Hero_Object()));
    EXPECT_NE(hero->currentMotion, KivMotion::MineCarDrive);
    EXPECT_TRUE(hero->anim.flags & AnimFlag::Visible);
    // Back from layer 35, which it has with the hero inside.
    EXPECT_EQ(car->anim.layer, 26);
    Remove(hero);
}

TEST_F(MineCarTest, ACarRemovedWithHimInsideLetsHimOut)
{
    TrackLevel();
    MineCar* car = Car(kBoardX);
    Kiv* hero = Board(car);
    car->flags |= ObjectFlag::Dead; // as a reset or the path left does
    Harness_StepFrames(1);
    // The pointer is used only as an address from here on, since the car has been removed.
    EXPECT_FALSE(Harness_IsLive(car));
    EXPECT_EQ(gControlledCharacter, static_cast<GameObject*>(Hero_Object()));
    // Control is back with the hero on the frame the car goes, while his motion and visibility are
    // checked two frames later.
    Harness_StepFrames(2);
    EXPECT_NE(hero->currentMotion, KivMotion::MineCarDrive);
    EXPECT_TRUE(hero->anim.flags & AnimFlag::Visible);
    Remove(hero);
}

TEST_F(MineCarTest, TheCrushRunHitsCreaturesOfItsScaleButNeverTheHero)
{
    TrackLevel();
    MineCar* car = Car(kBoardX);
    Kiv* hero = Board(car);
    // All three stand 113 units right of the car. At 6.25 a frame that takes about 19 frames, so
    // the 24 driven carry the car over them.
    auto* same = new CrushTarget(ObjectType::Grel, 250, kFixedOne);
    auto* small = new CrushTarget(ObjectType::Grel, 250, kFixedOne / 2);
    auto* dog = new CrushTarget(ObjectType::Brak, 250, kFixedOne / 2);
    const int32_t healthBefore = hero->health;
    Drive(car, "hold Right 24", 24);
    // Stops the test when there is no hit, because the next line reads the first entry.
    ASSERT_FALSE(same->hits.empty());
    EXPECT_EQ(same->hits[0], uint16_t(ObjectType::MineCar));
    EXPECT_TRUE(small->hits.empty()) << "another scale is left alone";
    EXPECT_FALSE(dog->hits.empty()) << "a dog is run over at any scale by a full-size car";
    EXPECT_EQ(hero->health, healthBefore);
    Remove(hero);
}

TEST_F(MineCarTest, TheRecordRoundTripKeepsTheCarAndItsSaveNumbering)
{
    TrackLevel();
    MineCar* car = Car(kBoardX);
    Kiv* hero = Board(car);
    // Filled with 0xEE so that bytes the car does not write can be told from those it does.
    std::vector<uint8_t> rec(kMineCarRecordSize, 0xEE);
    ASSERT_EQ(car->WriteSaveRecord(rec.data()), kMineCarRecordSize);
    EXPECT_EQ(LoadLE16(&rec[0]), uint16_t(ObjectType::MineCar));
    // Both animation sets are saved as numbers 9928 below their offsets: 20836 - 9928 = 10908 and
    // 20824 - 9928 = 10896.
    EXPECT_EQ(int32_t(LoadLE32(&rec[36])), 10908) << "20836 in the save numbering";
    EXPECT_EQ(int32_t(LoadLE32(&rec[56])), 10896) << "the front's 20824";
    EXPECT_EQ(rec[2], 0xEE) << "bytes 2-3 are not written";
    EXPECT_EQ(LoadLE16(&rec[90]), 1) << "it has the pad";
    // A value that is no set of the car passes through unchanged on saving, while an unknown
    // number on loading becomes 0.
    EXPECT_EQ(MineCar_SaveNumber(12345), 12345);
    EXPECT_EQ(MineCar_AnimSetOfSaveNumber(10972), kMineCarLeftSet);
    EXPECT_EQ(MineCar_AnimSetOfSaveNumber(-5), 0);

    // Copied out first, because the old car is removed before the restore and must not be read
    // after that. Its removal also leaves the restored car as the only one to find.
    const int32_t x = car->x, y = car->y;
    car->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    ASSERT_EQ(MineCar_Restore(rec.data(), rec.size()), kMineCarRecordSize);
    std::vector<GameObject*> cars = Harness_ObjectsOfType(ObjectType::MineCar);
    ASSERT_EQ(cars.size(), 1u);
    auto* back = static_cast<MineCar*>(cars[0]);
    EXPECT_EQ(gControlledCharacter, back);
    EXPECT_EQ(back->x, x);
    EXPECT_EQ(back->y, y);
    EXPECT_EQ(back->state, MineCarState::Stopped);
    EXPECT_EQ(back->anim.animSetOffset, kMineCarOccupiedSet);
    EXPECT_EQ(back->coastStep, 7) << "a car restored standing still would stop at once if it rolled";
    // The same filler as the first time, or the unwritten bytes would differ in the comparison
    // below.
    std::vector<uint8_t> again(kMineCarRecordSize, 0xEE);
    back->WriteSaveRecord(again.data());
    for (size_t i = 0; i < rec.size(); ++i) {
        EXPECT_EQ(again[i], rec[i]) << "byte " << i;
    }
    EXPECT_EQ(MineCar_Restore(rec.data(), 50), 0) << "a short record makes nothing";
    Remove(hero);
}

// The record of a fixed state byte for byte as earlier builds wrote it; those bytes restored write themselves again.
TEST_F(MineCarTest, TheRecordKeepsItsBytesAndAnEarlierSaveLoads)
{
    TrackLevel();
    MineCar* car = Car(kBoardX);
    // Each case is a state number and the 104 bytes expected for it, as 208 hex digits. The number
    // reaches the function below as s: 0 gives the parked car and 3, being odd, the driven one.
    const std::vector<SaveBytesCase> cases = {
        {0,
         "5900a5a56745230132547600bbdcfeff5634020000800000030005000b001600"
         "21000000842a0000020000000300010000a5000000000500902a000000c00000"
         "02000300eeffffffa5a5a5a5000000000000030029002a000a00000045230100"
         "0500060000100020"},
        {3,
         "5900a5a597452301625476008bdcfeff8634020000000100060008000e001900"
         "24000100c02a0000050002000600000101a5010003000800a82a0000d0bf0000"
         "05000600eeff0a00a5a5a5a500000000020002002c002d000d00010048230100"
         "0800090003100320"},
    };
    SaveBytes_ExpectCases("mine car", car, kMineCarRecordSize, cases, [](MineCar& c, int s, int32_t) {
        const bool driven = s & 1;
        c.scale = driven ? kFixedOne : kFixedOne / 2;
        c.anim.SetAnimation(driven ? kMineCarRightSet : kMineCarParkedSet, nullptr);
        // Frame and delay are assigned after the set is chosen, so the values given here stand
        // whatever that choice does to them.
        c.anim.frameIndex = int16_t(driven ? 2 : 0);
        c.anim.delayCount = uint16_t(3 + s);
        c.front.SetAnimation(driven ? kMineCarFrontRollingSet : kMineCarFrontStandingSet, nullptr);
        c.front.frameIndex = int16_t(driven ? 3 : 0);
        c.front.delayCount = uint16_t(5 + s);
        c.front.flags = uint16_t(driven ? c.front.flags | AnimFlag::Visible | AnimFlag::FlipX
                                        : c.front.flags & ~(AnimFlag::Visible | AnimFlag::FlipX));
        // A restored car holds the saved line type until its first update finds the line.
        c.creatureFlags = uint16_t(driven ? c.creatureFlags | CreatureFlag::JustRestored
                                          : c.creatureFlags & ~CreatureFlag::JustRestored);
        c.recordId = 0;
        c.state = driven ? MineCarState::Rolling : MineCarState::Parked;
        c.surface = driven ? MineCarSurface::RightWall : MineCarSurface::Floor;
        // Neighbouring fields of the same size get different values, so two of them swapped in the
        // record would show. For state 3 the spares are 44 and 45, the path and camera 8 and 9,
        // and the directions 0x1003 and 0x2003.
        c.spare1 = int16_t(41 + s);
        c.spare2 = int16_t(42 + s);
        c.fallFrames = int16_t(10 + s);
        c.startPhase = 0x00012345 + s;
        c.rememberedPath = int16_t(5 + s);
        c.rememberedCamera = int16_t(6 + s);
        c.heldDirection = uint16_t(0x1000 + s);
        c.nextDirection = uint16_t(0x2000 + s);
        // The record also tells whether the car has the pad, so control is set directly here
        // without boarding a hero.
        gControlledCharacter = driven ? static_cast<GameObject*>(&c) : nullptr;
    });
    SaveBytes_ExpectReloads("mine car", ObjectType::MineCar, kMineCarRecordSize, cases, MineCar_Restore);
    // The last case gave control to a car, and the global must not keep pointing at it once the
    // test ends.
    gControlledCharacter = nullptr;
}

} // namespace

} // namespace mine_car_test
