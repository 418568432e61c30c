// Shared set-up of the effect tests: the engine's lists, video memory in one pixel layout, an ordering table
// of the game's 43 layers with an inspector, frames run through the engine's own frame function, and golden
// images of small frame regions (tests/effects/golden, rewritten with KIV_UPDATE_GOLDEN=1).
#pragma once

#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/core/GameObject.h"
#include "engine/resources/ResourceHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

enum class Layout { L555, L565 };

std::string LayoutName(const testing::TestParamInfo<Layout>& info);

class EffectsFixture
{
public:
    void Start(Layout layout);
    void Stop();

    // A native pixel of 8-bit levels in the current layout.
    static uint16_t Native(uint8_t r, uint8_t g, uint8_t b);
    static uint16_t Pixel(int x, int y);
    // Levels of a frame pixel (5-bit components scaled to 0-248).
    static void Levels(int x, int y, int* r, int* g, int* b);
    // A pattern of greys and colours over the whole frame, so blends show against more than one back colour.
    static void FillPattern();
    static void FillFrame(uint16_t native);

    // Renders the objects into the test's table, walks it into video memory and clears it again.
    void Draw(const std::vector<GameObject*>& objects);
    // The codes of the primitives at a layer of the test's table, in walk order (before Draw clears it).
    std::vector<uint8_t> CodesAt(int layer) const;
    uint32_t* Table() { return table_; }
    void ClearTable();

    // Runs n frames of the engine's frame function.
    static int Step(int n);

    // An 'Anim' resource whose frame set sits at setOffset: frames solid 4-bit images of width x height, frame f
    // in the f-th of the colours (console colours, one palette); moreSets get the same frames, point 0 at (-width / 2, -height / 2), one step a frame.
    static ResourceHandle PutAnim(uint32_t id, uint32_t setOffset, int width, int height,
                                  const std::vector<uint16_t>& frameColours, uint16_t delay = 1,
                                  const std::vector<uint32_t>& moreSets = {});

private:
    uint32_t* table_ = nullptr;
};

// An object outside the lists that tests post events with (a post needs a sender).
GameObject* EventSender();

void ExpectGolden(const std::string& name, int x, int y, int w, int h);
