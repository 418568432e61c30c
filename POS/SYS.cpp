// System services: start and stop of the Win32 layer, the error stack and message boxes, heap wrappers, file
// objects whose reads can be handed to the reader thread, and debug aids.
#include "POS/SYS.h"

#include "POS/BMP.h"
#include "POS/SND.h"
#include "POS/TMR.h"
#include "POS/VGA.h"
#include "PSXEmu/LIBSND.h"
#include "platform/faults.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Runs the process-wide services under the game and keeps their state in gSys, the error stack and
// one read request slot. SYS_Init comes first and starts the reader thread; SYS_Shutdown takes the
// layers down and also runs at exit. An asynchronous read goes from SYS_FileRead through
// SYS_QueueRead into the slot, a posted message wakes the reader, and the file's busy flag tells
// the caller when buffer and status are ready. Errors are pushed on a bounded stack and later
// popped into message boxes. Text areas and a checksum watch over a memory range serve debugging.
SYS_ErrorStack_t SYS_ErrorStack = {};
SYS_ReadRequest_t SYS_ReadRequest = {};

namespace {

// A block of debug text. The buffer is a ring of 80-byte rows, and first is the row drawn at the
// top.
struct TextArea {
    int x, y, width, height, lineHeight;
    int lines;
    int first;
    char* buffer; // lines x 80 characters
};

// dataDir is kept ending in a backslash. outputDevice is the owner window of the message boxes.
// The watch fields hold the range, its last checksum and the place where that was taken.
struct SysState {
    DWORD readerId;
    HANDLE readerHandle;
    int32_t syncRead;
    uint8_t initialised;
    uint8_t systemMemorySurfaces;
    HWND outputDevice;
    void (*exitCallback)();
    char dataDir[129]; // 127 characters, the appended backslash and the terminator
    char status[256];
    TextArea areas[4];
    int areaCount;
    int currentArea;
    BMP_t* textTarget;
    const uint8_t* watchStart;
    uint32_t watchLength;
    uint32_t watchChecksum;
    const char* watchName;
    int32_t watchLine;
};
SysState gSys = {};

// Both values must match in a posted WM_USER message before the reader looks at the request slot,
// so a stray message starts no read.
constexpr WPARAM kReaderWParam = 4444;
constexpr LPARAM kReaderLParam = 5555;

// Body of the reader thread. It sleeps in GetMessageA until SYS_FileRead posts to it, serves the
// one request in the slot and goes back to waiting. The first GetMessageA call also gives the
// thread its message queue; until then posts to it fail.
DWORD WINAPI SYS_ReaderProc(LPVOID)
{
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageA(&msg, nullptr, WM_USER, WM_USER);
        // GetMessageA gives 0 only for WM_QUIT, which passes the WM_USER filter; -1 is an error
        // and is skipped below.
        if (got == 0) {
            return 0;
        }
        if (got < 0 || msg.message != WM_USER || msg.wParam != kReaderWParam || msg.lParam != kReaderLParam) {
            continue;
        }
        if (SYS_ReadRequest.kind.load(std::memory_order_acquire) != kSysReadKind) {
            continue;
        }
        SYS_File_t* file = SYS_ReadRequest.file.load(std::memory_order_acquire);
        if (!file) {
            continue;
        }
        const size_t got1 = std::fread(SYS_ReadRequest.buffer, 1, SYS_ReadRequest.size, file->stream);
        if (got1 < SYS_ReadRequest.size) {
            // A short read leaves no stale bytes behind.
            std::memset(static_cast<uint8_t*>(SYS_ReadRequest.buffer) + got1, 0, SYS_ReadRequest.size - got1);
        }
        // A relaxed store is enough here: the release store to busy below publishes both the
        // status and the buffer to a thread that sees busy as 0 in SYS_FileWait.
        file->status.store(got1 == SYS_ReadRequest.size ? 0 : -1, std::memory_order_relaxed);
        // The slot is freed before busy is cleared, so a caller that sees busy clear can queue at once.
        SYS_ReadRequest.kind.store(0, std::memory_order_relaxed);
        SYS_ReadRequest.file.store(nullptr, std::memory_order_release);
        file->busy.store(0, std::memory_order_release);
    }
}

