// The guard's hit-scan shot of each kind against recording targets and walls.
#include "effects/SparkBurst.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/sound/SoundTables.h"
#include "hero/items/Bullet.h"
#include "tests/engine/WorldKit.h"
#include "tests/harness/HeroRecorders.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A creature of any type that records the objects that damage it and answers as told.
class TargetCreature : public Creature
{
public:
    // The feet are at 155 and the test art reaches 20 units up, so the body spans 135 to 155 and
    // shots fired at 150 pass through it.
    TargetCreature(ResourceHandle art, ObjectType as, int16_t atX, int16_t onLayer) : Creature(0)
    {
        InitAnimation(kKitAnimSet, 32, 32, art, 1, 0);
        type = uint16_t(as);
        x = U(atX);
        y = U(155);
        layer = onLayer;
    }
    // The attacker is recorded before the answer is given, so a target told to refuse with 0 still
    // shows that it was asked.
    int16_t TakeDamage(GameObject* attacker) override
    {
        attackers.push_back(attacker);
        return answer;
    }

    std::vector<GameObject*> attackers;
    int16_t answer = 1;
};

// The defaults describe an ordinary target: on layer 1, not controlled, in motion 0, accepting
// damage. The fields are filled in order, so a row that changes only the answer must spell out all
// those before it.
struct TargetSpec
{
    ObjectType type;
    int16_t x;
    int16_t layer = 1;
    bool controlled = false;
    int16_t motion = 0;
    int16_t answer = 1;
};

struct ShotCase
{
    const char* name;
    int16_t kind;
    int16_t fromX;
    int32_t range; // whole units
    int16_t shooterLayer;
    std::vector<TargetSpec> targets;
    int16_t wallX;        // a wall line of the shot's mask at this x; 0 none
    // Tells who receives the call, not whether the damage was accepted: the refused hit has index
    // 0 here and still expects no hit sounds.
    int hitIndex;         // the target that takes the damage call, -1 none
    bool hitSounds;       // the three hit sounds
    bool sparks;          // a spark burst
    int ricochets;        // -1: by chance, not checked
};

class BulletTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        art = Kit_MakeAnim(7001, {{{0, 0}, {-5, -20}, {5, 0}}});
        ASSERT_NE(art, nullptr);
        shooterArt = Kit_MakeAnim(7002, {{{0, 0}, {-5, -20}, {5, 0}}});
        ASSERT_NE(shooterArt, nullptr);
    }
    // Notes are matched by program and note, so effects whose table rows share both would be
    // counted together.
    int Sfx(int16_t id) const
    {
        return sounds.CountNotes(kSoundEffectTable[id].program, kSoundEffectTable[id].note);
    }

    // Bursts are recognised by their C++ class. The cast gives null for any other object, which
    // adds nothing to the count.
    static int SparkBursts()
    {
        int n = 0;
        for (GameObject* o : Harness_Objects()) {
            n += dynamic_cast<SparkBurst*>(o) != nullptr;
        }
        return n;
    }

    ResourceHandle art = nullptr;
    ResourceHandle shooterArt = nullptr;
    SoundRecorder sounds;
};

