// The sample world's art as its places ask for it: every file that a placed record's factory queues is in its
// level's archive and holds the resources asked for, and every frame set the objects of each camera ask for
// holds frames. Today's gaps are listed below, each with the issue that fills it.
#include "engine/core/Engine.h"
#include "engine/render/SpriteAnim.h"
#include "engine/resources/LvlArchive.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"
#include "engine/world/MapRecordFactory.h"
#include "engine/world/PathData.h"
#include "tests/harness/SampleProgramTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");

std::string TypeText(uint32_t type)
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        s += char(type >> (8 * i));
    }
    return s;
}

// The resources of a resource file, by (type, id).
using Contents = std::set<std::pair<uint32_t, uint32_t>>;

Contents ChunksOf(const std::vector<uint8_t>& bytes)
{
    Contents out;
    size_t at = 0;
    while (at + sizeof(ResourceHeader) <= bytes.size()) {
        ResourceHeader h;
        std::memcpy(&h, bytes.data() + at, sizeof h);
        if (h.type == ResourceType_Make("End!") || h.size < sizeof h || h.size > bytes.size() - at) {
            break;
        }
        out.insert({h.type, h.id});
        at += h.size;
    }
    return out;
}

// A level archive as the check sees it: every file it lists, with its resources.
using Archive = std::map<std::string, Contents>;

std::vector<uint8_t> ReadFile(const char* name)
{
    LvlFileEntry entry;
    if (!gLvlArchive.Find(name, &entry)) {
        return {};
    }
    std::vector<uint8_t> bytes(size_t(entry.sectorCount) * 2048 + 2048);
    if (!gLvlArchive.ReadFile(&entry, bytes.data())) {
        return {};
    }
    bytes.resize(entry.byteSize);
    return bytes;
}

struct PlacedRecord
{
    int level, path, camera;
    uint32_t type;
    std::vector<uint8_t> bytes;
};

std::string Where(const PlacedRecord& r)
{
    return "level " + std::to_string(r.level) + " path " + std::to_string(r.path) + " camera " +
           std::to_string(r.camera) + " type " + std::to_string(r.type);
}

// What one record's factory queues that the archive lacks: "<where>: FILE not in the archive" or
// "<where>: FILE has no Anim 319".
std::set<std::string> MissingFiles(const PlacedRecord& r, const Archive& archive)
{
    std::set<std::string> out;
    const MapRecordFactory factory = gMapRecordFactories.slots[r.type & 0xFF];
    if (!factory) {
        out.insert(Where(r) + ": no factory");
        return out;
    }
    const LevelInfo& info = kLevelInfo[r.level];
    const PathEntry* entry = LevelInfo_GetPathEntry(r.level, r.path);
    gMapManager.level = int16_t(r.level);
    gMapManager.areaId = entry ? entry->areaId : 0;
    std::vector<uint8_t> bytes = r.bytes;
    Factory_EnableRequestLog(true);
    factory(MapRecord(bytes.data(), uint32_t(bytes.size())), nullptr, 0, FactoryMode::LoadAsync);
    for (int i = 0; i < Factory_RequestLogCount(); ++i) {
        const FactoryRequestLog q = Factory_RequestLogAt(i);
        const auto file = archive.find(q.file);
        if (file == archive.end()) {
            out.insert(Where(r) + ": " + q.file + " not in " + info.archives[0].name);
        } else if (!file->second.count({q.type, q.id})) {
            out.insert(Where(r) + ": " + q.file + " has no " + TypeText(q.type) + " " + std::to_string(q.id));
        }
    }
    Factory_EnableRequestLog(false);
    if (gResourceLoader) {
        gResourceLoader->CancelAll();
    }
    return out;
}

// Today's gaps, by level, record type and what is missing (the failure names each record's path and camera),
// with the issue that fills each: none.
const std::map<std::string, int> kMissingFilesToday = {};

// Frame sets asked for in a camera that hold no frames: "<where>: type T asks Anim A set S" (object type T;
// A 0: no 'Anim' found at all). None today.
const std::map<std::string, int> kMissingSetsToday = {};

// A finding without its path and camera, as the list of today's gaps keys it.
std::string LevelKey(const std::string& finding)
{
    const size_t path = finding.find(" path ");
    const size_t type = finding.find(" type ");
    return path != std::string::npos && type != std::string::npos && path < type
               ? finding.substr(0, path) + finding.substr(type)
               : finding;
}