// Formats into a stack buffer first and uses the heap only for long text. The first pass works on
// a copy because vsnprintf uses up its va_list and the second pass needs args intact. A formatting
// error gives an empty string.
__attribute__((format(printf, 1, 0))) std::string FormatV(const char* format, va_list args)
{
    char buf[1024];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(buf, sizeof buf, format, copy);
    va_end(copy);
    if (n < 0) {
        return std::string();
    }
    // n leaves out the terminator: 1023 characters still fit, while 1024 take the second pass with
    // a string of 1025 bytes that is then cut back to 1024.
    if (size_t(n) < sizeof buf) {
        return std::string(buf, size_t(n));
    }
    std::string big(size_t(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, args);
    big.resize(size_t(n));
    return big;
}

// Puts the source and line in the title, such as "POS\SYS : 512"; a negative line leaves the
// number out. The box blocks until it is dismissed.
int ShowBox(const char* sourceFile, int32_t line, const std::string& text)
{
    char title[300];
    if (line < 0) {
        std::snprintf(title, sizeof title, "%s", sourceFile ? sourceFile : "");
    } else {
        std::snprintf(title, sizeof title, "%s : %ld", sourceFile ? sourceFile : "", long(line));
    }
    return MessageBoxA(gSys.outputDevice, text.c_str(), title, MB_OK);
}

} // namespace

// May be called again: the exit handler is registered and the surface flag taken on the first call
// only, while keys, timer and reader are set up each time. The result is that of SYS_StartReader,
// -1 when the thread cannot be made.
int SYS_Init(uint8_t systemMemorySurfaces)
{
    if (!gSys.initialised) {
        kiv_atexit(SYS_AtExit);
        gSys.initialised = 1;
        gSys.systemMemorySurfaces = systemMemorySurfaces;
    }
    KEY_SuspendChars();
    KEY_Clear();
    TMR_Init();
    return SYS_StartReader();
}

void SYS_SetExitCallback(void (*callback)()) { gSys.exitCallback = callback; }

// Runs the exit callback while the other layers are still up, then stops them, with VGA_Release
// last. It can run twice in a process, once by an explicit call and once from SYS_AtExit.
void SYS_Shutdown()
{
    if (gSys.exitCallback) {
        void (*callback)() = gSys.exitCallback;
        // Cleared before the call, so a callback that itself ends up in SYS_Shutdown is not
        // entered a second time.
        gSys.exitCallback = nullptr;
        callback();
    }
    TMR_SetCallback(0, nullptr);
    KEY_ResumeChars();
    CDA_Stop();
    SND_Shutdown();
    SYS_CloseReaderThread();
    VGA_Release();
}

// Registered by SYS_Init. The callback is taken out here, so SYS_Shutdown finds none left unless
// the callback has set a new one.
void SYS_AtExit()
{
    if (gSys.exitCallback) {
        void (*callback)() = gSys.exitCallback;
        gSys.exitCallback = nullptr;
        callback();
    }
    SYS_Shutdown();
}

void SYS_SetOutputDevice(HWND window) { gSys.outputDevice = window; }
HWND SYS_GetOutputDevice() { return gSys.outputDevice; }
uint8_t SYS_SystemMemorySurfaces() { return gSys.systemMemorySurfaces; }
uint8_t SYS_SyncRead() { return uint8_t(gSys.syncRead); }

