// Shared set-up of the music and ambience tests: the engine's lists on a headless host whose clock moves only
// when told, and every sequence row bound to a long 'pQES' sequence that plays until it is stopped.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/state/Game.h"
#include "platform/host/headless.h"
#include "tests/harness/EngineHarness.h"
#include "tools/datakit/SoundWriter.h"

#include <gtest/gtest.h>

#include <cstring>

class SoundRowsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.SetQuantum(0);
        Host_Set(&host);
        ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly));
        ResourceHeap_Init();
        if (!gMusicController) {
            Music_Create();
        }
        ASSERT_NE(gMusicController, nullptr);
        BindAllRows();
    }
    void TearDown() override
    {
        Sound_StopAllSequences();
        Sound_FreeSequences();
        Harness_Shutdown();
        Host_Set(nullptr);
    }

    // A note held for a long time; the sequencer is never ticked here, so it plays until stopped.
    void BindAllRows()
    {
        SequenceWriter w(480, 500000);
        w.Delta(0).NoteOn(0, 60, 100).Delta(100000).NoteOff(0, 60).Delta(0).EndOfTrack();
        const std::vector<uint8_t>& bytes = w.Bytes();
        gSequenceTable = gSequenceTableRows;
        for (int i = 0; i < kSequenceCount; ++i) {
            ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Seq "), 9000 + i, uint32_t(bytes.size()));
            ASSERT_NE(h, nullptr);
            std::memcpy(ResourceHeap_Data(h), bytes.data(), bytes.size());
            gSequenceTableRows[i].data = h;
            gSequenceTableRows[i].openNumber = -1;
        }
    }

    // One frame of the update pass for the objects of gObjectList (delays counted down, dead ones deleted),
    // without the display, whose pacing waits on a clock that moves only when told.
    void Frame()
    {
        EventBoard_Flip();
        for (int16_t i = 0; i < gObjectList->count && gObjectList->items[i]; ++i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            if (!o->Has(ObjectFlag::UpdateEnabled) || o->Has(ObjectFlag::Dead)) {
                continue;
            }
            if (o->updateDelay != 0) {
                --o->updateDelay;
                continue;
            }
            o->Update();
        }
        for (int16_t i = gObjectList->count - 1; i >= 0; --i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            if (o && o->Has(ObjectFlag::Dead)) {
                gObjectList->Remove(o);
                o->Destroy(1);
            }
        }
        ++gFrameCounter;
    }

    // Advances the music clock by whole ticks (1000 / 30 ms each, rounded up).
    void AdvanceTicks(int ticks) { host.Advance(uint32_t((ticks * 100 + 2) / 3)); }

    HeadlessHost host;
};
