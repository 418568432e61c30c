// The program on the sample mines, headless, under scripted keys: a quick save and load every tenth frame for
// 3,000 frames with the hero, the guard, the workers and the welcomer about; after every load the counters, the
// switches and the creatures are those of the save. Each record of such a save, cut short or given another
// type, is refused by its restore function with nothing changed.
#include "POS/SYS.h"
#include "engine/core/Engine.h"
#include "engine/core/Shell.h"
#include "engine/core/SwitchTable.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndMenu.h"
#include "hero/Kiv.h"
#include "platform/host/headless.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tools/mksample/SampleBombs.h"
#include "tools/mksample/SampleGeometry.h"
#include "tests/harness/SampleWorldCache.h"
#include "tools/mksample/SampleWorld.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Switches nothing in the mines uses, set by the soak to values the save must keep.
constexpr int16_t kSoakSwitches[] = {200, 201, 202};

struct World
{
    int16_t rescued = 0;
    int16_t killed = 0;
    int16_t tallyArea = 0;
    std::array<uint8_t, kSwitchCount> switches{};
    std::map<uint16_t, int> creatures;                      // live ones by type
    std::map<std::pair<uint16_t, int32_t>, int> fromRecords; // live ones by type and the record they came from

    static World Now()
    {
        World w;
        w.rescued = gTessuksRescued;
        w.killed = gTessuksKilled;
        w.tallyArea = gTallyArea;
        std::memcpy(w.switches.data(), gSwitches, kSwitchCount);
        for (ObjectType t : {ObjectType::Kiv, ObjectType::Grel, ObjectType::Tessuk, ObjectType::Welcomer}) {
            int n = 0;
            for (GameObject* o : Harness_ObjectsOfType(t)) {
                if (!o->Has(ObjectFlag::Dead)) {
                    ++n;
                    ++w.fromRecords[{o->type, o->originalId}];
                }
            }
            w.creatures[uint16_t(t)] = n;
        }
        return w;
    }
};

class SaveLoadSoakTest : public ::testing::Test
{
protected:
    // The sample world is written once for the suite.
    static void SetUpTestSuite()
    {
        dir_ = std::filesystem::temp_directory_path() / ("kiv_soak_" + std::to_string(::getpid()));
        std::string error;
        written_ = SampleWorldCache_Fill(dir_, &error);
        writeError_ = error;
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void SetUp() override
    {
        ASSERT_TRUE(written_) << writeError_;
        std::filesystem::current_path(dir_);
        host_.SetKeepFrames(1);
        Host_Set(&host_);
        static char commandLine[] = "";
        SYS_Init(0);
        shellUp_ = true;
        std::string error;
        ASSERT_TRUE(Harness_StartShell(commandLine, &error)) << error;
        SYS_SetExitCallback(Shell_OnExit);
        SYS_SetWindowHook(Shell_WindowProc);
        MapManager_Reset();
        ObjectIds_StaticInit();
        ASSERT_TRUE(Engine_Startup());
        engineUp_ = true;
        RunFrames(5);
        for (GameObject* o : Harness_Objects()) {
            if (auto* menu = dynamic_cast<FrontEndMenu*>(o)) {
                menu->KillStar();
                menu->flags |= ObjectFlag::Dead;
            }
        }
        ASSERT_EQ(gMapManager.RequestChange(1, 1, sample::kMinesFirstCamera, 0, 0, 0), 1);
        RunFrames(90);
        ASSERT_NE(Kiv_Get(), nullptr);
    }
    void TearDown() override
    {
        if (engineUp_) {
            Engine_DeleteAllObjects();
            Engine_Shutdown();
        }
        if (shellUp_) {
            Harness_EndShell();
        }
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        Host_Set(nullptr);
    }
    void RunFrames(int n)
    {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(Engine_RunFrame());
        }
    }
    // Keys down and up at frames from now on (shown frames), walking the hero about the mines.
    void QueueKeys(int frames)
    {
        const uint32_t base = uint32_t(host_.FrameCount());
        struct Step
        {
            int at, length;
            uint32_t key;
        };
        static constexpr Step kRound[] = {
            {10, 120, VK_RIGHT}, {60, 40, VK_SHIFT}, {140, 6, VK_SPACE}, {170, 80, VK_LEFT},
            {260, 10, VK_UP},    {290, 90, VK_RIGHT}, {300, 30, VK_SHIFT}, {400, 8, VK_DOWN},
            {420, 60, VK_LEFT},  {500, 6, VK_SPACE}, {520, 40, VK_RIGHT},
        };
        for (int round = 0; round * 600 < frames; ++round) {
            for (const Step& s : kRound) {
                const uint32_t at = base + uint32_t(round * 600 + s.at);
                host_.KeyDown(s.key, HeadlessWhen::AtFrame(at));
                host_.KeyUp(s.key, HeadlessWhen::AtFrame(at + uint32_t(s.length)));
            }
        }
    }
    // Runs frames until the load's change of place is done.
    void FinishLoad()
    {
        for (int f = 0; f < 30 && (gMapManager.pending || gMapManager.pendingObjectRecords); ++f) {
            RunFrames(1);
        }
        ASSERT_EQ(gMapManager.pending, 0);
    }

    HeadlessHost host_;
    static inline std::filesystem::path dir_;
    static inline bool written_ = false;
    static inline std::string writeError_;
    bool shellUp_ = false;
    bool engineUp_ = false;
};

