// Sprite animation: 'Anim' frame sets, frame stepping and events, decoding and upload of frame images, palettes,
// and the textured quad of the current frame. Every offset read from the resource is checked against it.
#include "engine/render/SpriteAnim.h"

#include "PSXEmu/LIBGPU_compsprite.h"
#include "engine/core/Creature.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/render/FrameCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/PtrArray.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Plays frame sets stored in a resource and shows each animation as one textured quad. Init checks
// the set, takes video memory, palette and quads, and pushes the animation onto gAnimationList.
// SpriteAnim_TickAll counts the delay down and calls Step, which advances the frame, runs its
// events and uploads its picture; Render then fills the quad of the current display buffer and
// links it into the ordering table. A resource with one shared picture goes through StepShared and
// RenderShared instead, with its users counted in gSharedImages. Release ends the cycle by leaving
// the list and giving the memory back.
int32_t FrameEvent_Skip(GameObject*, ByteReader)
{
    return 1;
}

// The result is the number of 4-byte argument words that DispatchEvents has to step over, so it
// stays 1 even when the owner is null or no Creature and nothing is called.
int32_t FrameEvent_CallOwnerHook(GameObject* owner, ByteReader args)
{
    if (auto* creature = dynamic_cast<Creature*>(owner)) {
        creature->OwnerHook(args);
    }
    return 1;
}

// An event index in a frame counts from the entry that eventCallbacks points at, not from the
// start of the table: with a window at entry 14, index 2 reaches entry 16. The order and grouping
// of the entries are therefore part of the data format.
FrameEventFn gFrameEventTable[kFrameEventCount] = {
    FrameEvent_Skip,          // 0: hero and Tessuk 0
    FrameEvent_Skip,          // 1: hero and Tessuk 1
    FrameEvent_Skip,          // 2: hero and Tessuk 2
    FrameEvent_Skip,          // 3: hero and Tessuk 3
    FrameEvent_Skip,          // 4: hero and Tessuk 4
    FrameEvent_Skip,          // 5: Grel 0
    FrameEvent_Skip,          // 6: Grel 1
    FrameEvent_Skip,          // 7: Grel 2
    FrameEvent_Skip,          // 8: Grel 3
    FrameEvent_Skip,          // 9: Brak 0
    FrameEvent_Skip,          // 10: Brak 1
    FrameEvent_Skip,          // 11: FlyingGrel 0
    FrameEvent_Skip,          // 12: FlyingGrel 1
    FrameEvent_Skip,          // 13: FlyingGrel 2
    FrameEvent_Skip,          // 14: Zubble 0
    FrameEvent_Skip,          // 15: Zubble 1
    FrameEvent_CallOwnerHook, // 16: Zubble 2
};

namespace {

constexpr uint32_t kDecodeBufferType = ResourceType_Make("DBuf");
constexpr uint16_t kSetLoopBit = 0x0002;

// The resource's data bytes after its header, or an empty reader.
ByteReader DataReader(ResourceHandle resource)
{
    ResourceHeader* header = resource ? ResourceHeap_GetHeader(resource) : nullptr;
    const uint8_t* data = ResourceHeap_Data(resource);
    if (!header || !data || header->size < kResourceHeaderSize) {
        return ByteReader();
    }
    // The stored size counts the header as well, so it is taken off to get the data length.
    return ByteReader(data, header->size - kResourceHeaderSize);
}

size_t DataSize(ResourceHandle resource)
{
    return DataReader(resource).Remaining();
}

// Reader positioned at offset, failed when the offset lies outside the data.
ByteReader ReaderAt(ResourceHandle resource, int64_t offset)
{
    ByteReader r = DataReader(resource);
    if (offset < 0 || !r.Seek(size_t(offset))) {
        ByteReader failed;
        // Skipping a byte of an empty reader puts it in the failed state. Callers can then read
        // several fields in a row and test Ok() once at the end.
        failed.Skip(1);
        return failed;
    }
    return r;
}

struct ImageInfo
{
    uint32_t paletteAt = 0;
    FrameImageInfo info;
    bool ok = false;
};

// Accepts -1 as the offset, which gives ok == false; callers use that for a missing or misaligned
// image. The kind byte is not checked here: an unknown value passes and is refused by the switch
// in Upload.
ImageInfo ReadImage(ResourceHandle resource, int64_t at)
{
    ImageInfo image;
    ByteReader r = ReaderAt(resource, at);
    image.paletteAt = r.U32();
    image.info.width = r.U8();
    image.info.height = r.U8();
    image.info.bitsPerPixel = r.U8();
    const uint8_t kind = r.U8();
    image.info.kind = FrameCompression(kind);
    image.ok =
        r.Ok() && (image.info.bitsPerPixel == 4 || image.info.bitsPerPixel == 8 || image.info.bitsPerPixel == 16);
    return image;
}

// 16-bit video-memory units of one decoded row.
int RowUnits(int width, int bitsPerPixel)
{
    return int(FrameCodec_RowBytes(width, bitsPerPixel) / 2) & ~1;
}

// 0 stands for 4-bit, 1 for 8-bit and 2 for 16-bit pixels; Pixels16 wins if both flags are set.
// The flags are set once in Init, so the code follows the image seen there and not the current
// frame.
int DepthCode(uint16_t flags)
{
    return (flags & AnimFlag::Pixels16) ? 2 : (flags & AnimFlag::Pixels8) ? 1 : 0;
}

// Shared images keep their rectangle, palette and user count here, not in the resource, so that whatever a
// file stores in those header bytes cannot make an animation free what it never got.
struct SharedImage
{
    ResourceHandle resource = nullptr;
    int16_t users = 0;
    VramSlotRect rect;
    PaletteSlot palette;
};
// The limit is on resources in use at the same time, not on animations; with the table full, Init
// returns 0 for a further shared resource.
constexpr int kSharedImages = 64;
SharedImage gSharedImages[kSharedImages];

// A null resource marks a free entry. The whole table is searched for a match before a free entry
// is taken, since a freed entry may lie in front of the one in use.
SharedImage* SharedFor(ResourceHandle resource, bool create)
{
    for (SharedImage& s : gSharedImages) {
        if (s.resource == resource) {
            return &s;
        }
    }
    if (create) {
        for (SharedImage& s : gSharedImages) {
            if (!s.resource) {
                s = SharedImage{};
                s.resource = resource;
                return &s;
            }
        }
    }
    return nullptr;
}

// Uploads size colours of the AnimPalette at offset into slot; nothing when the record does not hold them.
void UploadPalette(ResourceHandle resource, int64_t offset, const PaletteSlot& slot)
{
    // Limits the loop to the 256 entries of the local array and also turns away an empty slot,
    // whose size is 0.
    if (slot.size != 16 && slot.size != 64 && slot.size != 256) {
        return;
    }
    ByteReader r = ReaderAt(resource, offset);
    // The first word of the record is its colour count, which Init reads; the colours follow it.
    // How many are loaded depends on the slot's size, not on that word.
    r.Skip(4);
    ConsolePixel colours[256];
    for (int i = 0; i < slot.size; ++i) {
        colours[i] = r.U16();
    }
    // Tested after the loop so that a record that ends early uploads nothing at all, rather than
    // part of a palette.
    if (r.Ok()) {
        LoadImage16(VramRect{slot.x, slot.y, slot.size, 1}, colours);
    }
}

// 16.16 to whole pixels; 64-bit, since a frame's point and size from the data may sum past the 32-bit range.
int32_t RoundR(int64_t v)
{
    return int32_t((v + 0x7FBE) / 65536);
}
// Turns a size into the distance to the last pixel, so that a quad's right and bottom edges are
// inclusive: a width of 32 << 16 gives 31, and 0 gives 0.
int32_t RoundR2(int64_t v)
{
    return int32_t((v - 0x8042) / 65536);
}
// Product of two 16.16 values. The multiplication is done in 64 bits because 32 << 16 times 0x8000
// already needs more than 32.
int32_t Mul16(int32_t a, int32_t b)
{
    return int32_t((int64_t(a) * b) >> 16);
}

bool gMissingSetLogOn = false;
std::vector<MissingAnimSet> gMissingSets;

// Does nothing until the log is switched on. Owner and resource may be null and are then recorded
// as type 0 and id 0.
void NoteMissingSet(const GameObject* owner, ResourceHandle resource, int32_t setOffset)
{
    if (!gMissingSetLogOn) {
        return;
    }
    const ResourceHeader* header = resource ? ResourceHeap_GetHeader(resource) : nullptr;
    gMissingSets.push_back(MissingAnimSet{owner ? owner->type : uint16_t(0), header ? header->id : 0u, setOffset});
}

} // namespace

