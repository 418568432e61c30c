// The program on the sample world, headless: the effects a player meets draw their own art in the shown frame —
// orbs rising from the dead hero, the guard's muzzle flash and casings, rubble from a land mine's blast, and the
// mines' fan, star glints and hub lights.
#include "creatures/grel/Grel.h"
#include "effects/BackgroundAnimation.h"
#include "effects/Bird.h"
#include "effects/DebrisBurst.h"
#include "effects/EffectAnimation.h"
#include "effects/GlowLamp.h"
#include "effects/TwinkleStar.h"
#include "effects/RisingOrb.h"
#include "effects/ShellCasing.h"
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleBombs.h"
#include "tools/mksample/SampleDecorations.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleGrel3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace {

struct Rgb
{
    int r, g, b;
};

class EffectArtRunTest : public SampleProgramTest
{
protected:
    EffectArtRunTest() : SampleProgramTest("effectart") {}

    // The pixel of the shown frame at a world point (whole units) of the current camera.
    static Rgb At(const HeadlessFrame& f, int wx, int wy)
    {
        const int px = (wx - (gMapManager.cameraX >> 16)) * f.width / sample::kViewWidth;
        const int py = (wy - (gMapManager.cameraY >> 16)) * f.height / sample::kViewHeight;
        if (px < 0 || py < 0 || px >= f.width || py >= f.height) {
            return {0, 0, 0};
        }
        uint8_t r, g, b;
        f.Rgb(px, py, r, g, b);
        return {r, g, b};
    }
    // Pixels of a world box (whole units, half sizes around a point) of the shown frame that pass a test.
    template <class Test> static int Count(const HeadlessFrame& f, int cx, int cy, int hw, int hh, Test test)
    {
        const int step = std::max(1, sample::kViewWidth / f.width);
        int n = 0;
        for (int py = (cy - hh - (gMapManager.cameraY >> 16)) * f.height / sample::kViewHeight;
             py <= (cy + hh - (gMapManager.cameraY >> 16)) * f.height / sample::kViewHeight; py += step) {
            for (int px = (cx - hw - (gMapManager.cameraX >> 16)) * f.width / sample::kViewWidth;
                 px <= (cx + hw - (gMapManager.cameraX >> 16)) * f.width / sample::kViewWidth; px += step) {
                if (px < 0 || py < 0 || px >= f.width || py >= f.height) {
                    continue;
                }
                uint8_t r, g, b;
                f.Rgb(px, py, r, g, b);
                n += test(Rgb{r, g, b}) ? 1 : 0;
            }
        }
        return n;
    }
    HeadlessFrame Shown() const
    {
        std::optional<HeadlessFrame> f = host_.LastFrame();
        return f ? *f : HeadlessFrame{};
    }
    static int CountCasings()
    {
        int n = 0;
        for (GameObject* o : Harness_Objects()) {
            n += dynamic_cast<ShellCasing*>(o) ? 1 : 0;
        }
        return n;
    }
    static bool Uses(const AnimatedObject* o, uint32_t animId)
    {
        return o->anim.resource && o->anim.resource == ResourceHeap_Find(kResourceTypeAnim, animId, 0, 0);
    }
};

TEST_F(EffectArtRunTest, OrbsRiseFromTheDeadHeroAndBurstIntoBirds)
{
    RunFrames(5);
    EnterMines(1, sample::kMinesFirstCamera, 90);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    const HeadlessFrame before = Shown();
    hero->Die();
    int seen = 0, lit = 0, birds = 0;
    std::set<const GameObject*> orbs;
    for (int f = 0; f < 600; ++f) {
        RunFrames(1);
        hero = Kiv_Get();
        ASSERT_NE(hero, nullptr);
        if (f > 60 && !(hero->kivFlags & KivFlag::Dying) && hero->IsStanding()) {
            break; // back at the save
        }
        const HeadlessFrame now = Shown();
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::RisingOrb)) {
            auto* orb = static_cast<RisingOrb*>(o);
            ASSERT_FALSE(orb->Has(ObjectFlag::ConstructionFailed)) << "the orb has its art";
            orbs.insert(orb);
            // A rising orb is a white glow over what was there before the death (the hero only shrinks and
            // darkens).
            const int ox = orb->x >> 16, oy = orb->y >> 16;
            if (orb->state != 0) {
                continue;
            }
            ++seen;
            const Rgb was = At(before, ox, oy), is = At(now, ox, oy);
            lit += is.r + is.g + is.b > was.r + was.g + was.b + 150 && is.b > 150 ? 1 : 0;
        }
        birds = std::max<int>(birds, int(Harness_ObjectsOfType(ObjectType::Bird).size()));
    }
    EXPECT_GE(orbs.size(), 5u);
    ASSERT_GT(seen, 20);
    EXPECT_GT(lit * 10, seen * 8) << lit << " of " << seen << " orb centres lit";
    EXPECT_GE(birds, 1) << "a burst orb lets a bird fly";
}

