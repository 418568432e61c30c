// Foreground overlay: reads the camera's 'FG1 ' chunk once, bounded by the chunk, into sprite slots; each frame a
// sprite whose corner tile was redrawn copies its masked picture pixels back over what was drawn.
#include "effects/ForegroundOverlay.h"

#include "PSXEmu/Arena.h"
#include "PSXEmu/ByteReader.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/render/FrameCodec.h"
#include "engine/world/MapManager.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Turns a stream of commands into sprites that put parts of the camera picture back in front of
// what was drawn. The constructor allocates slots from the chunk's count byte, then ReadStream
// walks the commands and hands each item to a sink: sprites go through AddSprite into slots,
// rectangles go straight to the camera background and are not kept. Render later works from the
// slots alone. The slots live in a movable heap block, so their address is looked up through the
// handle at each use.
constexpr uint16_t kSprite = 0;
constexpr uint16_t kEnd = 0xFFFF;
constexpr uint16_t kRect = 0xFFFE;
constexpr uint16_t kPacked = 0xFFFD;
constexpr uint16_t kPackedEnd = 0xFFFC;
// Six 16-bit fields, the command itself included.
constexpr size_t kHeaderBytes = 12;

// Reads one stream of commands; inPacked: the stream is an unpacked block, which must end with -4.
const char* ReadStream(ByteReader& in, bool inPacked, int* spritesLeft, void (*sink)(void*, const ForegroundItem&),
                       void* context)
{
    while (true) {
        if (!in.Has(2)) {
            return inPacked ? "a compressed block ends without its -4" : "the stream ends without its -1";
        }
        // Peeked, not consumed: a closing -1 may be the last two bytes, with no full header behind
        // it.
        const uint16_t command = LoadLE16(in.Here());
        if (command == kEnd) {
            return inPacked ? "a -1 inside a compressed block" : nullptr;
        }
        if (command == kPackedEnd) {
            in.Skip(std::min<size_t>(kHeaderBytes, in.Remaining()));
            return inPacked ? nullptr : "a -4 outside a compressed block";
        }
        if (!in.Has(kHeaderBytes)) {
            return "a command header runs past the chunk";
        }
        in.U16();
        ForegroundItem item{};
        item.command = int16_t(command);
        const uint16_t f2 = in.U16();
        const int16_t f3 = in.S16();
        const int16_t f4 = in.S16();
        const uint16_t f5 = in.U16();
        const uint16_t f6 = in.U16();
        switch (command) {
        case kSprite: {
            if (!in.Has(size_t(f6) * 4)) {
                return "a sprite's masks run past the chunk";
            }
            if (*spritesLeft <= 0) {
                return "more sprites than the chunk's count";
            }
            item.depth = uint16_t(f2 & 3);
            item.x = f3;
            item.y = f4;
            item.width = f5;
            item.rows = uint16_t(std::min<int>(f6, kForegroundMaxRows));
            // All f6 masks are consumed even though 16 are kept, so the next command is read from
            // the right place. With f6 = 20, 80 bytes are passed over and the last four masks
            // dropped.
            for (int r = 0; r < f6; ++r) {
                const uint32_t mask = in.U32();
                if (r < kForegroundMaxRows) {
                    item.masks[r] = mask;
                }
            }
            --*spritesLeft;
            sink(context, item);
            break;
        }
        case kRect:
            item.depth = uint16_t(f2 & 3);
            item.x = f3;
            item.y = f4;
            item.width = f5;
            item.rows = f6;
            sink(context, item);
            break;
        case kPacked: {
            if (inPacked) {
                return "compressed blocks nest";
            }
            const uint16_t unpacked = f2;
            const int16_t packed = f3;
            if (packed < 0 || !in.Has(size_t(packed))) {
                return "a compressed block runs past the chunk";
            }
            const std::span<const uint8_t> block(in.Here(), size_t(packed));
            in.Skip(size_t(packed));
            // The size is measured before anything is allocated. A block smaller than its stated
            // size is accepted, and since that size is a 16-bit field, the buffer stays under 64
            // KB.
            const FrameCodecResult size = FrameCodec_LzOutputSize(block);
            if (!size.Ok() || size.size > unpacked) {
                return "a compressed block unpacks past its stated size";
            }
            // A block that unpacks to nothing still gets one byte, so a null buffer can only mean
            // that memory ran out. The inner read then reports the absent -4.
            const ArenaAddr addr = Arena_Alloc(std::max<uint32_t>(size.size, 1));
            auto* buffer = Arena_As<uint8_t>(addr);
            if (!buffer) {
                return "no memory for a compressed block";
            }
            const FrameCodecResult done = FrameCodec_DecompressLz(block, std::span<uint8_t>(buffer, size.size));
            const char* why = "a compressed block does not unpack";
            if (done.Ok()) {
                ByteReader inner(buffer, size.size);
                why = ReadStream(inner, true, spritesLeft, sink, context);
            }
            // The sprites keep copies of their masks: the unpacked block goes at once.
            Arena_Free(addr);
            if (why) {
                return why;
            }
            break;
        }
        default:
            return "an unknown command";
        }
    }
}

} // namespace

