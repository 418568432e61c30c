// Demo player: starts the level's 'Demo' 1 on pad 0 and sends the game back to the front end afterwards.
#include "engine/input/DemoPlayer.h"

#include "engine/core/EventBoard.h"
#include "engine/input/PadInput.h"
#include "engine/services/FrontEndServices.h"
#include "engine/world/MapManager.h"

DemoPlayer* gDemoPlayer = nullptr;

namespace {

void IgnoredFrontEndCallback() {}

} // namespace

DemoPlayer::DemoPlayer() : GameObject(1, 0)
{
    if (gDemoPlayer) {
        flags |= ObjectFlag::Dead;
        return;
    }
    gDemoPlayer = this;
    flags |= ObjectFlag::Persistent;
    type = uint16_t(ObjectType::DemoPlayer);
    if (gFrontEndServices.registerCallback) {
        gFrontEndServices.registerCallback(IgnoredFrontEndCallback);
    }
    demo = AttachResource(kResourceTypeDemo, 1);
    updateDelay = 1;
    // Without the resource no demo starts, and the first update returns to the front end.
    gPadInput.StartDemo(demo);
    if (gFrontEndServices.registerCallback) {
        gFrontEndServices.registerCallback(IgnoredFrontEndCallback);
    }
}

DemoPlayer::~DemoPlayer()
{
    if (gDemoPlayer == this) {
        gDemoPlayer = nullptr;
    }
    // The resource goes with this object: playback must not read it afterwards.
    if (demo && gPadInput.demo == demo) {
        gPadInput.StopDemo();
        gPadInput.demo = nullptr;
    }
}

void DemoPlayer::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        gPadInput.StopDemo();
    }
    if (gPadInput.IsDemoPlaying()) {
        return;
    }
    gMapManager.RequestChange(0, 1, gDemoFromMenu ? 30 : 1, 0, 0, 0);
    gMapManager.purgeAnimations = 1;
    flags |= ObjectFlag::Dead;
}