TEST_F(EffectArtRunTest, TheGuardsShotShowsItsMuzzleFlashAndCasings)
{
    RunFrames(5);
    EnterMines(sample::kBeatPath, 1, 30);
    ASSERT_NE(Kiv_Get(), nullptr);
    RunFrames(248);
    host_.KeyDown(VK_RIGHT);
    int flashes = 0, flashLit = 0, casings = 0, casingLit = 0, bounced = 0, bounces = 0;
    std::set<const GameObject*> seenCasings;
    struct Motion
    {
        int32_t vy;
        int16_t bounces;
    };
    std::map<const ShellCasing*, Motion> last;
    std::vector<GameObject*> guards = Harness_ObjectsOfType(ObjectType::Grel);
    ASSERT_EQ(guards.size(), 1u);
    const GameObject* guardObject = guards[0];
    const auto* guard = static_cast<const Grel*>(guardObject);
    HeadlessFrame before = Shown();
    for (int f = 0; f < 400 && gMapManager.camera == 1; ++f) {
        RunFrames(1);
        const HeadlessFrame now = Shown();
        bool flashing = false;
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::EffectAnimation)) {
            auto* flash = static_cast<EffectAnimation*>(o);
            if (!Uses(flash, 319) || flash->Has(ObjectFlag::Dead)) {
                continue;
            }
            ++flashes;
            flashing = true;
            // The flame reaches forward from the muzzle: warm light added to the scene.
            const int dir = (flash->anim.flags & AnimFlag::FlipX) ? -1 : 1;
            const int fx = (flash->x >> 16) + dir * 14, fy = flash->y >> 16;
            for (int dx = -10; dx <= 10; dx += 2) {
                const Rgb was = At(before, fx + dx, fy), is = At(now, fx + dx, fy);
                flashLit += is.r > was.r + 60 && is.g > was.g + 40 && is.r > is.b + 40 ? 1 : 0;
            }
        }
        if (!flashing) {
            before = now;
        }
        for (GameObject* o : Harness_Objects()) {
            auto* casing = dynamic_cast<ShellCasing*>(o);
            if (!casing || casing->Has(ObjectFlag::Dead)) {
                continue;
            }
            seenCasings.insert(casing);
            bounced = std::max<int>(bounced, casing->bounces);
            EXPECT_LT(casing->bounces, 3) << "gone after its third bounce";
            // A bounce on the floor: it sits a unit above the line and goes up again at 0.3 of its fall.
            auto was = last.find(casing);
            if (was != last.end() && casing->bounces == was->second.bounces + 1) {
                EXPECT_LT(casing->vy, 0);
                EXPECT_NEAR(casing->vy, -(was->second.vy + casing->gravity) * 0.3, 2.0 * 65536 / 100);
                EXPECT_LE(casing->y >> 16, sample::kBeatFloorY);
                ++bounces;
            }
            last[casing] = Motion{casing->vy, casing->bounces};
            if (!Harness_IsLive(guardObject) || std::abs(casing->x - guard->x) < (12 << 16)) {
                continue; // still in front of the guard's arm
            }
            ++casings;
            casingLit += Count(now, casing->x >> 16, casing->y >> 16, 2, 2,
                               [](Rgb c) { return c.r > 110 && c.r > c.b + 40 && c.g > c.b; });
        }
    }
    host_.KeyUp(VK_RIGHT);
    ASSERT_GT(flashes, 0) << "the guard fired";
    EXPECT_GT(flashLit, flashes * 3) << "the muzzle flash is drawn";
    ASSERT_GT(casings, 0) << "a casing flies";
    EXPECT_GT(casingLit, casings) << "the brass casing is drawn";
    EXPECT_GE(bounced, 1) << "a casing bounces on the floor";
    EXPECT_GT(bounces, 0);
    EXPECT_EQ(gShellCasingCount, CountCasings()) << "every casing counted";
}

