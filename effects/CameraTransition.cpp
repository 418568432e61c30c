// Camera transition: the world stays frozen while the new picture is revealed in bands behind a clip rectangle at
// layer 0, each band force-redrawn from the new picture, or while its movies play.
#include "effects/CameraTransition.h"

#include "engine/core/Engine.h"
#include "engine/core/EngineCalls.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/ClipRect.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/sound/AmbientSounds.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/MapManager.h"
#include "frontend/movie/MovieObject.h"

#include <algorithm>
#include <new>

GameObject* (*gCameraTransitionMovieMaker)(const TransitionMovie& movie) = nullptr;

namespace {

constexpr int16_t kWidth = 640;
constexpr int16_t kHeight = 240;

bool IsMovieKind(int16_t kind)
{
    return kind == 5 || kind == 9 || kind == 10;
}

struct BandStart
{
    int16_t bandSize, step, direction, lastStep;
    ClipPoint topLeft, bottomRight;
};

// Kinds 0-10; the step is the one before the first band, since Update steps before it draws.
constexpr BandStart kBandStarts[11] = {
    {0, 0, 0, 0, {0, 0}, {0, 0}},         // 0 instant
    {80, 8, -1, 8, {640, 0}, {640, 240}}, // 1 columns from the right
    {80, -1, 1, 9, {0, 0}, {0, 240}},     // 2 columns from the left
    {30, 8, -1, 8, {0, 240}, {640, 240}}, // 3 rows from the bottom
    {30, -1, 1, 8, {0, 0}, {640, 0}},     // 4 rows from the top
    {0, 0, 0, 0, {0, 0}, {1, 1}},         // 5 one movie
    {40, -1, 1, 8, {320, 0}, {320, 240}}, // 6 from the vertical centre line
    {15, -1, 1, 8, {0, 120}, {640, 120}}, // 7 from the horizontal centre line
    {0, -1, 1, 0, {639, 239}, {1, 1}},    // 8 from a point (empty until the first band)
    {0, 0, 0, 0, {0, 0}, {1, 1}},         // 9 two movies
    {0, 0, 0, 0, {0, 0}, {1, 1}},         // 10 three movies
};

} // namespace

CameraTransition::CameraTransition(ResourceHandle picture_, int16_t kind_, int16_t x, int16_t y) : GameObject(1, 0)
{
    pointX = int16_t(int32_t(x) * 40 / 23);
    pointY = y;
    Init(picture_, kind_);
}

CameraTransition::CameraTransition(ResourceHandle picture_, const TransitionMovie* list, int16_t count)
    : GameObject(1, 0)
{
    const int16_t kinds[3] = {5, 9, 10};
    count = std::clamp<int16_t>(count, 1, 3);
    Init(picture_, kinds[count - 1]);
    movieCount = count;
    for (int16_t i = 0; i < count; ++i) {
        movies[i] = list[i];
    }
    if (Has(ObjectFlag::ConstructionFailed)) {
        // Failed under a freeze someone else holds: no movie, and the new picture shows at once so the new
        // camera is not redrawn from the old one.
        if (gCameraBackground && picture) {
            gCameraBackground->LoadPicture(picture);
            gCameraBackground->MarkForced(0, 0, kWidth, kHeight);
        }
        picture = nullptr;
        nextMovie = movieCount;
        return;
    }
    EngineCall_SysReset();
    StartMovie(movies[nextMovie++]);
}

CameraTransition* CameraTransition::CameraTransitionMovie(ResourceHandle picture, const TransitionMovie& first)
{
    return new (std::nothrow) CameraTransition(picture, &first, 1);
}

CameraTransition* CameraTransition::CameraTransitionTwoMovies(ResourceHandle picture, const TransitionMovie& first,
                                                              const TransitionMovie& second)
{
    const TransitionMovie movies[2] = {first, second};
    return new (std::nothrow) CameraTransition(picture, movies, 2);
}

CameraTransition* CameraTransition::CameraTransitionThreeMovies(ResourceHandle picture, const TransitionMovie& first,
                                                                const TransitionMovie& second,
                                                                const TransitionMovie& third)
{
    const TransitionMovie movies[3] = {first, second, third};
    return new (std::nothrow) CameraTransition(picture, movies, 3);
}

void CameraTransition::Init(ResourceHandle picture_, int16_t kind_)
{
    type = uint16_t(ObjectType::CameraTransition);
    flags |= ObjectFlag::UpdateWhenFrozen;
    // An unknown kind is shown at once.
    kind = kind_ >= 0 && kind_ <= 10 ? kind_ : 0;
    if (IsMovieKind(kind)) {
        picture = picture_;
    } else if (gCameraBackground && picture_) {
        gCameraBackground->LoadPicture(picture_);
    }
    // The hold is taken even when it fails: the destructor gives it back.
    if (++gFreezeCounter != 1) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        flags &= uint16_t(~ObjectFlag::UpdateEnabled);
        return;
    }
    if (kind == 0) {
        if (gCameraBackground) {
            gCameraBackground->MarkForced(0, 0, kWidth, kHeight);
        }
        flags |= ObjectFlag::Dead;
        return;
    }
    const BandStart& start = kBandStarts[kind];
    bandSize = start.bandSize;
    step = start.step;
    direction = start.direction;
    lastStep = start.lastStep;
    if (kind == 8) {
        xSpeed = 40;
        ySpeed = 15;
        const int16_t across = int16_t(std::max<int>(kWidth - pointX, pointX) / xSpeed);
        const int16_t down = int16_t(std::max<int>(kHeight - pointY, pointY) / ySpeed);
        lastStep = int16_t(std::max(across, down) + 1);
    }
    auto* clip = new (std::nothrow) ClipRect(start.topLeft, start.bottomRight, 0);
    if (clip) {
        clipId = clip->id;
    }
    if (kind == 8) {
        Sfx_Play(SfxId::Swell, 127, kFixedOne);
    }
}

