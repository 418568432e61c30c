// Shared set-up of the map manager, factory and quick-save tests: two small levels written by the data kit into a
// temporary data directory, a resource loader, and the map manager's trace.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Shell.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/Vram.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/MapManagerCalls.h"
#include "engine/world/PathData.h"
#include "tests/engine/ArchiveFixture.h"
#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/PathWriter.h"

#include <map>

inline constexpr uint32_t kBitsType = ResourceType_Make("Bits");
inline constexpr uint32_t kFg1Type = ResourceType_Make("FG1 ");

// Level 1 ("MI") path 2 and level 2 ("NE") path 1 are 3 x 3 grids:
//   MI path 2: cameras 1 (0,0), 2 (1,0), 3 (2,0), 4 (0,1); camera 1 holds a door, camera 2 a tally record.
//   NE path 1: cameras 1 (0,0) and 2 (1,0).
class MapFixture : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        // The map manager and the frame's drawing as a fresh process has them: an earlier test may have left a
        // place behind, or a frame skipped by the pacing.
        MapManager_Reset();
        gDrawThisFrame = 1;
        PSXEMU_SuppressPresent = 0;
        for (PtrArray** list : {&gDrawList, &gOverlayDrawList, &gAnimationList}) {
            if (!*list) {
                *list = new PtrArray(30);
            }
        }
        Vram_Reset();
        Palette_InitArea(0, 240, 640, 32); // the door art takes a palette
        MapManager_SetDiscPromptLimit(0);
        MapCall_EnableTrace(true);
        MapCall_ClearTrace();
        BuildLevels();
        loader = new ResourceLoader;
        gResourceLoader = loader;
    }
    void TearDown() override
    {
        gMapManager.Shutdown();
        while (gObjectList && gObjectList->count > 0) {
            auto* o = static_cast<GameObject*>(gObjectList->items[gObjectList->count - 1]);
            gObjectList->Remove(o);
            if (o) {
                o->Destroy(1);
            }
        }
        gResourceLoader = nullptr;
        MapCall_SetPositionSource(nullptr);
        ArchiveFixture::TearDown();
    }

    // Descriptions the levels are written from; tests may add records before calling BuildLevels again.
    virtual void Describe(std::vector<PathDescription>* mi, std::vector<PathDescription>* ne)
    {
        PathDescription first;
        first.level = 1;
        first.path = 1;
        first.cameras = {{0, 0, 1, ""}};
        mi->push_back(first);
        PathDescription p;
        p.level = 1;
        p.path = 2;
        p.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}, {2, 0, 3, ""}, {0, 1, 4, ""}};
        p.lines = {{0, 200, 300, 200}};
        PathRecordDesc door = PathRecord_Plain(MapRecordType::Door, MapRect{50, 100, 80, 200});
        door.cellX = 0;
        door.cellY = 0;
        door.U16(24, 7);
        p.records.push_back(door);
        PathRecordDesc tally = PathRecord_Plain(MapRecordType::TessukTallySet, MapRect{400, 10, 420, 20});
        tally.cellX = 1;
        tally.cellY = 0;
        p.records.push_back(tally);
        mi->push_back(p);
        PathDescription n;
        n.level = 2;
        n.path = 1;
        n.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}};
        n.lines = {{0, 100, 300, 100}, {0, 150, 300, 150}};
        ne->push_back(n);
    }

    void BuildLevels()
    {
        std::vector<PathDescription> mi, ne;
        Describe(&mi, &ne);
        WriteLevel(1, "mi.lvl", "MIPATH.BND", mi);
        WriteLevel(2, "ne.lvl", "NEPATH.BND", ne);
    }

    void WriteLevel(int level, const char* archive, const char* bundleName, const std::vector<PathDescription>& paths)
    {
        std::vector<uint8_t> bundle;
        std::string error;
        ASSERT_TRUE(PathWriter_WriteBundle(level, paths, &bundle, &error)) << error;
        LvlArchiveWriter w;
        w.Add(bundleName, bundle);
        const char* code = level == 1 ? "MI" : "NE";
        for (const PathDescription& p : paths) {
            for (const PathCameraDesc& c : p.cameras) {
                ResourceFileWriter cam;
                cam.Add(kBitsType, uint32_t(p.path * 100 + c.camera), Payload(64, uint8_t(c.camera)));
                if (c.camera == 1) {
                    cam.Add(kFg1Type, 1, Payload(16, 9));
                }
                char name[16];
                std::snprintf(name, sizeof name, "%sP%02dC%02d.CAM", code, p.path, c.camera);
                w.Add(name, cam.Bytes());
            }
        }
        if (level == 1) {
            ResourceFileWriter doorArt;
            doorArt.Add(ResourceType_Make("Anim"), 2012, DoorAnim());
            w.Add("DOOR.BAN", doorArt.Bytes());
        }
        Write(archive, w.Bytes());
    }

    // The level's door art: a closed frame set at 8692 and a four-frame closing set at 8704.
    static std::vector<uint8_t> DoorAnim()
    {
        ByteWriter a;
        a.Zeros(28).U32(16);
        for (int c = 0; c < 16; ++c) {
            a.U16(uint32_t(c * 0x0421));
        }
        a.Zeros(8692 - a.Bytes().size());
        a.U16(1).U16(1).U16(0).U16(0).U32(8728);
        a.U16(1).U16(4).U16(0).U16(0).U32(8728).U32(8728).U32(8728).U32(8728);
        a.U32(8728 + 20).S16(3).S16(0).S16(-8).S16(-20).S16(-8).S16(-20).S16(8).S16(0);
        a.U32(28).U8(16).U8(20).U8(4).U8(0).Zeros(8 * 20);
        return a.Bytes();
    }

    static std::vector<std::string> Trace() { return MapCall_TraceLog(); }

    template <class T> static std::vector<T*> Live()
    {
        std::vector<T*> out;
        for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            if (auto* t = dynamic_cast<T*>(o); t && !o->Has(ObjectFlag::Dead)) {
                out.push_back(t);
            }
        }
        return out;
    }

    // Runs the end-of-frame step of the frame loop: the delete pass is left to the test.
    static void EndOfFrame() { gMapManager.Update(); }

    ResourceLoader* loader = nullptr;
};
