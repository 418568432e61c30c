// The camera transition made at the end of a change: it holds the world frozen, decodes the new picture and
// reveals it band by band behind a growing clip rectangle (from an edge, a centre line or a point), or first
// plays one to three movies and shows the new camera after them.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/services/MechanismServices.h"

class ClipRect;

// Makes the movie object of one transition movie; null when the movie cannot be opened, which the transition
// then skips. Bound to the front end's movie object at start.
extern GameObject* (*gCameraTransitionMovieMaker)(const TransitionMovie& movie);

class CameraTransition : public GameObject
{
public:
    // picture: the camera picture handle; kind: CameraTransitionKind 0-4, 6-8; x, y in view units (kind 8).
    CameraTransition(ResourceHandle picture, int16_t kind, int16_t x, int16_t y);
    // Movie transitions (kinds 5, 9, 10); picture may be null.
    static CameraTransition* CameraTransitionMovie(ResourceHandle picture, const TransitionMovie& first);
    static CameraTransition* CameraTransitionTwoMovies(ResourceHandle picture, const TransitionMovie& first,
                                                       const TransitionMovie& second);
    static CameraTransition* CameraTransitionThreeMovies(ResourceHandle picture, const TransitionMovie& first,
                                                         const TransitionMovie& second, const TransitionMovie& third);
    // Gives the freeze back, ends the clip, flashes the visible objects when the change asked for it; then
    // resumes the ambience, enables the music and refreshes the ambient sounds.
    ~CameraTransition() override;

    void Update() override;
    // The transition outlives the change it belongs to.
    void OnCameraChange() override {}

    ResourceHandle picture = nullptr; // held for the movie kinds until the movies are over
    int32_t clipId = -1;              // the ClipRect made, by object id (-1: none)
    int16_t kind = 0;
    int16_t step = 0;
    int16_t direction = 0;
    int16_t lastStep = 0;
    int16_t bandSize = 0;
    int16_t xSpeed = 0;
    int16_t ySpeed = 0;
    int16_t pointX = 0; // frame pixels
    int16_t pointY = 0;
    int16_t displayFlag = 0;
    int32_t movieId = -1; // the movie playing, by object id (-1: none)
    TransitionMovie movies[3] = {};
    int16_t movieCount = 0;
    int16_t nextMovie = 0; // index of the movie to make next

private:
    CameraTransition(ResourceHandle picture, const TransitionMovie* list, int16_t count);
    void Init(ResourceHandle picture, int16_t kind);
    void StartMovie(const TransitionMovie& movie);
    bool MoviePlaying() const;
    ClipRect* Clip() const;
    void Reveal(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t clipX2);
    void UpdateMovies();
};