// Clears the list when switching off as well as on, so the entries have to be read before the log
// is turned off.
void SpriteAnim_EnableMissingSetLog(bool on)
{
    gMissingSetLogOn = on;
    gMissingSets.clear();
}

int SpriteAnim_MissingSetCount()
{
    return int(gMissingSets.size());
}

// An index outside the list throws std::out_of_range, as vector::at does.
MissingAnimSet SpriteAnim_MissingSetAt(int index)
{
    return gMissingSets.at(size_t(index));
}

// The block holds two quads, one for each display buffer, so that one can be rebuilt while the
// other still belongs to the previous picture. Null before Init has allocated them.
PolyFT4* SpriteAnim::Prim(int set) const
{
    auto* p = Arena_As<PolyFT4>(prims);
    return p ? p + (set & 1) : nullptr;
}

// The set starts with four 16-bit fields, followed by one 4-byte offset per frame. A set that
// fails a check comes back as a default AnimSetInfo, which callers recognise by count == 0. Counts
// above 0x7FFF are refused because frame numbers are kept in int16_t.
AnimSetInfo SpriteAnim::SetInfo() const
{
    AnimSetInfo set;
    ByteReader r = ReaderAt(resource, animSetOffset);
    set.delay = r.U16();
    set.count = r.U16();
    set.loopStart = r.U16();
    set.flags = r.U16();
    // The frame table has to lie inside the resource too.
    if (!r.Ok() || set.count > 0x7FFF || (animSetOffset & 3) != 0 || !r.Skip(size_t(set.count) * 4)) {
        return AnimSetInfo{};
    }
    return set;
}

// Returns the data offset of a frame's record, or -1. A negative frame means the current one, or
// frame 0 while frameIndex is still -1 after Init. With the set at 0x100, the entry of frame 3 is
// read at 0x100 + 8 + 12 = 0x114.
int64_t SpriteAnim::FrameRecord(int16_t frame) const
{
    const AnimSetInfo set = SetInfo();
    if (frame < 0) {
        frame = frameIndex < 0 ? 0 : frameIndex;
    }
    if (frame >= set.count) {
        return -1;
    }
    ByteReader r = ReaderAt(resource, int64_t(animSetOffset) + 8 + int64_t(frame) * 4);
    const uint32_t offset = r.U32();
    if (!r.Ok() || (offset & 3) != 0 || offset >= DataSize(resource)) {
        return -1;
    }
    return offset;
}

// The first word of a record is the image offset for animations with own frames only. With a
// shared picture the same four bytes hold u, v, width and height, so this must not be used there.
int64_t SpriteAnim::ImageOffset(int16_t frame) const
{
    const int64_t record = FrameRecord(frame);
    ByteReader r = ReaderAt(resource, record);
    const uint32_t image = r.U32();
    if (record < 0 || !r.Ok() || (image & 3) != 0 || image == 0) {
        return -1;
    }
    return image;
}

