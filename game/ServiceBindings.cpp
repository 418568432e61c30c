// Binds the engine's calls into the mechanisms, effects and front end to the classes that answer them.
#include "game/ServiceBindings.h"

#include "effects/CameraTransition.h"
#include "effects/EffectAnimation.h"
#include "effects/ExpandingRing.h"
#include "effects/FloatingNumeral.h"
#include "effects/ForegroundOverlay.h"
#include "effects/Gibs.h"
#include "effects/SparkleSwarm.h"
#include "creatures/grel/Grel.h"
#include "creatures/welcomer/Welcomer.h"
#include "effects/LightningBolt.h"
#include "mechanisms/MotionDetector.h"
#include "creatures/tessuk/TessukLinks.h"
#include "effects/ShadowZone.h"
#include "effects/ShimmerSurface.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectType.h"
#include "engine/services/FrontEndServices.h"
#include "engine/services/MechanismServices.h"
#include "frontend/CheatWatcher.h"
#include "frontend/DevOverlay.h"
#include "frontend/FrontEndMenu.h"
#include "frontend/movie/MovieFileBackEnd.h"
#include "frontend/movie/MovieObject.h"
#include "frontend/movie/MoviePlayer.h"
#include "creatures/tessuk/TessukLinks.h"
#include "hero/FartCloud.h"
#include "hero/MineCar.h"
#include "hero/Vantaxis.h"
#include "hero/InvisibilityFader.h"
#include "hero/items/Bullet.h"
#include "hero/Kiv.h"
#include "hero/items/Throwable.h"
#include "hero/items/Throwables.h"
#include "hero/KivLinks.h"
#include "mechanisms/BirdPortal.h"
#include "mechanisms/BrewMachine.h"
#include "mechanisms/Explosion.h"
#include "mechanisms/Lift.h"
#include "mechanisms/GrenadeMachine.h"
#include "mechanisms/MechanismLinks.h"
#include "mechanisms/PullRing.h"
#include "mechanisms/TorturedTessuk.h"
#include "mechanisms/WorkWheel.h"

#include <new>

namespace {

// Connects the tables of function pointers that the engine, hero, creatures and mechanisms call
// through to the concrete classes that do the work. The installers at the end fill those global
// tables, and they have to run before a caller uses an entry. A call then passes through a small
// adapter, which turns Fixed16 coordinates into raw integers, checks what kind of object it was
// given, and forwards to the class. Adapters given an object of the wrong kind mostly do nothing
// or answer with zero, null or false. Objects are created with a non-throwing new, so a failed
// allocation yields null instead of an exception.
void MakeCameraTransition(ResourceHandle picture, int16_t kind, int16_t x, int16_t y)
{
    // The pointer is dropped, so nothing here can reach or delete the transition afterwards. If
    // the allocation fails, the constructor does not run and the caller is not told.
    new (std::nothrow) CameraTransition(picture, kind, x, y);
}

// Picks the factory by the number of movies. The array must hold at least as many entries as the
// chosen case reads.
GameObject* MakeMovieTransition(ResourceHandle picture, const TransitionMovie* movies, int16_t count)
{
    switch (count) {
    case 1:
        return CameraTransition::CameraTransitionMovie(picture, movies[0]);
    case 2:
        return CameraTransition::CameraTransitionTwoMovies(picture, movies[0], movies[1]);
    // Three is the expected count, but any value other than 1 or 2 also lands here and reads
    // movies[0] to movies[2], so callers must keep count within 1 to 3.
    default:
        return CameraTransition::CameraTransitionThreeMovies(picture, movies[0], movies[1], movies[2]);
    }
}

void MakeForegroundOverlay(ResourceHandle block)
{
    new (std::nothrow) ForegroundOverlay(block);
}

GameObject* MakeEffectAnimation(Fixed16 x, Fixed16 y, int16_t frameTable, int16_t width, int16_t height,
                                ResourceHandle anim)
{
    return new (std::nothrow) EffectAnimation(x.raw(), y.raw(), frameTable, width, height, anim);
}

GameObject* SpawnFlash(Fixed16 x, Fixed16 y, int32_t scale)
{
    return Effect_SpawnFlash(x.raw(), y.raw(), scale);
}

// Returns the object as a portal, or null for a null pointer or another type. The static_cast
// checks nothing at run time, so the type tag is the whole test: an object carrying the BirdPortal
// tag must really be a BirdPortal.
const BirdPortal* AsPortal(const GameObject* object)
{
    return object && object->type == uint16_t(ObjectType::BirdPortal) ? static_cast<const BirdPortal*>(object)
                                                                      : nullptr;
}

// Copies the portal's state, position and side for callers that don't know the class. On false,
// out is left untouched, so the result has to be tested before the fields are read.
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
    // AsPortal serves only as the test here, because it returns a const pointer and OpenEdges is
    // called on the mutable object. Anything that is not a portal answers 0.
    return AsPortal(object) ? static_cast<BirdPortal*>(object)->OpenEdges(requireOpen) : 0;
}