CameraTransition::~CameraTransition()
{
    if (gFreezeCounter > 0) {
        --gFreezeCounter;
    }
    if (ClipRect* clip = Clip()) {
        clip->flags |= ObjectFlag::Dead;
    }
    if (gChangeFlash) {
        gMapManager.FlashVisibleObjects(0);
        gChangeFlash = 0;
    }
    Sound_ResumeAmbience();
    Music_Enable(1);
    AmbientSounds_Refresh();
}

ClipRect* CameraTransition::Clip() const
{
    GameObject* object = clipId != -1 && gObjectIds ? gObjectIds->Find(clipId) : nullptr;
    return object && object->type == uint16_t(ObjectType::ClipRect) ? static_cast<ClipRect*>(object) : nullptr;
}

void CameraTransition::StartMovie(const TransitionMovie& movie)
{
    displayFlag = movie.extraFlags;
    GameObject* object = gCameraTransitionMovieMaker ? gCameraTransitionMovieMaker(movie) : nullptr;
    movieId = object ? object->id : -1;
}

// Any movie object holds the transition, not only the one it made.
bool CameraTransition::MoviePlaying() const
{
    return gMovieObjectCount > 0;
}

void CameraTransition::Reveal(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t clipX2)
{
    if (gCameraBackground) {
        gCameraBackground->MarkForced(x1, y1, x2, y2);
    }
    if (ClipRect* clip = Clip()) {
        clip->Extend(ClipPoint{x1, y1}, ClipPoint{clipX2, y2});
    }
}

void CameraTransition::Update()
{
    if (Has(ObjectFlag::Dead)) {
        return;
    }
    if (IsMovieKind(kind)) {
        UpdateMovies();
        return;
    }
    step = int16_t(step + direction);
    const bool edgeKind = kind >= 1 && kind <= 4;
    if (step < 0 || (edgeKind ? step >= lastStep : step > lastStep)) {
        flags |= ObjectFlag::Dead;
        return;
    }
    switch (kind) {
    case 1:
    case 2: {
        const int16_t x1 = int16_t(bandSize * step);
        const int16_t x2 = int16_t(std::min(bandSize * (step + 1) - 1, kWidth - 1));
        Reveal(x1, 0, x2, kHeight, int16_t(x2 + 1));
        break;
    }
    case 3:
    case 4: {
        const int16_t y1 = int16_t(bandSize * step);
        const int16_t y2 = int16_t(bandSize * (step + 1));
        Reveal(0, y1, kWidth, y2, kWidth);
        break;
    }
    case 6: {
        const int16_t x1 = int16_t(kWidth / 2 - bandSize * step);
        const int16_t x2 = int16_t(kWidth / 2 + bandSize * step);
        Reveal(x1, 0, x2, kHeight, int16_t(x2 + 1));
        break;
    }
    case 7: {
        const int16_t y1 = int16_t(kHeight / 2 - bandSize * step);
        const int16_t y2 = int16_t(kHeight / 2 + bandSize * step);
        Reveal(0, y1, kWidth, y2, kWidth);
        break;
    }
    case 8: {
        const int16_t x1 = int16_t(std::max(0, pointX - xSpeed * step));
        const int16_t x2 = int16_t(std::min<int>(kWidth, pointX + xSpeed * step));
        const int16_t y1 = int16_t(std::max(0, pointY - ySpeed * step));
        const int16_t y2 = int16_t(std::min<int>(kHeight, pointY + ySpeed * step));
        Reveal(x1, y1, x2, y2, int16_t(x2 + 1));
        break;
    }
    default:
        flags |= ObjectFlag::Dead;
        break;
    }
}

void CameraTransition::UpdateMovies()
{
    if (kind != 5) {
        if (step == 0) {
            step = 1;
        } else if (gCameraBackground) {
            // Nothing of the game shows between the movies.
            gCameraBackground->active = 0;
        }
    }
    if (MoviePlaying()) {
        return;
    }
    movieId = -1;
    if (kind != 5) {
        // Kind 10 makes the middle movie and goes on as 9; 9 makes the last and goes on as 5.
        kind = kind == 10 ? 9 : 5;
        if (nextMovie < movieCount) {
            StartMovie(movies[nextMovie++]);
        }
        return;
    }
    if (displayFlag == 1) {
        gDisplayBuffers.ShowDisplay();
    }
    if (gCameraBackground) {
        if (picture) {
            gCameraBackground->LoadPicture(picture);
            for (int set = 0; set < 3; ++set) {
                gCameraBackground->MarkDirty(0, 0, kWidth, kHeight, set);
            }
        }
        gCameraBackground->active = 1;
    }
    picture = nullptr;
    flags |= ObjectFlag::Dead;
}
