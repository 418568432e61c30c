// Emulated video memory and display types: the 1 MiB pixel store, component positions, colour tables, span slots
// and hooks.
#include "PSXEmu/PSXEMU.h"

#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/LIBGPU_raster.h"
#include "PSXEmu/PSXEMU_seams.h"
#include "platform/faults.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Owns the emulated video memory and the lookup tables that depend on the screen's pixel layout.
// PSXEMU_SetDispType sets the component shifts, span routines, modulate and blend tables together;
// PSXEMU_VideoAlloc then creates the pixel store for that type and clears it. Freeze and restore
// copy the store out and back through the lock, which is a pointer in the surface record and not a
// counter. Init has to run before the reciprocal table is used, and it also discards existing
// video memory. The rectangle helpers at the end work on coordinates alone.
constexpr const char* kSource = "PSXEmu\\PSXEMU";

void PushError(int32_t line, const char* text)
{
    PsxSeam_ErrorPush(kSource, line, -1, text);
}

// Resetting the record also drops a lock still held. PSXEMU_VramAllocated is left to the callers,
// which must clear it too, or PSXEMU_VideoAlloc would skip allocating.
void FreeVramMemory()
{
    delete[] _psxemu_videomem.memory;
    _psxemu_videomem = PsxVramSurface{};
}

} // namespace

PsxVramSurface _psxemu_videomem;
SpanRoutineTable SpanRoutines;
ModulateTables ModulateTable;
BlendModeTables BlendTable[4];
uint32_t BlendTableGeneration = 0;
ReciprocalTables ReciprocalTable;

bool PSXEMU_VramAllocated = false;
uint8_t* PSXEMU_FrozenVram = nullptr;
DispType PSXEMU_DispType = 0;
// These starting values equal Layout555, so packing and conversion already agree with the 5-5-5
// layout before a display type is set.
int32_t PSXEMU_ComponentShifts[4] = {10, 5, 0, 15};
PsxHookFn PSXEMU_Hooks[2] = {nullptr, nullptr};
uint8_t PSXEMU_ShowVram = 0;
uint8_t PSXEMU_CopyMode = 0;
void* PSXEMU_HostWindow = nullptr;

void PSXEMU_Init(uint8_t showVram)
{
    FreeVramMemory();
    PSXEMU_VramAllocated = false;
    PSXEMU_Hooks[0] = nullptr;
    PSXEMU_Hooks[1] = nullptr;
    PSXEMU_ShowVram = showVram;
    // Entry 0 has no reciprocal and is set to 0 so that a lookup never divides by zero. The
    // integer entries are 16.16 fractions rounded down: entry 3 is 21845.
    ReciprocalTable.f[0] = 0.0f;
    ReciprocalTable.i[0] = 0;
    for (int i = 1; i < 4096; ++i) {
        ReciprocalTable.f[i] = 1.0f / float(i);
        ReciprocalTable.i[i] = 65536 / i;
    }
}

// Returns -1 for the BGR types and unknown values, leaving shifts and tables as they were. The
// type itself is stored before the check, so PSXEMU_VideoAlloc and PSXEMU_ConvertToNative still
// see it.
int PSXEMU_SetDispType(DispType type)
{
    PSXEMU_DispType = type;
    bool is565;
    if (type == DISPTYPE_PAL8 || type == DISPTYPE_RGB555) {
        is565 = false;
    } else if (type == DISPTYPE_RGB565) {
        is565 = true;
    } else {
        PushError(__LINE__, "PSXEMU_SetDispType: unknown display type");
        return -1;
    }
    const int r = is565 ? Layout565::kRed : Layout555::kRed;
    const int g = is565 ? Layout565::kGreen : Layout555::kGreen;
    const int b = is565 ? Layout565::kBlue : Layout555::kBlue;
    const int m = is565 ? Layout565::kMask : Layout555::kMask;
    PSXEMU_ComponentShifts[0] = r;
    PSXEMU_ComponentShifts[1] = g;
    PSXEMU_ComponentShifts[2] = b;
    PSXEMU_ComponentShifts[3] = m;
    SpanRoutines = Raster_SpanTable(is565);
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            // A factor of 16 leaves a component unchanged and larger ones brighten it up to the
            // limit: 20 * 24 >> 4 is 30, while 31 * 31 >> 4 is 60 and becomes 31.
            const int v = std::min((i * j) >> 4, 31);
            ModulateTable.plain[i][j] = uint8_t(v);
            ModulateTable.red[i][j] = uint16_t(v << r);
            ModulateTable.green[i][j] = uint16_t(v << g);
            ModulateTable.blue[i][j] = uint16_t(v << b);
        }
    }
    for (int f = 0; f < 32; ++f) {
        for (int bg = 0; bg < 32; ++bg) {
            // Average, sum, difference and sum with a quarter, each held within 0..31. For bg = 20
            // and f = 16 the four modes give 18, 31, 4 and 24.
            const int values[4] = {(bg + f) >> 1, std::min(bg + f, 31), std::max(bg - f, 0),
                                   std::min(bg + (f >> 2), 31)};
            for (int mode = 0; mode < 4; ++mode) {
                BlendTable[mode].c[0][f][bg] = uint16_t(values[mode] << r);
                BlendTable[mode].c[1][f][bg] = uint16_t(values[mode] << g);
                BlendTable[mode].c[2][f][bg] = uint16_t(values[mode] << b);
            }
        }
    }
    ++BlendTableGeneration;
    return 0;
}