// Returns 1 once the animation is on the list, 0 on failure. The old rectangle, palette slot and
// decode buffer are overwritten without being freed, so an animation in use needs Release first;
// an existing prims block is kept and used again.
int16_t SpriteAnim::Init(int32_t animSetOffset_, GameObject* owner_, int16_t maxWidth, int16_t maxHeight,
                         ResourceHandle resource_, int16_t ownPalette)
{
    animSetOffset = animSetOffset_;
    resource = resource_;
    eventCallbacks = nullptr;
    decodeBuffer = nullptr;
    if (!resource) {
        NoteMissingSet(owner_, nullptr, animSetOffset_);
        return 0;
    }
    owner = owner_;
    const AnimSetInfo set = SetInfo();
    ByteReader header = ReaderAt(resource, 8);
    const uint32_t sharedAt = header.U32();
    // A non-zero word at data offset 8 is the offset of one picture shared by the frames.
    // Otherwise frame 0's image stands in for the whole set when depth and palette are chosen.
    const int64_t imageAt = sharedAt != 0 ? int64_t(sharedAt) : ImageOffset(0);
    const ImageInfo image = ReadImage(resource, (imageAt & 3) == 0 ? imageAt : -1);
    if (set.count == 0 || !header.Ok() || !image.ok) {
        NoteMissingSet(owner_, resource, animSetOffset_);
        Resource_ReportError("SpriteAnim", "bad 'Anim' frame set or image");
        resource = nullptr;
        return 0;
    }
    flags = uint16_t(AnimFlag::Animate | AnimFlag::Visible | ((set.flags & kSetLoopBit) ? AnimFlag::Loop : 0));
    state = uint16_t((ownPalette ? AnimState::OwnPalette : 0) | (sharedAt != 0 ? AnimState::SharedImage : 0));
    vramRect = VramSlotRect{};
    paletteSlot = PaletteSlot{};

    SharedImage* shared = nullptr;
    if (sharedAt != 0) {
        shared = SharedFor(resource, true);
        if (!shared) {
            // No user was counted, so the SharedImage bit has to go; otherwise a later FreeVram
            // would take a user away from an entry this animation never joined.
            state = 0;
            return 0;
        }
        // Counted before anything below can fail, because FreeVram on the failure paths takes the
        // user off again.
        ++shared->users;
        // Another animation has already placed the picture, so its rectangle is taken over. If it
        // has not, the rectangle stays empty until StepShared makes it.
        if (shared->rect.unitWidth != 0) {
            vramRect = shared->rect;
            state |= AnimState::SharedImageReady;
            if (shared->palette.size != 0 && (state & AnimState::OwnPalette)) {
                paletteSlot = shared->palette;
                state |= AnimState::PaletteReady;
            }
        }
    }

    frameDelay = set.delay;
    delayCount = 1;
    frameIndex = -1;
    colour[0] = colour[1] = colour[2] = 0;
    blendMode = 0;
    scale = 0x10000;
    flags = uint16_t((flags & ~AnimFlag::SemiTransparent) | AnimFlag::RawTexture);

    // An own rectangle must have room for the largest frame, hence the caller's maximum; Upload
    // refuses frames that do not fit. For a shared picture the size comes from the image, and
    // StepShared allocates later.
    const int width = shared ? image.info.width : maxWidth;
    const int height = shared ? image.info.height : maxHeight;
    if (!shared && !Vram_Alloc(maxWidth, maxHeight, image.info.bitsPerPixel, &vramRect)) {
        vramRect = VramSlotRect{};
        return 0;
    }
    int paletteSize = 0;
    int rowBytes = 0;
    if (image.info.bitsPerPixel == 4) {
        paletteSize = 16;
        rowBytes = (width + 1) / 2;
    } else if (image.info.bitsPerPixel == 8) {
        flags |= AnimFlag::Pixels8;
        ByteReader palette = ReaderAt(resource, image.paletteAt);
        // The palette record starts with its colour count; a value other than 64 is taken as 256.
        paletteSize = palette.U32() == 64 ? 64 : 256;
        rowBytes = width;
    } else {
        flags |= AnimFlag::Pixels16;
        rowBytes = width * 2;
    }
    // Palettes of 16 and 64 colours leave open whether frames are drawn straight from their runs.
    // With 256 colours or 16-bit pixels they are decoded into video memory, so Render must keep
    // the rectangle.
    if (paletteSize != 16 && paletteSize != 64) {
        state |= AnimState::DecodeToVram;
    }
    if ((state & AnimState::OwnPalette) && !(state & AnimState::PaletteReady) && paletteSize != 0) {
        if (!Palette_Alloc(&paletteSlot, paletteSize)) {
            paletteSlot = PaletteSlot{};
            FreeVram();
            return 0;
        }
        UploadPalette(resource, image.paletteAt, paletteSlot);
        if (shared) {
            // Kept in the shared entry so that later animations with their own-palette bit set use
            // the same slot instead of allocating another.
            shared->palette = paletteSlot;
            state |= AnimState::PaletteReady;
        }
    }
    // The 3 extra bytes per row cover the padding to a multiple of 4. A 4-bit image 33 pixels wide
    // counts 17 bytes here and its decoded rows take 20.
    decodeBufferSize = (rowBytes + 3) * height + 8;

    if (!prims) {
        prims = Arena_Alloc(2 * sizeof(PolyFT4), 16);
        if (prims) {
            InitPolyTex4(Prim(0));
            InitPolyTex4(Prim(1));
        }
    }
    // The list entry comes last because it makes the animation visible to SpriteAnim_TickAll; by
    // then all it needs has been set up.
    if (!prims || !gAnimationList || !gAnimationList->Push(this)) {
        FreeVram();
        Arena_Free(prims);
        prims = 0;
        return 0;
    }
    // Puts the first frame into video memory at once. No events run, since eventCallbacks was
    // cleared above. Going back to -1 with a delay of 1 lets the next tick step onto frame 0
    // again, as the regular start.
    Step();
    delayCount = 1;
    frameIndex = -1;
    return 1;
}

