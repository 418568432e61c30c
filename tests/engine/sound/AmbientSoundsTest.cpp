// The level ambience's starter and the off-screen creature sounds: kinds from records, slots per side.
#include "engine/sound/AmbientSounds.h"
#include "engine/sound/AmbienceStarter.h"
#include "engine/sound/AmbientCreatureSound.h"
#include "engine/world/MapManager.h"
#include "tests/engine/SoundRowsFixture.h"

namespace {

// Feeds hand-made creature records and plain side numbers to the ambient sound calls, then looks
// into the left, right and vertical slot arrays to see which kind was started. Side 3 fills the
// left array, 4 the right, and 1 and 2 the vertical one. A slot only holds an object, while the
// sound itself is a sequence row that slots of the same kind share. Slots, rows and the current
// ambience are globals, so teardown stops the creature sounds before the base fixture takes its
// own state down.
class AmbientSoundsTest : public SoundRowsFixture
{
protected:
    void TearDown() override
    {
        AmbientSounds_StopAll();
        SoundRowsFixture::TearDown();
    }
    // A creature record with one 16-bit field set.
    MapRecord Creature(MapRecordType type, uint32_t offset, int16_t value)
    {
        // The bytes stay in the member list because the returned record is built on a pointer to
        // them. Growing the outer list moves the inner vectors but keeps their buffers, so earlier
        // pointers hold.
        auto& r = records.emplace_back(36, 0);
        StoreLE16(r.data() + 2, 36);
        StoreLE32(r.data() + 4, uint32_t(type));
        // Offset 0 means that no field is set. It cannot clash with a real field, since the
        // record's length and type sit in its first eight bytes.
        if (offset) {
            StoreLE16(r.data() + offset, uint16_t(value));
        }
        return MapRecord(r.data(), uint32_t(r.size()));
    }
    std::vector<std::vector<uint8_t>> records;
};

TEST_F(AmbientSoundsTest, RecordsGiveTheirKind)
{
    struct Case
    {
        const char* name;
        MapRecordType type;
        uint32_t offset;
        int16_t value;
        int kind; // -1: no sound
    };
    const Case cases[] = {
        {"patrolling guard", MapRecordType::Grel, 18, 1, 1},
        {"sleeping guard", MapRecordType::Grel, 18, 2, 0},
        {"other guard", MapRecordType::Grel, 18, 3, -1},
        {"sleeping dog", MapRecordType::Brak, 20, 1, 3},
        {"chained dog", MapRecordType::Brak, 0, 0, 2},
        {"beast", MapRecordType::Skellion, 0, 0, 5},
        {"swarm by its first word", MapRecordType::Zubble, 20, 1, 4},
        {"swarm by its second word", MapRecordType::Zubble, 32, 1, 4},
        {"quiet swarm", MapRecordType::Zubble, 0, 0, -1},
        {"door", MapRecordType::Door, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmbientSounds_StartForRecord(3, Creature(c.type, c.offset, c.value));
        // Walking the whole array shows that the expected slot is filled and that no other is. A
        // kind of -1 equals no index, so there every slot must be empty.
        for (int k = 0; k < kAmbientSlotCount; ++k) {
            EXPECT_EQ(gAmbientSlotsLeft[k] != nullptr, k == c.kind) << k;
        }
        // Without this the slot of one case would still be filled when the next one is checked.
        AmbientSounds_StopAll();
    }
    // The Vorsk holds its slot and plays nothing.
    AmbientSounds_StartForRecord(4, Creature(MapRecordType::Vorsk, 0, 0));
    ASSERT_NE(gAmbientSlotsRight[6], nullptr);
    EXPECT_EQ(gAmbientSlotsRight[6]->row, -1);
}

TEST_F(AmbientSoundsTest, SidesShareRowsAndSlots)
{
    AmbientSounds_Start(3, 1);
    AmbientSounds_Start(4, 1);
    ASSERT_NE(gAmbientSlotsLeft[1], nullptr);
    ASSERT_NE(gAmbientSlotsRight[1], nullptr);
    EXPECT_TRUE(Sound_IsSequencePlaying(SeqId::Patrol));
    AmbientSounds_Stop(4, 1); // one holder stops the row for both
    EXPECT_FALSE(Sound_IsSequencePlaying(SeqId::Patrol));
    EXPECT_NE(gAmbientSlotsLeft[1], nullptr);

    AmbientSounds_Start(1, 0);
    // The object is remembered so that the second start can be seen to leave it in place, not
    // merely to leave the slot filled.
    AmbientCreatureSound* above = gAmbientSlotsVertical[0];
    AmbientSounds_Start(2, 0);
    EXPECT_EQ(gAmbientSlotsVertical[0], above) << "above and below share one slot";

    // Values outside 1 to 4 must change nothing: the start fills no array with kind 2, and the
    // stop leaves the left slot of kind 1 as it was.
    for (int16_t side : {0, 5, -1}) {
        SCOPED_TRACE(side);
        AmbientSounds_Start(side, 2);
        AmbientSounds_Stop(side, 1);
        EXPECT_EQ(gAmbientSlotsLeft[2], nullptr);
        EXPECT_EQ(gAmbientSlotsRight[2], nullptr);
        EXPECT_EQ(gAmbientSlotsVertical[2], nullptr);
        EXPECT_NE(gAmbientSlotsLeft[1], nullptr);
    }
    AmbientSounds_StopAll();
    EXPECT_FALSE(Sound_IsSequencePlaying(SeqId::Sleeping));
    for (int k = 0; k < kAmbientSlotCount; ++k) {
        EXPECT_EQ(gAmbientSlotsLeft[k], nullptr);
        EXPECT_EQ(gAmbientSlotsVertical[k], nullptr);
    }
}

TEST_F(AmbientSoundsTest, StarterPlaysTheLevelAmbienceOnceAndRemembersIt)
{
    struct Case
    {
        const char* name;
        int16_t level, path, camera, row;
        bool plays;
    };
    const Case cases[] = {
        {"a level camera", 1, 2, 3, SeqId::MinesAmbience, true},
        {"the start screen's camera 10", 0, 1, 10, SeqId::OptionsAmbience, false},
        {"no ambience", 1, 1, 1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sound_StopAllSequences();
        // A value that no case expects, so that the -1 read after construction must have been
        // written by the constructor.
        gCurrentAmbience = 7;
        gMapManager.level = c.level;
        gMapManager.path = c.path;
        gMapManager.camera = c.camera;
        // The starter works in two steps: its constructor clears the current ambience, and the
        // next frame records the row, plays it where allowed, and ends the starter.
        auto* starter = new AmbienceStarter(c.row);
        EXPECT_EQ(gCurrentAmbience, -1);
        Frame();
        EXPECT_FALSE(Harness_IsLive(starter));
        EXPECT_EQ(gCurrentAmbience, c.row);
        // The row is tested first so that -1 is not passed on as a row number.
        EXPECT_EQ(c.row >= 0 && Sound_IsSequencePlaying(c.row), c.plays);
    }
    // A resume starts what was only recorded.
    gCurrentAmbience = SeqId::OptionsAmbience;
    Sound_ResumeAmbience();
    EXPECT_TRUE(Sound_IsSequencePlaying(SeqId::OptionsAmbience));
    Sound_StopAmbience();
    EXPECT_FALSE(Sound_IsSequencePlaying(SeqId::OptionsAmbience));
}

TEST_F(AmbientSoundsTest, StopAllSilencesMusicAmbienceCreaturesAndObjects)
{
    struct Quiet : RecordingObject
    {
        using RecordingObject::RecordingObject;
        void SilenceSounds() override { ++silenced; }
        int silenced = 0;
    };
    auto* live = new Quiet(nullptr, "live");
    auto* dead = new Quiet(nullptr, "dead");
    // An object already marked dead must be passed over, which its count of 0 shows below.
    dead->flags |= ObjectFlag::Dead;
    gMapManager.level = 1;
    Music_Enable(1);
    gCurrentAmbience = SeqId::MinesAmbience;
    Sound_ResumeAmbience();
    AmbientSounds_Start(3, 5);
    Sound_PlaySequence(SeqId::Gun, 1, 0);

    Sound_StopAll();
    EXPECT_EQ(gMusicController->musicFlags & MusicFlag::Enabled, 0);
    EXPECT_EQ(gAmbientSlotsLeft[5], nullptr);
    EXPECT_EQ(gOpenSequenceCount, 0);
    for (int16_t row : {SeqId::MinesAmbience, SeqId::SkellionPant, SeqId::Gun}) {
        EXPECT_FALSE(Sound_IsSequencePlaying(row)) << row;
    }
    EXPECT_EQ(live->silenced, 1);
    EXPECT_EQ(dead->silenced, 0);

    // Neither the music nor the ambience row is set again here, so the resume has to work from
    // what was left behind by the stop.
    Sound_ResumeAll();
    EXPECT_TRUE(gMusicController->musicFlags & MusicFlag::Enabled);
    EXPECT_TRUE(Sound_IsSequencePlaying(SeqId::MinesAmbience));
}

} // namespace