// Once memory exists, a further call allocates nothing and just fills the whole area with zero
// colour again.
int PSXEMU_VideoAlloc()
{
    if (!PSXEMU_VramAllocated) {
        uint8_t ptype = kVramPtype555;
        switch (PSXEMU_DispType) {
        case DISPTYPE_PAL8:
            // The store holds 16-bit pixels, so the palette type is replaced by RGB555, and the
            // tables are rebuilt to match.
            PSXEMU_DispType = DISPTYPE_RGB555;
            ptype = kVramPtype555;
            PSXEMU_SetDispType(DISPTYPE_RGB555);
            break;
        case DISPTYPE_RGB565:
            ptype = kVramPtype565;
            break;
        case DISPTYPE_BGR565:
            ptype = kVramPtypeBgr565;
            break;
        case DISPTYPE_RGB555:
            ptype = kVramPtype555;
            break;
        case DISPTYPE_BGR555:
            ptype = kVramPtypeBgr555;
            break;
        default:
            ptype = 0;
            break;
        }
        uint16_t* memory = nullptr;
        if (ptype != 0 && !Fault_Hit("PSXEMU::VramCreate")) {
            memory = new (std::nothrow) uint16_t[kVramPixels];
        }
        // An unknown type, with ptype 0, ends here as a failed allocation does, before the surface
        // record is touched.
        if (!memory) {
            PushError(__LINE__, "PSXEMU_VideoAlloc: can't alloc PSX-VRAM");
            return -1;
        }
        _psxemu_videomem = PsxVramSurface{};
        _psxemu_videomem.memory = memory;
        _psxemu_videomem.width = kVramWidth;
        _psxemu_videomem.height = kVramHeight;
        _psxemu_videomem.pitch = kVramPitch;
        _psxemu_videomem.bitsPerPixel = 16;
        _psxemu_videomem.ptype = ptype;
        _psxemu_videomem.flags = 1;
        PSXEMU_VramAllocated = true;
    }
    const VramRect all{0, 0, int16_t(kVramWidth), int16_t(kVramHeight)};
    FillImage(all, 0, 0, 0);
    return 0;
}

int PSXEMU_VideoFreeze()
{
    if (!PSXEMU_VramAllocated) {
        PushError(__LINE__, "PSXEMU_VideoFreeze: no PSX-VRAM");
        return -1;
    }
    // The new buffer is obtained before the old copy is deleted, so running out of memory keeps
    // the earlier freeze.
    auto* buffer = new (std::nothrow) uint8_t[kVramPixels * 2];
    if (!buffer) {
        PushError(__LINE__, "PSXEMU_VideoFreeze: can't allocate buffer");
        return -1;
    }
    // A second freeze replaces the first copy instead of losing it.
    delete[] PSXEMU_FrozenVram;
    PSXEMU_FrozenVram = buffer;
    uint16_t* pixels = PSXEMU_VramLock();
    if (!pixels) {
        PushError(__LINE__, "PSXEMU_VideoFreeze: can't lock PSX-VRAM");
        return -1;
    }
    std::memcpy(buffer, pixels, kVramPixels * 2);
    // Unlocking clears the one shared pointer, so a lock the caller held before the freeze ends
    // here as well.
    PSXEMU_VramUnlock();
    return 0;
}

// The copy is used up by a successful restore; another restore returns -1 until the next freeze.
// If the lock fails, the copy is kept.
int PSXEMU_VideoRestore()
{
    if (!PSXEMU_VramAllocated || !PSXEMU_FrozenVram) {
        PushError(__LINE__, "PSXEMU_VideoRestore: no PSX-VRAM");
        return -1;
    }
    uint16_t* pixels = PSXEMU_VramLock();
    if (!pixels) {
        PushError(__LINE__, "PSXEMU_VideoRestore: can't lock PSX-VRAM");
        return -1;
    }
    std::memcpy(pixels, PSXEMU_FrozenVram, kVramPixels * 2);
    PSXEMU_VramUnlock();
    delete[] PSXEMU_FrozenVram;
    PSXEMU_FrozenVram = nullptr;
    return 0;
}

