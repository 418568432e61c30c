// Camera background: decodes the camera picture into video memory and redraws the tiles that moving things touched.
#include "engine/render/CameraBackground.h"

#include "POS/VGA.h"
#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBPRESS/LIBPRESS.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/render/CameraImage.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/render/Vram.h"
#include "engine/resources/ResourceHeader.h"

#include <algorithm>
#include <new>

// Keeps a camera picture in video memory below the visible frame and redraws only the 32 x 16
// tiles that need it. Marks go into bit masks: three rotating sets for recent frames, a forced
// set, and four sets telling which tiles lie under a foreground layer. Render compares these sets,
// joins neighbouring tiles into wide sprites and links them into the ordering table, then
// PublishDirtyTiles reports the touched tiles and rotates the sets. Marks for a frame must
// therefore be made before its Render.
CameraBackground* gCameraBackground = nullptr;

namespace {

constexpr uint32_t kWorkBlockType = ResourceType_Make("VLC ");
// Ordering-table layers of the foreground layer sets 4-7.
constexpr int kLayerOfSet[kCameraSetCount] = {0, 0, 0, 0, 4, 18, 23, 37};
constexpr int kRedrawLayer = 1;

// What the display does with a frame it skips: its redraws move to the next frame.
void MergeSkippedTiles()
{
    if (gCameraBackground) {
        // Render has already rotated the sets by now, so the skipped frame's redraw marks sit in
        // the oldest set and would be cleared at the next rotation.
        gCameraBackground->MergeOldest();
    }
}

} // namespace

// Rounds down to the page corner and leaves the remainder in x and y: (96, 272) gives page (64,
// 256) and offsets (32, 16).
TPageWord CameraBackground_TilePage(int depthCode, int blendMode, int* x, int* y)
{
    const int pageX = *x & ~63;
    const int pageY = *y & ~255;
    *x -= pageX;
    *y -= pageY;
    return MakeTPage(depthCode, blendMode, pageX, pageY);
}

CameraBackground::CameraBackground(ResourceHandle picture, int32_t* cameraPosition_) : GameObject(1, 0)
{
    flags |= ObjectFlag::Persistent | ObjectFlag::UpdateWhenFrozen;
    cameraPosition = cameraPosition_;
    // The hook is a plain function that goes through the global, so it stays callable after this
    // object is gone.
    gDisplayBuffers.keepSkippedTiles = MergeSkippedTiles;
    Init(picture);
}

CameraBackground::~CameraBackground()
{
    Arena_Free(Arena_AddrOf(tiles));
    tiles = nullptr;
    // The frame loop renders through the global: it must never name a deleted picture.
    if (gCameraBackground == this) {
        gCameraBackground = nullptr;
    }
}

void CameraBackground::Init(ResourceHandle picture)
{
    active = 1;
    type = uint16_t(ObjectType::CameraBackground);
    pictureRect = {0, 272, 640, 240};
    // The corners are inclusive: 272 + 240 - 1 = 511.
    Vram_Reserve(0, 272, 639, 511);
    LoadPicture(picture);

    // A repeated Init keeps the existing tiles and only fills them in again.
    if (!tiles) {
        const ArenaAddr addr = Arena_Alloc(uint32_t(sizeof(CameraTile) * kCameraTileCount));
        tiles = Arena_As<CameraTile>(addr);
        if (!tiles) {
            // Render draws nothing while tiles is null, so the object can exist in this state.
            flags |= ObjectFlag::ConstructionFailed;
            return;
        }
    }
    for (int row = 0; row < kCameraTileRows; ++row) {
        for (int column = 0; column < kCameraTileColumns; ++column) {
            CameraTile& tile = tiles[row * kCameraTileColumns + column];
            int u = pictureRect.x + column * kCameraTileWidth;
            int v = pictureRect.y + row * kCameraTileHeight;
            // The picture spans several texture pages, so each tile carries its own draw mode; u
            // and v shrink here to offsets that fit in a byte.
            const TPageWord page = CameraBackground_TilePage(2, 0, &u, &v);
            InitSprite(&tile.sprite);
            tile.sprite.c.r = tile.sprite.c.g = tile.sprite.c.b = 128;
            tile.sprite.x = int16_t(column * kCameraTileWidth);
            tile.sprite.y = int16_t(row * kCameraTileHeight);
            tile.sprite.u = uint8_t(u);
            tile.sprite.v = uint8_t(v);
            tile.sprite.clut = 0;
            tile.sprite.w = kCameraTileWidth;
            tile.sprite.h = kCameraTileHeight;
            tile.mode = {};
            SetTPagePrim(&tile.mode, 0, 0, TPageWord(page | 0x8000));
        }
    }
    for (int set = 0; set < kCameraSetCount; ++set) {
        ClearSet(set);
    }
    // The three indices must stay a permutation of 0 to 2, in the order that the rotation in
    // PublishDirtyTiles continues.
    currentSet = 2;
    previousSet = 1;
    oldestSet = 0;
}

