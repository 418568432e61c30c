// The workers' level with the real hero and the real classes behind the worker's links, the hero's words said
// into a fresh word memory.
#pragma once

#include "engine/core/ControlledCharacter.h"
#include "engine/core/SpokenWord.h"
#include "engine/core/WordMemory.h"
#include "game/ServiceBindings.h"
#include "hero/KivLinks.h"
#include "mechanisms/WorkWheel.h"
#include "tests/creatures/WorkerFixture.h"
#include "tests/harness/HeroScenario.h"

class WorkerRoadTest : public WorkerTest
{
protected:
    bool WithHeroArt() const override { return true; }
    void SetUp() override
    {
        WorkerTest::SetUp();
        RealLinks();
    }
    void TearDown() override
    {
        gPadInput.StopDemo();
        gControlledCharacter = nullptr;
        WorkerTest::TearDown();
    }
    // The real hero standing on the floor at x, facing that way.
    Kiv* Hero(int16_t atX, bool facesLeft)
    {
        auto* hero = new Kiv(kKivStartFrameSet, 85, 57, 55);
        gHero = hero;
        gControlledCharacter = hero;
        hero->x = U(atX);
        hero->y = U(196);
        for (int i = 0; i < 60 && hero->currentMotion != KivMotion::Idle; ++i) {
            Harness_StepFrames(1);
        }
        EXPECT_EQ(hero->currentMotion, KivMotion::Idle);
        if (facesLeft != hero->FacesLeft()) {
            hero->anim.flags ^= AnimFlag::FlipX;
        }
        return hero;
    }
    // Every object gone; the real links and a fresh word memory for the next case.
    void NextWorld()
    {
        gPadInput.StopDemo();
        gControlledCharacter = nullptr;
        NextCase();
        RealLinks();
    }
    void Say(SpokenWord word) { words->PushWord(uint8_t(word)); }
    // Steps until the test holds (true) or the frames run out (false).
    template <class Test>
    bool RunUntil(int frames, Test test)
    {
        for (int f = 0; f < frames; ++f) {
            Harness_StepFrames(1);
            if (test()) {
                return true;
            }
        }
        return false;
    }

    WordMemory* words = nullptr;

private:
    void RealLinks()
    {
        links.reset();
        ServiceBindings_InstallTessukLinks();
        gKivLinks.workWheel = &WorkWheel_Release;
        words = new WordMemory;
        gWordMemory = words;
    }
};
