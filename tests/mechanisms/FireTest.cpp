// Fires and switch flares on a small level: the flame, glow and sparks following the switch, the one crackle
// and its hand-over, the sparks' wait and flight, leaving the camera, half scale, and the flare's two kinds.
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/MapRecordFactory.h"
#include "engine/world/records/FireRecord.h"
#include "engine/world/records/SwitchFlareRecord.h"
#include "mechanisms/Fire.h"
#include "mechanisms/SwitchFlare.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <algorithm>
#include <array>

// Its own namespace: the test programs compile their files in batches.
namespace fire_test {

namespace {

// Makes fires and switch flares through the record factories and steps frames to see them follow
// their switches. A Fire keeps the ids of a FireSparks object and, while lit, of a FireGlow; the
// tests look these up with Find, because a companion can go between two steps. gFireSoundOwner
// names the one fire that holds the crackle and is shared by all fires. KeyOns counts from the
// whole recording, so the expected numbers are running totals within a test.
constexpr int16_t kSwitch = 120;
// A second switch lets one flare burn while those on kSwitch are dark.
constexpr int16_t kOtherSwitch = 121;

class FireTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        // The third argument lists the sets that loop, so these animations keep running however
        // many frames a test steps.
        ASSERT_NE(Mech_MakeAnim(304, {{5156, 4}}, {5156}), nullptr);
        ASSERT_NE(Mech_MakeAnim(361, {{1400, 1}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(312, {{1632, 4}, {1672, 4}}, {1632, 1672}), nullptr);
        SwitchTable_Set(kSwitch, 0);
        SwitchTable_Set(kOtherSwitch, 0);
        // The owner is a plain global pointer; left over from an earlier test it would name a fire
        // that no longer exists and keep new ones silent.
        gFireSoundOwner = nullptr;
    }
    // Goes through the factory slot as the map would, then searches the live objects for one of
    // class T that carries this record's id. If the factory added no object the result is null, so
    // an older object from the same record is not mistaken for a new one.
    template <class T> T* Make(MapRecordType type, const std::vector<PathRecordPlacement>& placed, size_t n)
    {
        const size_t before = Harness_Objects().size();
        gMapRecordFactories.slots[uint32_t(type)](Record(placed, n), &path_, Id(placed, n), FactoryMode::Create);
        for (GameObject* o : Harness_Objects()) {
            if (auto* t = dynamic_cast<T*>(o); t && Harness_Objects().size() > before && t->originalId == int32_t(Id(placed, n))) {
                return t;
            }
        }
        return nullptr;
    }
    // The rectangle is 24 by 30, so a full-scale fire stands at its centre, 12 right and 15 down
    // from the corner.
    static PathRecordDesc FireAt(int16_t left, int16_t top, int16_t switchId, int16_t half = 0)
    {
        FireRecord r;
        r.switchId = switchId;
        r.halfScale = half;
        return PathRecord_Of(MapRecordType::Fire, {left, top, int16_t(left + 24), int16_t(top + 30)}, r);
    }
    static PathRecordDesc FlareAt(int16_t left, int16_t top, int16_t switchId, int16_t kind)
    {
        SwitchFlareRecord r;
        r.switchId = switchId;
        r.kind = kind;
        return PathRecord_Of(MapRecordType::SwitchFlare, {left, top, int16_t(left + 24), int16_t(top + 30)}, r);
    }
    // Matches by program and note, not by effect number, so two effects that share both would be
    // counted together.
    int KeyOns(int16_t sfx) const
    {
        const SoundEffectDef& def = kSoundEffectTable[sfx];
        int n = 0;
        for (const RecordedSound& s : sounds.calls) {
            n += s.call.kind == SoundCallKind::KeyOn && s.call.program == def.program && s.call.note == def.note;
        }
        return n;
    }
    // An id of -1 means no companion. That, an object already gone and an object of another class
    // all give null.
    template <class T> static T* Find(int32_t id)
    {
        return dynamic_cast<T*>(id != -1 && gObjectIds ? gObjectIds->Find(id) : nullptr);
    }
    static bool Shown(const AnimatedObject* o) { return (o->anim.flags & AnimFlag::Visible) != 0; }
};

TEST_F(FireTest, TheFlameGlowAndSparksFollowTheSwitch)
{
    const auto placed = Level({{0, 200, 740, 200}}, {FireAt(100, 100, kSwitch)});
    auto* fire = Make<Fire>(MapRecordType::Fire, placed, 0);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->x, (100 + 12) << 16);
    EXPECT_EQ(fire->y, (100 + 15) << 16);
    EXPECT_TRUE(fire->renderFlags & kRenderTintByShadowZones);
    auto* sparks = Find<FireSparks>(fire->sparksId);
    ASSERT_NE(sparks, nullptr);
    // Long enough to show that a dark fire stays dark: its sparks object exists from the start but
    // is disabled, and no glow is made.
    Harness_StepFrames(10);
    EXPECT_FALSE(Shown(fire));
    EXPECT_EQ(fire->glowId, -1);
    EXPECT_EQ(sparks->enabled, 0);
    EXPECT_EQ(KeyOns(59), 0);

