// The program on the sample world with its front-end menus: the live menu object the tests drive and read.
#pragma once

#include "engine/core/GameObject.h"
#include "frontend/FrontEndMenu.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"

#include <string>

class FrontEndRunTest : public SampleProgramTest
{
protected:
    using SampleProgramTest::SampleProgramTest;

    // The live front-end menu; null when none.
    static FrontEndMenu* Menu()
    {
        for (GameObject* o : Harness_Objects()) {
            if (auto* m = dynamic_cast<FrontEndMenu*>(o); m && !o->Has(ObjectFlag::Dead)) {
                return m;
            }
        }
        return nullptr;
    }
};
