// Binds the engine's calls into the mechanisms, effects and front end to the classes that answer them.
#include "game/ServiceBindings.h"

#include "effects/CameraTransition.h"
#include "effects/EffectAnimation.h"
#include "effects/ForegroundOverlay.h"
#include "effects/ShadowZone.h"
#include "engine/core/ObjectType.h"
#include "engine/services/FrontEndServices.h"
#include "engine/services/MechanismServices.h"
#include "frontend/CheatWatcher.h"
#include "frontend/DevOverlay.h"
#include "frontend/FrontEndMenu.h"
#include "frontend/movie/MovieFileBackEnd.h"
#include "frontend/movie/MovieObject.h"
#include "frontend/movie/MoviePlayer.h"
#include "hero/Kiv.h"
#include "hero/KivLinks.h"
#include "mechanisms/BirdPortal.h"
#include "mechanisms/WorkWheel.h"

#include <new>

namespace {

void MakeCameraTransition(ResourceHandle picture, int16_t kind, int16_t x, int16_t y)
{
    new (std::nothrow) CameraTransition(picture, kind, x, y);
}

GameObject* MakeMovieTransition(ResourceHandle picture, const TransitionMovie* movies, int16_t count)
{
    switch (count) {
    case 1:
        return CameraTransition::CameraTransitionMovie(picture, movies[0]);
    case 2:
        return CameraTransition::CameraTransitionTwoMovies(picture, movies[0], movies[1]);
    default:
        return CameraTransition::CameraTransitionThreeMovies(picture, movies[0], movies[1], movies[2]);
    }
}

void MakeForegroundOverlay(ResourceHandle block)
{
    new (std::nothrow) ForegroundOverlay(block);
}

GameObject* MakeEffectAnimation(int32_t x, int32_t y, int16_t frameTable, int16_t width, int16_t height,
                                ResourceHandle anim)
{
    return new (std::nothrow) EffectAnimation(x, y, frameTable, width, height, anim);
}

const BirdPortal* AsPortal(const GameObject* object)
{
    return object && object->type == uint16_t(ObjectType::BirdPortal) ? static_cast<const BirdPortal*>(object)
                                                                      : nullptr;
}

bool PortalFieldsOf(const GameObject* object, PortalFields* out)
{
    const BirdPortal* portal = AsPortal(object);
    if (!portal) {
        return false;
    }
    // Creatures stand on the floor to go in: they are matched against the floor under the portal.
    *out = PortalFields{portal->state, portal->x, portal->floorY, portal->side};
    return true;
}

int16_t PortalOpenEdges(GameObject* object, int16_t requireOpen)
{
    return AsPortal(object) ? static_cast<BirdPortal*>(object)->OpenEdges(requireOpen) : 0;
}

// A movie of a camera transition: its name registered in the first slot, played by a movie object in the frame
// loop; the transition waits for that object.
GameObject* MakeTransitionMovie(const TransitionMovie& movie)
{
    uint32_t token = 0;
    Movie_LocateFiles(movie.fileName, nullptr, nullptr, &token, nullptr, nullptr);
    return new (std::nothrow) MovieObject(movie.discPosition, token, movie.flags, movie.extraFlags, movie.volume);
}

GameObject* MakeCheatWatcher()
{
    return new (std::nothrow) CheatWatcher();
}

} // namespace

void ServiceBindings_Install()
{
    Kiv_InstallServices();
    gMechanismServices = MechanismServices{
        &MakeCameraTransition, &MakeMovieTransition,      &MakeForegroundOverlay, &MakeEffectAnimation,
        &Effect_SpawnFlash,    &ShadowZone_ApplyToColour, &PortalFieldsOf,        &PortalOpenEdges,
    };
    gFrontEndServices = FrontEndServices{
        &Movie_LocateFiles, &DevOverlay_Create, &DevOverlay_ClearWatches, &MakeCheatWatcher, &FrontEnd_RegisterCallback,
    };
    gFrontEndServices.selectMovieFileBackEnd = &MOV_SetFileBackEnd;
    gFrontEndServices.setMoviePictureQuality = &Movie_SetPictureQuality;
    gFrontEndServices.stopMovieSound = &Movie_StopSound;
    gFrontEndServices.restartMovieSound = &Movie_RestartSound;
    gCameraTransitionMovieMaker = &MakeTransitionMovie;
    gKivLinks.workWheel = &WorkWheel_Release;
}