// A movie of a camera transition: its name registered in the first slot, played by a movie object in the frame
// loop; the transition waits for that object.
GameObject* MakeTransitionMovie(const TransitionMovie& movie)
{
    // Starts at 0 so that the movie object gets a defined value even if the lookup leaves the
    // token unwritten.
    uint32_t token = 0;
    // The lookup has to come before the movie object is made, since the token it fills in is a
    // constructor argument.
    Movie_LocateFiles(movie.fileName, nullptr, nullptr, &token, nullptr, nullptr);
    return new (std::nothrow) MovieObject(movie.discPosition, token, movie.flags, movie.extraFlags, movie.volume);
}

GameObject* MakeExpandingRing(Fixed16 x, Fixed16 y, int16_t kind, int32_t scale)
{
    return ExpandingRing_Create(x.raw(), y.raw(), kind, scale);
}

// The colour parts arrive as int16_t and are cut to their low 8 bits, not clamped: 255 stays 255,
// but 256 becomes 0 and -1 becomes 255. Callers have to keep them within 0 to 255.
void MakeSparkSpray(Fixed16 x, Fixed16 y, int32_t scale, int16_t count, int16_t red, int16_t green, int16_t blue)
{
    Effect_SpawnSparkSpray(x.raw(), y.raw(), scale, count, uint8_t(red), uint8_t(green), uint8_t(blue));
}

GameObject* MakeCheatWatcher()
{
    return new (std::nothrow) CheatWatcher();
}

} // namespace

namespace {

GameObject* MakeBullet(Creature* shooter, int16_t kind, Fixed16 x, Fixed16 y, int32_t range, int32_t scale,
                       int16_t aimOffset)
{
    return new (std::nothrow) Bullet(shooter, kind, x.raw(), y.raw(), range, 0, scale, aimOffset);
}

// Uses the run-time type instead of the type tag, so classes derived from Bullet match too. A null
// pointer gives null.
const Bullet* AsBullet(const GameObject* object)
{
    return dynamic_cast<const Bullet*>(object);
}

// Reports the bullet's signed range as its direction, at full size: a range of -300 is returned as
// -300, so callers should look at the sign. When the object is not a bullet, the three outputs
// keep their old values.
bool BulletFields(GameObject* object, int16_t* kind, int32_t* hitY, int32_t* direction)
{
    const Bullet* bullet = AsBullet(object);
    if (!bullet) {
        return false;
    }
    *kind = bullet->kind;
    *hitY = bullet->y;
    *direction = bullet->range;
    return true;
}

// Shared by the links that have no choice of small gibs: the last constructor argument is fixed at
// 0. The mechanisms' link passes that argument itself and so builds its gibs directly.
void MakeGibs(GibsKind kind, int32_t x, int32_t y, int32_t vx, int32_t vy, int32_t scale)
{
    auto* gibs = new (std::nothrow) Gibs(kind, x, y, vx, vy, scale, 0);
    (void)gibs; // it joins the object list and ends itself
}

} // namespace