namespace {

// How many entries at the top of the stack are known to equal the top one, and the count they were known at. A
// full stack of one error repeated (an engine retrying what keeps failing) then takes the same error again
// without shifting 31 entries to arrive at the same bytes.
int32_t gErrorRun = 0;
// The run counts only while this equals the stack's count; after a change of count made elsewhere
// the run is taken as unknown, which costs a shift but no correctness.
int32_t gErrorRunCount = 0;

// Compares the source name by pointer, as it is stored, and the text only up to the 255 characters
// that an entry keeps.
bool ErrorEquals(const SYS_Error_t& e, const char* sourceFile, int32_t line, int32_t code, const char* text)
{
    return e.code == code && e.line == line && e.sourceFile == sourceFile &&
           std::strncmp(e.text, text, kSysErrorTextSize - 1) == 0;
}

} // namespace

// Adds an entry on top; a full stack loses its oldest one. The text is copied and cut to 255
// characters, but sourceFile is kept as a pointer and must outlive the entry. A null text is
// stored as an empty one.
void SYS_ErrorPush(const char* sourceFile, int32_t line, int32_t code, const char* text)
{
    SYS_ErrorStack_t& s = SYS_ErrorStack;
    const char* t = text ? text : "";
    const int32_t run = gErrorRunCount == s.count ? gErrorRun : 0;
    const bool same = s.count > 0 && s.count <= kSysErrorStackSize && run > 0 &&
                      ErrorEquals(s.entries[s.count - 1], sourceFile, line, code, t);
    if (same && run >= kSysErrorStackSize && s.count == kSysErrorStackSize) {
        return; // every entry is this one: dropping the oldest and adding it leaves the same bytes
    }
    if (s.count >= kSysErrorStackSize) {
        std::memmove(&s.entries[0], &s.entries[1], sizeof(SYS_Error_t) * (kSysErrorStackSize - 1));
        s.count = kSysErrorStackSize - 1;
    }
    SYS_Error_t& e = s.entries[s.count];
    e.code = code;
    // strncpy fills the rest of the field with zeros, so equal errors are equal in every byte,
    // which the early return above relies on.
    std::strncpy(e.text, t, kSysErrorTextSize);
    e.text[kSysErrorTextSize - 1] = 0;
    e.line = line;
    e.sourceFile = sourceFile;
    ++s.count;
    // Three equal pushes on an empty stack give runs of 1, 2 and 3. With 32 entries and a run of
    // 31, the shift drops the odd one at the bottom and the run becomes min(31, 31) + 1 = 32.
    gErrorRun = same ? std::min(run, s.count - 1) + 1 : 1;
    gErrorRunCount = s.count;
}

// Takes the newest entry off. Each output may be null, and outText needs room for 256 bytes. On an
// empty stack the outputs stay untouched, so callers set them beforehand.
void SYS_ErrorPop(const char** outSourceFile, int32_t* outLine, int32_t* outCode, char* outText)
{
    SYS_ErrorStack_t& s = SYS_ErrorStack;
    if (s.count <= 0) {
        return;
    }
    // Taking one off a run of equal entries leaves a run shorter by one, known at the new count.
    // Otherwise nothing is known about the entry that comes to the top.
    if (gErrorRunCount == s.count && gErrorRun > 1) {
        --gErrorRun;
        gErrorRunCount = s.count - 1;
    } else {
        gErrorRun = 0;
    }
    const SYS_Error_t& e = s.entries[--s.count];
    if (outSourceFile) {
        *outSourceFile = e.sourceFile;
    }
    if (outLine) {
        *outLine = e.line;
    }
    if (outCode) {
        *outCode = e.code;
    }
    if (outText) {
        std::memcpy(outText, e.text, kSysErrorTextSize);
    }
}