class SampleArtPresentTest : public SampleProgramTest
{
protected:
    SampleArtPresentTest() : SampleProgramTest("artpresent") {}

    struct Level
    {
        int level;
        Archive archive;
        std::vector<PlacedRecord> records;
        std::vector<std::pair<int, int>> cameras; // path, camera
    };

    // Every level whose archive the sample world writes: its files and its placed records, cell by cell.
    std::vector<Level> ReadWorld()
    {
        std::vector<Level> levels;
        for (int level = 0; level < kLevelCount; ++level) {
            const LevelInfo& info = kLevelInfo[level];
            char file[64];
            LvlArchive_FileName(info.archives[0].name, file, sizeof file);
            if (!std::filesystem::exists(dir_ / file)) {
                continue;
            }
            gLvlArchive.Close();
            if (!gLvlArchive.Open(info.archives[0].name)) {
                ADD_FAILURE() << file << " does not open";
                continue;
            }
            Level l;
            l.level = level;
            // The directory as LvlArchive::Find reads it: a count, then the entries.
            const uint8_t* directory = ResourceHeap_Data(gLvlArchive.directory);
            const uint32_t count = LoadLE32(directory);
            std::vector<std::string> names;
            for (uint32_t i = 0; i < count && i < kLvlMaxEntries; ++i) {
                LvlFileEntry entry;
                if (!LvlArchive_ReadEntry(directory + (kLvlEntriesOffset - kResourceHeaderSize),
                                          kLvlDirectorySize - kLvlEntriesOffset, i, &entry)) {
                    break;
                }
                names.push_back(entry.name);
            }
            // The factories queue resource files; cameras, movies and sounds are not read.
            for (const std::string& name : names) {
                const bool resources = name.ends_with(".BAN") || name.ends_with(".BND") || name.ends_with(".FNT");
                l.archive[name] = resources ? ChunksOf(ReadFile(name.c_str())) : Contents{};
            }
            const std::vector<uint8_t> bundle = ReadFile(info.pathBundle);
            for (int path = 1; path <= info.pathCount; ++path) {
                const PathEntry* entry = LevelInfo_GetPathEntry(level, path);
                std::vector<uint8_t> data = PathBytes(bundle, uint32_t(path));
                PathData pathData;
                if (!entry || data.empty() || !pathData.Bind(entry->pathInfo, level, path, 1, data.data(), data.size())) {
                    continue;
                }
                for (int cy = 0; cy < pathData.gridHeight; ++cy) {
                    for (int cx = 0; cx < pathData.gridWidth; ++cx) {
                        const int camera = pathData.CameraOfCell(cx, cy);
                        if (camera >= 0) {
                            l.cameras.push_back({path, camera});
                        }
                        for (MapRecord r = pathData.FirstRecordOfCell(cx, cy); r; r = pathData.NextRecord(r)) {
                            l.records.push_back(PlacedRecord{level, path, camera, uint32_t(r.type()),
                                                             std::vector<uint8_t>(r.Bytes(), r.Bytes() + r.Size())});
                        }
                    }
                }
            }
            levels.push_back(std::move(l));
        }
        gLvlArchive.Close();
        return levels;
    }

    // One 'Path' resource of the bundle, without its header.
    static std::vector<uint8_t> PathBytes(const std::vector<uint8_t>& bundle, uint32_t id)
    {
        size_t at = 0;
        while (at + sizeof(ResourceHeader) <= bundle.size()) {
            ResourceHeader h;
            std::memcpy(&h, bundle.data() + at, sizeof h);
            if (h.size < sizeof h || h.size > bundle.size() - at) {
                break;
            }
            if (h.type == kResourceTypePath && h.id == id) {
                return std::vector<uint8_t>(bundle.begin() + long(at + sizeof h), bundle.begin() + long(at + h.size));
            }
            at += h.size;
        }
        return {};
    }

    void TearDown() override
    {
        gMapManager.level = savedLevel_;
        gMapManager.areaId = savedArea_;
        SampleProgramTest::TearDown();
    }

    int16_t savedLevel_ = gMapManager.level;
    int16_t savedArea_ = gMapManager.areaId;
};

template <class Found> void ExpectExactly(const Found& found, const std::map<std::string, int>& today)
{
    for (const std::string& f : found) {
        EXPECT_TRUE(today.count(f)) << f;
    }
    for (const auto& [entry, issue] : today) {
        EXPECT_TRUE(found.count(entry)) << entry << " is mended: take it off the list (issue " << issue << ")";
    }
}