// Byte 0 is the sprite limit, and the commands start at byte 4.
const char* ForegroundOverlay_ReadChunk(std::span<const uint8_t> chunk, void (*sink)(void*, const ForegroundItem&),
                                        void* context)
{
    if (chunk.size() < 4) {
        return "the chunk is shorter than its count";
    }
    int spritesLeft = chunk[0];
    ByteReader in(chunk.data() + 4, chunk.size() - 4);
    return ReadStream(in, false, &spritesLeft, sink, context);
}

ForegroundOverlay::ForegroundOverlay(ResourceHandle block) : GameObject(1, 0)
{
    flags |= ObjectFlag::Drawable | ObjectFlag::Persistent | ObjectFlag::UpdateWhenFrozen;
    type = uint16_t(ObjectType::ForegroundOverlay);
    level = gMapManager.level;
    path = gMapManager.path;
    if (gOverlayDrawList) {
        gOverlayDrawList->Push(this);
    }
    const ResourceHeader* header = block ? ResourceHeap_GetHeader(block) : nullptr;
    // The header's size counts the header itself, so this asks for at least the four bytes before
    // the commands. Without them the overlay stays alive with no sprites and is not marked as
    // failed.
    if (!header || header->size < kResourceHeaderSize + 4) {
        return;
    }
    capacity_ = ResourceHeap_Data(block)[0];
    // With a count of zero the chunk is still read, because it may hold rectangles, which need no
    // slot.
    if (capacity_ > 0) {
        // Made before the chunk is read: the allocation may move blocks.
        chunkBlock = ResourceHeap_AllocHigh(ResourceType_Make("CHNK"), 0,
                                            uint32_t(sizeof(ForegroundSlot)) * uint32_t(capacity_));
        if (!chunkBlock) {
            capacity_ = 0;
            flags |= ObjectFlag::ConstructionFailed;
            return;
        }
        // The pointer taken before the allocation may be stale.
        header = ResourceHeap_GetHeader(block);
    }
    const std::span<const uint8_t> chunk(ResourceHeap_Data(block), header->size - kResourceHeaderSize);
    // A broken chunk keeps what was read before the fault.
    auto sink = [this](const ForegroundItem& item) {
        if (item.command == 0) {
            AddSprite(item);
        } else if (gCameraBackground) {
            // The far corner is inclusive: x = 32 with width 16 marks 32 to 47.
            gCameraBackground->MarkLayerDirty(item.x, item.y, int16_t(item.x + item.width - 1),
                                              int16_t(item.y + item.rows - 1), item.depth);
        }
    };
    if (const char* why = ForegroundOverlay_ReadChunk(chunk, sink)) {
        Resource_ReportError("ForegroundOverlay", why);
    }
}

