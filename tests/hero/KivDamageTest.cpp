// Hits on the hero: the reaction to each kind of attacker, bullets at their damage values, immunity, the kept
// voice, the hand-back of a steered creature, and the knock and shot motions that play the hits out.
#include "engine/core/ControlledCharacter.h"
#include "engine/state/QuikSave.h"
#include "tests/mechanisms/MechanismFixture.h"

// Its own namespace: the test programs compile their files in batches.
namespace kiv_damage_test {

namespace {

constexpr int32_t kFull = 0x10000;
constexpr int32_t kHalf = 0x8000;
constexpr int32_t kKnock = 0x7CCCC; // 7.8

class KivDamageTest : public MechanismTest
{
protected:
    void TearDown() override
    {
        gHeroInvulnerable = 0;
        MechanismTest::TearDown();
    }
    Kiv* Standing(int32_t atScale = kFull, int16_t atX = 200)
    {
        Level({{0, 200, 740, 200}}, records_);
        Kiv* hero = DropHero(atScale, atX, 180, 40);
        EXPECT_EQ(hero->currentMotion, KivMotion::Idle);
        return hero;
    }
    HeroTrace Frames(Kiv* hero, int frames) { return Run(hero, "wait 1", frames); }

    std::vector<PathRecordDesc> records_;
};

// A creature he steers: it is told when it is let go.
class SteeredCreature : public Creature
{
public:
    SteeredCreature() : Creature(0)
    {
        type = uint16_t(ObjectType::Skellion);
        creatureFlags |= CreatureFlag::Possessed;
    }
    void OnReleased() override { ++releases; }
    int releases = 0;
};

// Each kind of attacker against a standing hero facing right, 2 blocks from him: health, result, the motion the
// next frame plays, the gibs and whether he is still seen.
TEST_F(KivDamageTest, DamageTableByAttacker)
{
    struct Case
    {
        ObjectType type;
        int16_t dx;       // the attacker's x from his
        int32_t vx;       // the attacker's motion
        bool facesLeft;   // the attacker's facing
        int16_t result;
        int32_t health;
        int16_t motion;   // after one frame
        int32_t heroVx;
        int gibs;
        bool visible;
    } cases[] = {
        {ObjectType::Welcomer, -50, 0, false, 1, 0, KivMotion::KnockForward, 0, 0, true},
        {ObjectType::SlamDoor, 0, 0, false, 1, kFull, KivMotion::KnockBack, 0, 0, true},
        {ObjectType::Skellion, -50, U(2), false, 1, 0, KivMotion::KnockForward, kKnock, 0, true},
        {ObjectType::Vorsk, 50, -U(2), true, 1, 0, KivMotion::KnockBack, -kKnock, 0, true},
        {ObjectType::Brak, 50, -U(2), true, 1, 0, KivMotion::KnockBack, -kKnock, 0, true},
        {ObjectType::RollingBall, -50, U(3), false, 1, 0, KivMotion::KnockForward, kKnock, 0, true},
        {ObjectType::FallingRock, 0, 0, false, 1, 0, KivMotion::KnockBack, 0, 0, true},
        {ObjectType::Explosion, 30, 0, false, 1, 0, KivMotion::KnockBack, 0, 1, false},
        {ObjectType::BombExplosion, 30, 0, false, 1, 0, KivMotion::KnockBack, 0, 1, false},
        {ObjectType::Drill, 30, 0, false, 1, 0, KivMotion::KnockBack, 0, 2, false},
        {ObjectType::Tessuk, 25, 0, true, 1, kFull - 4587, KivMotion::KnockBack, 0, 0, true},
        {ObjectType::GasCountdown, 0, 0, false, 1, 0, KivMotion::GasDeath, 0, 0, true},
        {ObjectType::ElectricWall, 20, 0, false, 1, kFull, KivMotion::Idle, 0, 0, true},
        {ObjectType::ExpandingRing, 20, 0, false, 0, kFull, KivMotion::Idle, 0, 0, true},
        {ObjectType::PaletteFlash, 0, 0, false, 1, 0, KivMotion::Dead, 0, 0, false},
    };
    for (const Case& c : cases) {
        Kiv* hero = Standing();
        links.calls.clear();
        auto* attacker = new FakeAttacker(c.type, hero->x + U(c.dx), hero->y, c.vx, c.facesLeft);
        const std::string at = "type " + std::to_string(int(c.type));
        EXPECT_EQ(hero->TakeDamage(attacker), c.result) << at;
        EXPECT_EQ(hero->health, c.health) << at;
        if (c.type != ObjectType::ExpandingRing) {
            EXPECT_EQ(hero->healFrame, gFrameCounter + 180) << at;
        }
        // A pending hit is played by the next update.
        if (hero->creatureFlags & CreatureFlag::ClassBit1) {
            Frames(hero, 1);
            EXPECT_EQ(hero->currentMotion, c.motion) << at;
        } else {
            EXPECT_EQ(hero->currentMotion, c.motion) << at;
            Frames(hero, 1);
        }
        if (c.heroVx) {
            EXPECT_NEAR(hero->vx, c.heroVx, U(1)) << at << " (slowed by one frame of the knock)";
            EXPECT_EQ(hero->vx > 0, c.heroVx > 0) << at;
        }
        EXPECT_EQ(links.Count("gibs 0"), c.gibs) << at;
        EXPECT_EQ((hero->anim.flags & AnimFlag::Visible) != 0, c.visible) << at;
        attacker->flags |= ObjectFlag::Dead;
        Remove(hero);
    }
}

// The security orb never changes his health: it knocks him back (not on a lift) and scatters his items, each with
// its fuse shortened. Where none can be made the rest stay counted.
TEST_F(KivDamageTest, SecurityOrbScattersTheCarriedItems)
{
    for (bool made : {true, false}) {
        Kiv* hero = Standing();
        links.makeItems = made;
        links.calls.clear();
        hero->throwableCount = 3;
        auto* orb = new FakeAttacker(ObjectType::SecurityOrb, hero->x + U(40), hero->y - U(40));
        EXPECT_EQ(hero->TakeDamage(orb), 1);
        EXPECT_EQ(hero->health, kFull);
        EXPECT_EQ(hero->currentMotion, KivMotion::KnockBack);
        EXPECT_EQ(hero->pendingVoice, 5);
        EXPECT_EQ(hero->throwableCount, made ? 0 : 3);
        EXPECT_EQ(links.Count("throw "), made ? 3 : 0);
        EXPECT_EQ(links.Count("fuse"), made ? 3 : 0);
        orb->flags |= ObjectFlag::Dead;
        Remove(hero);
    }
    links.makeItems = true;
    Kiv* hero = Standing();
    hero->currentMotion = KivMotion::LiftStand;
    auto* orb = new FakeAttacker(ObjectType::SecurityOrb, hero->x + U(40), hero->y - U(40));
    hero->TakeDamage(orb);
    EXPECT_EQ(hero->currentMotion, KivMotion::LiftStand) << "a lift rider is not knocked off";
    orb->flags |= ObjectFlag::Dead;
    Remove(hero);
}

// Bullets of kinds 0 and 2 take 22282 each: the third kills and knocks him the bullet's way; two leave 20972,
// healed to full 180 frames after the last hit.
TEST_F(KivDamageTest, BulletsAtTheirDamageValuesAndHealing)
{
    Kiv* hero = Standing();
    auto* bullet = new FakeBullet(0, hero->y - U(30), -1);
    EXPECT_EQ(hero->TakeDamage(bullet), 0) << "a survived bullet leaves no pending hit";
    EXPECT_EQ(hero->health, kFull - 22282);
    EXPECT_EQ(hero->TakeDamage(bullet), 0);
    EXPECT_EQ(hero->health, 20972);
    EXPECT_EQ(hero->currentMotion, KivMotion::Idle);
    Frames(hero, 179);
    EXPECT_EQ(hero->health, 20972);
    Frames(hero, 2);
    EXPECT_EQ(hero->health, kFull);

    for (int n = 0; n < 3; ++n) {
        hero->TakeDamage(bullet);
    }
    EXPECT_LE(hero->health, 0);
    // Flying left at a hero facing right: knocked back, leftwards.
    EXPECT_EQ(hero->currentMotion, KivMotion::KnockBack);
    EXPECT_EQ(hero->vx, -kKnock);
    const HeroTrace trace = Frames(hero, 60);
    EXPECT_EQ(trace.rows.back().motion, KivMotion::Dead) << "dies at the knock's end";
    bullet->flags |= ObjectFlag::Dead;
    Remove(hero);
}

// Bullets of kinds 1 and 3 kill where they hit unless he is at half scale or wholly inside a cover zone; the
// killed hero falls through the floor out of the camera and dies of the drop.
TEST_F(KivDamageTest, AimedBulletsSpareHalfScaleAndCover)
{
    struct Case
    {
        int16_t kind;
        int32_t scale;
        bool cover;
        bool killed;
    } cases[] = {
        {1, kFull, false, true}, {3, kFull, false, true}, {1, kHalf, false, false},
        {3, kHalf, false, false}, {1, kFull, true, false}, {3, kFull, true, false},
    };
    for (const Case& c : cases) {
        records_.clear();
        if (c.cover) {
            records_.push_back(PathRecord_Plain(MapRecordType::CoverZone, {150, 60, 250, 210}));
        }
        Kiv* hero = Standing(c.scale);
        hero->health = 1000;
        auto* bullet = new FakeBullet(c.kind, hero->y - U(30), 1);
        hero->TakeDamage(bullet);
        const std::string at = "kind " + std::to_string(c.kind) + " scale " + std::to_string(c.scale) +
                               (c.cover ? " cover" : "");
        EXPECT_EQ(hero->health, c.killed ? 1000 - 22282 : kFull) << at;
        const HeroTrace trace = Frames(hero, 60);
        if (c.killed) {
            const int shot = trace.First(KivMotion::ShotStanding);
            ASSERT_GE(shot, 0) << at;
            EXPECT_GT(trace.rows[size_t(shot) + 5].y, U(205)) << at << " sinks through the floor";
            EXPECT_GE(trace.First(KivMotion::Dying), shot) << at;
        } else {
            EXPECT_EQ(trace.First(KivMotion::ShotStanding), -1) << at;
            EXPECT_EQ(trace.rows.back().motion, KivMotion::Idle) << at;
        }
        bullet->flags |= ObjectFlag::Dead;
        Remove(hero);
    }
    records_.clear();
}

// A crouched hero hit by a lethal bullet of kind 0 is knocked down facing the shooter, shot forward otherwise;
// one hanging on a ledge is shot off it.
TEST_F(KivDamageTest, LethalBulletsByPose)
{
    struct Case
    {
        int16_t motion;
        int32_t direction;
        int16_t expect;
    } cases[] = {
        {KivMotion::Crouch, -1, KivMotion::KnockedDown},  // flying left: the shooter is on his right
        {KivMotion::Crouch, 1, KivMotion::ShotForward},
        {KivMotion::HangOnLedge, 1, KivMotion::ShotOffLedge},
    };
    for (const Case& c : cases) {
        Kiv* hero = Standing();
        hero->currentMotion = c.motion;
        hero->health = 1000;
        auto* bullet = new FakeBullet(0, hero->y - U(10), c.direction);
        hero->TakeDamage(bullet);
        if (c.expect == KivMotion::ShotOffLedge) {
            EXPECT_EQ(hero->currentMotion, KivMotion::ShotOffLedge);
        } else {
            Frames(hero, 1);
            EXPECT_EQ(hero->currentMotion, c.expect) << c.motion << " " << c.direction;
        }
        bullet->flags |= ObjectFlag::Dead;
        Remove(hero);
    }
}

// Seven Zubble bites kill a full-health hero; six leave about 0.10.
TEST_F(KivDamageTest, SevenZubbleBitesKill)
{
    Kiv* hero = Standing();
    auto* zubble = new FakeAttacker(ObjectType::Zubble, hero->x + U(20), hero->y, 0, true);
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(hero->TakeDamage(zubble), 1);
        EXPECT_EQ(hero->health, kFull - n * 9879);
        EXPECT_EQ(hero->currentMotion, KivMotion::Idle);
    }
    hero->TakeDamage(zubble);
    EXPECT_EQ(hero->health, 0);
    EXPECT_EQ(hero->currentMotion, KivMotion::KnockForward) << "he faces the Zubble";
    EXPECT_EQ(hero->vx, -kKnock) << "thrown the Zubble's way";
    zubble->flags |= ObjectFlag::Dead;
    Remove(hero);
}

// Immune in the wells, doors and morphs, and while hidden or dying until dead: no damage, and the voice he was
// about to say is kept.
TEST_F(KivDamageTest, ImmunityKeepsHealthAndThePendingVoice)
{
    struct Case
    {
        int16_t motion;
        bool visible;
        bool dying;
        bool dead;
        bool immune;
    } cases[] = {
        {KivMotion::FallIntoWell, true, false, false, true}, {KivMotion::ExpressWellArrive, true, false, false, true},
        {KivMotion::DoorEnter, true, false, false, true},    {KivMotion::DoorExit, true, false, false, true},
        {KivMotion::MorphToVantaxis, true, false, false, true}, {KivMotion::MorphBack, true, false, false, true},
        {KivMotion::Idle, false, false, false, true},        {KivMotion::Idle, true, true, false, true},
        {KivMotion::Idle, false, false, true, false},        {KivMotion::Idle, true, false, false, false},
        {KivMotion::Smash, true, false, false, false},
    };
    for (const Case& c : cases) {
        Kiv* hero = Standing();
        hero->currentMotion = c.motion;
        if (!c.visible) {
            hero->anim.flags &= uint16_t(~AnimFlag::Visible);
        }
        if (c.dying) {
            hero->kivFlags |= KivFlag::Dying;
        }
        if (c.dead) {
            hero->creatureFlags |= CreatureFlag::Dead;
        }
        hero->pendingVoice = 8;
        auto* rock = new FakeAttacker(ObjectType::FallingRock, hero->x, hero->y - U(40));
        EXPECT_EQ(hero->IsImmune(), c.immune ? 1 : 0) << c.motion;
        EXPECT_EQ(hero->TakeDamage(rock), c.immune ? 0 : 1) << c.motion;
        EXPECT_EQ(hero->health, c.immune ? kFull : 0) << c.motion;
        EXPECT_EQ(hero->pendingVoice, c.immune ? 8 : 5) << c.motion << " (the knock-back asks for its own)";
        rock->flags |= ObjectFlag::Dead;
        hero->kivFlags &= uint16_t(~KivFlag::Dying);
        Remove(hero);
    }
    // Invulnerable, or an expanding ring: nothing happens and the voice stays.
    Kiv* hero = Standing();
    auto* ring = new FakeAttacker(ObjectType::ExpandingRing, hero->x, hero->y);
    hero->pendingVoice = 8;
    EXPECT_EQ(hero->TakeDamage(ring), 0);
    EXPECT_EQ(hero->pendingVoice, 8);
    gHeroInvulnerable = 1;
    ring->type = uint16_t(ObjectType::FallingRock);
    EXPECT_EQ(hero->TakeDamage(ring), 0);
    EXPECT_EQ(hero->health, kFull);
    EXPECT_EQ(hero->pendingVoice, 8);
    ring->flags |= ObjectFlag::Dead;
    Remove(hero);
}

// While he steers a creature, a hit that leaves him alive does not move him; a killing one lets the creature go
// and gives him the pad back.
TEST_F(KivDamageTest, SteeredCreatureIsLetGoWhenHeDies)
{
    Kiv* hero = Standing();
    auto* steered = new SteeredCreature();
    gControlledCharacter = steered;
    const int32_t x = hero->x;
    auto* tessuk = new FakeAttacker(ObjectType::Tessuk, hero->x + U(20), hero->y);
    hero->vx = U(3);
    EXPECT_EQ(hero->TakeDamage(tessuk), 1);
    EXPECT_EQ(hero->x, x);
    EXPECT_EQ(hero->currentMotion, KivMotion::Idle);
    EXPECT_EQ(steered->releases, 0);
    EXPECT_EQ(gControlledCharacter, steered);

    auto* rock = new FakeAttacker(ObjectType::FallingRock, hero->x, hero->y - U(40));
    EXPECT_EQ(hero->TakeDamage(rock), 1);
    EXPECT_EQ(steered->releases, 1);
    EXPECT_EQ(gControlledCharacter, hero);
    EXPECT_EQ(hero->currentMotion, KivMotion::KnockBack);
    for (GameObject* o : std::initializer_list<GameObject*>{tessuk, rock, steered}) {
        o->flags |= ObjectFlag::Dead;
    }
    Remove(hero);
}

// A knock-back gives an item in his hand back to the count; knocked back in the air he lands from any height
// still in the knock, and gets up at its end.
TEST_F(KivDamageTest, KnockBackReturnsTheItemAndLandsInTheKnock)
{
    Kiv* hero = Standing();
    hero->throwableCount = 1;
    auto* item = new FakeLevelObject(ObjectType::Rock, hero->x, hero->y);
    hero->heldThrowableId = item->id;
    hero->KnockBack(true, true);
    hero->creatureFlags |= CreatureFlag::MotionChanged;
    EXPECT_EQ(hero->throwableCount, 2);
    EXPECT_EQ(hero->heldThrowableId, -1);
    EXPECT_EQ(links.Count("consume"), 1);
    EXPECT_EQ(hero->pendingVoice, 5);
    HeroTrace trace = Frames(hero, 40);
    EXPECT_GE(trace.First(KivMotion::KnockBackGetUp), 0);
    EXPECT_EQ(trace.rows.back().motion, KivMotion::Idle);

    gHeroInvulnerable = 1; // he lives through the height: the knock is what is seen
    hero->y = U(10);
    hero->lastFloorY = U(10);
    hero->floorLine = nullptr;
    hero->currentMotion = KivMotion::KnockBack;
    hero->creatureFlags |= CreatureFlag::MotionChanged;
    trace = Frames(hero, 80);
    EXPECT_EQ(trace.First(KivMotion::Smash), -1);
    EXPECT_EQ(trace.First(KivMotion::Land), -1);
    const int getUp = trace.First(KivMotion::KnockBackGetUp);
    ASSERT_GE(getUp, 0);
    EXPECT_NEAR(trace.rows[size_t(getUp)].y, U(200), U(1));
    for (int i = 0; i < getUp; ++i) {
        if (!trace.rows[size_t(i)].onFloor) {
            EXPECT_LE(trace.rows[size_t(i)].frameIndex, 6) << "the fall holds frame 5";
        }
    }
    Remove(hero);
}

} // namespace

} // namespace kiv_damage_test
