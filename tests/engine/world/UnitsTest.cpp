// A position's unit is part of its type: the record lookups, line casts and walks, falls, camera, object and
// event queries, footsteps, shadows, point sounds, the map manager's calls and the spawn and effect links refuse
// the other unit and plain integers at compile time, and the conversions between the two are exact.
#include "creatures/brak/Brak.h"
#include "creatures/crawling_grel/CrawlingGrel.h"
#include "creatures/grel/Grel.h"
#include "creatures/skellion/SkellionLinks.h"
#include "creatures/tessuk/TessukLinks.h"
#include "creatures/welcomer/Welcomer.h"
#include "effects/ShadowZone.h"
#include "engine/core/AnimatedObject.h"
#include "engine/core/Creature.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Units.h"
#include "engine/render/CreatureShadow.h"
#include "engine/services/MechanismServices.h"
#include "engine/sound/Sound.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Footsteps.h"
#include "engine/world/MapManager.h"
#include "engine/world/MapManagerCalls.h"
#include "engine/world/PathData.h"
#include "hero/KivLinks.h"
#include "mechanisms/MechanismLinks.h"

#include <gtest/gtest.h>

#include <tuple>
#include <type_traits>

namespace {

// Proves at compile time which unit a call accepts, by trying it with the right type and with
// wrong ones. Concepts wrap the calls in requires expressions, so a refused argument gives false
// instead of a build error, and the static_asserts state the expected answers. Links held as
// function pointers are checked by reading their parameter types. Both methods rest on the first
// assertions, which rule out silent conversion between the units and from plain integers. Only the
// conversion arithmetic is tested at run time.
static_assert(!std::is_convertible_v<int32_t, Fixed16>);
static_assert(!std::is_convertible_v<int32_t, WholeUnits>);
static_assert(!std::is_convertible_v<WholeUnits, Fixed16>);
static_assert(!std::is_convertible_v<Fixed16, WholeUnits>);
// The way out is closed too: a 16.16 value reaches a plain integer only through an explicit call
// such as raw().
static_assert(!std::is_convertible_v<Fixed16, int32_t>);

// Whether a value of type X is taken at each position parameter.
template <class X>
concept RecordAtTakes = requires(const PathData& p, X v) { p.FindRecordAt(MapRecord(), v, v, v, v); };
// The call must depend on X. With a fixed type, a refused argument would be a hard error instead
// of a false concept.
template <class X>
concept RecordOfTypeAtTakes =
    requires(const PathData& p, X v) { p.FindRecordOfTypeAt(v, v, v, v, MapRecordType::Door); };
// X is tried at the cast's four ends and Out at the hit point. Out defaults to Fixed16, so
// RaycastTakes<WholeUnits> changes the ends alone, and RaycastTakes<Fixed16, int32_t> the result
// alone.
template <class X, class Out = Fixed16>
concept RaycastTakes =
    requires(const CollisionLines& c, X v, CollisionLine** l, Out* o) { c.Raycast(v, v, v, v, l, o, o, 0u); };
// A walk along a line: the point in and out, and the distance.
template <class P, class D>
concept MoveAlongTakes = requires(CollisionLine& l, P* p, D d) { l.MoveAlong(p, p, d); };
template <class D>
concept MoveAlongLineTakes = requires(AnimatedObject& o, CollisionLine* l, D d) { o.MoveAlongLine(l, d); };
// The result goes out through pointers, and an int32_t* does not convert to a Fixed16*, so the
// caller's variables must have the right type as well.
template <class Out>
concept FallStepGives = requires(Creature& c, CollisionLine** l, Out* o) { c.FallStep(l, o, o, 0); };
template <class X>
concept ShadowCalculateTakes = requires(CreatureShadow& s, X v, const int16_t* box) { s.Calculate(v, v, box, 0, 0); };
template <class X>
concept SfxAtPointTakes = requires(X v) { Sfx_PlayAtPoint(0, 0, 0, 0, v, v, 0); };
template <class X>
concept BrakStereoTakes = requires(X v, int16_t* o) { Brak_StereoVolume(0, 0, v, v, 0, o, o); };
template <class Out>
concept ObjectPositionGives = requires(const GameObject* g, Out* o) { MapCall_ObjectPosition(g, o, o); };
template <class X>
concept PlaceAfterPathChangeTakes = requires(GameObject* g, X v) { MapCall_PlaceAfterPathChange(g, v, v, 0); };
// Both queries must compile for this to be true; one refusal makes it false.
template <class X>
concept CameraQueriesTake = requires(const MapManager& m, X v) {
    m.IsPointInCamera(0, 0, v, v, 0);
    m.DirectionOfPoint(0, 0, v, v);
};
template <class X>
concept ObjectQueriesTake = requires(const AnimatedObject& o, X v) {
    o.FindObjectOfTypeAt(0, v, v);
    o.FindNextObjectOfTypeAt(0, 0, v, v);
    EventBoard_GetNear(Event::Noise, v, v, 0);
};
// Two type parameters, because a step mixes units: its x is 16.16 and its floor is whole.
template <class X, class Y>
concept FootstepsTake = requires(X x, Y y) { Footsteps_Add(x, y); };
template <class X>
concept ShadowZonesTake = requires(X v, int16_t* c) { ShadowZone_ApplyToColour(v, v, 0, c, c, c); };
// The call goes through a function pointer, but a requires expression is never evaluated, so the
// slot need not be set.
template <class X>
concept ShadowServiceTakes = requires(X v, int16_t* c) { gMechanismServices.applyShadowZones(v, v, 0, c, c, c); };
// The type of parameter I of a link slot (a function pointer).
template <class Slot, size_t I>
struct SlotParam;
// Matching the pointer type exposes its parameter list as A..., and the tuple picks entry I. The
// general template has no body, so a slot that is not a plain function pointer stops the build, as
// does an index past the last parameter.
template <class R, class... A, size_t I>
struct SlotParam<R (*)(A...), I>
{
    using type = std::tuple_element_t<I, std::tuple<A...>>;
};
template <class Slot, size_t I>
using ParamOf = typename SlotParam<Slot, I>::type;
// Both coordinates of a point parameter pair are 16.16 in the type (so, by the checks above, neither a plain
// integer nor a whole-unit value is taken there).
template <class Slot, size_t X>
constexpr bool kPointIsFixed16 = std::is_same_v<ParamOf<Slot, X>, Fixed16> && std::is_same_v<ParamOf<Slot, X + 1>, Fixed16>;

static_assert(RecordAtTakes<Fixed16>);
static_assert(!RecordAtTakes<WholeUnits>, "a whole-unit value at a 16.16 parameter does not compile");
static_assert(!RecordAtTakes<int32_t>);
// This lookup takes whole units while FindRecordAt takes 16.16, so coordinates prepared for one
// cannot be handed to the other unconverted.
static_assert(RecordOfTypeAtTakes<WholeUnits>);
static_assert(!RecordOfTypeAtTakes<Fixed16>);
static_assert(!RecordOfTypeAtTakes<int32_t>);
static_assert(RaycastTakes<Fixed16>);
static_assert(!RaycastTakes<WholeUnits>, "a whole-unit value at a cast's 16.16 end does not compile");
static_assert(!RaycastTakes<int32_t>);
static_assert(CameraQueriesTake<Fixed16>);
static_assert(!CameraQueriesTake<WholeUnits>, "a whole-unit point at a camera query does not compile");
static_assert(!CameraQueriesTake<int32_t>);
static_assert(ObjectQueriesTake<Fixed16>);
static_assert(!ObjectQueriesTake<WholeUnits>);
static_assert(!ObjectQueriesTake<int32_t>);
static_assert(FootstepsTake<Fixed16, WholeUnits>);
// This and the next assertion each change one argument of the accepted pair, so each failure is
// pinned to one parameter.
static_assert(!FootstepsTake<WholeUnits, WholeUnits>, "a step's x is 16.16");
static_assert(!FootstepsTake<Fixed16, Fixed16>, "its floor is in whole units");
static_assert(!FootstepsTake<int32_t, int16_t>);
static_assert(ShadowZonesTake<WholeUnits>);
static_assert(!ShadowZonesTake<Fixed16>, "a 16.16 value at a whole-unit parameter does not compile");
static_assert(!ShadowZonesTake<int32_t>);
static_assert(ShadowServiceTakes<WholeUnits>);
static_assert(!ShadowServiceTakes<Fixed16>);
static_assert(!RaycastTakes<Fixed16, int32_t>, "the hit point comes back as 16.16 in the type");
static_assert(MoveAlongTakes<Fixed16, Fixed16>);
static_assert(!MoveAlongTakes<int32_t, int32_t>, "a walked point is 16.16 in the type");
// The points stay right here and only the distance is wrong, which shows that the distance is
// checked by itself.
static_assert(!MoveAlongTakes<Fixed16, WholeUnits>, "and so is the distance");
static_assert(MoveAlongLineTakes<Fixed16>);
static_assert(!MoveAlongLineTakes<WholeUnits>);
static_assert(!MoveAlongLineTakes<int32_t>);
static_assert(FallStepGives<Fixed16>);
static_assert(!FallStepGives<int32_t>, "a fall's hit point is 16.16 in the type");
static_assert(ShadowCalculateTakes<Fixed16>);
static_assert(!ShadowCalculateTakes<WholeUnits>, "a shadow is cast from the object's 16.16 place");
static_assert(!ShadowCalculateTakes<int32_t>);
static_assert(SfxAtPointTakes<Fixed16>);
static_assert(!SfxAtPointTakes<WholeUnits>);
static_assert(!SfxAtPointTakes<int32_t>);
static_assert(BrakStereoTakes<Fixed16>);
static_assert(!BrakStereoTakes<WholeUnits>, "the dog's sound is panned from its 16.16 place");
static_assert(!BrakStereoTakes<int32_t>);
static_assert(ObjectPositionGives<Fixed16>);
static_assert(!ObjectPositionGives<int32_t>);
static_assert(PlaceAfterPathChangeTakes<WholeUnits>);
static_assert(!PlaceAfterPathChangeTakes<Fixed16>, "a cell's origin is in whole units");
static_assert(!PlaceAfterPathChangeTakes<int32_t>);
// The spawn and effect links, slot by slot.
static_assert(kPointIsFixed16<decltype(gMechanismServices.makeEffectAnimation), 0>);
// The number is the index of the point's x; its y must be the next parameter. decltype on the bare
// member gives the declared pointer type, which SlotParam needs; extra parentheses would give a
// reference and match nothing.
static_assert(kPointIsFixed16<decltype(gMechanismServices.spawnFlash), 0>);
static_assert(kPointIsFixed16<decltype(gKivLinks.expandingRing), 0>);
static_assert(kPointIsFixed16<decltype(gKivLinks.sparkSpray), 0>);
static_assert(kPointIsFixed16<decltype(gKivLinks.createThrown), 0>);
static_assert(kPointIsFixed16<decltype(gKivLinks.floatingNumeral), 0>);
static_assert(kPointIsFixed16<decltype(gKivLinks.gibs), 0>);
static_assert(kPointIsFixed16<decltype(gKivLinks.explosion), 0>);
// Two other parameters come before the point here, so x is number 2 and y number 3. Adding a
// parameter in front of a point means changing its index.
static_assert(kPointIsFixed16<decltype(gGrelLinks.makeBullet), 2>);
static_assert(kPointIsFixed16<decltype(gGrelLinks.gibs), 0>);
static_assert(kPointIsFixed16<decltype(gCrawlingGrelLinks.makeFlyingGrel), 2>);
static_assert(kPointIsFixed16<decltype(gTessukLinks.gibs), 0>);
static_assert(kPointIsFixed16<decltype(gTessukLinks.chantPuff), 0>);
static_assert(kPointIsFixed16<decltype(gTessukLinks.torturedAt), 0>);
// A bolt has two ends, so parameters 0 and 1 are checked as one point and 2 and 3 as the other.
static_assert(kPointIsFixed16<decltype(gWelcomerLinks.lightningBolt), 0> && kPointIsFixed16<decltype(gWelcomerLinks.lightningBolt), 2>);
// Only one coordinate is passed, so the pair check does not fit and the parameter is compared
// directly.
static_assert(std::is_same_v<ParamOf<decltype(gWelcomerLinks.setBeamX), 1>, Fixed16>);
static_assert(kPointIsFixed16<decltype(gMechanismLinks.gibs), 1>);
static_assert(kPointIsFixed16<decltype(gMechanismLinks.sparkleSwarm), 0>);
static_assert(kPointIsFixed16<decltype(gMechanismLinks.retargetSwarm), 1>);
// The web strand hangs from a 16.16 x between whole-unit heights.
static_assert(std::is_same_v<ParamOf<decltype(gSkellionLinks.spinStrand), 0>, Fixed16>);
// The strand's x and its heights differ in unit, so each parameter is compared separately.
static_assert(std::is_same_v<ParamOf<decltype(gSkellionLinks.spinStrand), 1>, WholeUnits>);
static_assert(std::is_same_v<ParamOf<decltype(gSkellionLinks.spinStrand), 2>, WholeUnits>);
static_assert(std::is_same_v<ParamOf<decltype(gSkellionLinks.strandBottom), 1>, WholeUnits>);
static_assert(std::is_same_v<ParamOf<decltype(gSkellionLinks.climberAt), 1>, WholeUnits>);
// The check itself: a slot that takes plain integers is caught.
using UntypedSlot = void (*)(int32_t x, int32_t y);
// Without this, a trait that was true for every slot would let all the link checks above pass
// unnoticed.
static_assert(!kPointIsFixed16<UntypedSlot, 0>);

TEST(UnitsTest, ConversionsAreExactAndRoundDown)
{
    // A whole unit is 65536 raw steps, so -3 becomes -196608 with no rounding.
    EXPECT_EQ(Fixed16::FromWhole(Units(837)).raw(), 837 * 65536);
    EXPECT_EQ(Fixed16::FromWhole(Units(-3)).raw(), -3 * 65536);
    // Fx16 given Units scales the value, while the plain integers below are taken as raw 16.16.
    EXPECT_EQ(Fx16(Units(-3)).raw(), -3 * 65536);
    // The largest fraction below 838 is still dropped, so nothing rounds to the nearest unit.
    EXPECT_EQ(Fx16(837 * 65536 + 65535).ToWhole().value, 837);
    // Raw -1 lies just below zero and goes down to -1, where a division by 65536 would give 0.
    EXPECT_EQ(Fx16(-1).ToWhole().value, -1) << "down, as the shift";
    // An exact -1 stays -1, so raw values from -65536 to -1 share one whole unit.
    EXPECT_EQ(Fx16(-65536).ToWhole().value, -1);
}

} // namespace