void CameraBackground::LoadPicture(ResourceHandle picture)
{
    ResourceHandle work = ResourceHeap_Alloc(kWorkBlockType, 0, uint32_t(kCameraImageWorkBytes));
    if (!work) {
        return;
    }
    MDEC_Init(0);
    // The lock may already be held by a caller; only a lock taken here is released below.
    const bool wasLocked = PSXEMU_VramLocked();
    if (uint16_t* vram = PSXEMU_VramLock()) {
        // The target begins at the picture's first row and keeps the full video memory width as
        // its stride.
        const CameraImageTarget target{std::span<uint16_t>(vram + size_t(pictureRect.y) * kVramWidth,
                                                           size_t(kVramHeight - pictureRect.y) * kVramWidth),
                                       size_t(kVramWidth)};
        // Read the picture only after the work block exists: that allocation may move blocks.
        const ResourceHeader* header = picture ? ResourceHeap_GetHeader(picture) : nullptr;
        // The header's size counts the header itself, so the picture data is that much shorter.
        if (header && header->size >= kResourceHeaderSize) {
            const std::span<const uint8_t> bits(ResourceHeap_Data(picture), header->size - kResourceHeaderSize);
            auto* words = reinterpret_cast<uint16_t*>(ResourceHeap_Data(work));
            CameraImage_DecodePicture(bits, std::span<uint16_t>(words, kCameraImageWorkWords), target);
        } else {
            // No picture (a camera file that could not be loaded): the camera shows black.
            for (int y = 0; y < kCameraImageHeight; ++y) {
                std::fill_n(target.pixels.data() + size_t(y) * target.stride, size_t(kCameraImageWidth), uint16_t(0));
            }
        }
        if (!wasLocked) {
            PSXEMU_VramUnlock();
        }
    }
    ResourceHeap_Release(work);
    // Marks made for the old picture mean nothing now. The layer sets 4-7 are left alone;
    // ClearLayerSets empties those.
    for (int set = 0; set <= kCameraSetForced; ++set) {
        ClearSet(set);
    }
}

void CameraBackground::ShowPicture()
{
    MoveImage(pictureRect, 0, 0);
}

// Corners are inclusive and clamped to the screen, which also keeps the indices within 20 columns
// and 15 rows. For (30, 10) to (70, 40), rows 0-2 give the mask 7, which is ORed into columns 0-2.
// A rectangle wholly off screen still marks the nearest edge tiles.
void CameraBackground::MarkDirty(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int set)
{
    if (set < 0 || set >= kCameraSetCount) {
        return;
    }
    const int left = std::clamp<int>(x1, 0, 639), right = std::clamp<int>(x2, 0, 639);
    const int top = std::clamp<int>(y1, 0, 239), bottom = std::clamp<int>(y2, 0, 239);
    uint16_t rows = 0;
    for (int row = top / kCameraTileHeight; row * kCameraTileHeight <= bottom; ++row) {
        rows = uint16_t(rows | (1u << row));
    }
    for (int column = left / kCameraTileWidth; column * kCameraTileWidth <= right; ++column) {
        sets[set].columns[column] = uint16_t(sets[set].columns[column] | rows);
    }
}

void CameraBackground::MarkDirtyNow(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    ++dirtyMarks;
    MarkDirty(x1, y1, x2, y2, currentSet);
}

void CameraBackground::MarkLayerDirty(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int layer)
{
    // Without this check layer -1 would land in the forced set.
    if (layer >= 0 && layer < 4) {
        MarkDirty(x1, y1, x2, y2, kCameraSetLayer0 + layer);
    }
}

void CameraBackground::MarkForced(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    MarkDirty(x1, y1, x2, y2, kCameraSetForced);
}

// Returns the tile's mask bit rather than 1: y = 40 is row 2, so a dirty tile gives 4. Test for
// nonzero only.
int CameraBackground::IsTileDirty(int set, int x, int y) const
{
    if (set < 0 || set >= kCameraSetCount || x < 0 || x >= 640 || y < 0 || y >= 240) {
        return 0;
    }
    return sets[set].columns[x / kCameraTileWidth] & (1u << (y / kCameraTileHeight));
}

void CameraBackground::ClearSet(int set)
{
    if (set >= 0 && set < kCameraSetCount) {
        sets[set] = {};
    }
}

void CameraBackground::ClearLayerSets()
{
    for (int set = kCameraSetLayer0; set < kCameraSetCount; ++set) {
        ClearSet(set);
    }
}

