// Shimmer surface: a degree-5 Bernstein surface over 6 x 6 control points, its inner heights waving on phases
// that drift by the surface's own generator, built into a half-resolution image of even 5-bit levels.
#include "effects/ShimmerSurface.h"

#include "PSXEmu/Arena.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Shell.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CameraBackground.h"
#include "engine/world/MapManager.h"
#include "engine/world/records/ShimmerSurfaceRecord.h"

#include <algorithm>
#include <cmath>
#include <new>

// Lights a rectangle of the camera with an image recomputed from sixteen waving control heights.
// The constructor clips the rectangle, allocates the image and weight tables, and sets the fixed
// parts of the primitive; Update moves brightness, heights and phases; Render calls BuildImage and
// links the primitive. The constructor raises gShimmerCount and the destructor lowers it, and
// ShimmerSurface_Create tests it to keep to one surface.
int32_t gShimmerCount = 0;
int16_t gShimmerBright = 0;

namespace {

uint32_t gShimmerRandState = 1;

constexpr float kBinomial[6] = {1, 5, 10, 10, 5, 1};

// The weights sum to 1 over k = 0 to 5: t = 0 gives 1 and five zeros, t = 0.5 gives 1, 5, 10, 10,
// 5 and 1 thirty-seconds. Slot 6 only fills the stride of 7.
void FillBasis(float* row, float t)
{
    for (int k = 0; k < 6; ++k) {
        row[k] = kBinomial[k] * std::pow(t, float(k)) * std::pow(1.0f - t, float(5 - k));
    }
    row[6] = 0;
}

float* AllocFloats(int32_t count)
{
    return count > 0 ? Arena_As<float>(Arena_Alloc(uint32_t(count) * sizeof(float))) : nullptr;
}

} // namespace

int32_t Shimmer_Rand()
{
    gShimmerRandState = gShimmerRandState * 214013u + 2531011u;
    return int32_t((gShimmerRandState >> 16) & 0x7FFF);
}

void Shimmer_SeedRand(uint32_t state)
{
    gShimmerRandState = state;
}

ShimmerSurface* ShimmerSurface_Create(int16_t layer, MapRecord record, MapRecordId id)
{
    return gShimmerCount == 0 ? new (std::nothrow) ShimmerSurface(layer, record, id) : nullptr;
}

ShimmerSurface::ShimmerSurface(int16_t layer_, MapRecord record, MapRecordId mapRecordId) : GameObject(1, 0)
{
    type = uint16_t(ObjectType::ShimmerSurface);
    ++gShimmerCount;
    recordId = mapRecordId;
    layer = layer_;
    const ShimmerSurfaceRecord fields = RecordLayout_Read<ShimmerSurfaceRecord>(record);
    fade = fields.fade ? 1 : 0;
    switchId = fields.switchId;
    // Starts at the switch's present state, so a surface made with the switch on does not fade in.
    brightness = SwitchTable_Get(int16_t(switchId)) ? 0x10000 : 0;
    onDrawList_ = gDrawList && gDrawList->Push(this);
    if (onDrawList_) {
        flags |= ObjectFlag::Drawable;
    }
    // The rectangle comes from the level's data: it is held to the frame, and an inverted one is empty.
    const MapRect rect = record.rect();
    const int32_t cameraX = gMapManager.cameraX / 65536, cameraY = gMapManager.cameraY / 65536;
    // 368 world units span the 640 pixels: a left side 92 units from the camera lands on 92 * 40 /
    // 23 = 160.
    left = int16_t(std::clamp<int32_t>((rect.left - cameraX) * 40 / 23, 0, 640));
    right = int16_t(std::clamp<int32_t>((rect.right - cameraX) * 40 / 23, 0, 640));
    top = int16_t(std::clamp<int32_t>(rect.top - cameraY, 0, 240));
    bottom = int16_t(std::clamp<int32_t>(rect.bottom - cameraY, 0, 240));
    // One column for four pixels and one row for two lines: 160 x 100 pixels give 40 x 51.
    columns = std::max(0, (right - left) / 4);
    rows = bottom >= top ? (bottom - top + 2) / 2 : 0;
    if (columns > 0 && rows > 0) {
        image = Arena_As<uint16_t>(Arena_Alloc(uint32_t(columns * rows) * 2));
        columnBasis = AllocFloats(columns * 7);
        rowBasis = AllocFloats(rows * 7);
        prim_ = Arena_As<BlendImagePrim>(Arena_Alloc(uint32_t(sizeof(BlendImagePrim))));
    }
    if (!image || !columnBasis || !rowBasis || !prim_) {
        // Zero sizes keep BuildImage and Render away from arrays that were not made; those that
        // were are still freed by the destructor.
        columns = rows = 0;
    } else {
        std::fill_n(image, size_t(columns * rows), uint16_t(0));
        for (int32_t c = 0; c < columns; ++c) {
            FillBasis(columnBasis + c * 7, float(c) / float(columns));
        }
        for (int32_t r = 0; r < rows; ++r) {
            FillBasis(rowBasis + r * 7, float(r) / float(rows));
        }
        *prim_ = BlendImagePrim{};
        prim_->c.code = PRIM_BLEND_IMAGE;
        prim_->x0 = left;
        prim_->y0 = top;
        prim_->x1 = right;
        prim_->y1 = bottom;
        prim_->image = Arena_AddrOf(image);
    }
    for (auto& row : phases) {
        for (float& p : row) {
            p = float(Shimmer_Rand()) * 6.28f / 32767.0f;
        }
    }
    Update();
}