// With all set, this empties the stack into one box; otherwise it pops and shows just the newest
// entry. An empty stack shows nothing.
void SYS_ErrorShow(uint8_t all)
{
    SYS_ErrorStack_t& s = SYS_ErrorStack;
    if (s.count <= 0) {
        return;
    }
    if (all) {
        // Sized from the texts themselves; shown as data, never as a format. Entries of one source that differ
        // only in their first word (one file after another of a damaged archive) are shown once with their
        // count, and a long list is cut so that the box and its button stay on the screen.
        struct Shown
        {
            std::string line;
            std::string key;
            int more = 0;
        };
        std::vector<Shown> shown;
        while (s.count > 0) {
            const char* source = nullptr;
            int32_t line = 0;
            int32_t code = 0;
            char text[kSysErrorTextSize];
            SYS_ErrorPop(&source, &line, &code, text);
            const char* rest = std::strchr(text, ' ');
            // The key is the source plus the text from its first space on: "A.BMP not found" and
            // "B.BMP not found" from one source share " not found". A text without a space is its
            // own key. The line number plays no part, so the newest entry's line is the one shown.
            std::string key = std::string(source ? source : "") + '\n' + (rest ? rest : text);
            auto same = std::find_if(shown.begin(), shown.end(), [&](const Shown& e) { return e.key == key; });
            if (same != shown.end()) {
                ++same->more;
                continue;
            }
            char prefix[64];
            std::snprintf(prefix, sizeof prefix, "%4ld ", long(line));
            shown.push_back({std::string(prefix) + (source ? source : "") + ": " + text, std::move(key), 0});
        }
        std::string collected;
        // One line is held back for the closing summary: 12 groups are shown in full, while 15
        // give 11 lines and "... and 4 more".
        const size_t kept = shown.size() > kSysErrorBoxLines ? kSysErrorBoxLines - 1 : shown.size();
        for (size_t i = 0; i < kept; ++i) {
            collected += shown[i].line;
            if (shown[i].more > 0) {
                collected += " (and " + std::to_string(shown[i].more) + " more like it)";
            }
            collected += '\n';
        }
        if (kept < shown.size()) {
            collected += "... and " + std::to_string(shown.size() - kept) + " more: see the terminal\n";
        }
        SYS_ErrorBox("Error", 0, "%s", collected.c_str());
        return;
    }
    const char* source = nullptr;
    int32_t line = 0;
    int32_t code = 0;
    char text[kSysErrorTextSize];
    SYS_ErrorPop(&source, &line, &code, text);
    ShowBox(source, line, text);
}

int SYS_ErrorBox(const char* sourceFile, int32_t line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    return ShowBox(sourceFile, line, text);
}

void SYS_ErrorBoxAlt(const char* sourceFile, int32_t line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    ShowBox(sourceFile, line, text);
}

// Has a fixed title in place of a source and line, so it calls MessageBoxA directly and not
// through ShowBox.
void SYS_WarningBox(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    MessageBoxA(gSys.outputDevice, text.c_str(), "Warning", MB_OK);
}

// Gives null for a size of 0 as well as on failure, and whenever Fault_Hit answers true, so each
// caller has to handle null. Blocks come from malloc and go back through mem_free.
void* mem_alloc(size_t size)
{
    if (size == 0 || Fault_Hit("mem_alloc")) {
        return nullptr;
    }
    return std::malloc(size);
}

void* mem_realloc(void* block, size_t size) { return std::realloc(block, size); }

// A null block is reported to the debugger output and otherwise ignored.
void mem_free(void* block)
{
    if (!block) {
        OutputDebugStringA("mem_free: invalid pointer ( 0 )\n");
        return;
    }
    std::free(block);
}

// Gives null when memory or the file cannot be had. Write alone, or neither flag, opens with "wb"
// and so empties an existing file; read and write together need the file to exist.
SYS_File_t* SYS_FileOpen(const char* name, uint32_t flags)
{
    void* mem = mem_alloc(sizeof(SYS_File_t));
    if (!mem) {
        return nullptr;
    }
    std::memset(mem, 0, sizeof(SYS_File_t));
    // The record holds atomics, so it is constructed in place in the raw block; releasing it takes
    // the destructor call and then mem_free, as below and in SYS_FileClose.
    SYS_File_t* file = new (mem) SYS_File_t{};
    const bool read = flags & kSysFileRead;
    const bool write = flags & kSysFileWrite;
    // Reading and writing together opens for update ("r+b"; "rwb" is not a valid mode).
    const char* mode = (read && write) ? "r+b" : read ? "rb" : "wb";
    file->stream = kiv_fopen(name, mode);
    if (!file->stream) {
        file->~SYS_File_t();
        mem_free(mem);
        return nullptr;
    }
    file->flags = flags;
    return file;
}