// Leaves the list first, so no tick can reach the animation while its memory goes. Handles are
// cleared as they are given back, so a second call finds nothing left to free.
void SpriteAnim::Release()
{
    if ((reinterpret_cast<uintptr_t>(this) & 3) != 0) {
        return;
    }
    if (gAnimationList) {
        gAnimationList->Remove(this);
    }
    FreeVram();
    if (decodeBuffer) {
        ResourceHeap_Release(decodeBuffer);
        decodeBuffer = nullptr;
    }
    if (prims) {
        Arena_Free(prims);
        prims = 0;
    }
}

// Gives back the rectangle and palette, or for a shared picture this animation's use of them. Also
// the clean-up of Init's failure paths, so it has to cope with empty slots.
void SpriteAnim::FreeVram()
{
    if (state & AnimState::SharedImage) {
        SharedImage* shared = SharedFor(resource, false);
        // Cleared at once so that a second call cannot lower the user count twice.
        state &= uint16_t(~AnimState::SharedImage);
        if (!shared) {
            return;
        }
        // While others still use the picture, just the local copies are cleared. The last user
        // frees the memory and empties the entry, which makes it free for another resource.
        if (--shared->users <= 0) {
            if ((state & AnimState::SharedImageReady) && shared->rect.unitWidth != 0) {
                Vram_Free(shared->rect);
            }
            if (shared->palette.size != 0 && (state & AnimState::OwnPalette) && (state & AnimState::PaletteReady)) {
                Palette_Free(shared->palette);
            }
            *shared = SharedImage{};
        }
        state &= uint16_t(~(AnimState::SharedImageReady | AnimState::PaletteReady));
        vramRect = VramSlotRect{};
        paletteSlot = PaletteSlot{};
        return;
    }
    // Position (0, 0) without DecodeToVram is the mark Render leaves after giving the rectangle
    // back. Without this test it would be freed a second time.
    if (vramRect.unitWidth != 0 && (vramRect.x != 0 || vramRect.y != 0 || (state & AnimState::DecodeToVram))) {
        Vram_Free(vramRect);
    }
    vramRect = VramSlotRect{};
    if (paletteSlot.size != 0 && (state & AnimState::OwnPalette)) {
        Palette_Free(paletteSlot);
    }
    paletteSlot = PaletteSlot{};
}

// Moves one frame on and sets the next delay. With 4 frames and loopStart 1, going forward from
// frame 3 leads to frame 1 when looping, else back to 3; in reverse, frame 1 is followed by 3 when
// looping, else by 1 again.
void SpriteAnim::Advance()
{
    const AnimSetInfo set = SetInfo();
    if (set.count == 0) {
        return;
    }
    const int32_t count = set.count;
    int32_t frame = frameIndex;
    delayCount = frameDelay;
    if (!(state & AnimState::Reverse)) {
        ++frame;
        if (frame >= count) {
            if (flags & AnimFlag::Loop) {
                frame = set.loopStart;
            } else {
                frame = count - 1;
                // A delay of 0 stops the animation, because SpriteAnim_TickAll passes over it.
                // Ended is set below for a loop too, so the flag tells that the end was passed,
                // not that playing stopped.
                delayCount = 0;
            }
            flags |= AnimFlag::Ended;
        }
        frameIndex = int16_t(std::min(frame, 0x7FFF));
        // LastFrame means the last one in the playing direction: count - 1 going forward, 0 in
        // reverse.
        state = uint16_t(frameIndex == count - 1 ? state | AnimState::LastFrame : state & ~AnimState::LastFrame);
    } else {
        --frame;
        if (frame < set.loopStart) {
            if (flags & AnimFlag::Loop) {
                frame = count - 1;
            } else {
                ++frame;
                delayCount = 0;
            }
        }
        // The lower limit is -1 because a reversed animation that has not shown a frame yet stays
        // before its start.
        frameIndex = int16_t(std::clamp(frame, -1, 0x7FFF));
        state = uint16_t(frameIndex == 0 ? state | AnimState::LastFrame : state & ~AnimState::LastFrame);
    }
    DispatchEvents();
}

// A record holds the image word, the point and event counts, the points at 4 bytes each, then the
// events. An event is an index word plus arguments whose length its callback reports. After a bad
// event the rest are dropped, since the start of the next one is then unknown.
void SpriteAnim::DispatchEvents()
{
    if (!resource || !eventCallbacks) {
        return;
    }
    const int64_t record = FrameRecord(-1);
    ByteReader r = ReaderAt(resource, record);
    r.Skip(4);
    const int16_t points = r.S16();
    const int16_t events = r.S16();
    if (record < 0 || !r.Ok() || points < 0 || events <= 0 || !r.Skip(size_t(points) * 4)) {
        return;
    }
    // The callback index counts from the owner's window and must stay inside the table.
    const ptrdiff_t window = eventCallbacks - gFrameEventTable;
    if (window < 0 || window >= kFrameEventCount) {
        return;
    }
    for (int16_t e = 0; e < events; ++e) {
        const uint32_t index = r.U32();
        // The limit shrinks with the window's position: for a window at entry 5, an index must be
        // below kFrameEventCount - 5.
        if (!r.Ok() || index >= uint32_t(kFrameEventCount - window)) {
            return;
        }
        const FrameEventFn fn = eventCallbacks[index];
        if (!fn) {
            return;
        }
        const int32_t used = fn(owner, r);
        // The callback got its own copy of the reader, so this one still stands at the arguments
        // and has to be moved past them: a result of 1 skips 4 bytes.
        if (used < 0 || !r.Skip(size_t(used) * 4)) {
            return;
        }
    }
}