ShimmerSurface::~ShimmerSurface()
{
    MapRecord_SetState(recordId, -1, 0, 0);
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
    gShimmerBright = 0;
    --gShimmerCount;
    Arena_Free(Arena_AddrOf(image));
    Arena_Free(Arena_AddrOf(columnBasis));
    Arena_Free(Arena_AddrOf(rowBasis));
    Arena_Free(Arena_AddrOf(prim_));
}

void ShimmerSurface::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    switchOn = SwitchTable_Get(int16_t(switchId)) ? 1 : 0;
    if (fade) {
        if (switchOn && brightness < 0x10000) {
            // Crossing from 0 to full takes 101 updates, as 100 steps of 655 reach only 65500.
            brightness += 655;
        } else if (!switchOn && brightness > 0) {
            brightness -= 655;
        }
        gShimmerBright = brightness >= 19660 ? 1 : 0;
    } else {
        gShimmerBright = 0;
    }
    const float level = float(brightness) / 65536.0f;
    for (int j = 1; j <= 4; ++j) {
        for (int k = 1; k <= 4; ++k) {
            // Runs from -20 to 80 at full brightness; the negative part comes out dark in
            // BuildImage.
            heights[j][k] = (std::sin(phases[j][k]) * 50.0f + 30.0f) * level;
            // The random term lies between -0.015 and 0.045, so phases drift forward on the whole.
            phases[j][k] += float(Shimmer_Rand() - 8191) * 0.03f / 16383.0f;
        }
    }
}

// Summing over k first leaves four values per row, so a pixel costs four products rather than
// sixteen. Update leaves the control heights at index 0 and 5 at 0, which is why the loops can
// skip them and the light dies away at the edges.
void ShimmerSurface::BuildImage()
{
    const bool is565 = PSXEMU_Is565();
    const int redShift = is565 ? 11 : 10, greenShift = is565 ? 6 : 5;
    for (int32_t r = 0; r < rows; ++r) {
        const float* rw = rowBasis + r * 7;
        float value[5] = {};
        for (int j = 1; j <= 4; ++j) {
            for (int k = 1; k <= 4; ++k) {
                value[j] += rw[k] * heights[j][k];
            }
        }
        uint16_t* out = image + r * columns;
        for (int32_t c = 0; c < columns; ++c) {
            const float* cw = columnBasis + c * 7;
            float sum = 0;
            for (int j = 1; j <= 4; ++j) {
                sum += cw[j] * value[j];
            }
            int32_t v = int32_t(sum);
            // Sums of 1 and 2 become 3, then 2 by the mask; 31 or more ends at 30.
            v = v <= 0 ? 0 : v <= 2 ? 3 : std::min(v, 31);
            v &= 0x1E;
            // A fading surface leaves the lowest field at 0, so it carries red and green only.
            out[c] = uint16_t((v << redShift) | (v << greenShift) | (fade ? 0 : v));
        }
    }
}

void ShimmerSurface::Render(uint32_t* orderingTable)
{
    if ((fade && brightness <= 6553) || !prim_ || columns <= 0 || !orderingTable) {
        return;
    }
    // On a frame that is not drawn the previous image stays in place.
    if (gDrawThisFrame) {
        BuildImage();
    }
    AddPrimToList(orderingTable + layer, prim_);
    if (gCameraBackground) {
        gCameraBackground->MarkDirtyNow(0, 0, 640, 240);
    }
}