    SwitchTable_Set(kSwitch, 1);
    Harness_StepFrames(2);
    EXPECT_TRUE(Shown(fire));
    EXPECT_EQ(sparks->enabled, 1);
    EXPECT_EQ(gFireSoundOwner, fire);
    EXPECT_EQ(KeyOns(59), 1);
    auto* glow = Find<FireGlow>(fire->glowId);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->anim.blendMode, 3);
    EXPECT_EQ(glow->anim.layer, 12);
    EXPECT_EQ((std::array<int16_t, 3>{glow->red, glow->green, glow->blue}), (std::array<int16_t, 3>{140, 90, 53}));
    EXPECT_FALSE(glow->renderFlags & kRenderTintByShadowZones);
    EXPECT_EQ(glow->y, fire->y + (4 << 16));

    // The glow's corners move by at most a unit around the frame's rectangle, and not on every frame.
    const std::array<int32_t, 4> first{glow->quad[0], glow->quad[1], glow->quad[2], glow->quad[3]};
    int changes = 0;
    for (int f = 0; f < 60; ++f) {
        const std::array<int32_t, 4> before{glow->quad[0], glow->quad[1], glow->quad[2], glow->quad[3]};
        Harness_StepFrames(1);
        for (int i = 0; i < 4; ++i) {
            ASSERT_LE(std::abs(glow->quad[i] - first[i]), 2);
        }
        // Adds 1 for a frame on which at least one corner moved, however many did.
        changes += before != std::array<int32_t, 4>{glow->quad[0], glow->quad[1], glow->quad[2], glow->quad[3]};
    }
    // Over 60 frames a change on every other one gives at most 30. The lower bound is loose, since
    // a new position may equal the old one.
    EXPECT_GT(changes, 5);
    EXPECT_LE(changes, 30) << "every other frame at most";

    // Sparks wait, then fly upward from the fire's point for 7-9 frames; the sparks object itself sits off screen.
    int flights = 0, longest = 0, run[FireSparks::kSparks] = {};
    bool rose = false;
    for (int f = 0; f < 600; ++f) {
        Harness_StepFrames(1);
        for (int i = 0; i < FireSparks::kSparks; ++i) {
            const FireSpark& s = sparks->sparks[i];
            if (s.active) {
                // A flight is counted on its first active frame, while run is still 0; an inactive
                // frame sets run back so that the next flight counts anew.
                flights += run[i] == 0;
                ++run[i];
                // Screen y grows downward, so a smaller y is higher than the fire.
                rose = rose || s.y < fire->y;
                longest = std::max(longest, run[i]);
            } else {
                run[i] = 0;
            }
        }
    }
    EXPECT_GE(flights, 12);
    EXPECT_LE(longest, 9);
    EXPECT_TRUE(rose);
    EXPECT_FALSE(gMapManager.IsPointInCamera(sparks->level, sparks->path, Fx16(sparks->x), Fx16(sparks->y), 0));

    // Switched off: the glow goes at once, the sparks freeze, and the crackle stops with the flame.
    while (!std::any_of(std::begin(sparks->sparks), std::end(sparks->sparks), [](const FireSpark& s) { return s.active != 0; })) {
        Harness_StepFrames(1);
    }
    SwitchTable_Set(kSwitch, 0);
    Harness_StepFrames(2);
    EXPECT_FALSE(Shown(fire));
    EXPECT_EQ(fire->glowId, -1);
    EXPECT_EQ(Find<FireGlow>(fire->glowId), nullptr);
    EXPECT_EQ(sparks->enabled, 0);
    EXPECT_EQ(gFireSoundOwner, nullptr) << "a dark fire does not keep the crackle";
    std::vector<int32_t> frozen;
    for (const FireSpark& s : sparks->sparks) {
        frozen.push_back(s.active ? s.y : 0);
    }
    // Twenty frames is more than twice the longest flight of 9, so a spark that was not frozen
    // would have moved or ended.
    Harness_StepFrames(20);
    for (int i = 0; i < FireSparks::kSparks; ++i) {
        EXPECT_EQ(sparks->sparks[i].active ? sparks->sparks[i].y : 0, frozen[size_t(i)]);
    }
    // Lit again: the crackle comes back.
    SwitchTable_Set(kSwitch, 1);
    Harness_StepFrames(2);
    EXPECT_EQ(gFireSoundOwner, fire);
    // One key-on from the first lighting and one from this.
    EXPECT_EQ(KeyOns(59), 2);
}

