// Shadow zones: the weight over a zone, zones adding up with one clamp, the layer filters, what an object
// drawn inside shows in both layouts, and the zone's end.
#include "effects/ShadowZone.h"
#include "engine/core/EventBoard.h"
#include "engine/world/MapManager.h"
#include "engine/world/records/ShadowZoneRecord.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"
#include "tools/datakit/PathWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds shadow zones from raw record bytes and checks how they tint a colour. Weight turns a
// point into a 16.16 factor, and ShadowZone_ApplyToColour walks the shared zone list, adding each
// matching zone's colour times its weight before it clamps. The tests therefore seldom need the
// zone pointers: making a zone is enough to put it in the list, and ending it must take it out.
class ShadowZoneTest : public testing::Test, public EffectsFixture
{
protected:
    void SetUp() override { Start(Layout::L555); }
    void TearDown() override { Stop(); }
    // A zone from a record's bytes as the map would hold them.
    ShadowZone* Zone(MapRect rect, int16_t r, int16_t g, int16_t b, int16_t filter)
    {
        ShadowZoneRecord fields;
        fields.red = r;
        fields.green = g;
        fields.blue = b;
        fields.layerFilter = filter;
        PathRecordDesc desc = PathRecord_Of(MapRecordType::ShadowZone, rect, fields);
        // The record gets its own buffer, 16 header bytes with the fields after them. Adding more
        // records moves the inner vectors but not their heap data, so pointers given to earlier
        // zones stay good.
        std::vector<uint8_t>& bytes = records_.emplace_back(16, 0);
        // The rectangle goes in as four little-endian 16-bit values from byte 8. A right edge of
        // 400 (0x190) becomes 0x90 then 0x01.
        bytes[8] = uint8_t(rect.left);
        bytes[9] = uint8_t(uint16_t(rect.left) >> 8);
        bytes[10] = uint8_t(rect.top);
        bytes[11] = uint8_t(uint16_t(rect.top) >> 8);
        bytes[12] = uint8_t(rect.right);
        bytes[13] = uint8_t(uint16_t(rect.right) >> 8);
        bytes[14] = uint8_t(rect.bottom);
        bytes[15] = uint8_t(uint16_t(rect.bottom) >> 8);
        bytes.insert(bytes.end(), desc.fields.begin(), desc.fields.end());
        // The data pointer is taken only now, since the insert above may have moved the buffer.
        return new ShadowZone(MapRecord(bytes.data(), uint32_t(bytes.size())), 0, MapRecordId(0));
    }
    // Owns the bytes behind the records for as long as the test object lives.
    std::vector<std::vector<uint8_t>> records_;
};

TEST_F(ShadowZoneTest, WeightFallsOffInXOnly)
{
    // The fall-off takes up to 75 units inside the edge. At x 326 the distance is 126, so (200 -
    // 126) / 75 = 74 / 75 of full weight is left.
    ShadowZone* wide = Zone({0, 0, 400, 100}, -100, 0, 0, 0); // centre (200, 50), half 200, inner 125
    // Half of 50 is less than 75, so the inner part is 0 and the fall-off spans the whole half: x
    // 75 is 25 from the centre and gives 25 / 50, or 0x8000.
    ShadowZone* narrow = Zone({0, 0, 100, 100}, -100, 0, 0, 0); // half 50, inner 0
    EXPECT_EQ(narrow->innerHalfWidth, 0);
    struct Case
    {
        ShadowZone* zone;
        int32_t x, y, weight;
    } cases[] = {
        {wide, 200, 50, 0x10000},  {wide, 325, 50, 0x10000},          {wide, 326, 50, 0x10000 * 74 / 75},
        {wide, 400, 50, 0},        {wide, 401, 50, 0},                {wide, 200, 0, 0x10000},
        {wide, 200, 100, 0x10000}, {wide, 200, 101, 0},               {narrow, 50, 50, 0x10000},
        {narrow, 75, 50, 0x8000},  {narrow, 25, 99, 0x8000},          {narrow, 101, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y);
        EXPECT_EQ(c.zone->Weight(c.x, c.y), c.weight);
    }
    // With left beyond right and top beyond bottom, no point can lie inside, so the weight is 0
    // even in the middle.
    ShadowZone* inverted = Zone({100, 100, 0, 0}, -100, 0, 0, 0);
    ShadowZone* empty = Zone({10, 10, 10, 10}, -100, 0, 0, 0);
    EXPECT_EQ(inverted->Weight(50, 50), 0);
    EXPECT_EQ(empty->Weight(10, 10), 0x10000) << "the single point of a zero-size zone";
    EXPECT_EQ(empty->Weight(11, 10), 0);
}

TEST_F(ShadowZoneTest, ZonesAddUpClampOnceAndMatchTheirLayers)
{
    // Filter 0 matches both layers, so this zone takes part in each of the cases within its
    // bounds.
    Zone({0, 0, 100, 100}, -100, 50, 200, 0);
    Zone({0, 0, 100, 100}, -100, 50, 200, 1); // layer 0 only
    Zone({0, 0, 100, 100}, 90, 0, -7, 2);     // layer 1 only
    struct Case
    {
        int16_t layer;
        int32_t x;
        int16_t r, g, b;
    } cases[] = {
        // Layer 0: both of the first two zones; 120 - 200 clamps to 0 only at the end, 127 + 100 + 100 to 255.
        {0, 50, 0, 227, 255},
        // Half weight: each product rounds toward zero, -50 -50 +25 +25.
        {0, 75, 20, 177, 255},
        // Layer 1: the first and third; -100 + 90 = -10.
        {1, 50, 110, 177, 253},
        {1, 500, 120, 127, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layer " << c.layer << " x " << c.x);
        // Blue on layer 1 shows the single clamp: 60 + 200 - 7 = 253, where clamping after each
        // zone would give 255 - 7 = 248.
        int16_t r = 120, g = 127, b = 60;
        ShadowZone_ApplyToColour(Units(c.x), Units(50), c.layer, &r, &g, &b);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
}

TEST_F(ShadowZoneTest, EndsOnEveryChangeAndOnReset)
{
    ShadowZone* a = Zone({0, 0, 100, 100}, -100, 0, 0, 0);
    ShadowZone* b = Zone({0, 0, 100, 100}, -100, 0, 0, 0);
    EXPECT_EQ(gShadowZoneList->count, 2);
    // Neither the next level nor the next path is altered first: a zone ends on a camera change of
    // any kind.
    a->OnCameraChange();
    EventBoard_Post(Event::Reset, EventSender());
    Step(2);
    EXPECT_FALSE(Harness_IsLive(a));
    EXPECT_FALSE(Harness_IsLive(b));
    EXPECT_EQ(gShadowZoneList->count, 0) << "both left the zone list";
    int16_t r = 100, g = 100, bl = 100;
    // The point is the centre of both old zones, where one left in the list would pull red from
    // 100 down to 0.
    ShadowZone_ApplyToColour(Units(50), Units(50), 0, &r, &g, &bl);
    EXPECT_EQ(r, 100);
}

} // namespace
