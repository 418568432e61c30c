// Shared set-up of the archive and loader tests: arena, heap, object lists, a temporary data directory that the
// virtual disc searches, and level archives written there by the data kit.
#pragma once

#include "POS/SYS.h"
#include "PSXEmu/LIBCD.h"
#include "engine/core/GameObject.h"
#include "engine/resources/ResourceHeap.h"
#include "platform/host/headless.h"
#include "tools/datakit/LvlArchiveWriter.h"
#include "tools/datakit/ResourceFileWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

class ArchiveFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static HeadlessHost host;
        if (!Host_Get()) {
            Host_Set(&host);
        }
        SYS_ErrorStack.count = 0;
        ASSERT_TRUE(Arena_Init());
        ResourceHeap_Init();
        ObjectIds_StaticInit();
        if (!gObjectList) {
            gObjectList = new PtrArray(50);
        }
        // A parametrised test's name holds a '/': one directory, not a parent left behind.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = std::filesystem::temp_directory_path() / ("kiv_h4_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ASSERT_EQ(CdSetDataDirs(dir.string().c_str(), dir.string().c_str(), dir.string().c_str()), 0);
    }
    void TearDown() override
    {
        CdCloseImage();
        EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    static std::vector<uint8_t> Payload(size_t n, uint8_t seed)
    {
        std::vector<uint8_t> v(n);
        for (size_t i = 0; i < n; ++i) {
            v[i] = uint8_t(seed + i * 3);
        }
        return v;
    }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(DataKit_WriteFile(dir / name, bytes));
    }

    std::filesystem::path dir;
};