// Brings one image into rect, straight from the resource for raw frames and through the decode
// buffer for the others. On false nothing was loaded and video memory keeps what it had.
bool SpriteAnim::Upload(int64_t imageAt, const VramSlotRect& rect, bool sharedImage)
{
    const ImageInfo image = ReadImage(resource, imageAt);
    // A rectangle at (0, 0) counts as given back (see Render); writing there would hit memory this
    // animation no longer holds.
    if (!image.ok || rect.unitWidth == 0 || (rect.x == 0 && rect.y == 0)) {
        return false;
    }
    const int units = RowUnits(image.info.width, image.info.bitsPerPixel);
    const FrameCompression kind = image.info.kind;
    // A frame larger than the rectangle would overrun the work buffer sized from it: such frames are refused.
    if (units > rect.unitWidth || image.info.height > rect.height || units <= 0 || image.info.height <= 0) {
        return false;
    }
    const VramRect target{rect.x, rect.y, int16_t(units), int16_t(image.info.height)};
    // For a 30 x 10 image of 8 bits this is 16 units * 2 * 10 = 320 bytes, the padded size that
    // the upload reads.
    const size_t frameBytes = size_t(units) * 2 * size_t(image.info.height);
    switch (kind) {
    case FrameCompression::Raw: {
        // Set before the size check, so Render keeps the rectangle even if this upload fails.
        state |= AnimState::DecodeToVram;
        ByteReader r = ReaderAt(resource, imageAt + 8);
        if (!r.Ok() || r.Remaining() < frameBytes) {
            return false;
        }
        LoadImage(target, reinterpret_cast<const NativePixel*>(ResourceHeap_Data(resource) + imageAt + 8));
        return true;
    }
    case FrameCompression::Runs6:
    case FrameCompression::NibbleRuns:
        // A shared image is always decoded from 6-bit runs and never from nibble runs; an own frame only
        // while the animation decodes into video memory.
        if (sharedImage ? kind == FrameCompression::NibbleRuns : !(state & AnimState::DecodeToVram)) {
            return false;
        }
        break;
    case FrameCompression::ByteRuns:
    case FrameCompression::Packed6:
    case FrameCompression::Dict8:
    case FrameCompression::Dict6:
    // LZ frames are decoded into video memory too, so the render must not give their rectangle back.
    case FrameCompression::Lz:
    case FrameCompression::LzAlt:
        state |= AnimState::DecodeToVram;
        break;
    default:
        return false;
    }
    if (!decodeBuffer) {
        // Allocated on first need, so raw frames and frames drawn from runs never cost a buffer.
        // Its content is unknown, hence decodedAt = -1.
        decodeBuffer = ResourceHeap_Alloc(kDecodeBufferType, 0, uint32_t(std::max(decodeBufferSize, 8)));
        decodedAt = -1;
        if (!decodeBuffer) {
            return false;
        }
    }
    ByteReader data = ReaderAt(resource, imageAt + 8);
    const size_t bufferSize = DataSize(decodeBuffer);
    if (!data.Ok() || bufferSize < frameBytes) {
        return false;
    }
    uint8_t* buffer = ResourceHeap_Data(decodeBuffer);
    // A held frame or a loop of one frame decodes the same image again: the buffer still holds it.
    const uint8_t* in = ResourceHeap_Data(resource) + imageAt + 8;
    // The data address is compared as well as resource and offset, so an image whose bytes now lie
    // elsewhere is decoded again.
    if (decodedAt == imageAt && decodedResource == resource && decodedFrom == in) {
        LoadImage(target, reinterpret_cast<const NativePixel*>(buffer));
        return true;
    }
    // Cleared before decoding because a failed decode leaves the buffer partly overwritten; the
    // old mark would pass that off as the earlier image. It is set again after success.
    decodedAt = -1;
    const FrameCodecResult result = FrameCodec_DecodeImage(image.info, std::span<const uint8_t>(in, data.Remaining()),
                                                           std::span<uint8_t>(buffer, bufferSize));
    if (!result.Ok()) {
        return false;
    }
    // Run and LZ frames may produce fewer bytes than the image size asks for. The rest is zeroed,
    // or rows of the previous frame would be uploaded with it.
    if (result.size < frameBytes) {
        std::memset(buffer + result.size, 0, frameBytes - result.size);
    }
    decodedResource = resource;
    decodedFrom = in;
    decodedAt = imageAt;
    LoadImage(target, reinterpret_cast<const NativePixel*>(buffer));
    return true;
}

// Events run inside Advance, before the upload, and the frame is looked up again afterwards. An
// ended set of one frame returns early with its delay at 0, so the ticks pass over it from then
// on.
void SpriteAnim::Step()
{
    if (state & AnimState::SharedImage) {
        StepShared();
        return;
    }
    const AnimSetInfo set = SetInfo();
    if (!resource || set.count == 0 || (set.count == 1 && (flags & AnimFlag::Ended))) {
        return;
    }
    Advance();
    if (vramRect.unitWidth == 0) {
        return;
    }
    const int64_t imageAt = ImageOffset(-1);
    if (imageAt >= 0) {
        Upload(imageAt, vramRect, false);
    }
}

