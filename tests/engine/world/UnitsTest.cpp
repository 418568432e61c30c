// A position's unit is part of its type: the record lookups, line casts, camera, object and event queries,
// footsteps and shadow zones refuse the other unit and plain integers at compile time, and the conversions
// between the two are exact.
#include "effects/ShadowZone.h"
#include "engine/core/AnimatedObject.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Units.h"
#include "engine/services/MechanismServices.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Footsteps.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

static_assert(!std::is_convertible_v<int32_t, Fixed16>);
static_assert(!std::is_convertible_v<int32_t, WholeUnits>);
static_assert(!std::is_convertible_v<WholeUnits, Fixed16>);
static_assert(!std::is_convertible_v<Fixed16, WholeUnits>);
static_assert(!std::is_convertible_v<Fixed16, int32_t>);

// Whether a value of type X is taken at each position parameter.
template <class X>
concept RecordAtTakes = requires(const PathData& p, X v) { p.FindRecordAt(MapRecord(), v, v, v, v); };
template <class X>
concept RecordOfTypeAtTakes =
    requires(const PathData& p, X v) { p.FindRecordOfTypeAt(v, v, v, v, MapRecordType::Door); };
template <class X>
concept RaycastTakes =
    requires(const CollisionLines& c, X v, CollisionLine** l, int32_t* o) { c.Raycast(v, v, v, v, l, o, o, 0u); };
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
template <class X, class Y>
concept FootstepsTake = requires(X x, Y y) { Footsteps_Add(x, y); };
template <class X>
concept ShadowZonesTake = requires(X v, int16_t* c) { ShadowZone_ApplyToColour(v, v, 0, c, c, c); };
template <class X>
concept ShadowServiceTakes = requires(X v, int16_t* c) { gMechanismServices.applyShadowZones(v, v, 0, c, c, c); };

static_assert(RecordAtTakes<Fixed16>);
static_assert(!RecordAtTakes<WholeUnits>, "a whole-unit value at a 16.16 parameter does not compile");
static_assert(!RecordAtTakes<int32_t>);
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
static_assert(!FootstepsTake<WholeUnits, WholeUnits>, "a step's x is 16.16");
static_assert(!FootstepsTake<Fixed16, Fixed16>, "its floor is in whole units");
static_assert(!FootstepsTake<int32_t, int16_t>);
static_assert(ShadowZonesTake<WholeUnits>);
static_assert(!ShadowZonesTake<Fixed16>, "a 16.16 value at a whole-unit parameter does not compile");
static_assert(!ShadowZonesTake<int32_t>);
static_assert(ShadowServiceTakes<WholeUnits>);
static_assert(!ShadowServiceTakes<Fixed16>);

TEST(UnitsTest, ConversionsAreExactAndRoundDown)
{
    EXPECT_EQ(Fixed16::FromWhole(Units(837)).raw(), 837 * 65536);
    EXPECT_EQ(Fixed16::FromWhole(Units(-3)).raw(), -3 * 65536);
    EXPECT_EQ(Fx16(Units(-3)).raw(), -3 * 65536);
    EXPECT_EQ(Fx16(837 * 65536 + 65535).ToWhole().value, 837);
    EXPECT_EQ(Fx16(-1).ToWhole().value, -1) << "down, as the shift";
    EXPECT_EQ(Fx16(-65536).ToWhole().value, -1);
}

} // namespace