ForegroundOverlay::~ForegroundOverlay()
{
    if (gOverlayDrawList) {
        gOverlayDrawList->Remove(this);
    }
    if (chunkBlock) {
        ResourceHeap_Release(chunkBlock);
        chunkBlock = nullptr;
    }
}

// The pointer holds only until the heap next moves its blocks, so keep the handle and not the
// result.
ForegroundSlot* ForegroundOverlay::Slots() const
{
    return chunkBlock ? reinterpret_cast<ForegroundSlot*>(ResourceHeap_Data(chunkBlock)) : nullptr;
}

// Builds the quads for both buffers once, as a sprite's position does not change; only the mask
// address is left for Render to fill in.
void ForegroundOverlay::AddSprite(const ForegroundItem& item)
{
    if (spriteCount >= capacity_) {
        return;
    }
    ForegroundSlot& slot = Slots()[spriteCount++];
    std::memset(&slot, 0, sizeof slot);
    slot.layer = ForegroundDepthLayers[item.depth & 3];
    slot.rows = int16_t(item.rows);
    slot.x = item.x;
    slot.y = item.y;
    // A row's mask has 32 bits, one for each pixel, so a wider sprite is cut to 32.
    slot.width = int16_t(std::min<int>(item.width, 32));
    std::memcpy(slot.masks, item.masks, sizeof slot.masks);
    for (PolyFT4& q : slot.quads) {
        InitPolyTex4(&q);
        SetPrimSemiTrans(&q, 0);
        SetPrimRawTexture(&q, 1);
        const int16_t x1 = slot.x, y1 = slot.y;
        // Right and bottom edges of a polygon are not drawn, so x = 32 with width 32 covers pixels
        // 32 to 63.
        const int16_t x2 = int16_t(slot.x + slot.width), y2 = int16_t(slot.y + slot.rows);
        q.p[0].x = x1, q.p[0].y = y1;
        q.p[1].x = x2, q.p[1].y = y1;
        q.p[2].x = x1, q.p[2].y = y2;
        q.p[3].x = x2, q.p[3].y = y2;
        // The second corner's spare word is the texture page; mode 2 is 16-bit direct colour,
        // which uses no palette.
        q.p[1].extra = uint16_t(MakeTPage(2, 0, 0, 0));
    }
}

void ForegroundOverlay::Render(uint32_t* orderingTable)
{
    if (!gCameraBackground || !orderingTable) {
        return;
    }
    const int buffer = gDisplayBuffers.currentBuffer & 1;
    // Null only when no slot was allocated, and then spriteCount is 0 and the loop does not run.
    ForegroundSlot* slots = Slots();
    for (int16_t i = 0; i < spriteCount; ++i) {
        ForegroundSlot& slot = slots[i];
        // The tile under the top-left corner decides for the whole sprite. Where neither set marks
        // it, the copy is skipped.
        if (!gCameraBackground->IsTileDirty(gCameraBackground->currentSet, slot.x, slot.y) &&
            !gCameraBackground->IsTileDirty(kCameraSetForced, slot.x, slot.y)) {
            continue;
        }
        // The masked copy finds the masks' address in the spare words of the last two corners; set here, as
        // the block may have moved since the last frame.
        PolyFT4& q = slot.quads[buffer];
        const ArenaAddr masks = Arena_AddrOf(slot.masks);
        // Low half first: address 0x00123456 is stored as 0x3456 here and 0x0012 in the last
        // corner.
        q.p[2].extra = uint16_t(masks & 0xFFFF);
        q.p[3].extra = uint16_t(masks >> 16);
        AddPrimToList(orderingTable + slot.layer, &q);
        gCameraBackground->MarkDirtyNow(slot.x, slot.y, int16_t(slot.x + slot.width), int16_t(slot.y + slot.rows));
    }
}