// The shared picture holds the images of all frames, so it is uploaded once; after that a step
// just moves the frame number and runs events.
void SpriteAnim::StepShared()
{
    const AnimSetInfo set = SetInfo();
    if (!resource || set.count == 0 || (set.count == 1 && (flags & AnimFlag::Ended))) {
        return;
    }
    Advance();
    if (state & AnimState::SharedImageReady) {
        return;
    }
    SharedImage* shared = SharedFor(resource, false);
    ByteReader header = ReaderAt(resource, 8);
    const uint32_t sharedAt = header.U32();
    const ImageInfo image = ReadImage(resource, (sharedAt & 3) == 0 ? int64_t(sharedAt) : -1);
    if (!shared || !image.ok) {
        return;
    }
    // The first animation to get here places the picture. Others that joined before that find the
    // rectangle filled in and copy it below. If the allocation fails nothing is marked ready, and
    // a later step tries again.
    if (shared->rect.unitWidth == 0) {
        VramSlotRect rect;
        if (!Vram_Alloc(image.info.width, image.info.height, image.info.bitsPerPixel, &rect)) {
            return;
        }
        shared->rect = rect;
        Upload(sharedAt, rect, true);
        // The picture is in video memory now and this animation does not decode again, so its work
        // buffer can go.
        if (decodeBuffer) {
            ResourceHeap_Release(decodeBuffer);
            decodeBuffer = nullptr;
        }
    }
    vramRect = shared->rect;
    state |= AnimState::SharedImageReady;
}

// Starts another set, from newResource or, when that is null, from the current one. Rectangle,
// palette and depth flags stay as Init made them, so the new frames must match that depth and fit
// that rectangle. An invalid set still returns 1 but draws nothing.
int16_t SpriteAnim::SetAnimation(int32_t setOffset, ResourceHandle newResource)
{
    // The user count in gSharedImages belongs to the old resource; changing the resource would
    // make FreeVram look up the wrong entry.
    if ((state & AnimState::SharedImage) && newResource && newResource != resource) {
        return 0;
    }
    if (newResource && newResource != resource) {
        resource = newResource;
        decodedAt = -1;
    }
    if (!resource) {
        NoteMissingSet(owner, nullptr, setOffset);
        return 0;
    }
    animSetOffset = setOffset;
    const AnimSetInfo set = SetInfo();
    if (set.count == 0) {
        NoteMissingSet(owner, resource, setOffset);
    }
    frameDelay = set.delay;
    flags &= uint16_t(~AnimFlag::Ended);
    state &= uint16_t(~(AnimState::LastFrame | AnimState::Reverse));
    flags = uint16_t((set.flags & kSetLoopBit) ? flags | AnimFlag::Loop : flags & ~AnimFlag::Loop);
    delayCount = 1;
    frameIndex = -1;
    // Shows frame 0 now; the reset after it makes the next tick step onto frame 0 again and gives
    // it its full delay.
    Step();
    delayCount = 1;
    frameIndex = -1;
    return 1;
}

// Stores the frame before the wanted one, so the change shows with the next forward step:
// SetFrame(3) stores 2 and the tick moves to 3. An index equal to the count is allowed and makes
// that step run past the end.
void SpriteAnim::SetFrame(int16_t index)
{
    if (!resource) {
        return;
    }
    const int16_t count = int16_t(SetInfo().count);
    if (index < 0) {
        index = 0;
    }
    if (index > count) {
        index = count;
    }
    frameIndex = int16_t(index - 1);
    delayCount = 1;
}

uint16_t SpriteAnim::GetFrameCount() const
{
    return SetInfo().count;
}

// Points follow the 8-byte start of the record, so point 2 lies at record + 16. A missing point
// gives {0, 0}, which callers cannot tell from a point stored as zero.
AnimPoint SpriteAnim::GetFramePoint(int16_t frame, int16_t n) const
{
    const int64_t offset = FrameRecord(frame);
    ByteReader r = ReaderAt(resource, offset);
    r.Skip(4);
    const int16_t count = r.S16();
    r.S16(); // events
    if (offset < 0 || n < 0 || !r.Ok() || n >= count || !r.Skip(size_t(n) * 4)) {
        return {0, 0};
    }
    const int16_t x = r.S16();
    const int16_t y = r.S16();
    return r.Ok() ? AnimPoint{x, y} : AnimPoint{0, 0};
}

void SpriteAnim::GetFrameOffset(int16_t* x, int16_t* y) const
{
    const AnimPoint p = GetFramePoint(-1, 0);
    *x = p.x;
    *y = p.y;
}

// With a shared picture, width and height are bytes 2 and 3 of the record's first word, the same
// bytes RenderShared reads as w and h; otherwise they come from the frame's own image. Both are 0
// on failure.
void SpriteAnim::GetImageSize(int16_t* width, int16_t* height) const
{
    *width = *height = 0;
    const int64_t record = FrameRecord(-1);
    ByteReader r = ReaderAt(resource, record);
    const uint32_t word = r.U32();
    if (record < 0 || !r.Ok()) {
        return;
    }
    if (ReaderAt(resource, 8).U32() != 0) {
        *width = int16_t((word >> 16) & 0xFF);
        *height = int16_t(word >> 24);
        return;
    }
    const ImageInfo image = ReadImage(resource, (word & 3) == 0 && word != 0 ? int64_t(word) : -1);
    if (image.ok) {
        *width = int16_t(image.info.width);
        *height = int16_t(image.info.height);
    }
}