// A synchronous read returns its own result. For an asynchronous one, 0 means only that it is
// queued: the buffer must stay valid and untouched until SYS_FileWait returns, and status then
// tells the outcome.
int32_t SYS_FileRead(SYS_File_t* file, void* buffer, uint32_t size)
{
    if (!file || !file->stream) {
        return -1;
    }
    // Without a reader thread (never started, or its creation failed) reads are done here and now.
    if (!(file->flags & kSysFileAsync) || !gSys.readerHandle) {
        const size_t got = std::fread(buffer, 1, size, file->stream);
        // A read of 100 bytes that gets 60 clears bytes 60 to 99 and gives -1, the same outcome as
        // on the reader thread.
        if (got < size) {
            std::memset(static_cast<uint8_t*>(buffer) + got, 0, size - got);
        }
        const int32_t status = got == size ? 0 : -1;
        file->status.store(status);
        return status;
    }
    // Lets this file's earlier read finish. A request of another file can still hold the slot, and
    // then the queueing below is refused.
    SYS_FileWait(file);
    // A refused slot is a failed read, not a finished one.
    if (SYS_QueueRead(file, kSysReadKind, buffer, size, 0, 0, 0) != 0) {
        return -1;
    }
    // Posting fails until the reader has its queue; give it time, and never leave the file busy for ever.
    for (int tries = 0; !PostThreadMessageA(gSys.readerId, WM_USER, kReaderWParam, kReaderLParam); ++tries) {
        // Gives up after 1001 failed posts and withdraws the request, so that the slot can be used
        // again and SYS_FileWait on this file returns.
        if (tries == 1000) {
            SYS_ReadRequest.kind.store(0, std::memory_order_relaxed);
            SYS_ReadRequest.file.store(nullptr, std::memory_order_release);
            file->busy.store(0, std::memory_order_release);
            return -1;
        }
        Sleep(tries == 0 ? 0 : 1);
    }
    return 0;
}

// Fills the request slot but does not wake the reader; SYS_FileRead posts the message afterwards.
// Returns -1 and changes nothing while another request is in the slot.
int SYS_QueueRead(SYS_File_t* file, uint32_t kind, void* buffer, uint32_t size, uint32_t spare1, uint32_t spare2,
                  uint32_t spare3)
{
    // A non-null file marks the slot as taken. Test and claim are separate steps, which holds only
    // while a single thread queues reads.
    if (SYS_ReadRequest.file.load(std::memory_order_acquire) != nullptr) {
        return -1;
    }
    // Set before the request is published; set later, it could overwrite the reader's clearing and
    // leave the file busy for good.
    file->busy.store(1, std::memory_order_relaxed);
    SYS_ReadRequest.buffer = buffer;
    SYS_ReadRequest.size = size;
    SYS_ReadRequest.spare[0] = spare1;
    SYS_ReadRequest.spare[1] = spare2;
    SYS_ReadRequest.spare[2] = spare3;
    SYS_ReadRequest.kind.store(kind, std::memory_order_relaxed);
    // Stored last with release order, so a reader that sees the file also sees the buffer, size
    // and kind written before it.
    SYS_ReadRequest.file.store(file, std::memory_order_release);
    return 0;
}

int SYS_FileSeek(SYS_File_t* file, long offset, int origin)
{
    if (!file || !file->stream) {
        return 0;
    }
    return std::fseek(file->stream, offset, origin);
}

