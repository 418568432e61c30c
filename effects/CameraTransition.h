// The camera transition made at the end of every change: so far it holds the world frozen for one update and
// ends itself.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/services/MechanismServices.h"

class CameraTransition : public GameObject
{
public:
    // picture: the camera picture handle; kind: CameraTransitionKind; x, y in view units.
    CameraTransition(ResourceHandle picture, int16_t kind, int16_t x, int16_t y);
    // Movie transitions (picture may be null).
    static CameraTransition* CameraTransitionMovie(ResourceHandle picture, const TransitionMovie& first);
    static CameraTransition* CameraTransitionTwoMovies(ResourceHandle picture, const TransitionMovie& first,
                                                       const TransitionMovie& second);
    static CameraTransition* CameraTransitionThreeMovies(ResourceHandle picture, const TransitionMovie& first,
                                                         const TransitionMovie& second, const TransitionMovie& third);
    // Gives the freeze back; then resumes the ambience, enables the music and refreshes the ambient sounds.
    ~CameraTransition() override;

    void Update() override;

    ResourceHandle picture = nullptr;
    int16_t kind = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t movieCount = 0;
    const char* movieFiles[3] = {};
};