// The worker's calls into the work wheel, the bird portal, gibs, the shimmer and bullets. There is no count of
// live particles, so the second set of gibs always comes.
void ServiceBindings_InstallTessukLinks()
{
    gTessukLinks.startWheel = [](GameObject* wheel) {
        if (auto* w = dynamic_cast<WorkWheel*>(wheel)) {
            w->StartTurning();
        }
    };
    // The tag is tested here rather than through AsPortal, whose const result would not do for a
    // call that changes the portal.
    gTessukLinks.useCharge = [](GameObject* portal) {
        if (portal && portal->type == uint16_t(ObjectType::BirdPortal)) {
            static_cast<BirdPortal*>(portal)->UseCharge();
        }
    };
    // These gibs start with zero velocity in both directions.
    gTessukLinks.gibs = [](Fixed16 x, Fixed16 y, int16_t kind, int32_t scale) {
        MakeGibs(GibsKind(kind), x.raw(), y.raw(), 0, 0, scale);
    };
    // The flag is read when the link is called, not when it is installed, so the caller sees its
    // current value.
    gTessukLinks.shimmerBright = []() { return gShimmerBright; };
    // The world's load of live objects: a second set of gibs only while the lists are not flooded.
    gTessukLinks.particleLoad = []() { return int32_t(gObjectList ? gObjectList->count : 0); };
    // Unlike BulletFields, this reduces the range to its sign: -300 gives -1 and 300 gives 1. A
    // range of 0 counts as 1, so the direction is never 0 for a bullet.
    gTessukLinks.bulletInfo = [](const GameObject* object, int16_t* kind, int16_t* direction) {
        const Bullet* bullet = AsBullet(object);
        if (!bullet) {
            return false;
        }
        *kind = bullet->kind;
        *direction = bullet->range < 0 ? int16_t(-1) : int16_t(1);
        return true;
    };
    gTessukLinks.torturedAt = [](Fixed16 x, Fixed16 y) { return TorturedTessuk_At(x.raw(), y.raw()); };
}