// W, H, dx and dy are 16.16, the other sizes whole pixels. With x = 100, dx = 8 and W = 32 the
// quad covers 108 to 139; flipped it is mirrored about x and covers 60 to 91.
void SpriteAnim::BuildQuad(int32_t x, int32_t y, int32_t W, int32_t H, int32_t dx, int32_t dy, int uLeft, int vTop,
                           int width, int height, bool shared, ArenaAddr runs, uint32_t* orderingTable)
{
    PolyFT4* p = Prim(gDisplayBuffers.currentBuffer);
    if (!p) {
        return;
    }
    int32_t x0, y0;
    if (!(flags & AnimFlag::FlipX)) {
        x0 = x + RoundR(dx);
    } else {
        // Shared pictures round the sum once, own frames round both parts. With dx and W both
        // 0x8000 the first gives 1 and the second 0, so merging the two forms would shift some
        // sprites by a pixel.
        x0 = shared ? x - RoundR(int64_t(dx) + W) : x - RoundR(dx) - RoundR(W);
    }
    if (!(flags & AnimFlag::FlipY)) {
        y0 = y + RoundR(dy);
    } else {
        y0 = shared ? y - RoundR(int64_t(dy) + H) : y - RoundR(dy) - RoundR(H);
    }
    const int32_t x1 = x0 + RoundR2(W), y1 = y0 + RoundR2(H);
    int uL = uLeft, uR = uLeft + width - 1, vT = vTop, vB = vTop + height - 1;
    // A flip swaps texture coordinates, not corners. Point 0 stays top left and point 3 bottom
    // right, which Prim_GetQuadRect relies on.
    if (flags & AnimFlag::FlipX) {
        std::swap(uL, uR);
    }
    if (flags & AnimFlag::FlipY) {
        std::swap(vT, vB);
    }
    const int depth = DepthCode(flags);
    uint8_t code = 0x2C;
    code |= (flags & AnimFlag::SemiTransparent) ? kPrimSemi : 0;
    code |= (flags & AnimFlag::RawTexture) ? kPrimRaw : 0;
    p->c = PrimRGB{colour[0], colour[1], colour[2], code};
    const int16_t xs[4] = {int16_t(x0), int16_t(x1), int16_t(x0), int16_t(x1)};
    const int16_t ys[4] = {int16_t(y0), int16_t(y0), int16_t(y1), int16_t(y1)};
    const int us[4] = {uL, uR, uL, uR};
    const int vs[4] = {vT, vT, vB, vB};
    for (int k = 0; k < 4; ++k) {
        p->p[k].x = xs[k];
        p->p[k].y = ys[k];
        // Texture coordinates keep their low 8 bits: a shared picture at y = 300 with v = 10 gives
        // 310, stored as 54, the line within its 256-line page.
        p->p[k].u = uint8_t(us[k]);
        p->p[k].v = uint8_t(vs[k]);
    }
    p->p[0].extra = MakeClut(paletteSlot.x, paletteSlot.y);
    p->p[1].extra = MakeTPage(depth, blendMode, vramRect.x, vramRect.y);
    // The last two extra fields carry the arena address of the frame's runs, low half first; 0
    // means the quad takes its pixels from video memory.
    p->p[2].extra = uint16_t(runs & 0xFFFF);
    p->p[3].extra = uint16_t(runs >> 16);
    // A null table still leaves a finished quad behind, so GetScreenRect works for a frame that is
    // not drawn.
    if (orderingTable) {
        AddPrimToList(orderingTable + layer, p);
    }
}

void SpriteAnim::Render(int32_t x, int32_t y, uint32_t* orderingTable, int16_t widthOverride, int16_t heightOverride)
{
    // Frames that are drawn from their runs need no video memory, so the rectangle is given back
    // at the first render. Clearing x and y while unitWidth stays is the mark that Upload and
    // FreeVram test.
    if (!(state & AnimState::SharedImage) && !(state & AnimState::DecodeToVram) &&
        (vramRect.x != 0 || vramRect.y != 0)) {
        Vram_Free(vramRect);
        vramRect.x = 0;
        vramRect.y = 0;
    }
    // Horizontal positions and width overrides are scaled by 40/23, so x = 46 becomes 80; y is
    // left alone. RenderShared gets the scaled values and must not do it again.
    const int32_t px = x * 40 / 23;
    const int32_t pw = int32_t(widthOverride) * 40 / 23;
    if (state & AnimState::SharedImage) {
        RenderShared(px, y, orderingTable, pw, heightOverride);
        return;
    }
    if (!(flags & AnimFlag::Visible) || !resource) {
        return;
    }
    const int64_t imageAt = ImageOffset(-1);
    const ImageInfo image = ReadImage(resource, imageAt);
    if (!image.ok) {
        return;
    }
    int32_t W = image.info.width * 65536, H = image.info.height * 65536;
    // The width override switches both sizes over: a height override has no effect while the width
    // is 0.
    if (pw != 0) {
        W = pw * 65536;
        H = heightOverride * 65536;
    }
    const AnimPoint p0 = GetFramePoint(-1, 0);
    int32_t dx = (state & AnimState::FreeCorners) ? 0 : p0.x * 65536;
    int32_t dy = (state & AnimState::FreeCorners) ? 0 : p0.y * 65536;
    if (scale != 0x10000) {
        W = Mul16(W, scale);
        H = Mul16(H, scale);
        dx = Mul16(dx, scale);
        dy = Mul16(dy, scale);
        // Half size gets one extra pixel each way: a width of 32 becomes 16 and then 17.
        // RenderShared has no such step.
        if (scale == 0x8000) {
            W += 0x10000;
            H += 0x10000;
        }
        dy -= 0x10000;
    }
    const int depth = DepthCode(flags);
    // Texture pages start every 64 units, and a unit holds 4, 2 or 1 pixels depending on depth. At
    // x = 70 the picture begins 6 units into its page, so u is 24, 12 or 6.
    const int uLeft = (vramRect.x % 64) * (depth == 0 ? 4 : depth == 1 ? 2 : 1);
    const int vTop = vramRect.y & 0xFF;
    bool refused = false;
    const ArenaAddr runs = RunsOf(imageAt, &refused);
    BuildQuad(px, y, W, H, dx, dy, uLeft, vTop, image.info.width, image.info.height, false, runs,
              refused ? nullptr : orderingTable);
}

