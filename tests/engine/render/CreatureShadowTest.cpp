// Creature shadow: the floor cast, the scale by height, the squeeze to the floor's edges and the render set-up.
#include "engine/render/CreatureShadow.h"

#include "tests/engine/WorldKit.h"
#include "tools/datakit/AnimWriter.h"

namespace {

// Each test points gCollisionLines at its own floor, then hands Calculate a position, a box, an
// object scale and a layer. Results are read back from the shadow's anim, scale and screenRect,
// the last in display units of 40/23 frame pixels.
class CreatureShadowTest : public WorldTest
{
protected:
    // Box of an object from 69 to 115 units across (120 to 200 frame pixels), bottom at y.
    static void Box(int32_t y, int16_t box[4])
    {
        box[0] = 120;
        box[1] = int16_t(y - 40);
        box[2] = 200;
        box[3] = int16_t(y);
    }
};

TEST_F(CreatureShadowTest, HeightAboveTheFloorSetsScaleAndSize)
{
    KitLines lines({{0, 200, 300, 200}});
    gCollisionLines = lines.Table();
    struct Case
    {
        const char* name;
        int32_t y, objectScale;
        bool visible;
        int32_t scale;
        int height;
    };
    // Scale falls with height: at 240 units up it is a quarter, 0x4000, and the full height of 6
    // shrinks to 6 / 4 = 1, rounded down. At -60 the object is 260 above the floor at 200, so the
    // zeros are placeholders that the visible check skips.
    const Case cases[] = {
        {"standing", 200, 0x10000, true, 0x10000, 6},
        {"standing at half scale", 200, 0x8000, true, 0x8000, 3},
        {"240 above", -40, 0x10000, true, 0x4000, 1},
        {"beyond 240", -60, 0x10000, false, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CreatureShadow s;
        int16_t box[4];
        Box(k.y, box);
        s.Calculate(Fx16(Units(100)), Fx16(Units(k.y)), box, k.objectScale, 1);
        EXPECT_EQ((s.anim.flags & AnimFlag::Visible) != 0, k.visible);
        EXPECT_EQ(s.anim.layer, 26);
        if (k.visible) {
            EXPECT_EQ(s.scale, k.scale);
            EXPECT_EQ(s.screenRect[3] - s.screenRect[1], k.height);
            EXPECT_EQ(s.screenRect[0], 69); // never wider than the box
            EXPECT_EQ(s.screenRect[2], 115);
        }
    }
    CreatureShadow background;
    int16_t box[4];
    Box(200, box);
    background.Calculate(Fx16(Units(100)), Fx16(Units(200)), box, 0x10000, 0);
    EXPECT_FALSE(background.anim.flags & AnimFlag::Visible); // foreground lines only cast for layer 1
    EXPECT_EQ(background.anim.layer, 7);
}

TEST_F(CreatureShadowTest, ContinuesOntoANearLineAndIsCutOtherwise)
{
    struct Case
    {
        const char* name;
        KitLine next;
        int16_t right;
    };
    const Case cases[] = {
        {"next line 4 across, 1 down", {104, 201, 300, 201}, 115},
        {"next line 8 across", {108, 200, 300, 200}, 100},
        {"next line 3 down", {101, 203, 300, 203}, 100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        KitLines lines({{0, 200, 100, 200}, k.next});
        gCollisionLines = lines.Table();
        CreatureShadow s;
        int16_t box[4];
        Box(200, box);
        s.Calculate(Fx16(Units(92)), Fx16(Units(200)), box, 0x10000, 1);
        EXPECT_EQ(s.screenRect[0], 69);
        EXPECT_EQ(s.screenRect[2], k.right);
        // The line table dies with this pass, so the global must not keep pointing at it.
        gCollisionLines = nullptr;
    }
}

TEST_F(CreatureShadowTest, RendersSubtractiveGreyOverItsRectangle)
{
    AnimWriter w;
    ASSERT_TRUE(w.ReserveSet(240, 1));
    std::vector<uint8_t> px(FrameCodec_RowBytes(32, 4) * 6, 0x11);
    std::vector<uint16_t> colours(16, 0x4210);
    AnimWriterFrame f;
    f.image = w.AddImage(w.AddPalette(colours), 32, 6, 4, FrameCompression::Raw, px);
    f.points = {{-16, -3}, {0, 0}, {0, 0}};
    ASSERT_TRUE(w.AddSet(240, 1, 0, false, {f}));
    ResourceHandle art = ResourceHeap_Alloc(ResourceType_Make("Anim"), 2035, uint32_t(w.Bytes().size()));
    ASSERT_NE(art, nullptr);
    std::memcpy(ResourceHeap_Data(art), w.Bytes().data(), w.Bytes().size());
    KitLines lines({{0, 200, 300, 200}});
    gCollisionLines = lines.Table();
    {
        // The shadow is destroyed at the end of this block, before the art it draws from is
        // released.
        CreatureShadow s;
        EXPECT_EQ(s.anim.blendMode, 2);
        EXPECT_TRUE(s.anim.flags & AnimFlag::SemiTransparent);
        EXPECT_FALSE(s.anim.flags & AnimFlag::RawTexture);
        int16_t box[4];
        Box(200, box);
        s.Calculate(Fx16(Units(100)), Fx16(Units(200)), box, 0x8000, 1);
        s.Render(nullptr);
        EXPECT_EQ(s.anim.colour[0], 63);
        const SpriteRect r = s.anim.GetScreenRect();
        // Back in frame pixels: 69 * 40 / 23 = 120, and the 47 units from 69 to 115 inclusive give
        // 47 * 40 / 23 = 81 pixels, so right is 120 + 81 - 1 = 200, the box's own edge.
        EXPECT_EQ(r.left, 69 * 40 / 23);
        EXPECT_EQ(r.right, r.left + (115 - 69 + 1) * 40 / 23 - 1);
        EXPECT_EQ(r.top, s.screenRect[1]); // the frame's draw offset is not applied
        EXPECT_EQ(s.renders, 1);
    }
    gCollisionLines = nullptr;
    ResourceHeap_Release(art);
}

} // namespace
