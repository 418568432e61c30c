// A small frame for effect tests: object lists, a camera background over an encoded picture, video memory in
// either 16-bit layout and one ordering table, stepped as the frame loop steps (update, draw, delete).
#pragma once

#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/core/Engine.h"
#include "engine/core/PtrArrayIter.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/CameraImage.h"
#include "engine/render/Vram.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/world/MapManager.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/LinkTables.h"
#include "tools/datakit/CameraEncoder.h"
#include "tools/datakit/TestPicture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

class TransitionFixture
{
public:
    // The movie maker a test swaps in is put back when it ends.
    LinkTablesGuard linkTables_;

    // layout: DISPTYPE_RGB555 or DISPTYPE_RGB565.
    void Boot(DispType layout)
    {
        ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly));
        ASSERT_TRUE(Arena_Init(32u << 20));
        ResourceHeap_Init();
        Vram_Reset();
        PSXEMU_Init(0);
        ASSERT_EQ(PSXEMU_SetDispType(layout), 0);
        ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
        DrawEnv draw;
        SetDefDrawEnv(&draw, 0, 0, 640, 240);
        PutDrawEnv(&draw);
        CameraImage_BuildTables();
        Palette_InitArea(0, 240, 640, 32);
        ot = Arena_As<uint32_t>(Arena_Alloc(43 * 4));
        InitOrderTable(ot, 43);
        gFreezeCounter = 0;
        // The place a run in the same process may have left.
        gMapManager.level = 0;
        gMapManager.path = 0;
        gMapManager.cameraX = 0;
        gMapManager.cameraY = 0;
        gCameraBackground = new CameraBackground(nullptr, camera);
        ASSERT_FALSE(gCameraBackground->Has(ObjectFlag::ConstructionFailed));
    }
    void Shutdown()
    {
        Harness_Shutdown();
        gCameraBackground = nullptr;
        PSXEMU_VideoRelease();
    }

    // A 'Bits' resource of an encoded test picture.
    ResourceHandle Picture(uint32_t seed, uint32_t id)
    {
        const std::vector<uint8_t> bytes = CameraEncoder_EncodePicture(TestPicture_Draw(640, 240, seed));
        ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Bits"), id, uint32_t(bytes.size()));
        EXPECT_NE(h, nullptr);
        if (h) {
            std::memcpy(ResourceHeap_Data(h), bytes.data(), bytes.size());
        }
        return h;
    }

    uint16_t Frame(int x, int y) const { return _psxemu_videomem.memory[size_t(y) * kVramWidth + size_t(x)]; }
    uint16_t PicturePixel(int x, int y) const { return Frame(x, 272 + y); }
    void FillFrame(uint16_t v)
    {
        for (int y = 0; y < 240; ++y) {
            std::fill_n(_psxemu_videomem.memory + size_t(y) * kVramWidth, 640, v);
        }
    }

    // One frame: the update pass with the freeze rule, the draw list, extra primitives, the background last,
    // the table drawn, then dead objects deleted.
    void Step()
    {
        for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
            auto* object = static_cast<GameObject*>(gObjectList->items[i]);
            if (!object || !object->Has(ObjectFlag::UpdateEnabled) || object->Has(ObjectFlag::Dead) ||
                (gFreezeCounter != 0 && !object->Has(ObjectFlag::UpdateWhenFrozen))) {
                continue;
            }
            object->Update();
        }
        Draw();
        Sweep();
    }
    void Draw()
    {
        InitOrderTable(ot, 43);
        for (int16_t i = 0; gDrawList && i < gDrawList->count; ++i) {
            auto* object = static_cast<GameObject*>(gDrawList->items[i]);
            if (object && !object->Has(ObjectFlag::Dead) && object->Has(ObjectFlag::Drawable)) {
                object->Render(ot);
            }
        }
        for (TileP* tile : extraTiles) {
            AddPrimToList(ot + extraLayer, tile);
        }
        gCameraBackground->Render(ot);
        DrawOrderTable(ot);
    }
    void Sweep()
    {
        PtrArrayIter it(gObjectList);
        while (auto* object = static_cast<GameObject*>(it.Next())) {
            if (object->Has(ObjectFlag::Dead)) {
                it.RemoveCurrent();
                object->Destroy(1);
            }
        }
    }
    // A flat tile drawn every frame at a layer above the background.
    void AddTileEveryFrame(int layer, int16_t x, int16_t y, int16_t w, int16_t h, uint8_t r, uint8_t g, uint8_t b)
    {
        auto* tile = Arena_As<TileP>(Arena_Alloc(sizeof(TileP)));
        ASSERT_NE(tile, nullptr);
        InitTile(tile);
        tile->c.r = r;
        tile->c.g = g;
        tile->c.b = b;
        tile->x = x;
        tile->y = y;
        tile->w = w;
        tile->h = h;
        extraTiles.push_back(tile);
        extraLayer = layer;
    }
    template <class T> std::vector<T*> Live() const
    {
        std::vector<T*> out;
        for (GameObject* o : Harness_Objects()) {
            if (auto* t = dynamic_cast<T*>(o)) {
                out.push_back(t);
            }
        }
        return out;
    }

    int32_t camera[2] = {0, 0};
    uint32_t* ot = nullptr;
    std::vector<TileP*> extraTiles;
    int extraLayer = 20;
};
