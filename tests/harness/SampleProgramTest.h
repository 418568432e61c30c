// The program started in the test's process on the sample world, headless: the data written to a folder of its
// own, the shell and the engine up, and all of it torn down again whatever the test left behind.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/ObjectType.h"
#include "platform/host/headless.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class Kiv;

class SampleProgramTest : public ::testing::Test
{
protected:
    // name: the folder's prefix; typed: the shell takes typed characters, as the menus' name fields need.
    // demos: the attract demos are recorded into the world first, as mksample does (the shared copy has none).
    explicit SampleProgramTest(std::string name, bool typed = false, bool demos = false)
        : name_(std::move(name)), typed_(typed), demos_(demos)
    {
    }

    void SetUp() override;
    void TearDown() override;

    void RunFrames(int n);
    // The key held for that many frames, then let go.
    void Press(uint32_t key, int frames = 3);
    // Frames one by one until the condition holds, at most limit of them; whether it holds at the end.
    template <class F> bool RunUntil(F condition, int limit)
    {
        for (int i = 0; i < limit && !condition(); ++i) {
            RunFrames(1);
        }
        return condition();
    }
    // Ends the front-end menus (the title page would play its logo movies after its five seconds) and asks for a
    // camera of a path of level 1, as when play begins there.
    void EndMenus();
    void EnterMines(int16_t path, int16_t camera, int settleFrames);
    // Five frames of the title, then EnterMines; the hero there, null when none.
    Kiv* EnterPath(int16_t path, int16_t camera, int settleFrames);
    // The hero let fall from just above the floor at (x, floorY), whole units; he lands in the frames that follow.
    static void DropOnto(Kiv* hero, int x, int floorY);
    // The hero put down on the floor of the mines' gallery at x (whole units), landing there, that camera of the
    // first path shown.
    void PutOnGallery(Kiv* hero, int x, int16_t camera);
    // The mean red, green and blue of the last shown frame over a box given on a grid unitsWide across and 240
    // down (640 for picture pixels, the camera's 368 for world units); 0s before any frame was shown.
    std::array<double, 3> ShownMean(int left, int top, int right, int bottom, int unitsWide = 640);

    // The shown frame's pixels in a screen rectangle, row by row.
    static std::vector<uint16_t> ShownRegion(int left, int top, int width, int height);

    // The live objects of the type in list order, and the first of them (null when none).
    template <class T> static std::vector<T*> Living(ObjectType type)
    {
        std::vector<T*> out;
        for (GameObject* o : Harness_ObjectsOfType(type)) {
            if (!o->Has(ObjectFlag::Dead)) {
                out.push_back(static_cast<T*>(o));
            }
        }
        return out;
    }
    template <class T> static T* FirstLiving(ObjectType type)
    {
        const std::vector<T*> all = Living<T>(type);
        return all.empty() ? nullptr : all.front();
    }

    HeadlessHost host_;
    std::filesystem::path dir_;

private:
    std::string name_;
    bool typed_ = false;
    bool demos_ = false;
    bool shellUp_ = false;
    bool engineUp_ = false;
};