// Reports the stream's end-of-file mark, which is set by a read that runs past the end and not by
// merely reaching it.
int SYS_FileEof(SYS_File_t* file) { return (file && file->stream) ? std::feof(file->stream) : 0; }

// Spins, giving up the time slice each round, until the reader clears busy. The acquire load makes
// the buffer and status written by the reader visible here.
void SYS_FileWait(SYS_File_t* file)
{
    if (!file) {
        return;
    }
    while (file->busy.load(std::memory_order_acquire) != 0) {
        Sleep(0);
    }
}

// Waits for a queued read first, because the reader still uses the stream and the record. The
// pointer is invalid afterwards.
void SYS_FileClose(SYS_File_t* file)
{
    if (!file) {
        return;
    }
    SYS_FileWait(file);
    if (file->stream) {
        std::fclose(file->stream);
    }
    file->~SYS_File_t();
    mem_free(file);
}

// Starts the thread only when no handle is held, then reads the command line again on each
// successful call. The "-syncread" switch is found anywhere in the line and handed out by
// SYS_SyncRead.
int SYS_StartReader()
{
    if (!gSys.readerHandle) {
        DWORD id = 0;
        HANDLE h = CreateThread(nullptr, 16384, SYS_ReaderProc, nullptr, 0, &id);
        if (!h) {
            return -1;
        }
        gSys.readerHandle = h;
        gSys.readerId = id;
    }
    const char* cmd = SYS_GetCommandLine();
    gSys.syncRead = (cmd && std::strstr(cmd, "-syncread")) ? 1 : 0;
    return 0;
}

// Closing a handle does not end its thread. With the handle cleared, SYS_FileRead does its reads
// on the calling thread.
void SYS_CloseReaderThread()
{
    if (gSys.readerHandle) {
        CloseHandle(gSys.readerHandle);
        gSys.readerHandle = nullptr;
    }
}

// Keeps the old directory when the path is null or longer than 127 characters. A backslash is
// added if missing: 127 characters without one fill the 129 bytes exactly, and an empty path
// becomes a lone backslash.
void SYS_SetDataDir(const char* path)
{
    if (!path) {
        return;
    }
    const size_t n = std::strlen(path);
    if (n > 127) {
        return;
    }
    std::memcpy(gSys.dataDir, path, n + 1);
    if (n == 0 || path[n - 1] != '\\') {
        gSys.dataDir[n] = '\\';
        gSys.dataDir[n + 1] = 0;
    }
}

const char* SYS_GetDataDir() { return gSys.dataDir; }

void SYS_SoundTick() { SndTick(); }

// Ticks the sound on both sides of the sleep, since this thread cannot do so during it.
void SYS_Sleep(uint32_t ms)
{
    SYS_SoundTick();
    Sleep(ms);
    SYS_SoundTick();
}

