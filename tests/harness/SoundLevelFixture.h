// Shared set-up of the tests that play a level's sound: a headless host whose clock moves only when told, a
// fresh data directory (the current directory, searched by the virtual disc) for the archives and
// "sounds.dat", the arena, the heap and the object list; then the loader and the game sound over those files.
#pragma once

#include "POS/SYS.h"
#include "PSXEmu/LIBCD.h"
#include "engine/core/GameObject.h"
#include "engine/resources/LvlArchive.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/Sound.h"
#include "platform/host/headless.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class SoundLevelFixture : public ::testing::Test
{
protected:
    void SetUpDataDir(const char* prefix)
    {
        host.SetQuantum(0);
        Host_Set(&host);
        SYS_SetOutputDevice(reinterpret_cast<HWND>(uintptr_t(0x1000)));
        dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        ASSERT_EQ(CdSetDataDirs(dir.string().c_str(), dir.string().c_str(), dir.string().c_str()), 0);
        ASSERT_TRUE(Arena_Init());
        ResourceHeap_Init();
        ObjectIds_StaticInit();
        if (!gObjectList) {
            gObjectList = new PtrArray(50);
        }
    }
    // Once the files are written.
    void StartSound()
    {
        gResourceLoader = new ResourceLoader;
        Sound_Init();
    }
    void TearDown() override
    {
        Sound_Shutdown();
        gLvlArchive.Close();
        CdCloseImage();
        while (gObjectList && gObjectList->count > 0) {
            auto* o = static_cast<GameObject*>(gObjectList->items[gObjectList->count - 1]);
            gObjectList->Remove(o);
            o->Destroy(1);
        }
        gResourceLoader = nullptr;
        EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        Host_Set(nullptr);
    }

    HeadlessHost host;
    std::filesystem::path dir;
};
