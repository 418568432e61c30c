// Sprite animation: the animation player inside every drawn object, its frame events, its video-memory image
// and its quad, and the per-frame step of all of them.
#pragma once

#include "PSXEmu/ByteReader.h"
#include "PSXEmu/LIBGPU.h"
#include "engine/render/Vram.h"
#include "engine/resources/ResourceHeap.h"

#include <cstdint>

class GameObject;
class PtrArray;

struct AnimFlag
{
    enum : uint16_t {
        Animate = 0x0002,
        Visible = 0x0004,
        FlipX = 0x0010,
        FlipY = 0x0020,
        Loop = 0x0080,
        Ended = 0x0800,
        Pixels8 = 0x1000,
        Pixels16 = 0x2000,
        SemiTransparent = 0x4000,
        RawTexture = 0x8000,
    };
};

struct AnimState
{
    enum : uint16_t {
        OwnPalette = 0x0001,
        LastFrame = 0x0002,
        Reverse = 0x0004,
        FreeCorners = 0x0008,
        SharedImage = 0x0020,
        SharedImageReady = 0x0040,
        PaletteReady = 0x0080,
        DecodeToVram = 0x0100,
    };
};

struct AnimPoint
{
    int16_t x;
    int16_t y;
};

// A frame-pixel rectangle, corners included.
struct SpriteRect
{
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

// A frame-event callback: the owner and a reader over the event's argument words (to the end of the frame
// record); returns the number of words it consumed.
using FrameEventFn = int32_t (*)(GameObject* owner, ByteReader args);
inline constexpr int kFrameEventCount = 17;
// The owners' windows start at 0 (hero, Tessuk), 5 (Grel), 9 (Brak), 11 (FlyingGrel) and 14 (Zubble). Entries
// whose callback belongs to a creature or the hero hold FrameEvent_Skip until that module puts its own in.
extern FrameEventFn gFrameEventTable[kFrameEventCount];
int32_t FrameEvent_Skip(GameObject* owner, ByteReader args);
// Hands the argument words to the owner's Creature::OwnerHook (owners that are no creature are skipped).
int32_t FrameEvent_CallOwnerHook(GameObject* owner, ByteReader args);

// An 'Anim' resource's frame set as read from its data; count 0 when the set is missing or bad.
struct AnimSetInfo
{
    uint16_t delay = 0;
    uint16_t count = 0;
    uint16_t loopStart = 0;
    uint16_t flags = 0;
};

// A frame set a class asked for that cannot be shown: no 'Anim' found (id 0) or a set without frames, with the
// asking object's type. Kept while the log is on, for the checks of a world's art.
struct MissingAnimSet
{
    uint16_t ownerType;
    uint32_t animId;
    int32_t setOffset;
};
void SpriteAnim_EnableMissingSetLog(bool on);
int SpriteAnim_MissingSetCount();
MissingAnimSet SpriteAnim_MissingSetAt(int index);

class SpriteAnim
{
public:
    virtual ~SpriteAnim() = default;

    // Binds the animation to an 'Anim' resource and a frame set, reserves its image and palette, joins
    // gAnimationList and shows frame 0; 0 on failure (with nothing kept).
    int16_t Init(int32_t animSetOffset, GameObject* owner, int16_t maxWidth, int16_t maxHeight, ResourceHandle resource,
                 int16_t ownPalette);
    virtual void Step();
    virtual void Render(int32_t x, int32_t y, uint32_t* orderingTable, int16_t widthOverride, int16_t heightOverride);
    // Leaves gAnimationList and gives back video memory, palette and work buffer; the 'Anim' resource stays.
    virtual void Release();
    virtual void StepShared();
    virtual void RenderShared(int32_t x, int32_t y, uint32_t* orderingTable, int32_t widthOverride,
                              int16_t heightOverride);

    int16_t SetAnimation(int32_t setOffset, ResourceHandle newResource);
    void SetFrame(int16_t index);
    uint16_t GetFrameCount() const;
    // Point n of a frame (index -1: the current frame); a point the frame does not have reads (0, 0).
    AnimPoint GetFramePoint(int16_t frame, int16_t n) const;
    // Width and height of the current frame's image (of its rectangle in a shared image); 0 when unknown.
    void GetImageSize(int16_t* width, int16_t* height) const;
    // Point 0 of the current frame.
    void GetFrameOffset(int16_t* x, int16_t* y) const;
    // The rectangle of the quad last built in the current buffer set's primitive.
    SpriteRect GetScreenRect() const;
    void LoadPalette(ResourceHandle palette, int32_t offset);
    // The current frame's own colours back into the palette slot, over whatever a fade wrote there.
    void LoadFramePalette();
    void FreeVram();
    // The current buffer set's quad (in the arena), null before Init.
    PolyFT4* Prim(int set) const;
    // Arena address of the current frame's runs when the port layer draws the frame from them (6-bit runs of an
    // 8-bit animation, nibble runs of a 4-bit one); 0 for every other frame and for a shared image.
    ArenaAddr CurrentRuns() const;

    uint16_t flags = 0;
    uint16_t state = 0;
    uint8_t colour[3] = {0, 0, 0};
    uint8_t blendMode = 0;
    int16_t layer = 0;
    uint16_t delayCount = 0;
    uint16_t frameDelay = 0;
    int32_t scale = 0x10000;
    int32_t animSetOffset = 0;
    const FrameEventFn* eventCallbacks = nullptr;
    ResourceHandle resource = nullptr;
    ResourceHandle decodeBuffer = nullptr;
    int32_t decodeBufferSize = 0;
    // The frame the work buffer holds decoded (resource, where its data lay, image offset): uploading it again
    // copies the buffer.
    ResourceHandle decodedResource = nullptr;
    const uint8_t* decodedFrom = nullptr;
    int64_t decodedAt = -1;
    ArenaAddr prims = 0; // two PolyFT4, one per buffer set
    VramSlotRect vramRect;
    PaletteSlot paletteSlot;
    int16_t frameIndex = -1;
    GameObject* owner = nullptr;

private:
    AnimSetInfo SetInfo() const;
    // Offset of a frame record in the resource data (index below 0: the current frame); -1 for none or a
    // misaligned record (the empty frame).
    int64_t FrameRecord(int16_t frame) const;
    // Offset of the current frame's image, -1 for none.
    int64_t ImageOffset(int16_t frame) const;
    // The run stream of the frame at imageAt, or 0; refused (when given) is set when the stream disagrees with the
    // frame and the frame must not be drawn.
    ArenaAddr RunsOf(int64_t imageAt, bool* refused = nullptr) const;
    void Advance();
    void DispatchEvents();
    // Decodes the image at imageAt into VRAM at rect; false when nothing was uploaded.
    bool Upload(int64_t imageAt, const VramSlotRect& rect, bool sharedImage);
    void BuildQuad(int32_t x, int32_t y, int32_t W, int32_t H, int32_t dx, int32_t dy, int uLeft, int vTop, int width,
                   int height, bool shared, ArenaAddr runs, uint32_t* orderingTable);
};

void SpriteAnim_TickAll(PtrArray* list);
void SpriteAnim_NopA();
void SpriteAnim_NopB(int32_t a, int32_t b);
void SpriteAnim_NopC(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);

// The rectangle of a textured quad: corner 0 and corner 3; all zero for any other primitive.
SpriteRect Prim_GetQuadRect(const void* prim);