TEST_F(SampleArtPresentTest, EveryFileAPlacedRecordQueuesIsInItsArchive)
{
    const std::vector<Level> levels = ReadWorld();
    ASSERT_FALSE(levels.empty());
    std::set<std::string> missing;
    size_t records = 0;
    for (const Level& l : levels) {
        for (const PlacedRecord& r : l.records) {
            ++records;
            for (const std::string& m : MissingFiles(r, l.archive)) {
                missing.insert(m);
            }
        }
    }
    EXPECT_GT(records, 50u);
    std::set<std::string> keys;
    for (const std::string& m : missing) {
        keys.insert(LevelKey(m));
        EXPECT_TRUE(kMissingFilesToday.count(LevelKey(m))) << m;
    }
    for (const auto& [entry, issue] : kMissingFilesToday) {
        EXPECT_TRUE(keys.count(entry)) << entry << " is mended: take it off the list (issue " << issue << ")";
    }

    // The check fails on a file taken out of the archive, and on a resource taken out of a file.
    for (const Level& l : levels) {
        for (const PlacedRecord& r : l.records) {
            if (r.type != uint32_t(MapRecordType::Door)) {
                continue;
            }
            Archive cut = l.archive;
            cut.erase("KIVDOOR.BAN");
            EXPECT_TRUE(MissingFiles(r, cut).count(Where(r) + ": KIVDOOR.BAN not in " +
                                                   kLevelInfo[r.level].archives[0].name));
            cut = l.archive;
            cut["KIVDOOR.BAN"].erase({kAnim, 45});
            EXPECT_TRUE(MissingFiles(r, cut).count(Where(r) + ": KIVDOOR.BAN has no Anim 45"));
            return;
        }
    }
    ADD_FAILURE() << "no door placed";
}

// Every camera of every path entered in turn, its objects made and run a few frames: the frame sets they ask for.
TEST_F(SampleArtPresentTest, EveryFrameSetACameraAsksForHoldsFrames)
{
    const std::vector<Level> levels = ReadWorld();
    ASSERT_FALSE(levels.empty());
    EndMenus();
    std::set<std::string> missing;
    int cameras = 0;
    for (const Level& l : levels) {
        for (const auto& [path, camera] : l.cameras) {
            SpriteAnim_EnableMissingSetLog(true);
            if (gMapManager.RequestChange(int16_t(l.level), int16_t(path), int16_t(camera), 0, 0, 0) != 1) {
                ADD_FAILURE() << "level " << l.level << " path " << path << " camera " << camera << " not entered";
                continue;
            }
            ++cameras;
            for (int i = 0; i < 12 && Engine_RunFrame(); ++i) {
            }
            for (int i = 0; i < SpriteAnim_MissingSetCount(); ++i) {
                const MissingAnimSet m = SpriteAnim_MissingSetAt(i);
                missing.insert("level " + std::to_string(l.level) + " path " + std::to_string(path) + " camera " +
                               std::to_string(camera) + ": type " + std::to_string(m.ownerType) + " asks Anim " +
                               std::to_string(m.animId) + " set " + std::to_string(m.setOffset));
            }
        }
    }
    EXPECT_GT(cameras, 10);
    ExpectExactly(missing, kMissingSetsToday);

    // The check fails on a set outside the frame tables and on an 'Anim' that is not there.
    ResourceHandle art = ResourceHeap_FindFirstOfType(kAnim);
    ASSERT_NE(art, nullptr);
    const uint32_t artId = ResourceHeap_GetHeader(art)->id;
    SpriteAnim_EnableMissingSetLog(true);
    SpriteAnim probe;
    EXPECT_EQ(probe.Init(2, nullptr, 8, 8, art, 0), 0);
    EXPECT_EQ(probe.Init(16, nullptr, 8, 8, nullptr, 0), 0);
    ASSERT_EQ(SpriteAnim_MissingSetCount(), 2);
    EXPECT_EQ(SpriteAnim_MissingSetAt(0).animId, artId);
    EXPECT_EQ(SpriteAnim_MissingSetAt(0).setOffset, 2);
    EXPECT_EQ(SpriteAnim_MissingSetAt(1).animId, 0u);
    SpriteAnim_EnableMissingSetLog(false);
}

} // namespace