// Runs the modules' own installers first and then writes the tables entry by entry. If one of
// those installers has already set an entry that is assigned below, the later assignment wins.
void ServiceBindings_Install()
{
    Kiv_InstallServices();
    FartCloud_InstallLinks();
    MineCar_InstallLinks();
    Vantaxis_InstallLinks();
    Throwables_InstallLinks();
    // The entries are matched to the fields by position, so their order has to follow the
    // declaration of MechanismServices. Two entries with the same signature could be swapped
    // without a compile error.
    gMechanismServices = MechanismServices{
        &MakeCameraTransition, &MakeMovieTransition,      &MakeForegroundOverlay, &MakeEffectAnimation,
        &SpawnFlash,           &ShadowZone_ApplyToColour, &PortalFieldsOf,        &PortalOpenEdges,
    };
    // This assignment replaces the whole table, and fields beyond the five listed go back to their
    // defaults. The named assignments that follow must therefore stay after it, or they would be
    // wiped out.
    gFrontEndServices = FrontEndServices{
        &Movie_LocateFiles, &DevOverlay_Create, &DevOverlay_ClearWatches, &MakeCheatWatcher, &FrontEnd_RegisterCallback,
    };
    gFrontEndServices.selectMovieFileBackEnd = &MOV_SetFileBackEnd;
    gFrontEndServices.setMovieFileFunctions = &MOV_SetFileFunctions;
    gFrontEndServices.setMoviePictureQuality = &Movie_SetPictureQuality;
    gFrontEndServices.stopMovieSound = &Movie_StopSound;
    gFrontEndServices.restartMovieSound = &Movie_RestartSound;
    gCameraTransitionMovieMaker = &MakeTransitionMovie;
    gKivLinks.expandingRing = &MakeExpandingRing;
    gKivLinks.sparkSpray = &MakeSparkSpray;
    gKivLinks.bulletFields = &BulletFields;
    // The hero's link takes scale before kind, while the Tessuk link takes kind before scale. Both
    // are integers that convert silently, so a call copied from one to the other would compile
    // with the two values exchanged.
    gKivLinks.gibs = [](Fixed16 x, Fixed16 y, int32_t scale, int16_t kind) {
        MakeGibs(GibsKind(kind), x.raw(), y.raw(), 0, 0, scale);
    };
    gKivLinks.disperseSwarm = [](GameObject* swarm) {
        if (auto* s = dynamic_cast<SparkleSwarm*>(swarm)) {
            s->Disperse();
        }
    };
    gGrelLinks.makeBullet = &MakeBullet;
    // The answer for null or for an object that is not a bullet is 0, which looks the same as a
    // bullet whose kind is 0.
    gGrelLinks.bulletKind = [](const GameObject* b) { return AsBullet(b) ? AsBullet(b)->kind : int16_t(0); };
    gGrelLinks.bulletRange = [](const GameObject* b) { return AsBullet(b) ? AsBullet(b)->range : 0; };
    // Here the caller supplies the velocity and the kind is fixed, the reverse of the hero's gibs
    // link.
    gGrelLinks.gibs = [](Fixed16 x, Fixed16 y, int32_t vx, int32_t vy, int32_t scale) {
        MakeGibs(GibsKind::Grel, x.raw(), y.raw(), vx, vy, scale);
    };
    gKivLinks.workWheel = &WorkWheel_Release;
    gKivLinks.startWorkWheel = &WorkWheel_Start;
    // Throwables and the grenade machine.
    gKivLinks.throwThrowable = [](GameObject* item, int32_t vx, int32_t vy) {
        if (Throwable* t = Throwable_From(item)) {
            t->Throw(vx, vy);
        }
    };
    // An item that is not a throwable counts as 0, so the caller needs no type check of its own.
    gKivLinks.throwableCountOf = [](GameObject* item) -> int16_t {
        const Throwable* t = Throwable_From(item);
        return t ? t->GetCount() : int16_t(0);
    };
    gKivLinks.shortenFuse = [](GameObject* item) {
        if (Throwable* t = Throwable_From(item)) {
            t->ShortenFuse();
        }
    };
    // The cast is to UsableMachine, not to one particular machine, so any class derived from it
    // can be used through this link. The readiness link below makes the same test and answers 0
    // when it fails.
    gKivLinks.useGrenadeMachine = [](GameObject* machine) {
        if (auto* m = dynamic_cast<UsableMachine*>(machine)) {
            m->Use();
        }
    };
    gKivLinks.grenadeMachineReady = [](GameObject* machine) -> int16_t {
        auto* m = dynamic_cast<UsableMachine*>(machine);
        return m ? m->IsReady() : int16_t(0);
    };
    // The stated return type matters: without it the lambda would return Explosion*, which makes
    // it a different function type from one returning GameObject*.
    gKivLinks.explosion = [](Fixed16 x, Fixed16 y, int32_t scale, int16_t small) -> GameObject* {
        return new (std::nothrow) Explosion(x.raw(), y.raw(), scale, uint16_t(small));
    };
    // The blast needs an animated object as its source. With a null or other source, the call ends
    // without damaging anything.
    gKivLinks.blastDamage = [](GameObject* source, int16_t left, int16_t top, int16_t right, int16_t bottom) {
        if (auto* animated = dynamic_cast<AnimatedObject*>(source)) {
            Blast_DamageCreaturesInRect(animated, BlastBox{left, top, right, bottom});
        }
    };
    gMechanismLinks.gibs = [](int16_t kind, Fixed16 x, Fixed16 y, int32_t vx, int32_t vy, int32_t scale,
                              int16_t small) {
        auto* gibs = new (std::nothrow) Gibs(GibsKind(kind), x.raw(), y.raw(), vx, vy, scale, small);
        (void)gibs; // it joins the object list and ends itself
    };
    gMechanismLinks.sparkleSwarm = [](Fixed16 x, Fixed16 y, int32_t scale, int16_t variant) -> GameObject* {
        return new (std::nothrow) SparkleSwarm(x.raw(), y.raw(), scale, variant);
    };
    // Two casts with different outcomes: a swarm of the wrong type ends the call, but a target
    // that is null or not animated is still passed on, as null.
    gMechanismLinks.retargetSwarm = [](GameObject* swarm, Fixed16 x, Fixed16 y, int32_t scale, GameObject* target) {
        if (auto* s = dynamic_cast<SparkleSwarm*>(swarm)) {
            s->Retarget(x.raw(), y.raw(), scale, dynamic_cast<AnimatedObject*>(target));
        }
    };
    // The hero is used without a test, so the caller must pass a valid pointer. The chantAnswered
    // link has the same rule.
    gMechanismLinks.loadVantaxisAnims = [](Kiv* hero) { hero->LoadVantaxisAnims(); };
    gKivLinks.numeralShown = [] { return gRisingNumeralCount > 0; };
    // The link takes value and then layer, but the constructor wants layer first. Both are
    // int16_t, so the compiler would not notice if they were exchanged.
    gKivLinks.floatingNumeral = [](Fixed16 x, Fixed16 y, int16_t value, int16_t layer) {
        auto* numeral = new (std::nothrow) FloatingNumeral(x.raw(), y.raw(), layer, value, 1);
        (void)numeral; // it rises, fades and ends itself
    };
    // The hero's chant: answers from portals and workers, the workers' chant puffs, the invisibility fader.
    gMechanismLinks.chantAnswered = [](Kiv* hero, int16_t answer) { hero->ChantAnswered(answer); };
    // Set before the rest of the Tessuk links are installed below. It survives because that
    // installer assigns single fields; replacing the whole table there would lose it.
    gTessukLinks.chantPuff = [](Fixed16 x, Fixed16 y, int32_t scale) { Kiv_SpawnChantPuffAt(x.raw(), y.raw(), scale); };
    gKivLinks.makeInvisibilityFader = [](Kiv* hero) { return InvisibilityFader_MakeDarkened(hero); };
    gKivLinks.fadeBack = &InvisibilityFader_FadeBack;
    gKivLinks.restoreFaderNow = &InvisibilityFader_RestoreNow;
    // Lifts and pull rings the hero rides and pulls.
    gKivLinks.liftSetVelocity = &Lift_SetVelocityOf;
    gKivLinks.liftAtStop = &Lift_AtStopOf;
    gKivLinks.pullRing = [](GameObject* ring, Kiv* hero) { return PullRing_PullBy(ring, hero); };
    gKivLinks.pullRingFree = &PullRing_IsFreeOf;
    gKivLinks.releasePullRing = &PullRing_ReleaseOf;
    // The brew machine's count, read and taken by the hero.
    gKivLinks.brewCount = &BrewMachine_Count;
    ServiceBindings_InstallTessukLinks();
    ServiceBindings_InstallSkellionLinks();
    // The welcomer's lightning and its detector's beam.
    gWelcomerLinks.lightningBolt = [](Fixed16 x1, Fixed16 y1, Fixed16 x2, Fixed16 y2, int16_t kind, int16_t frames,
                                      int16_t layer) {
        // Kind and frames change places here: the link receives kind first, the constructor takes
        // frames first. With kind 2 and frames 10, the constructor is given 10 and then 2.
        new (std::nothrow) LightningBolt(x1.raw(), y1.raw(), x2.raw(), y2.raw(), frames, kind, layer);
    };
    // Gives 0 when the object is not a detector or has no beam, which a caller cannot tell apart
    // from a beam standing at x 0.
    gWelcomerLinks.beamX = [](GameObject* detector) {
        auto* d = dynamic_cast<MotionDetector*>(detector);
        AnimatedObject* beam = d ? d->Beam() : nullptr;
        return Fx16(beam ? beam->x : 0);
    };
    gWelcomerLinks.setBeamX = [](GameObject* detector, Fixed16 x) {
        auto* d = dynamic_cast<MotionDetector*>(detector);
        // Covers both a wrong object and a detector without a beam: either way the pointer is null
        // and nothing is moved. Otherwise just the beam's x is overwritten, with the raw value
        // that beamX wraps again when reading.
        if (AnimatedObject* beam = d ? d->Beam() : nullptr) {
            beam->x = x.raw();
        }
    };
}