TEST_F(EffectArtRunTest, ALandMinesBlastThrowsRubble)
{
    RunFrames(5);
    EnterMines(sample::kFieldPath, 1, 30);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    const HeadlessFrame before = Shown();
    hero->x = (sample::kFieldMineXs[0] - 30) << 16;
    host_.KeyDown(VK_RIGHT);
    int bursts = 0, drawn = 0, stone = 0;
    for (int f = 0; f < 160; ++f) {
        RunFrames(1);
        const HeadlessFrame now = Shown();
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::DebrisBurst)) {
            auto* burst = static_cast<DebrisBurst*>(o);
            if (burst->kind != DebrisKind::Debris || burst->Has(ObjectFlag::Dead)) {
                continue;
            }
            ++bursts;
            for (int i = 0; i < burst->pieceCount; ++i) {
                const DebrisBurst::Piece& p = burst->pieces[size_t(i)];
                const int64_t depth = int64_t(p.z) + 300 * 65536;
                // Pieces near the screen plane are drawn large enough to look at.
                if (depth <= 0 || int64_t(100) * 65536 * 65536 / depth < 0x4000) {
                    continue;
                }
                const int px = p.x >> 16, py = p.y >> 16;
                if (Count(before, px, py, 0, 0, [](Rgb) { return true; }) == 0) {
                    continue; // off the shown frame
                }
                ++drawn;
                // Rock: grey and changed from the wall behind it.
                const Rgb was = At(before, px, py), is = At(now, px, py);
                const bool grey = std::abs(is.r - is.g) < 30 && std::abs(is.g - is.b) < 36;
                stone += grey && std::abs(is.r - was.r) + std::abs(is.g - was.g) + std::abs(is.b - was.b) > 30;
            }
        }
    }
    host_.KeyUp(VK_RIGHT);
    ASSERT_GT(bursts, 0) << "the blast's rubble burst lives";
    ASSERT_GT(drawn, 10);
    EXPECT_GT(stone * 3, drawn) << stone << " of " << drawn << " piece centres show rock";
}

TEST_F(EffectArtRunTest, TheMinesDecorationsDraw)
{
    RunFrames(5);
    EnterMines(1, sample::kMinesFirstCamera, 60);
    // The fan turns in the back wall: its picture changes, in iron greys.
    std::vector<GameObject*> fans = Harness_ObjectsOfType(ObjectType::BackgroundAnimation);
    ASSERT_EQ(fans.size(), 1u);
    auto* fan = static_cast<BackgroundAnimation*>(fans[0]);
    const int fx = fan->x >> 16, fy = fan->y >> 16;
    std::set<uint64_t> pictures;
    int iron = 0;
    for (int f = 0; f < 12; ++f) {
        RunFrames(1);
        const HeadlessFrame now = Shown();
        uint64_t h = 1469598103934665603ull;
        Count(now, fx, fy, 10, 10, [&](Rgb c) {
            h = (h ^ uint64_t(c.r << 16 | c.g << 8 | c.b)) * 1099511628211ull;
            return false;
        });
        pictures.insert(h);
        iron += Count(now, fx, fy, 10, 10,
                      [](Rgb c) { return c.r > 90 && std::abs(c.r - c.b) < 24 && std::abs(c.r - c.g) < 20; });
    }
    EXPECT_GE(pictures.size(), 3u) << "the blades turn";
    EXPECT_GT(iron, 12 * 10) << "in iron";

    // The glints twinkle: each lights up white over the dark wall now and then.
    std::vector<TwinkleStar*> stars;
    for (GameObject* o : Harness_Objects()) {
        if (auto* s = dynamic_cast<TwinkleStar*>(o)) {
            stars.push_back(s);
        }
    }
    ASSERT_EQ(stars.size(), 5u);
    for (TwinkleStar* s : stars) {
        SCOPED_TRACE(s->x >> 16);
        int darkest = 1000, brightest = 0;
        for (int f = 0; f < 40; ++f) {
            RunFrames(1);
            // The star's quad has its top left at the place, about 8 x 5 units at scale 0.4: its brightest pixel.
            int peak = 0;
            Count(Shown(), (s->x >> 16) + 4, (s->y >> 16) + 2, 4, 3, [&](Rgb c) {
                peak = std::max(peak, c.r + c.g + c.b);
                return false;
            });
            darkest = std::min(darkest, peak);
            brightest = std::max(brightest, peak);
        }
        EXPECT_GT(brightest, darkest + 45) << "it twinkles";
    }

    // Two hub lights above the door of camera 5 glow red while the door's switch is off.
    ASSERT_EQ(gMapManager.RequestChange(1, 1, 5, 0, 0, 0), 1);
    RunFrames(30);
    std::vector<GlowLamp*> hubs;
    for (GameObject* o : Harness_Objects()) {
        auto* lamp = dynamic_cast<GlowLamp*>(o);
        if (lamp && std::abs((lamp->x >> 16) - sample::kMinesDoorX) < 40) {
            hubs.push_back(lamp);
        }
    }
    ASSERT_EQ(hubs.size(), 2u);
    int reddest = 0;
    for (int f = 0; f < 60; ++f) {
        RunFrames(1);
        const HeadlessFrame now = Shown();
        for (GlowLamp* h : hubs) {
            reddest = std::max(reddest, Count(now, h->x >> 16, (h->y >> 16) + 5, 14, 6,
                                              [](Rgb c) { return c.r > 100 && c.r > c.g + 40; }));
        }
    }
    EXPECT_GT(reddest, 8) << "a red glow over the door";
}

} // namespace