// Null clears the text; longer results are cut to 255 characters. SYS_GetStatus hands out this
// same buffer, so its text changes with the next call.
void SYS_FormatStatus(const char* format, ...)
{
    if (!format) {
        gSys.status[0] = 0;
        return;
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(gSys.status, sizeof gSys.status, format, args);
    va_end(args);
}

const char* SYS_GetStatus() { return gSys.status; }

// Returns the new area's index, or -1 when four are open, a size is unusable or memory runs out. A
// height of 100 with lines of 12 gives 8 rows and 640 bytes; a height below one line gives no rows
// and is refused.
int SYS_TextWindowOpen(int x, int y, int width, int height, int lineHeight)
{
    if (gSys.areaCount >= 4 || lineHeight <= 0 || height <= 0) {
        return -1;
    }
    const int lines = height / lineHeight;
    char* buffer = lines > 0 ? static_cast<char*>(mem_alloc(size_t(lines) * 80)) : nullptr;
    if (!buffer) {
        return -1;
    }
    std::memset(buffer, 0, size_t(lines) * 80);
    gSys.areas[gSys.areaCount] = TextArea{x, y, width, height, lineHeight, lines, 0, buffer};
    return gSys.areaCount++;
}

void SYS_TextWindowClose(int index)
{
    if (index < 0 || index >= gSys.areaCount) {
        return;
    }
    mem_free(gSys.areas[index].buffer);
    // The last area moves into the gap, so its index changes to the closed one. Clearing the old
    // place leaves just one owner of the moved buffer.
    gSys.areas[index] = gSys.areas[gSys.areaCount - 1];
    gSys.areas[gSys.areaCount - 1] = TextArea{};
    --gSys.areaCount;
}

void SYS_TextWindowTarget(BMP_t* surface) { gSys.textTarget = surface; }
void SYS_TextWindowSelect(int index) { gSys.currentArea = index; }

void SYS_DrawDebugText()
{
    if (!gSys.textTarget) {
        return;
    }
    for (int a = 0; a < gSys.areaCount; ++a) {
        const TextArea& area = gSys.areas[a];
        // From the first visible line down, wrapping round the line buffer, while the area has room.
        for (int i = 0; i < area.lines && (i + 1) * area.lineHeight <= area.height; ++i) {
            // With 5 rows and first at 3, the rows are drawn in the order 3, 4, 0, 1, 2.
            const char* stored = area.buffer + size_t((area.first + i) % area.lines) * 80;
            // A stored row may use all 80 bytes without a terminator, so it is copied to a place
            // with room for one.
            char line[81];
            std::memcpy(line, stored, 80);
            line[80] = 0;
            if (line[0]) {
                BMP_TextOut(gSys.textTarget, area.x, area.y + i * area.lineHeight, 0x0000FF, false, line);
            }
        }
    }
}

// Only sets the range. SYS_DebugMemCheckpoint has to follow to take the checksum that
// SYS_DebugMemCompare measures against.
void SYS_DebugMemWatch(int, int, const void* start, uint32_t length)
{
    gSys.watchStart = static_cast<const uint8_t*>(start);
    gSys.watchLength = length;
}

// XORs each byte into one of four lanes by its position: the bytes 1, 2, 3, 4, 5 give 0x04030201
// and then 0x04030204. A null start or a zero length gives 0.
uint32_t SYS_DebugMemChecksum(const void* start, uint32_t length)
{
    const auto* p = static_cast<const uint8_t*>(start);
    uint32_t sum = 0;
    for (uint32_t i = 0; p && i < length; ++i) {
        sum ^= uint32_t(p[i]) << (8 * (i % 4));
    }
    return sum;
}

void SYS_DebugMemCheckpoint(const char* name, int32_t line)
{
    gSys.watchChecksum = SYS_DebugMemChecksum(gSys.watchStart, gSys.watchLength);
    gSys.watchName = name;
    gSys.watchLine = line;
}

// Shows a box and returns 1 when the watched range differs from the last checksum, naming the
// previous place and this one, between which the change happened.
int SYS_DebugMemCompare(const char* name, int32_t line)
{
    const uint32_t sum = SYS_DebugMemChecksum(gSys.watchStart, gSys.watchLength);
    int shown = 0;
    if (sum != gSys.watchChecksum) {
        const auto start = reinterpret_cast<uintptr_t>(gSys.watchStart);
        SYS_ErrorBox("POS\\SYS", 512,
                     "SYS_DebugMemCompare() detected a\nmemory change bethween:\n\n%s %ld\n  and\n%s %ld\n\nfrom %lx "
                     "to %lx (%ld check)\n",
                     gSys.watchName ? gSys.watchName : "", long(gSys.watchLine), name ? name : "", long(line),
                     (unsigned long)start, (unsigned long)(start + gSys.watchLength), long(gSys.watchLength));
        shown = 1;
    }
    // Each compare is also the next checkpoint, so one change is reported once and later calls
    // narrow down the next one.
    gSys.watchChecksum = sum;
    gSys.watchName = name;
    gSys.watchLine = line;
    return shown;
}