// Each row is played in a small world of its own: lines, shooter and targets are set up, one
// bullet lives for one frame, its effects are checked, and everything is removed before the next
// row.
TEST_F(BulletTest, EachKindHitsWhatItMayAndStopsAtNearerWalls)
{
    // Several rows come in pairs around a limit. With the muzzle at 100, a Morbath at 120 is
    // spared and one at 125 is hit. A wall at 130 stops a shot at a target at 150, but a wall at
    // 150 does not. With a range of 20 the wall cast ends at 120, short of the wall at 130, yet
    // the target at 150 is still hit, so the range limits the walls and not the targets. The rows
    // of kinds 1 and 3 put the shooter on layer 0, and a target must be on the other layer to be
    // hit.
    const std::vector<ShotCase> cases = {
        {"kind 2 hits the hero", 2, 100, 640, 1, {{ObjectType::Kiv, 150}}, 0, 0, true, false, 0},
        {"kind 2 spares a guard", 2, 100, 640, 1, {{ObjectType::Grel, 150}}, 0, -1, false, false, -1},
        {"kind 2 hits the controlled guard", 2, 100, 640, 1, {{ObjectType::Grel, 150, 1, true}}, 0, 0, true, false,
         0},
        {"kind 0 hits a guard", 0, 100, 640, 1, {{ObjectType::FlyingGrel, 150}}, 0, 0, true, false, 0},
        {"kind 0 spares a guard blown apart", 0, 100, 640, 1, {{ObjectType::Grel, 150, 1, false, 37}}, 0, -1, false,
         false, -1},
        {"kind 0 spares another layer", 0, 100, 640, 1, {{ObjectType::Kiv, 150, 0}}, 0, -1, false, false, -1},
        {"kind 0 spares a Morbath at the muzzle", 0, 100, 640, 1, {{ObjectType::Morbath, 120}}, 0, -1, false, false,
         -1},
        {"kind 0 hits a Morbath a block away", 0, 100, 640, 1, {{ObjectType::Morbath, 125}}, 0, 0, true, false, 0},
        {"the nearest target wins", 2, 100, 640, 1, {{ObjectType::Kiv, 200}, {ObjectType::Tessuk, 140}}, 0, 1, true,
         false, 0},
        {"shooting left finds the left one", 2, 170, -640, 1, {{ObjectType::Kiv, 200}, {ObjectType::Tessuk, 140}}, 0,
         1, true, false, 0},
        {"a nearer wall stops the shot", 2, 100, 640, 1, {{ObjectType::Kiv, 150}}, 130, -1, false, true, -1},
        {"a wall at the target's distance does not", 2, 100, 640, 1, {{ObjectType::Kiv, 150}}, 150, 0, true, false,
         0},
        {"the range ends the wall cast", 2, 100, 20, 1, {{ObjectType::Kiv, 150}}, 130, 0, true, false, 0},
        {"a refused hit makes no hit sounds", 2, 100, 640, 1, {{ObjectType::Kiv, 150, 1, false, 0, 0}}, 0, 0, false,
         false, 0},
        {"a mine car sparks and takes the call", 2, 100, 640, 1, {{ObjectType::MineCar, 150}}, 0, 0, false, true, -1},
        {"a Welcomer sparks and takes the call", 0, 100, 640, 1, {{ObjectType::Welcomer, 150, 1, false, 0, 0}}, 0, 0,
         false, true, -1},
        {"kind 1 hits the controlled hero in front", 1, 100, 0, 0, {{ObjectType::Kiv, 200, 1, true}}, 0, 0, true,
         false, 0},
        {"kind 1 spares its own layer and ricochets", 1, 100, 0, 0, {{ObjectType::Kiv, 200, 0, true}}, 0, -1, false,
         false, 1},
        {"kind 1 sparks on a bullet wall", 1, 100, 0, 0, {{ObjectType::Kiv, 200, 0, true}}, 200, -1, false, true, 1},
        {"kind 3 hits at the aim point", 3, 100, 0, 0, {{ObjectType::Kiv, 200, 1, true}}, 0, 0, true, false, 0},
        {"kind 3 spares its own layer", 3, 100, 0, 0, {{ObjectType::Kiv, 200, 0, true}}, 0, -1, false, false, 1},
    };
    for (const ShotCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<KitLine> lines;
        if (c.wallX) {
            const uint8_t wallType = c.kind == 1 || c.kind == 3 ? uint8_t(LineType::BulletWall) : uint8_t(LineType::WallA);
            // Kind 1 gets a level line at height 100 around wallX, from 170 to 230 when wallX is
            // 200. The other kinds get an upright line from 100 to 200, which crosses the shot's
            // height of 150.
            if (c.kind == 1) {
                lines.push_back({int16_t(c.wallX - 30), 100, int16_t(c.wallX + 30), 100, wallType});
            } else {
                lines.push_back({c.wallX, 100, c.wallX, 200, wallType});
            }
        }
        lines.push_back({0, 400, 1, 400, 0}); // keeps the table non-empty
        Lines(lines);
        auto* shooter = new KitCreature(shooterArt, U(c.fromX), U(155));
        shooter->layer = c.shooterLayer;
        std::vector<TargetCreature*> targets;
        for (const TargetSpec& t : c.targets) {
            auto* target = new TargetCreature(art, t.type, t.x, t.layer);
            target->currentMotion = t.motion;
            target->answer = t.answer;
            // Must be set before the bullet's frame, since whether a guard may be hit by kind 2,
            // and the rows of kinds 1 and 3, depend on who is controlled.
            if (t.controlled) {
                gControlledCharacter = target;
            }
            targets.push_back(target);
        }
        // Drops whatever the set-up or an earlier row played, so the counts below belong to this
        // shot alone.
        sounds.calls.clear();
        auto* bullet = new Bullet(shooter, c.kind, U(c.fromX), U(150), U(c.range), 0, 0x10000, 0);
        Harness_StepFrames(1);
        // One frame is the bullet's whole life: it does its work and is gone. From here its
        // pointer serves only for comparison and must not be followed.
        EXPECT_FALSE(Harness_IsLive(bullet));
        for (size_t i = 0; i < targets.size(); ++i) {
            const bool hit = int(i) == c.hitIndex;
            // Checks the targets that should be spared as well, so a shot that went on through a
            // second one would fail. It has to be an ASSERT because the first attacker is read
            // next.
            ASSERT_EQ(targets[i]->attackers.size(), hit ? 1u : 0u) << "target " << i;
            if (hit) {
                EXPECT_EQ(targets[i]->attackers[0], bullet);
            }
        }
        EXPECT_EQ(Sfx(SfxId::BulletHit) > 0, c.hitSounds);
        EXPECT_EQ(Sfx(SfxId::BodyHit) > 0, c.hitSounds);
        EXPECT_EQ(SparkBursts(), c.sparks ? 1 : 0);
        if (c.ricochets >= 0) {
            // Either of sounds 0 and 1 may be played for a ricochet, so only their sum is certain.
            EXPECT_EQ(Sfx(0) + Sfx(1), c.ricochets);
        }
        // The controlled character is one of the objects about to be deleted, so the pointer is
        // cleared first. Clearing the lines as well keeps this row's walls out of the next.
        gControlledCharacter = nullptr;
        Engine_DeleteAllObjects();
        gCollisionLines = nullptr;
    }
}