TEST_F(SaveLoadSoakTest, SaveAndLoadEveryTenthFrameKeepsCountersSwitchesAndCreatures)
{
    constexpr int kFrames = 3000;
    // The guard's shots knock the hero about without ending the run; the save keeps the flag.
    gHeroInvulnerable = 1;
    QueueKeys(kFrames);
    int loads = 0, refused = 0;
    std::map<uint16_t, int> seen; // loads at which each creature type was there
    for (int frame = 0; frame < kFrames; ++frame) {
        RunFrames(1);
        if (HasFatalFailure()) {
            return;
        }
        if (frame % 10 != 9) {
            continue;
        }
        // Counters the save must carry, changed on the way.
        gTessuksRescued = int16_t(frame / 100);
        gTessuksKilled = int16_t(frame / 250);
        for (int16_t s : kSoakSwitches) {
            SwitchTable_Set(s, int16_t((frame / 10 + s) & 0x7F));
        }
        const World before = World::Now();
        if (!QuikSave_Save()) {
            ++refused;
            continue; // the hero is dying: no save now
        }
        // Whatever happens between the save and the load is undone by it.
        gTessuksRescued = 99;
        gTessuksKilled = 77;
        for (int16_t s : kSoakSwitches) {
            SwitchTable_Set(s, 0);
        }
        ASSERT_TRUE(QuikSave_Load()) << "frame " << frame;
        FinishLoad();
        ++loads;
        const World after = World::Now();
        SCOPED_TRACE(testing::Message() << "load at frame " << frame);
        EXPECT_EQ(after.rescued, before.rescued);
        EXPECT_EQ(after.killed, before.killed);
        EXPECT_EQ(after.tallyArea, before.tallyArea);
        EXPECT_EQ(after.switches, before.switches);
        // Every creature saved comes back once; a load, being a change of place, may also make a creature
        // whose record had let it go.
        for (const auto& [key, n] : before.fromRecords) {
            EXPECT_EQ(after.fromRecords.count(key) ? after.fromRecords.at(key) : 0, n)
                << "type " << key.first << " of record " << key.second;
        }
        for (const auto& [key, n] : after.fromRecords) {
            EXPECT_EQ(n, 1) << "type " << key.first << " of record " << key.second << " made twice";
        }
        EXPECT_EQ(after.creatures.at(uint16_t(ObjectType::Kiv)), 1);
        for (const auto& [type, n] : after.creatures) {
            seen[type] += n > 0 ? 1 : 0;
        }
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_GE(loads, 200) << "most tenth frames saved and loaded (" << refused << " saves refused)";
    EXPECT_GT(seen[uint16_t(ObjectType::Kiv)], 0);
    EXPECT_GT(seen[uint16_t(ObjectType::Grel)], 0);
    EXPECT_GT(seen[uint16_t(ObjectType::Tessuk)], 0);
}

TEST_F(SaveLoadSoakTest, EachRestoreRefusesItsRecordCutShortOrOfAnotherType)
{
    // Saved where the greeter robot patrols, the hero standing out of its sight.
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    hero->x = (sample::kFieldPatternMineX - 100) << 16;
    hero->y = (sample::kFieldFloorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->SetMotionFall();
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(sample::kFieldPath), 3, 0, 0, 0), 1);
    RunFrames(60);
    ASSERT_EQ(gMapManager.path, sample::kFieldPath);
    ASSERT_TRUE(QuikSave_Save());
    // The records of the save, by type.
    std::map<uint16_t, std::vector<uint8_t>> records;
    for (size_t at = kQuikSaveObjectsOffset; at + 4 <= kQuikSaveBlockSize;) {
        uint32_t word = 0;
        std::memcpy(&word, gQuikSaveBlock + at, 4);
        if (word == 0) {
            break;
        }
        const uint16_t type = uint16_t(gQuikSaveBlock[at] | (gQuikSaveBlock[at + 1] << 8));
        ASSERT_LT(type, kObjectTypeCount);
        const uint16_t size = gQuikSaveRestoreTable[type].recordSize;
        ASSERT_GT(size, 0);
        records.emplace(type, std::vector<uint8_t>(gQuikSaveBlock + at, gQuikSaveBlock + at + size));
        at += size;
    }
    for (ObjectType t : {ObjectType::Kiv, ObjectType::Welcomer}) {
        EXPECT_TRUE(records.count(uint16_t(t))) << "the save holds a record of type " << int(t);
    }
    for (auto& [type, record] : records) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        const QuikSaveRestoreFn restore = gQuikSaveRestoreTable[type].restore;
        ASSERT_NE(restore, nullptr);
        const World before = World::Now();
        const size_t objects = Harness_Objects().size();
        restore(record.data(), record.size() - 1);
        std::vector<uint8_t> other = record;
        const uint16_t wrong = uint16_t(type == uint16_t(ObjectType::Kiv) ? ObjectType::Welcomer : ObjectType::Kiv);
        other[0] = uint8_t(wrong & 0xFF);
        other[1] = uint8_t(wrong >> 8);
        restore(other.data(), other.size());
        EXPECT_EQ(Harness_Objects().size(), objects) << "nothing made";
        const World after = World::Now();
        EXPECT_EQ(after.rescued, before.rescued);
        EXPECT_EQ(after.killed, before.killed);
        EXPECT_EQ(after.switches, before.switches);
        EXPECT_EQ(after.creatures, before.creatures);
    }
}

} // namespace