ArenaAddr SpriteAnim::RunsOf(int64_t imageAt, bool* refused) const
{
    // Frames kept as runs are drawn from them by the port layer; only streams that stay inside the resource
    // and match the animation's depth get there. A run stream whose own size differs from the frame's is
    // refused: the caller builds the quad but does not link it in.
    if (refused) {
        *refused = false;
    }
    const ImageInfo image = ReadImage(resource, imageAt);
    const int depth = DepthCode(flags);
    const FrameCompression kind = image.info.kind;
    if (!image.ok ||
        !((kind == FrameCompression::Runs6 && depth == 1) || (kind == FrameCompression::NibbleRuns && depth == 0))) {
        return 0;
    }
    ByteReader data = ReaderAt(resource, imageAt + 8);
    const uint8_t* at = ResourceHeap_Data(resource) + imageAt + 8;
    const size_t size = data.Remaining();
    const int16_t streamWidth = data.S16(), streamRows = data.S16();
    // The stream has its own width and row count, and both must equal the image's, since the quad
    // is built from the image size.
    if (data.Ok() && streamWidth == image.info.width && streamRows == image.info.height &&
        CompSprite_RunsLength(kind == FrameCompression::Runs6 ? 6 : 4, at, size) > 0) {
        return Arena_AddrOf(at);
    }
    if (refused) {
        *refused = true;
    }
    return 0;
}

// Gives 0 for a refused stream as well as for frames held in video memory; it does not tell the
// two apart.
ArenaAddr SpriteAnim::CurrentRuns() const
{
    return (state & AnimState::SharedImage) || !resource ? 0 : RunsOf(ImageOffset(-1));
}

void SpriteAnim::RenderShared(int32_t x, int32_t y, uint32_t* orderingTable, int32_t widthOverride,
                              int16_t heightOverride)
{
    if (!(state & AnimState::SharedImageReady) || !(flags & AnimFlag::Visible) || !resource) {
        return;
    }
    const int64_t record = FrameRecord(-1);
    ByteReader r = ReaderAt(resource, record);
    // The record's first four bytes select this frame's part of the shared picture: its corner and
    // its size in pixels.
    const uint8_t u = r.U8(), v = r.U8(), w = r.U8(), h = r.U8();
    if (record < 0 || !r.Ok()) {
        return;
    }
    int32_t W = w * 65536, H = h * 65536;
    if (widthOverride != 0) {
        W = widthOverride * 65536;
        H = heightOverride * 65536;
    }
    const AnimPoint p0 = GetFramePoint(-1, 0);
    int32_t dx = (state & AnimState::FreeCorners) ? 0 : p0.x * 65536;
    int32_t dy = (state & AnimState::FreeCorners) ? 0 : p0.y * 65536;
    if (scale != 0x10000) {
        W = Mul16(W, scale);
        H = Mul16(H, scale);
        dx = Mul16(dx, scale);
        dy = Mul16(dy, scale);
        dy -= 0x10000;
    }
    const int depth = DepthCode(flags);
    const int uLeft = u + (vramRect.x % 64) * (depth == 0 ? 4 : depth == 1 ? 2 : 1);
    // Not masked to the page as in Render; BuildQuad cuts the sum to 8 bits when it stores it.
    const int vTop = v + vramRect.y;
    BuildQuad(x, y, W, H, dx, dy, uLeft, vTop, w, h, true, 0, orderingTable);
}

SpriteRect Prim_GetQuadRect(const void* prim)
{
    const auto* p = static_cast<const PolyFT4*>(prim);
    // The low two bits hold the raw-texture and blending flags, so they are left out of the
    // comparison. Other primitives give an empty rectangle.
    if (!p || (p->c.code & ~3) != 0x2C) {
        return {0, 0, 0, 0};
    }
    return {p->p[0].x, p->p[0].y, p->p[3].x, p->p[3].y};
}

// Reads back the quad last built for the current buffer, so it reflects Render and not a later
// frame change. Right and bottom are the last pixels covered, not one past them.
SpriteRect SpriteAnim::GetScreenRect() const
{
    const PolyFT4* p = Prim(gDisplayBuffers.currentBuffer);
    if (!p) {
        return {0, 0, 0, 0};
    }
    if (!(state & AnimState::FreeCorners)) {
        return Prim_GetQuadRect(p);
    }
    // With FreeCorners the corners need not form an upright rectangle, so the bounds are gathered
    // over the four points.
    SpriteRect r{p->p[0].x, p->p[0].y, p->p[0].x, p->p[0].y};
    for (int k = 1; k < 4; ++k) {
        r.left = std::min(r.left, p->p[k].x);
        r.right = std::max(r.right, p->p[k].x);
        r.top = std::min(r.top, p->p[k].y);
        r.bottom = std::max(r.bottom, p->p[k].y);
    }
    return r;
}

// The slot Init allocated decides how many colours are read; without one nothing happens. If the
// slot is shared, the new colours show on the other animations using it too.
void SpriteAnim::LoadPalette(ResourceHandle palette, int32_t offset)
{
    UploadPalette(palette, offset, paletteSlot);
}

void SpriteAnim::LoadFramePalette()
{
    if (!resource || (state & AnimState::SharedImage)) {
        return;
    }
    const int64_t imageAt = ImageOffset(-1);
    if (imageAt < 0) {
        return;
    }
    const ImageInfo image = ReadImage(resource, imageAt);
    if (image.ok && image.info.bitsPerPixel != 16) {
        UploadPalette(resource, image.paletteAt, paletteSlot);
    }
}

// A delay of 3 means the next step comes on the third tick. A delay of 0 is never counted down, so
// a stopped animation stays still until SetFrame or SetAnimation sets the delay to 1. A null entry
// ends the pass.
void SpriteAnim_TickAll(PtrArray* list)
{
    if (!list) {
        return;
    }
    for (int16_t i = 0; i < list->count; ++i) {
        auto* anim = static_cast<SpriteAnim*>(list->items[i]);
        if (!anim) {
            return;
        }
        if ((anim->flags & AnimFlag::Animate) && anim->delayCount > 0 && --anim->delayCount == 0) {
            anim->Step();
        }
    }
}

void SpriteAnim_NopA() {}
void SpriteAnim_NopB(int32_t, int32_t) {}
void SpriteAnim_NopC(int32_t, int32_t, int32_t, int32_t, int32_t) {}
