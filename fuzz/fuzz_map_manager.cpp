// Fuzz target for the map manager's use of path data: byte 0 picks the camera entered; the rest is the 'Path'
// data of the mines' second path, stored in "MIPATH.BND" of "mi.lvl" with the other paths empty and a camera file
// for every camera number of the path. The path is entered, left through every edge and, with a mover standing
// on each map exit of the cell, through the exits; then everything is shut down and the heap stays whole.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/resources/LvlArchive.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"
#include "engine/world/MapManagerCalls.h"
#include "engine/world/PathData.h"
#include "fuzz/DiscFuzz.h"
#include "game/GameInstall.h"
#include "tools/datakit/LvlArchiveWriter.h"
#include "tools/datakit/PathWriter.h"
#include "tools/datakit/ResourceFileWriter.h"

#include <vector>

namespace {

constexpr int kLevel = 1, kPath = 2;

class Mover : public GameObject
{
public:
    Mover() : GameObject(1, 0) {}
    void OnCameraChange() override {}
    int32_t x = 0, y = 0;
};

bool MoverPosition(const GameObject* object, Fixed16* x, Fixed16* y)
{
    auto* m = dynamic_cast<const Mover*>(object);
    if (!m) {
        return false;
    }
    *x = Fx16(m->x);
    *y = Fx16(m->y);
    return true;
}

// The level's other paths, empty, by path number.
struct Fixed
{
    std::vector<std::vector<uint8_t>> paths;
};

const Fixed& FixedFiles()
{
    static const Fixed f = [] {
        Fixed out;
        const int count = kLevelInfo[kLevel].pathCount;
        out.paths.resize(size_t(count) + 1);
        for (int p = 1; p <= count; ++p) {
            PathDescription d;
            d.level = kLevel;
            d.path = p;
            std::string error;
            PathWriter_WriteData(d, &out.paths[size_t(p)], &error);
        }
        return out;
    }();
    return f;
}

bool SetUp()
{
    Game_Install();
    Arena_Init();
    ObjectIds_StaticInit();
    for (PtrArray** list : {&gObjectList, &gDrawList, &gOverlayDrawList, &gAnimationList}) {
        *list = new PtrArray(30);
    }
    MapManager_SetDiscPromptLimit(0);
    MapCall_SetPositionSource(&MoverPosition);
    return true;
}

void DeleteAll()
{
    while (gObjectList->count > 0) {
        auto* o = static_cast<GameObject*>(gObjectList->items[gObjectList->count - 1]);
        gObjectList->Remove(o);
        if (o) {
            o->Destroy(1);
        }
    }
}

void RunDeletePass()
{
    for (int16_t i = 0; i < gObjectList->count;) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o && o->Has(ObjectFlag::Dead)) {
            gObjectList->Remove(o);
            o->Destroy(1);
        } else {
            ++i;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& dir = DiscFuzz_Dir("map");
    static const bool ready = SetUp();
    if (!ready || size < 1 || size > 65536) {
        return 0;
    }
    const Fixed& fixed = FixedFiles();
    ResourceFileWriter bundle;
    for (size_t p = 1; p < fixed.paths.size(); ++p) {
        bundle.Add(ResourceType_Make("Path"), uint32_t(p),
                   p == kPath ? std::vector<uint8_t>(data + 1, data + size) : fixed.paths[p]);
    }
    LvlArchiveWriter archive;
    archive.Add("MIPATH.BND", bundle.Bytes());
    for (int c = 1; c <= 12; ++c) {
        ResourceFileWriter cam;
        cam.Add(kResourceTypeBits, uint32_t(kPath * 100 + c), std::vector<uint8_t>(16, uint8_t(c)));
        char name[32];
        std::snprintf(name, sizeof name, "MIP%02dC%02d.CAM", kPath, c);
        archive.Add(name, cam.Bytes());
    }
    if (!archive.WriteFile(dir / "mi.lvl")) {
        std::abort();
    }
    DiscFuzz_Host();
    ResourceHeap_Init();
    gResourceLoader = new ResourceLoader;
    gMapManager.Init(kLevel, kPath, int16_t(data[0] % 13), 0, 0, 1);
    RunDeletePass();
    if (gMapManager.level == kLevel && gMapManager.path == kPath && gPathData && gPathData->IsBound()) {
        // Movers on the map exits of the cell, then the four edges.
        auto* mover = new Mover;
        int exits = 0;
        for (MapRecord r = gPathData->FirstRecordOfCell(gMapManager.gridX, gMapManager.gridY); r && exits < 4;
             r = gPathData->NextRecord(r)) {
            if (r.type() != MapRecordType::MapExit) {
                continue;
            }
            const MapRect rect = r.rect();
            mover->x = (int32_t(rect.left) + rect.right) / 2 * 65536;
            mover->y = (int32_t(rect.top) + rect.bottom) / 2 * 65536;
            if (gMapManager.RequestCameraChange(EdgeDirection(exits & 3), mover, -1)) {
                gMapManager.Update();
                RunDeletePass();
            }
            ++exits;
            if (gMapManager.level != kLevel || gMapManager.path != kPath || !gPathData || !gPathData->IsBound()) {
                break;
            }
        }
        for (int d = 0; d < 4; ++d) {
            if (gMapManager.RequestCameraChange(EdgeDirection(d), nullptr, -1)) {
                gMapManager.Update();
                RunDeletePass();
            }
        }
        int16_t right = 0, bottom = 0;
        gMapManager.GetPathExtent(&right, &bottom);
        gMapManager.DirectionOfPoint(kLevel, kPath, Fx16(right * 32768), Fx16(bottom * 32768));
    }
    gMapManager.Shutdown();
    DeleteAll();
    gResourceLoader = nullptr;
    CdCloseImage();
    if (!ResourceHeap_CheckIntegrity().empty()) {
        std::abort();
    }
    return 0;
}