// The frozen copy is not freed here, so it outlives the video memory and can be restored after a
// new allocation.
void PSXEMU_VideoRelease()
{
    if (PSXEMU_VramAllocated) {
        FreeVramMemory();
        PSXEMU_VramAllocated = false;
    }
}

int PSXEMU_SetHook(int slot, PsxHookFn hook)
{
    if (slot != 0 && slot != 1) {
        return -1;
    }
    PSXEMU_Hooks[slot] = hook;
    return 0;
}

void PSXEMU_SetWindow(void* window)
{
    PSXEMU_HostWindow = window;
}

void PSXEMU_SetCopyMode(uint8_t mode)
{
    PSXEMU_CopyMode = mode;
}

// Moves each 5-bit component and the mask bit to the current shifts. Console red 0x001F becomes
// 0x7C00 in 5-5-5 and 0xF800 in 5-6-5; the mask bit 0x8000 lands on 0x0020 in 5-6-5, the bit below
// the five green ones.
void PSXEMU_ConvertToNative(const ConsolePixel* src, NativePixel* dst, uint32_t count)
{
    if (PSXEMU_DispType == DISPTYPE_BGR555 || count == 0 || !src || !dst) {
        return;
    }
    const int r = PSXEMU_ComponentShifts[0], g = PSXEMU_ComponentShifts[1], b = PSXEMU_ComponentShifts[2],
              m = PSXEMU_ComponentShifts[3];
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = src[i];
        dst[i] =
            NativePixel(((p & 31) << r) | (((p >> 5) & 31) << g) | (((p >> 10) & 31) << b) | (((p >> 15) & 1) << m));
    }
}

int PSXEMU_Nothing()
{
    return 0;
}

uint16_t* PSXEMU_VramLock()
{
    if (!_psxemu_videomem.memory) {
        return nullptr;
    }
    if (_psxemu_videomem.pixels) {
        return _psxemu_videomem.pixels;
    }
    if (Fault_Hit("PSXEMU::VramLock")) {
        return nullptr;
    }
    _psxemu_videomem.pixels = _psxemu_videomem.memory;
    return _psxemu_videomem.pixels;
}

void PSXEMU_VramUnlock()
{
    _psxemu_videomem.pixels = nullptr;
}

bool PSXEMU_VramLocked()
{
    return _psxemu_videomem.pixels != nullptr;
}

// Tests the first and last pixel in each direction: x = 1000 with w = 24 ends at 1023 and fits, w
// = 25 does not.
bool VramRectValid(const VramRect& rect)
{
    const int32_t x = rect.x, y = rect.y, r = int32_t(rect.x) + rect.w - 1, b = int32_t(rect.y) + rect.h - 1;
    return x >= 0 && x < kVramWidth && y >= 0 && y < kVramHeight && r >= 0 && r < kVramWidth && b >= 0 &&
           b < kVramHeight;
}

// Right and bottom edges are exclusive, so rectangles that merely touch do not overlap.
bool VramRectOverlap(const VramRect& a, const VramRect& b)
{
    return a.x < b.x + b.w && a.y < b.y + b.h && b.x < a.x + a.w && b.y < a.y + a.h;
}

// On false, out, du and dv are left untouched. All input is read before out is written, so out may
// be the same object as rect or clip.
bool VramRectIntersect(const VramRect& clip, const VramRect& rect, VramRect& out, int32_t& du, int32_t& dv)
{
    if (!VramRectOverlap(clip, rect)) {
        return false;
    }
    const int32_t right = std::min(int32_t(clip.x) + clip.w, int32_t(rect.x) + rect.w);
    const int32_t bottom = std::min(int32_t(clip.y) + clip.h, int32_t(rect.y) + rect.h);
    int32_t x = rect.x, y = rect.y;
    if (rect.x < clip.x) {
        // The amount cut off is added to the caller's du, keeping texture coordinates in step:
        // clip.x = 0 and rect.x = -10 with w = 50 add 10 and leave a width of 40.
        du += clip.x - rect.x;
        x = clip.x;
    }
    if (rect.y < clip.y) {
        dv += clip.y - rect.y;
        y = clip.y;
    }
    out.x = int16_t(x);
    out.y = int16_t(y);
    out.w = int16_t(right - x);
    out.h = int16_t(bottom - y);
    return true;
}