TEST_F(FireTest, TwoFiresShareOneCrackleAndHandItOver)
{
    const auto placed = Level({{0, 200, 740, 200}}, {FireAt(60, 100, kSwitch), FireAt(200, 100, kSwitch)});
    auto* a = Make<Fire>(MapRecordType::Fire, placed, 0);
    auto* b = Make<Fire>(MapRecordType::Fire, placed, 1);
    ASSERT_TRUE(a && b);
    SwitchTable_Set(kSwitch, 1);
    Harness_StepFrames(30);
    // Both fires have burned for 30 frames, yet only the owner has started the sound.
    EXPECT_EQ(KeyOns(59), 1);
    ASSERT_NE(gFireSoundOwner, nullptr);
    gFireSoundOwner->SilenceSounds();
    EXPECT_EQ(gFireSoundOwner, nullptr);
    Harness_StepFrames(1);
    EXPECT_EQ(KeyOns(59), 2) << "a burning fire takes the free crackle on its next update";
    // A camera change removes the owner with its glow and sparks; the other fire takes the crackle over.
    Fire* owner = gFireSoundOwner;
    // Which fire took the crackle is left open, so the test finds the owner at run time and treats
    // the remaining one as the other.
    ASSERT_NE(owner, nullptr);
    Fire* other = owner == a ? b : a;
    // Saved now, because the owner's fields may not be read once it has been removed.
    const int32_t glowId = owner->glowId, sparksId = owner->sparksId;
    owner->OnCameraChange();
    Harness_StepFrames(2);
    for (GameObject* o : Harness_Objects()) {
        EXPECT_NE(o, owner);
        EXPECT_NE(o->id, glowId);
        EXPECT_NE(o->id, sparksId);
    }
    // The crackle must pass to the survivor, whose own glow and sparks are untouched by the
    // owner's removal.
    EXPECT_EQ(gFireSoundOwner, other);
    EXPECT_EQ(KeyOns(59), 3);
    EXPECT_NE(Find<FireGlow>(other->glowId), nullptr);
    EXPECT_NE(Find<FireSparks>(other->sparksId), nullptr);
}

TEST_F(FireTest, AFireOutsideTheCameraDiesWithItsCompanionsAndHalfScaleHalvesTheOffsets)
{
    const auto placed = Level({{0, 200, 740, 200}}, {FireAt(600, 100, kSwitch), FireAt(100, 100, kSwitch, 1)});
    SwitchTable_Set(kSwitch, 1);
    auto* far = Make<Fire>(MapRecordType::Fire, placed, 0);
    auto* half = Make<Fire>(MapRecordType::Fire, placed, 1);
    ASSERT_TRUE(far && half);
    // Read while the fire is still alive; it is made normally at x 600 and removed by the steps
    // below.
    const int32_t farSparks = far->sparksId;
    EXPECT_EQ(half->scale, 0x8000);
    // Half of 12 is 6 units and half of 15 is 7.5, which 15 * 0x8000 writes without losing the
    // half.
    EXPECT_EQ(half->x, (100 << 16) + 6 * 0x10000);
    EXPECT_EQ(half->y, (100 << 16) + 15 * 0x8000);
    Harness_StepFrames(3);
    for (GameObject* o : Harness_Objects()) {
        EXPECT_NE(o, far);
        EXPECT_NE(o->id, farSparks);
    }
    auto* glow = Find<FireGlow>(half->glowId);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->scale, 0x8000);
}

TEST_F(FireTest, TheFlareShowsWithItsSwitchAndTheGreenKindIgnoresShadows)
{
    const auto placed = Level({{0, 200, 740, 200}}, {FlareAt(100, 100, kSwitch, 0), FlareAt(150, 100, kSwitch, 1),
                                                     FlareAt(200, 100, kOtherSwitch, 0)});
    // Set before the flares are made, since the third one must already show when its constructor
    // has run.
    SwitchTable_Set(kOtherSwitch, 1);
    auto* flame = Make<SwitchFlare>(MapRecordType::SwitchFlare, placed, 0);
    auto* green = Make<SwitchFlare>(MapRecordType::SwitchFlare, placed, 1);
    auto* lit = Make<SwitchFlare>(MapRecordType::SwitchFlare, placed, 2);
    ASSERT_TRUE(flame && green && lit);
    EXPECT_TRUE(Shown(lit)) << "shown from the start when its switch is on";
    EXPECT_FALSE(Shown(flame));
    // The flare is drawn at half scale, but unlike a half-scale fire its offsets stay whole: 100 +
    // 12 and 100 + 15.
    EXPECT_EQ(flame->x, 112 << 16);
    EXPECT_EQ(flame->y, 115 << 16);
    EXPECT_EQ(flame->scale, 0x8000);
    EXPECT_TRUE(flame->renderFlags & kRenderTintByShadowZones);
    EXPECT_FALSE(green->renderFlags & kRenderTintByShadowZones);
    EXPECT_EQ(green->anim.blendMode, 1);
    EXPECT_FALSE(green->anim.flags & AnimFlag::RawTexture);
    EXPECT_EQ((std::array<int16_t, 3>{green->red, green->green, green->blue}), (std::array<int16_t, 3>{0, 255, 32}));
    SwitchTable_Set(kSwitch, 1);
    Harness_StepFrames(1);
    EXPECT_TRUE(Shown(flame) && Shown(green));
    SwitchTable_Set(kSwitch, 0);
    Harness_StepFrames(1);
    EXPECT_FALSE(Shown(flame) || Shown(green));
    // Its own switch is still on, so turning off kSwitch must not reach it.
    EXPECT_TRUE(Shown(lit));
}

} // namespace

} // namespace fire_test