TEST_F(BulletTest, AShotOffCameraDoesNothing)
{
    auto* target = new TargetCreature(art, ObjectType::Kiv, 150, 1);
    sounds.calls.clear();
    // Starts 20 units left of the screen's edge and has no shooter. The hero at 150 lies well
    // within the range, which ends at 620, so only the off-camera start keeps him from being hit.
    auto* bullet = new Bullet(nullptr, 2, U(-20), U(150), U(640), 0, 0x10000, 0);
    Harness_StepFrames(1);
    EXPECT_FALSE(Harness_IsLive(bullet));
    EXPECT_TRUE(target->attackers.empty());
    EXPECT_TRUE(sounds.calls.empty());
}

TEST_F(BulletTest, AFarAimOffsetMissesWithoutOverflow)
{
    auto* target = new TargetCreature(art, ObjectType::Kiv, 200, 1);
    gControlledCharacter = target;
    Lines({{0, 400, 1, 400, 0}});
    auto* shooter = new KitCreature(shooterArt, U(100), U(155));
    shooter->layer = 0;
    sounds.calls.clear();
    // The set-up equals that of the row where kind 3 hits at the aim point, except for the last
    // argument, -1 here and 0 there. That alone must turn the hit into a miss with one ricochet.
    new Bullet(shooter, 3, U(100), U(150), 0, 0, 0x10000, -1);
    Harness_StepFrames(1);
    EXPECT_TRUE(target->attackers.empty());
    EXPECT_EQ(Sfx(0) + Sfx(1), 1);
}

// Nothing of the shot travels on screen: the bullet is no drawn object, puts nothing into the ordering table and
// casts no shadow; the shooter shows the muzzle flash.
TEST_F(BulletTest, DrawsNothingAndCastsNoShadow)
{
    auto* shooter = new KitCreature(shooterArt, U(100), U(155));
    auto* bullet = new Bullet(shooter, 2, U(100), U(150), U(200), 0, 0x10000, 0);
    EXPECT_FALSE(bullet->Has(ObjectFlag::Animated));
    EXPECT_FALSE(bullet->Has(ObjectFlag::Drawable));
    uint32_t table[8];
    // Fills the table with a marker value, so that any entry Render wrote would show up as a
    // change. Render has to be called before the frame is stepped, because the bullet does not
    // outlive it.
    std::fill(std::begin(table), std::end(table), 0xA5A5A5A5u);
    bullet->Render(table);
    for (uint32_t entry : table) {
        EXPECT_EQ(entry, 0xA5A5A5A5u);
    }
    Harness_StepFrames(1);
    EXPECT_FALSE(Harness_IsLive(bullet));
}

} // namespace