void CameraBackground::MergeOldest()
{
    for (int c = 0; c < kCameraTileColumns; ++c) {
        sets[previousSet].columns[c] = uint16_t(sets[previousSet].columns[c] | sets[oldestSet].columns[c]);
    }
}

// Links the pending run, if there is one, and leaves none pending. The run's first tile supplies
// both primitives for its whole width.
void CameraBackground::FlushRun(uint32_t* orderingTable)
{
    if (runFirst_) {
        // The list is drawn newest first: the draw mode goes in last so that it comes before its sprite.
        AddPrimToList(orderingTable + runLayer_, &runFirst_->sprite);
        AddPrimToList(orderingTable + runLayer_, &runFirst_->mode);
    }
    runFirst_ = nullptr;
    runY_ = -1;
}

void CameraBackground::Render(uint32_t* orderingTable)
{
    if (!active || !tiles || !orderingTable) {
        return;
    }
    // The tile primitives are reused from frame to frame, so this comes before any width or link
    // in them changes.
    DrawWait();
    runFirst_ = nullptr;
    runY_ = -1;
    const DirtyTileSet& current = sets[currentSet];
    const DirtyTileSet& previous = sets[previousSet];
    const DirtyTileSet& forced = sets[kCameraSetForced];
    for (int row = 0; row < kCameraTileRows; ++row) {
        const uint16_t bit = uint16_t(1u << row);
        for (int column = 0; column < kCameraTileColumns; ++column) {
            CameraTile* tile = &tiles[row * kCameraTileColumns + column];
            int layer = -1;
            bool underLayer = false;
            // The highest set wins when a tile lies under several foreground layers.
            for (int set = kCameraSetCount - 1; set >= kCameraSetLayer0; --set) {
                if (sets[set].columns[column] & bit) {
                    underLayer = true;
                    // Current marks count here because something drawn this frame must be covered
                    // by the foreground again.
                    if ((current.columns[column] | previous.columns[column] | forced.columns[column]) & bit) {
                        layer = kLayerOfSet[set];
                    }
                    break;
                }
            }
            // A tile marked only in the current set is left out: it needs restoring once the
            // object has been drawn there, which is the next frame's work.
            if (!underLayer && ((previous.columns[column] | forced.columns[column]) & bit)) {
                layer = kRedrawLayer;
            }
            if (layer < 0) {
                FlushRun(orderingTable);
                continue;
            }
            const int y = row * kCameraTileHeight;
            // A gap has already flushed the run, so a pending run always ends at the tile to the
            // left. The row check stops column 19 from joining column 0 of the next row. Columns
            // 3-5 on one layer become one sprite at x 96, 96 wide.
            if (runFirst_ && runY_ == y && runLayer_ == layer) {
                runFirst_->sprite.w = int16_t(runFirst_->sprite.w + kCameraTileWidth);
            } else {
                FlushRun(orderingTable);
                runFirst_ = tile;
                runLayer_ = layer;
                runY_ = y;
                // An earlier frame may have widened this sprite.
                tile->sprite.w = kCameraTileWidth;
            }
        }
    }
    FlushRun(orderingTable);
    PublishDirtyTiles();
    // The indices have just rotated, so the set must be looked up again; the reference named
    // previous now names the oldest set. Adding the forced marks here makes those tiles redraw in
    // the next frame too.
    DirtyTileSet& newPrevious = sets[previousSet];
    for (int c = 0; c < kCameraTileColumns; ++c) {
        newPrevious.columns[c] = uint16_t(newPrevious.columns[c] | sets[kCameraSetForced].columns[c]);
    }
    // Cleared last, since both the publishing and the copy above still read it.
    ClearSet(kCameraSetForced);
}

void CameraBackground::PublishDirtyTiles()
{
    if (!active) {
        return;
    }
    for (int column = kCameraTileColumns - 1; column >= 0; --column) {
        // The union covers tiles restored this frame as well as those newly drawn on.
        const uint16_t marks = uint16_t(sets[previousSet].columns[column] | sets[oldestSet].columns[column] |
                                        sets[currentSet].columns[column] | sets[kCameraSetForced].columns[column]);
        for (int row = 15; row >= 0; --row) {
            if (marks & (1u << row)) {
                VGA_MarkDirty(column * kCameraTileWidth, row * kCameraTileHeight, kCameraTileWidth, kCameraTileHeight);
            }
        }
    }
    // The order matters, as each index takes the value of the next before that one changes. From
    // current 2, previous 1, oldest 0 it goes to 0, 2, 1: the old oldest set is emptied and
    // collects the next frame's marks.
    oldestSet = previousSet;
    previousSet = currentSet;
    currentSet = uint16_t((currentSet + 1) % 3);
    ClearSet(currentSet);
}
