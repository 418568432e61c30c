// Camera transition: freezes the world while it runs, shows the new picture at once and ends after its first
// update.
#include "effects/CameraTransition.h"

#include "engine/sound/AmbientSounds.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"

#include "engine/core/Engine.h"
#include "engine/render/CameraBackground.h"

#include <new>

CameraTransition::CameraTransition(ResourceHandle picture_, int16_t kind_, int16_t x_, int16_t y_)
    : GameObject(1, 0), picture(picture_), kind(kind_), x(x_), y(y_)
{
    type = uint16_t(ObjectType::CameraTransition);
    flags |= ObjectFlag::UpdateWhenFrozen;
    ++gFreezeCounter;
    // Until the bands are drawn every kind is instant: the new picture is decoded and the whole screen
    // force-redrawn from it.
    if (gCameraBackground && picture) {
        gCameraBackground->LoadPicture(picture);
        gCameraBackground->MarkForced(0, 0, 640, 240);
    }
}

CameraTransition* CameraTransition::CameraTransitionMovie(ResourceHandle picture, const TransitionMovie& first)
{
    auto* t = new (std::nothrow) CameraTransition(picture, 9, 184, 120);
    if (t) {
        t->movieCount = 1;
        t->movieFiles[0] = first.fileName;
    }
    return t;
}

CameraTransition* CameraTransition::CameraTransitionTwoMovies(ResourceHandle picture, const TransitionMovie& first,
                                                              const TransitionMovie& second)
{
    CameraTransition* t = CameraTransitionMovie(picture, first);
    if (t) {
        t->movieCount = 2;
        t->movieFiles[1] = second.fileName;
    }
    return t;
}

CameraTransition* CameraTransition::CameraTransitionThreeMovies(ResourceHandle picture, const TransitionMovie& first,
                                                                const TransitionMovie& second,
                                                                const TransitionMovie& third)
{
    CameraTransition* t = CameraTransitionTwoMovies(picture, first, second);
    if (t) {
        t->movieCount = 3;
        t->movieFiles[2] = third.fileName;
    }
    return t;
}

CameraTransition::~CameraTransition()
{
    if (gFreezeCounter > 0) {
        --gFreezeCounter;
    }
    Sound_ResumeAmbience();
    Music_Enable(1);
    AmbientSounds_Refresh();
}

void CameraTransition::Update()
{
    flags |= ObjectFlag::Dead;
}
