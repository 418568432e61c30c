// The object factories: the files each type queues, the marks of create mode, and the factories that decide.
#include "engine/world/MapRecordFactory.h"
#include "creatures/grel/Grel.h"
#include "engine/state/QuikSave.h"
#include "effects/Bird.h"
#include "mechanisms/Door.h"
#include "mechanisms/Lift.h"
#include "tests/engine/MapFixture.h"
#include "tests/harness/GuardKit.h"
#include "tools/datakit/AnimWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace map_record_factory_test {

namespace {

constexpr uint32_t kAnimType = ResourceType_Make("Anim");

// A record of the type with fields from offset 16, in memory.
std::vector<uint8_t> RecordBytes(MapRecordType type, std::vector<std::pair<uint32_t, uint16_t>> fields = {})
{
    std::vector<uint8_t> b(80, 0);
    StoreLE16(b.data() + 2, uint16_t(b.size()));
    StoreLE32(b.data() + 4, uint32_t(type));
    for (auto [offset, value] : fields) {
        StoreLE16(b.data() + offset, value);
    }
    return b;
}

std::set<std::string> QueuedFiles(MapRecordType type, int level, std::vector<std::pair<uint32_t, uint16_t>> fields = {})
{
    gMapManager.level = int16_t(level);
    std::vector<uint8_t> bytes = RecordBytes(type, std::move(fields));
    Factory_EnableRequestLog(true);
    gMapRecordFactories.slots[uint32_t(type)](MapRecord(bytes.data(), uint32_t(bytes.size())), nullptr, 0,
                                              FactoryMode::LoadAsync);
    std::set<std::string> files;
    for (int i = 0; i < Factory_RequestLogCount(); ++i) {
        files.insert(Factory_RequestLogAt(i).file);
    }
    Factory_EnableRequestLog(false);
    return files;
}

TEST(MapRecordFactoryTest, LoadModeQueuesEachClassesFiles)
{
    struct Case
    {
        const char* name;
        MapRecordType type;
        int level;
        std::vector<std::pair<uint32_t, uint16_t>> fields;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    } cases[] = {
        {"guard", MapRecordType::Grel, 1, {}, {"GRLSLEEP.BAN", "GREL.BND", "GRELZ.BND"}, {}},
        {"guard with 0x40 and 0x4", MapRecordType::Grel, 1, {{72, 0x44}}, {"GREL.BND", "GRELZ.BND"}, {"GRLSLEEP.BAN"}},
        {"guard with 0x1C", MapRecordType::Grel, 1, {{72, 0x1C}}, {"GREL.BND"}, {"GRELZ.BND"}},
        {"activator flags at +18", MapRecordType::GrelActivator, 1, {{18, 0x40}}, {"GREL.BND"}, {"GRLSLEEP.BAN"}},
        {"falling rock on level 8",
         MapRecordType::FallingRock,
         8,
         {},
         {"FALLBONZ.BAN", "EXPLO2.BAN"},
         {"FALLROCK.BAN"}},
        {"falling rock elsewhere", MapRecordType::FallingRock, 1, {}, {"FALLROCK.BAN"}, {"FALLBONZ.BAN", "EXPLO2.BAN"}},
        {"door on level 1", MapRecordType::Door, 1, {}, {"KIVDOOR.BAN", "DOOR.BAN"}, {}},
        {"door on level 9", MapRecordType::Door, 9, {}, {"BRDOOR.BAN"}, {"DOOR.BAN"}},
        {"door on level 3", MapRecordType::Door, 3, {}, {"SVZDOOR.BAN"}, {}},
        {"lift on level 2", MapRecordType::LiftStop, 2, {}, {"CINROPE.BAN", "NELIFT.BND"}, {"ROPES.BAN"}},
        {"lift on level 9", MapRecordType::LiftStop, 9, {}, {"ROPES.BAN", "BRLIFT.BND"}, {}},
        {"timed bomb without blow files",
         MapRecordType::TimedBomb,
         1,
         {{24, 3}},
         {"BOMB.BND", "EXPLODE.BND"},
         {"KIVBLOW.BAN", "DOGBLOW.BAN"}},
        {"land mine flags at +22", MapRecordType::LandMine, 1, {{22, 1}}, {"DOGBLOW.BAN", "MINE.BND"}, {"KIVBLOW.BAN"}},
        {"worker of kind 1", MapRecordType::Tessuk, 1, {{18, 1}}, {"TSKSCRUB.BAN"}, {"TSKCHSL.BAN"}},
        {"worker of kind 0", MapRecordType::Tessuk, 1, {}, {"TSKCHSL.BAN"}, {"TSKSCRUB.BAN"}},
        {"vault trap door", MapRecordType::TrapDoor, 4, {}, {"VLTSTRAP.BAN"}, {"TRAPDOOR.BAN"}},
        {"glow lamp kind 4", MapRecordType::GlowLamp, 1, {{16, 4}}, {"HUBLIGHT.BAN", "HUBRED.BAN"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::set<std::string> files = QueuedFiles(c.type, c.level, c.fields);
        for (const char* f : c.present) {
            EXPECT_TRUE(files.count(f)) << f;
        }
        for (const char* f : c.absent) {
            EXPECT_FALSE(files.count(f)) << f;
        }
    }
    // Markers queue nothing.
    for (MapRecordType marker : {MapRecordType::MapExit, MapRecordType::Checkpoint, MapRecordType::CoverZone}) {
        EXPECT_TRUE(QueuedFiles(marker, 1).empty());
    }
    // Types past the table have no factory.
    EXPECT_EQ(gMapRecordFactories.slots[112], nullptr);
    EXPECT_EQ(gMapRecordFactories.slots[255], nullptr);
}

class FactoryWalkTest : public MapFixture
{
protected:
    void Describe(std::vector<PathDescription>* mi, std::vector<PathDescription>* ne) override
    {
        MapFixture::Describe(mi, ne);
        PathDescription& p = (*mi)[1];
        auto add = [&p](PathRecordDesc r, int cx, int cy) {
            r.cellX = cx;
            r.cellY = cy;
            p.records.push_back(r);
        };
        // Camera 3 (2,0): a lift stop where the lift stands, another stop of the same lift, a portal whose
        // switch is 30, and an activator before the guard it wakes.
        PathRecordDesc stands = PathRecord_Plain(MapRecordType::LiftStop, MapRect{800, 20, 830, 40}).U16(16, 5);
        stands.state = 2;
        add(stands, 2, 0);
        add(PathRecord_Plain(MapRecordType::LiftStop, MapRect{800, 120, 830, 140}).U16(16, 5), 2, 0);
        add(PathRecord_Plain(MapRecordType::BirdPortal, MapRect{900, 20, 920, 40}).U16(32, 30), 2, 0);
        add(PathRecord_Plain(MapRecordType::GrelActivator, MapRect{970, 20, 980, 40}).U16(16, 9), 2, 0);
        add(PathRecord_Plain(MapRecordType::Grel, MapRect{950, 20, 960, 40}).U16(56, 9), 2, 0);
        // Three birds standing together, and a record asking for a flock far larger than any camera holds.
        add(PathRecord_Plain(MapRecordType::Bird, MapRect{1000, 50, 1010, 60}).U16(16, 3).U16(18, 1), 2, 0);
        add(PathRecord_Plain(MapRecordType::Bird, MapRect{1010, 50, 1020, 60}).U16(16, 30000), 2, 0);
        // A bird standing at the bottom of the coordinate range, far out of any path.
        add(PathRecord_Plain(MapRecordType::Bird, MapRect{1020, 32760, 1030, 32766}).U16(16, 1).U16(18, 1), 2, 0);
    }
    MapRecord Find(MapRecordType type, int nth = 0)
    {
        for (MapRecord r = gPathData->FirstRecordOfCell(2, 0); r; r = gPathData->NextRecord(r)) {
            if (r.type() == type && nth-- == 0) {
                return r;
            }
        }
        return nullptr;
    }
};

// 'Anim' 60 with the birds' perched and flying sets, resident as the hero's start-up leaves it.
void PutBirdArt()
{
    AnimWriter w;
    ASSERT_TRUE(w.ReserveSet(5580, 1));
    ASSERT_TRUE(w.ReserveSet(5516, 1));
    AnimWriterFrame frame;
    // 16-bit pixels: the birds need no palette slots.
    frame.image =
        w.AddImage(0, 8, 4, 16, FrameCompression::Raw, std::vector<uint8_t>(FrameCodec_RowBytes(8, 16) * 4, 0x7F));
    frame.points = {{-4, -4}, {-4, -4}, {4, 0}};
    ASSERT_TRUE(w.AddSet(5580, 1, 0, true, {frame}));
    ASSERT_TRUE(w.AddSet(5516, 1, 0, true, {frame}));
    ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Anim"), 60, uint32_t(w.Bytes().size()));
    ASSERT_NE(h, nullptr);
    std::memcpy(ResourceHeap_Data(h), w.Bytes().data(), w.Bytes().size());
}

// The lift's platform and wheels, resident as the level's lift bundle leaves them.
void PutLiftArt()
{
    for (const auto& [id, sets] : {std::pair<uint32_t, std::vector<uint32_t>>{1032, {1936}}, {1001, {4760, 4784}}}) {
        AnimWriter w;
        for (uint32_t set : sets) {
            ASSERT_TRUE(w.ReserveSet(set, 1));
        }
        AnimWriterFrame frame;
        frame.image =
            w.AddImage(0, 8, 4, 16, FrameCompression::Raw, std::vector<uint8_t>(FrameCodec_RowBytes(8, 16) * 4, 0x7F));
        frame.points = {{-4, 0}, {-4, 0}, {4, 4}};
        for (uint32_t set : sets) {
            ASSERT_TRUE(w.AddSet(set, 1, 0, true, {frame}));
        }
        ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Anim"), id, uint32_t(w.Bytes().size()));
        ASSERT_NE(h, nullptr);
        std::memcpy(ResourceHeap_Data(h), w.Bytes().data(), w.Bytes().size());
    }
}

TEST_F(FactoryWalkTest, DecidingFactoriesOnACamera)
{
    // The guard's first animation, as its bundle leaves it resident.
    ASSERT_NE(GuardArt_MakeSlot(0), nullptr);
    PutBirdArt();
    PutLiftArt();
    gMapManager.Init(1, 2, 3, 0, 0, 0);
    // One lift for the two stops of lift 5.
    ASSERT_EQ(Live<Lift>().size(), 1u);
    EXPECT_EQ(Live<Lift>()[0]->liftId, 5);
    EXPECT_FALSE(Find(MapRecordType::LiftStop, 1).Has(MapRecordFlag::Created));
    // The portal's switch is off: its marks are cleared so that a later visit looks again.
    EXPECT_FALSE(Find(MapRecordType::BirdPortal).Has(MapRecordFlag::Created));
    // The activator woke the guard from the guard's own record.
    ASSERT_EQ(Live<Grel>().size(), 1u);
    EXPECT_EQ(Live<Grel>()[0]->recordId, gPathData->IdFromRecord(Find(MapRecordType::Grel)));
    EXPECT_TRUE(Find(MapRecordType::Grel).Has(MapRecordFlag::Done));
    // The activator itself is looked at again on every visit.
    EXPECT_FALSE(Find(MapRecordType::GrelActivator).Has(MapRecordFlag::Created));

    const std::vector<Bird*> birds = Live<Bird>();
    EXPECT_EQ(birds.size(), size_t(3 + kMaxBirdsPerRecord + 1));
    EXPECT_EQ(birds[0]->x, 1000 * 65536);
    EXPECT_EQ(birds.back()->x, 1020 * 65536);
    // A corner far out of any path is kept within reach: the bird stays in 16.16 range.
    EXPECT_EQ(birds.back()->y, (kMapRectReach + 10) * 65536);

    // A forced re-entry makes no second lift or guard.
    ASSERT_EQ(gMapManager.RequestChange(1, 2, 3, 0, 0, 1), 1);
    EndOfFrame();
    EXPECT_EQ(Live<Lift>().size(), 1u);
    EXPECT_EQ(Live<Grel>().size(), 1u);
}

TEST_F(FactoryWalkTest, LoadModesIgnoreMarksAndQueueForTheLoadingCamera)
{
    gMapManager.Init(1, 2, 1, 0, 0, 0);
    // Camera 1's door was made, so its record is marked; a load pass still queues the door's files.
    Factory_EnableRequestLog(true);
    PathData_CreateCameraObjects(gPathData, 0, 0, FactoryMode::LoadAsync, -1);
    bool door = false;
    for (int i = 0; i < Factory_RequestLogCount(); ++i) {
        door = door || std::string(Factory_RequestLogAt(i).file) == "KIVDOOR.BAN";
    }
    EXPECT_TRUE(door);
    Factory_EnableRequestLog(false);
    // The type filter: a pass for lift stops only queues nothing in this cell.
    Factory_EnableRequestLog(true);
    PathData_CreateCameraObjects(gPathData, 0, 0, FactoryMode::LoadAsync, int32_t(MapRecordType::LiftStop));
    EXPECT_EQ(Factory_RequestLogCount(), 0);
    Factory_EnableRequestLog(false);
    // A request made while a camera loads lands in that camera's list, with a reference.
    CameraRecord record;
    gLoadingCameraRecord = &record;
    Factory_QueueFile("MIP02C02.CAM", kBitsType, 202, FactoryMode::LoadWait, 0);
    gLoadingCameraRecord = nullptr;
    ASSERT_EQ(record.resources.count, 1);
    EXPECT_GE(ResourceHeap_GetHeader(static_cast<ResourceHandle>(record.resources.items[0]))->refCount, 1);
}

} // namespace

} // namespace map_record_factory_test
