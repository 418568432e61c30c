// A synthetic world with the hero's basic art, heroes dropped onto its floors, and scripted runs with a trace.
#pragma once

#include "engine/core/Math.h"
#include "hero/Kiv.h"
#include "tests/engine/WorldKit.h"
#include "tests/harness/HeroFakes.h"
#include "tests/harness/HeroRecorders.h"
#include "tests/harness/HeroScenario.h"

#include <string>

class HeroWorldTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_NE(HeroArt_MakeSet(0), nullptr);
        ASSERT_NE(HeroArt_MakeSet(1, BasicArtEvents()), nullptr);
        // The hands' and the hits' motions: pulling, picking up, bombs, throwing, machines, knocks, lifts, the
        // mine car and the work wheel.
        for (int16_t set : {2, 3, 4, 5, 8, 9, 10, 11, 17, 18, 20}) {
            ASSERT_NE(HeroArt_MakeSet(set, set == 5 ? ThrowArtEvents() : std::vector<HeroArtEvent>{}), nullptr);
        }
        gFrameCounter = 0;
        events = new EventRecorder;
    }
    // Footsteps on the walk's step frames (callback 3, dx 4, dy 0).
    static std::vector<HeroArtEvent> BasicArtEvents()
    {
        return {{KivMotion::Walk, 5, 3, 4}, {KivMotion::Walk, 14, 3, 4}};
    }
    // The item leaves the hand (callback 2, dx 20, dy -40) at frame 3 of the throws.
    static std::vector<HeroArtEvent> ThrowArtEvents()
    {
        constexpr uint32_t kHand = uint32_t(uint16_t(20)) | (uint32_t(uint16_t(-40)) << 16);
        return {{KivMotion::Throw, 3, 2, kHand}, {KivMotion::CrouchThrowEnd, 3, 2, kHand}};
    }
    void TearDown() override
    {
        gPadInput.StopDemo();
        WorldTest::TearDown();
    }
    // A hero dropped at (x, y) at the given scale; returns once he stands (or after settleFrames).
    Kiv* DropHero(int32_t atScale, int16_t atX, int16_t atY, int settleFrames)
    {
        auto* hero = new Kiv(kKivStartFrameSet, 85, 57, 55);
        gHero = hero;
        hero->scale = atScale;
        hero->x = U(atX);
        hero->y = U(atY);
        for (int i = 0; i < settleFrames && hero->currentMotion != KivMotion::Idle; ++i) {
            Harness_StepFrames(1);
        }
        return hero;
    }
    // Plays the pad script for the frames given, recording the hero after each frame.
    HeroTrace Run(Kiv* hero, const std::string& script, int frames)
    {
        PadScript_Start(PadScript_Parse(script));
        HeroTrace trace;
        effects.Start();
        for (int f = 0; f < frames; ++f) {
            Harness_StepFrames(1);
            trace.Record(hero, gFrameCounter);
            effects.Poll(gFrameCounter);
        }
        return trace;
    }
    // The hero taken off the list (and gHero back to none), with the shakes and orbs of a death he died.
    void Remove(Kiv* hero)
    {
        gPadInput.StopDemo();
        hero->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
        ASSERT_EQ(gHero, kNoHero);
        for (ObjectType left : {ObjectType::ScreenShake, ObjectType::RisingOrb}) {
            for (GameObject* o : Harness_ObjectsOfType(left)) {
                o->flags |= ObjectFlag::Dead;
            }
        }
        Harness_StepFrames(1); // and the shake's last event read
    }

    SoundRecorder sounds;
    FakeKivLinks links;
    EffectRecorder effects;
    EventRecorder* events = nullptr;
};
