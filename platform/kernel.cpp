// Kernel and C runtime of the Windows stand-in: path translation, files and listings, code pages, threads,
// events, waits with the lockstep scheduler, Sleep, exit handlers and debug output.
#include "platform/ErrorOutput.h"
#include "platform/faults.h"
#include "platform/host/Host.h"
#include "platform/kernel_internal.h"
#include "platform/winapi_kernel.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- Code pages ---------------------------------------------------------------------------------------------

constexpr uint16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// 0x80..0x9F of code page 1252; 0 marks the unassigned bytes.
constexpr uint16_t kCp1252Low[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Writes one to three bytes, which is enough because both code page tables stay below 0x10000. For
// example 0x00E9 becomes C3 A9 and 0x2592 becomes E2 96 92.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; returns false on malformed input.
bool NextUtf8(const std::string& s, size_t& i, uint32_t& cp)
{
    // Reads bytes as unsigned, since a plain char may be signed and would spoil the mask tests
    // below.
    auto b = [&](size_t k) { return uint8_t(s[k]); };
    // The caller must make sure that i is below s.size(); both loops that call this test it first.
    uint8_t c = b(i);
    size_t n = 0;
    if (c < 0x80) {
        cp = c;
        n = 1;
    } else if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F;
        n = 2;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F;
        n = 3;
    } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07;
        n = 4;
    } else {
        return false;
    }
    // A sequence cut off by the end of the string counts as malformed, and the check keeps the
    // loop below from reading past the end.
    if (i + n > s.size()) {
        return false;
    }
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) {
            return false;
        }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // The index moves only on success. After a failure it still points at the bad lead byte, and
    // the caller decides how to go on.
    i += n;
    return true;
}

// Lower-cases ASCII and the Latin-1 capitals, which both lie 32 below their small letters: 0xC9
// becomes 0xE9. 0xD7 is the multiplication sign in the middle of that range and has no small form.
// Folding works on Unicode because CP850 has no fixed distance: the same pair is 0x90 and 0x82
// there.
uint32_t FoldCase(uint32_t cp)
{
    if (cp >= 'A' && cp <= 'Z') {
        return cp + 32;
    }
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) {
        return cp + 32;
    }
    return cp;
}

// Gives exactly one element for each CP850 byte, so the result can be compared element by element
// with that of FoldUtf8, and a '?' in a pattern stands for one character.
std::vector<uint32_t> FoldCp850(const std::string& s)
{
    std::vector<uint32_t> v;
    v.reserve(s.size());
    for (char c : s) {
        v.push_back(FoldCase(Kernel_Cp850ToUnicode(uint8_t(c))));
    }
    return v;
}

// Host names that are not valid UTF-8 or have characters outside CP850 cannot be named by the game.
bool FoldUtf8(const std::string& s, std::vector<uint32_t>& v)
{
    // Callers reuse one vector for many names, so the previous name has to go first. After a false
    // return it holds only part of a name.
    v.clear();
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = 0;
        if (!NextUtf8(s, i, cp) || Kernel_UnicodeToCp850(cp) == 0) {
            return false;
        }
        v.push_back(FoldCase(cp));
    }
    return true;
}

// ---- Paths --------------------------------------------------------------------------------------------------

bool IsSep(char c)
{
    return c == '\\' || c == '/';
}

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool Exists(const std::string& p)
{
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// Unlike Exists this follows links, so a link to a directory is a directory.
bool IsDir(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A directory that cannot be opened gives an empty list, the same as an empty one.
std::vector<std::string> ListDir(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        return names;
    }
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") {
            names.push_back(std::move(n));
        }
    }
    ::closedir(d);
    // readdir promises no order. Sorting by bytes makes listings repeatable and also settles which
    // name wins in ResolveComponent.
    std::sort(names.begin(), names.end());
    return names;
}

// The test for a trailing slash matters for the root: "/" and "x" give "/x", not "//x".
std::string JoinHost(const std::string& dir, const std::string& name)
{
    if (!dir.empty() && dir.back() == '/') {
        return dir + name;
    }
    return dir + "/" + name;
}

// Finds the entry of dir that a CP850 component names: the exact name first, then a case-insensitive match.
bool ResolveComponent(const std::string& dir, const std::string& cp850, std::string& hostName)
{
    // The exact spelling is tried first because it needs one lstat instead of reading the
    // directory, and because it must win where names differ only in case.
    std::string exact = Kernel_Cp850ToUtf8(cp850.c_str());
    if (Exists(JoinHost(dir, exact))) {
        hostName = exact;
        return true;
    }
    std::vector<uint32_t> want = FoldCp850(cp850);
    std::vector<uint32_t> have;
    // The first match in sorted order wins. With "README" and "Readme" on disk, a request for
    // "readme" finds "README", as 'E' sorts before 'e'.
    for (const std::string& n : ListDir(dir)) {
        if (FoldUtf8(n, have) && have == want) {
            hostName = n;
            return true;
        }
    }
    return false;
}

// ---- Listings -----------------------------------------------------------------------------------------------

struct FindEntry
{
    std::string cp850;
    unsigned attrib = 0;
    int32_t timeWrite = 0;
    uint32_t size = 0;
};

// A snapshot of one listing, made completely by kiv_findfirst and then handed out entry by entry.
// Files created or removed later do not change it.
struct FindState
{
    std::vector<FindEntry> entries;
    // Index of the entry that kiv_findnext gives out next; equal to entries.size() when the
    // listing is used up.
    size_t next = 0;
};

// Guards gFinds and gNextFind.
std::mutex gFindMutex;
std::map<intptr_t, FindState> gFinds;
// Counting up from 1 keeps handles apart from -1, the failure value, and a closed handle's number
// is not given out again.
intptr_t gNextFind = 1;

// Windows wildcard match: '*' any run, '?' one character, case ignored; "*.*" matches names without a dot too.
bool WildMatch(const std::vector<uint32_t>& pat, size_t pi, const std::vector<uint32_t>& name, size_t ni)
{
    while (pi < pat.size()) {
        if (pat[pi] == '*') {
            // A run of stars means the same as one star; skipping it whole avoids needless
            // recursion.
            while (pi < pat.size() && pat[pi] == '*') {
                ++pi;
            }
            if (pi == pat.size()) {
                return true;
            }
            // Tries the rest of the pattern at each remaining position, including the empty end of
            // the name. "*.*" on "SAVE" fails for k = 0 to 3, where '.' meets a letter, and
            // matches at k = 4 through the rule for a missing extension below.
            for (size_t k = ni; k <= name.size(); ++k) {
                if (WildMatch(pat, pi, name, k)) {
                    return true;
                }
            }
            return false;
        }
        // The name is used up but the pattern is not. A '?' needs a real character, so "A?" does
        // not match "A".
        if (ni == name.size()) {
            // A trailing ".*" or "." matches the end of a name without an extension.
            if (pat[pi] == '.') {
                size_t rest = pi + 1;
                while (rest < pat.size() && pat[rest] == '*') {
                    ++rest;
                }
                return rest == pat.size();
            }
            return false;
        }
        if (pat[pi] != '?' && pat[pi] != name[ni]) {
            return false;
        }
        ++pi;
        ++ni;
    }
    // The pattern is used up, so characters left in the name mean no match.
    return ni == name.size();
}

void FillFind(const FindEntry& e, kiv_finddata_t* data)
{
    data->attrib = e.attrib;
    // Creation and access times are not collected, so they are reported as -1.
    data->time_create = -1;
    data->time_access = -1;
    data->time_write = e.timeWrite;
    data->size = e.size;
    // snprintf cuts a name that is too long for the field and still terminates it.
    std::snprintf(data->name, sizeof data->name, "%s", e.cp850.c_str());
}

// ---- Threads, events and the lockstep scheduler --------------------------------------------------------------

enum class WorkerState : uint8_t { Starting, Running, Blocked, Yielded, Done };

// State of one thread made by CreateThread. It is shared by the handle's object, the lockstep list
// and the thread itself, so it lives until the last of them lets go. The kernel mutex guards
// state, ready, yieldPass, exitCode and done.
struct ThreadRec
{
    DWORD id = 0;
    bool worker = false;
    WorkerState state = WorkerState::Starting;
    const std::function<bool()>* ready = nullptr; // what a blocked worker waits for
    // The scheduler pass in which the worker last yielded; Runnable compares it with the current
    // pass.
    uint64_t yieldPass = 0;
    DWORD exitCode = STILL_ACTIVE;
    // Set once when the start routine has returned, and never cleared; this is what a wait on the
    // thread's handle tests.
    bool done = false;
    LPTHREAD_START_ROUTINE start = nullptr;
    LPVOID param = nullptr;
};

// What a handle refers to. The thread member is set for the Thread kind, while manualReset and
// signaled have a meaning for events only.
struct KObject
{
    enum class Kind : uint8_t { Thread, Event } kind = Kind::Event;
    std::shared_ptr<ThreadRec> thread;
    bool manualReset = false;
    bool signaled = false;
};

// Never destroyed: detached workers may still wait on them while the process ends.
struct KernelState
{
    std::mutex mutex;
    // One condition variable serves events, thread ends and turn changes alike. Waiters with
    // different conditions share it, so notify_one could wake the wrong one; use notify_all.
    std::condition_variable cv;
    std::map<uintptr_t, std::shared_ptr<KObject>> handles;
    uintptr_t nextHandle = 0x100;
    std::vector<std::shared_ptr<ThreadRec>> workers; // lockstep order: creation order
    DWORD turn = 0;                                  // lockstep: the worker allowed to run, 0 for everyone else
    // Counts the calls of Kernel_RunWorkersLocked that really schedule, so a worker can yield
    // until the next one.
    uint64_t pass = 0;
    // True while a pass runs, also during the moments when the mutex is released, and stops a
    // second pass from starting inside it.
    bool scheduling = false;
};

KernelState& K()
{
    static KernelState* s = new KernelState;
    return *s;
}

// Ids start well above 0, because 0 means "no worker" in KernelState::turn and "no id yet" in
// tThreadId.
std::atomic<DWORD> gNextThreadId{0x1000};
thread_local DWORD tThreadId = 0;
// Null except in threads started by CreateThread. WorkerMain's own reference to the record keeps
// the pointer valid for the whole run.
thread_local ThreadRec* tWorker = nullptr;
thread_local DWORD tLastError = 0;

std::atomic<bool> gExitThrows{false};
std::atomic<void (*)(const char*)> gDebugSink{nullptr};

std::mutex gExitMutex;
std::vector<void (*)()> gExitHandlers;
// Whether RunExitHandlers has been registered with the C runtime.
bool gExitTrampoline = false;

// Runs the handlers last registered first. Each is removed before its call, so none runs twice,
// and the mutex is free during the call, so a handler may itself call kiv_atexit; the handler it
// adds runs next.
void RunExitHandlers()
{
    for (;;) {
        void (*h)() = nullptr;
        {
            std::lock_guard<std::mutex> lock(gExitMutex);
            if (gExitHandlers.empty()) {
                return;
            }
            h = gExitHandlers.back();
            gExitHandlers.pop_back();
        }
        h();
    }
}

// The kernel mutex must be held. The returned reference keeps the object alive even if its handle
// is closed afterwards.
std::shared_ptr<KObject> FindObject(HANDLE h)
{
    auto& k = K();
    auto it = k.handles.find(reinterpret_cast<uintptr_t>(h));
    return it == k.handles.end() ? nullptr : it->second;
}

// The kernel mutex must be held. Handles are 0x100, 0x104, 0x108 and so on; numbers of closed
// handles are not reused, so a stale handle is not found instead of naming a newer object.
HANDLE AddObject(std::shared_ptr<KObject> obj)
{
    auto& k = K();
    uintptr_t h = k.nextHandle;
    k.nextHandle += 4;
    k.handles[h] = std::move(obj);
    return reinterpret_cast<HANDLE>(h);
}

// Asks the host on each call; without a host, threads run freely.
bool Lockstep()
{
    Host* host = Host_Get();
    return host && host->LockstepThreads();
}

// A worker gives the turn back and waits until the scheduler hands it over again.
void YieldTurnLocked(std::unique_lock<std::mutex>& lock, ThreadRec* me, WorkerState state)
{
    auto& k = K();
    me->state = state;
    // Turn 0 is what the scheduler in Kernel_RunWorkersLocked waits for. The wait below releases
    // the mutex, so the scheduler can go on.
    k.turn = 0;
    k.cv.notify_all();
    k.cv.wait(lock, [&] { return k.turn == me->id; });
    me->state = WorkerState::Running;
}

// The kernel mutex must be held, because the ready conditions read state that it guards.
bool Runnable(const ThreadRec& w, uint64_t pass)
{
    switch (w.state) {
    // The new thread may not have reached its first wait yet. That does no harm: the turn stays
    // set until the thread arrives and sees it.
    case WorkerState::Starting:
        return true;
    case WorkerState::Blocked:
        return w.ready && (*w.ready)();
    case WorkerState::Yielded:
        // A worker that yielded in pass 5 runs again in pass 6, or earlier if its condition comes
        // true. Without the pass test, a worker looping on Sleep(0) would keep one pass going for
        // ever.
        return w.yieldPass != pass || (w.ready && (*w.ready)());
    default:
        return false;
    }
}

void WorkerMain(std::shared_ptr<ThreadRec> rec, bool lockstep)
{
    auto& k = K();
    tThreadId = rec->id;
    tWorker = rec.get();
    if (lockstep) {
        // In lockstep the start routine must not begin before the scheduler hands over the first
        // turn.
        std::unique_lock<std::mutex> lock(k.mutex);
        k.cv.wait(lock, [&] { return k.turn == rec->id; });
        rec->state = WorkerState::Running;
    }
    // The start routine runs without the mutex, as the kernel functions it calls lock the mutex
    // themselves.
    DWORD code = rec->start(rec->param);
    std::unique_lock<std::mutex> lock(k.mutex);
    rec->exitCode = code;
    rec->done = true;
    rec->state = WorkerState::Done;
    Ui_DropThreadQueueLocked(rec->id);
    // An ending worker has to give back the turn like a yielding one, or the scheduler would wait
    // for ever.
    if (lockstep && k.turn == rec->id) {
        k.turn = 0;
    }
    // Wakes both the scheduler and the threads that wait for this one to end.
    k.cv.notify_all();
}

uint32_t NowMs()
{
    Host* host = Host_Get();
    return host ? host->NowMs() : 0;
}

} // namespace

// ---- Code pages ---------------------------------------------------------------------------------------------

uint32_t Kernel_Cp850ToUnicode(uint8_t c)
{
    // The lower half is ASCII and maps to itself; only the upper half needs the table.
    return c < 0x80 ? c : kCp850High[c - 0x80];
}

// The reverse lookup, by linear search: 0xFC is entry 1 of the table and gives 0x81. A result of 0
// means that CP850 lacks the character, except for code point 0 itself.
uint8_t Kernel_UnicodeToCp850(uint32_t cp)
{
    if (cp < 0x80) {
        return uint8_t(cp);
    }
    for (int i = 0; i < 128; ++i) {
        if (kCp850High[i] == cp) {
            return uint8_t(0x80 + i);
        }
    }
    return 0;
}

// Code page 1252 differs from Latin-1 only in 0x80..0x9F; all other bytes are their own code
// points. An unassigned byte gives 0.
uint32_t Kernel_Cp1252ToUnicode(uint8_t c)
{
    if (c >= 0x80 && c < 0xA0) {
        return kCp1252Low[c - 0x80];
    }
    return c;
}

uint8_t Kernel_UnicodeToCp1252(uint32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return uint8_t(cp);
    }
    // Code points from 0x80 to 0x9F come here too. They are in no table slot, so they give 0,
    // while 0x20AC is in slot 0 and gives 0x80.
    for (int i = 0; i < 32; ++i) {
        if (kCp1252Low[i] != 0 && kCp1252Low[i] == cp) {
            return uint8_t(0x80 + i);
        }
    }
    return 0;
}

std::string Kernel_Cp850ToUtf8(const char* cp850)
{
    std::string out;
    // A null pointer gives an empty string.
    for (const char* p = cp850; p && *p; ++p) {
        AppendUtf8(out, Kernel_Cp850ToUnicode(uint8_t(*p)));
    }
    return out;
}

std::string Kernel_Utf8ToCp850(const char* utf8)
{
    std::string in = utf8 ? utf8 : "";
    std::string out;
    for (size_t i = 0; i < in.size();) {
        uint32_t cp = 0;
        if (!NextUtf8(in, i, cp)) {
            // NextUtf8 left the index alone, so step over one byte and try to decode again from
            // the next; each skipped byte shows as one '?'.
            ++i;
            out += '?';
            continue;
        }
        uint8_t c = Kernel_UnicodeToCp850(cp);
        // The input came from a C string and holds no code point 0, so 0 can only mean a character
        // that CP850 lacks.
        out += c ? char(c) : '?';
    }
    return out;
}

// ---- Paths and files ----------------------------------------------------------------------------------------

bool Kernel_TranslatePath(const char* path, bool forCreate, std::string* hostPath)
{
    // Each failure sets errno and leaves *hostPath untouched, so callers can return their own
    // error value at once.
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    std::string base;
    bool rooted = true;
    const char* p = path;
    if (std::isalpha(uint8_t(p[0])) && p[1] == ':') {
        Host* host = Host_Get();
        if (!host) {
            errno = ENOENT;
            return false;
        }
        HostDrive d = host->Drive(char(std::toupper(uint8_t(p[0]))));
        if (d.type == DRIVE_NO_ROOT_DIR || d.type == DRIVE_UNKNOWN || d.root.empty()) {
            errno = ENOENT;
            return false;
        }
        base = d.root;
        // What follows the colon is always taken from the drive's root, so "C:SAVE" and "C:\SAVE"
        // give the same host path.
        p += 2;
    } else if (IsSep(p[0])) {
        // A path with a leading separator but no drive letter starts at the host's root.
        base = "/";
    } else {
        base = ".";
        rooted = false;
    }

    // Normalise the components first, so ".." is judged against the root, not against the host's links.
    std::vector<std::string> parts;
    while (*p) {
        while (IsSep(*p)) {
            ++p;
        }
        const char* s = p;
        while (*p && !IsSep(*p)) {
            ++p;
        }
        std::string c(s, p);
        // Empty components come from trailing separators; they and "." change nothing.
        if (c.empty() || c == ".") {
            continue;
        }
        if (c == "..") {
            // A ".." removes the component before it: "C:\A\..\B" leaves just B, and A need not
            // exist. A kept ".." cannot be removed this way, so "..\.." stays two steps up.
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (rooted) {
                // With a drive or a leading separator there is nothing above the root, so climbing
                // out is refused and not ignored.
                errno = EACCES;
                return false;
            } else {
                parts.push_back(c);
            }
            continue;
        }
        parts.push_back(std::move(c));
    }

    // Walks down from the base, replacing each component by its real spelling on disk. Each step
    // needs the resolved directory of the step before. A path without components gives the base
    // itself.
    std::string cur = base;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == "..") {
            cur = JoinHost(cur, "..");
            continue;
        }
        std::string name;
        if (ResolveComponent(cur, parts[i], name)) {
            cur = JoinHost(cur, name);
        } else if (forCreate && i + 1 == parts.size()) {
            cur = JoinHost(cur, Kernel_Cp850ToUtf8(parts[i].c_str()));
        } else {
            errno = ENOENT;
            return false;
        }
    }
    *hostPath = cur;
    return true;
}

FILE* kiv_fopen(const char* path, const char* mode)
{
    int32_t err = 0;
    if (Fault_Hit("fopen", &err)) {
        // An injected fault can choose the errno value; without a positive one the file seems to
        // be missing.
        errno = err > 0 ? err : ENOENT;
        return nullptr;
    }
    if (!mode) {
        errno = EINVAL;
        return nullptr;
    }
    // Only 'w' and 'a' can create a file. For 'r', also as "r+", a name that does not resolve
    // fails here already.
    bool create = std::strchr(mode, 'w') || std::strchr(mode, 'a');
    std::string host;
    if (!Kernel_TranslatePath(path, create, &host)) {
        return nullptr;
    }
    return std::fopen(host.c_str(), mode);
}

int kiv_access(const char* path, int mode)
{
    std::string host;
    if (!Kernel_TranslatePath(path, false, &host)) {
        return -1;
    }
    // The mode has bit 2 for writing and bit 4 for reading, so 6 asks for both and 0 only for
    // existence.
    int m = F_OK;
    if (mode & 2) {
        m |= W_OK;
    }
    if (mode & 4) {
        m |= R_OK;
    }
    return ::access(host.c_str(), m) == 0 ? 0 : -1;
}

int kiv_remove(const char* path)
{
    std::string host;
    if (!Kernel_TranslatePath(path, false, &host)) {
        return -1;
    }
    return std::remove(host.c_str());
}

int kiv_rename(const char* from, const char* to)
{
    std::string a, b;
    // The source has to exist; the last component of the target may be new.
    if (!Kernel_TranslatePath(from, false, &a) || !Kernel_TranslatePath(to, true, &b)) {
        return -1;
    }
    return std::rename(a.c_str(), b.c_str());
}

int kiv_mkdir(const char* path)
{
    std::string host;
    // Parent directories are not created; only the last component may be missing.
    if (!Kernel_TranslatePath(path, true, &host)) {
        return -1;
    }
    return ::mkdir(host.c_str(), 0777);
}

intptr_t kiv_findfirst(const char* pattern, kiv_finddata_t* data)
{
    int32_t err = 0;
    if (Fault_Hit("_findfirst", &err) || !pattern || !data) {
        errno = err > 0 ? err : ENOENT;
        return -1;
    }
    std::string pat = pattern;
    size_t cut = pat.find_last_of("\\/");
    std::string dirPart, namePart;
    if (cut != std::string::npos) {
        // The separator stays with the directory part. For "\*.*" that part is "\", while cutting
        // it off would leave an empty path, which Kernel_TranslatePath refuses.
        dirPart = pat.substr(0, cut + 1);
        namePart = pat.substr(cut + 1);
    } else if (pat.size() >= 2 && pat[1] == ':') {
        // "C:*.SAV" has no separator, so the drive prefix itself is the directory.
        dirPart = pat.substr(0, 2);
        namePart = pat.substr(2);
    } else {
        dirPart = ".";
        namePart = pat;
    }
    std::string dir;
    if (!Kernel_TranslatePath(dirPart.c_str(), false, &dir) || !IsDir(dir)) {
        errno = ENOENT;
        return -1;
    }
    std::vector<uint32_t> want = FoldCp850(namePart);
    FindState st;
    std::vector<std::string> names = ListDir(dir);
    // A drive's or the host's root lists no "." and "..", like a Windows root.
    bool drive = dirPart.size() >= 2 && dirPart[1] == ':';
    // Root forms are "C:", "C:\" and a single separator. The test looks at the spelling in the
    // pattern, not at the resolved directory.
    bool isRoot = (drive && (dirPart.size() == 2 || (dirPart.size() == 3 && IsSep(dirPart[2])))) ||
                  (dirPart.size() == 1 && IsSep(dirPart[0]));
    if (!isRoot) {
        // Inserted after the sorting in ListDir, so these two come before all other names.
        names.insert(names.begin(), {".", ".."});
    }
    std::vector<uint32_t> have;
    for (const std::string& n : names) {
        if (!FoldUtf8(n, have) || !WildMatch(want, 0, have, 0)) {
            continue;
        }
        struct stat s;
        // Follows links, so a link reports its target. A dangling link, or a file that vanished
        // since the listing, is left out.
        if (::stat(JoinHost(dir, n).c_str(), &s) != 0) {
            continue;
        }
        FindEntry e;
        e.cp850 = Kernel_Utf8ToCp850(n.c_str());
        e.attrib = S_ISDIR(s.st_mode) ? KIV_A_SUBDIR : KIV_A_ARCH;
        if (::access(JoinHost(dir, n).c_str(), W_OK) != 0) {
            e.attrib |= KIV_A_RDONLY;
        }
        e.timeWrite = int32_t(s.st_mtime);
        // The size field has 32 bits; files of 4 GiB or more report 0xFFFFFFFF instead of wrapping
        // round to a small number.
        e.size = S_ISDIR(s.st_mode) ? 0 : uint32_t(std::min<uint64_t>(uint64_t(s.st_size), 0xFFFFFFFFu));
        st.entries.push_back(std::move(e));
    }
    // Without a match no handle is made, so there is nothing to close.
    if (st.entries.empty()) {
        errno = ENOENT;
        return -1;
    }
    // The first entry goes out with this call, so kiv_findnext starts at index 1.
    FillFind(st.entries[0], data);
    st.next = 1;
    // The directory was read without the mutex; only the table needs it.
    std::lock_guard<std::mutex> lock(gFindMutex);
    intptr_t h = gNextFind++;
    gFinds[h] = std::move(st);
    return h;
}

int kiv_findnext(intptr_t handle, kiv_finddata_t* data)
{
    if (Fault_Hit("_findnext") || !data) {
        errno = ENOENT;
        return -1;
    }
    std::lock_guard<std::mutex> lock(gFindMutex);
    auto it = gFinds.find(handle);
    if (it == gFinds.end() || it->second.next >= it->second.entries.size()) {
        // EINVAL tells an unknown or closed handle from ENOENT, the normal end of a listing.
        errno = it == gFinds.end() ? EINVAL : ENOENT;
        return -1;
    }
    // The copy is made under the mutex, because kiv_findclose in another thread could otherwise
    // erase the entry meanwhile.
    FillFind(it->second.entries[it->second.next++], data);
    return 0;
}

int kiv_findclose(intptr_t handle)
{
    std::lock_guard<std::mutex> lock(gFindMutex);
    return gFinds.erase(handle) ? 0 : -1;
}

char* kiv_getcwd(char* buf, int size)
{
    if (!buf || size <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    char host[4096];
    if (!::getcwd(host, sizeof host)) {
        return nullptr;
    }
    std::string cwd = host;
    std::string win;
    Host* h = Host_Get();
    std::string croot;
    if (h) {
        HostDrive c = h->Drive('C');
        char real[4096];
        // getcwd returns a path without links, so the drive's root has to be resolved too before
        // the two can be compared.
        if (c.type != DRIVE_NO_ROOT_DIR && !c.root.empty() && ::realpath(c.root.c_str(), real)) {
            croot = real;
        }
    }
    // The added "/" makes sure that whole components match: "/data/c2" is not below "/data/c". A
    // root of "/" needs its own test, as adding a slash would give "//".
    bool below = !croot.empty() && (cwd == croot || croot == "/" || cwd.rfind(croot + "/", 0) == 0);
    if (below) {
        // With the root "/data/c", the directory "/data/c/SAVE" leaves "/SAVE" and becomes
        // "C:\SAVE"; the root itself becomes "C:\".
        std::string rel = cwd.substr(croot.size());
        if (!rel.empty() && rel[0] == '/') {
            rel.erase(0, 1);
        }
        win = "C:\\" + rel;
    } else {
        // Outside drive C the host path is kept without a drive letter: "/tmp" becomes "\tmp",
        // which Kernel_TranslatePath reads as starting at the host's root again.
        win = cwd;
    }
    win = Kernel_Utf8ToCp850(win.c_str());
    std::replace(win.begin(), win.end(), '/', '\\');
    // The terminator needs room as well; nothing is written to buf when it does not fit.
    if (win.size() + 1 > size_t(size)) {
        errno = ERANGE;
        return nullptr;
    }
    std::memcpy(buf, win.c_str(), win.size() + 1);
    return buf;
}

int kiv_chdir(const char* path)
{
    std::string host;
    if (!Kernel_TranslatePath(path, false, &host)) {
        return -1;
    }
    // Changes the directory of the whole process, and with it the base "." of relative paths in
    // all threads.
    return ::chdir(host.c_str());
}

UINT WINAPI GetDriveTypeA(LPCSTR rootPath)
{
    if (!rootPath) {
        return DRIVE_FIXED;
    }
    // "X:" or "X:\"; anything longer is not a root.
    if (!std::isalpha(uint8_t(rootPath[0])) || rootPath[1] != ':' ||
        (rootPath[2] && !(IsSep(rootPath[2]) && rootPath[3] == 0))) {
        return DRIVE_NO_ROOT_DIR;
    }
    Host* host = Host_Get();
    if (!host) {
        return DRIVE_NO_ROOT_DIR;
    }
    return host->Drive(char(std::toupper(uint8_t(rootPath[0])))).type;
}

BOOL WINAPI DeleteFileA(LPCSTR path)
{
    if (kiv_remove(path) == 0) {
        return TRUE;
    }
    // Any failure is reported as a missing file, whatever errno says.
    tLastError = ERROR_FILE_NOT_FOUND;
    return FALSE;
}

DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buf)
{
    char tmp[4096];
    if (!kiv_getcwd(tmp, sizeof tmp)) {
        return 0;
    }
    DWORD n = DWORD(std::strlen(tmp));
    // A buffer that is too small gets the size needed with the terminator, a successful call the
    // length without it. For "C:\SAVE" a size of 7 returns 8, and a size of 8 returns 7.
    if (!buf || n + 1 > size) {
        return n + 1;
    }
    std::memcpy(buf, tmp, n + 1);
    return n;
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR path)
{
    return kiv_chdir(path) == 0 ? TRUE : FALSE;
}

// ---- Exit and debug output ------------------------------------------------------------------------------------

int kiv_atexit(void (*handler)())
{
    if (!handler) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(gExitMutex);
    // The C runtime gets one function only, at the first registration, so that the handlers also
    // run when the program ends without kiv_exit.
    if (!gExitTrampoline) {
        gExitTrampoline = true;
        std::atexit(RunExitHandlers);
    }
    gExitHandlers.push_back(handler);
    return 0;
}

void kiv_exit(int code)
{
    std::fflush(stdout);
    // The handlers run before the choice below, so they have also run when ProcessExit is thrown.
    // If std::exit calls RunExitHandlers again, the list is already empty.
    RunExitHandlers();
    if (gExitThrows) {
        throw ProcessExit{code};
    }
    std::exit(code);
}

void Kernel_SetExitThrows(bool throws)
{
    gExitThrows = throws;
}

void Kernel_SetDebugSink(void (*sink)(const char* text))
{
    gDebugSink = sink;
}

void WINAPI OutputDebugStringA(LPCSTR text)
{
    if (!text) {
        return;
    }
    // A sink takes the text instead of the error output; the environment variable counts only when
    // no sink is set.
    if (auto sink = gDebugSink.load()) {
        sink(text);
    } else if (std::getenv("KIV_DEBUG_OUTPUT")) {
        ErrorOutput_Write(text);
    }
}

DWORD WINAPI GetLastError()
{
    return tLastError;
}
void WINAPI SetLastError(DWORD error)
{
    tLastError = error;
}

// ---- Scheduler ------------------------------------------------------------------------------------------------

std::mutex& Kernel_Mutex()
{
    // The mutex that the functions with names ending in Locked expect to be held.
    return K().mutex;
}

void Kernel_NotifyLocked()
{
    K().cv.notify_all();
}

bool Kernel_IsLockstep()
{
    return Lockstep();
}

bool Kernel_IsWorkerThread()
{
    // True for threads made by CreateThread, with or without lockstep.
    return tWorker != nullptr;
}

void Kernel_RunWorkersLocked(std::unique_lock<std::mutex>& lock)
{
    auto& k = K();
    // A worker must not schedule, as it would wait for a turn to come back that it holds itself.
    // During a running pass a further call returns at once.
    if (tWorker || k.scheduling || !Lockstep()) {
        return;
    }
    k.scheduling = true;
    // Released because a timer's work may call kernel functions such as SetEvent, which lock this
    // mutex. The scheduling flag is already set, so such work cannot start a second pass.
    lock.unlock();
    Mm_RunDueTimers();
    lock.lock();
    // The new number makes workers that yielded in an earlier pass runnable again.
    ++k.pass;
    uint64_t turns = 0;
    for (;;) {
        bool ran = false;
        // Iterates over a copy, because the mutex is free while a worker runs and that worker may
        // add threads to the list. New ones are seen in the next round of the loop.
        std::vector<std::shared_ptr<ThreadRec>> order = k.workers;
        for (const auto& w : order) {
            if (!Runnable(*w, k.pass)) {
                continue;
            }
            // Two workers that keep signalling each other would never let the pass end; after a
            // million turns the program stops with a message instead of hanging.
            if (++turns > 1000000) {
                ErrorOutput_Printf("lockstep threads: the workers keep waking each other and never all block\n");
                std::abort();
            }
            k.turn = w->id;
            k.cv.notify_all();
            // Exactly one worker runs while this waits; it sets the turn to 0 when it blocks,
            // yields or ends.
            k.cv.wait(lock, [&] { return k.turn == 0; });
            ran = true;
        }
        // The pass ends when a whole round found no worker able to run, since each turn may have
        // made another one ready.
        if (!ran) {
            break;
        }
    }
    // Ended workers are dropped only here; until then Runnable skips them.
    k.workers.erase(
        std::remove_if(k.workers.begin(), k.workers.end(), [](const auto& w) { return w->state == WorkerState::Done; }),
        k.workers.end());
    k.scheduling = false;
}

void Kernel_RunWorkers()
{
    std::unique_lock<std::mutex> lock(K().mutex);
    Kernel_RunWorkersLocked(lock);
}

bool Kernel_WaitLocked(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready, DWORD timeoutMs)
{
    auto& k = K();
    // The caller holds the lock on entry and has it again on return. Testing before the timeout
    // lets a wait of 0 ms work as a poll.
    if (ready()) {
        return true;
    }
    if (timeoutMs == 0) {
        return false;
    }
    Host* host = Host_Get();
    bool lockstep = Lockstep();
    if (lockstep && tWorker) {
        lock.unlock();
        uint32_t start = timeoutMs == INFINITE ? 0 : NowMs();
        lock.lock();
        for (;;) {
            // Points at the caller's function object, which lives only as long as this wait, so it
            // is cleared after each turn.
            tWorker->ready = &ready;
            tWorker->yieldPass = k.pass;
            // An endless wait needs a turn only when its condition holds. A timed one gets a turn
            // in each pass as well, to look at the clock.
            YieldTurnLocked(lock, tWorker, timeoutMs == INFINITE ? WorkerState::Blocked : WorkerState::Yielded);
            tWorker->ready = nullptr;
            if (ready()) {
                return true;
            }
            if (timeoutMs != INFINITE) {
                lock.unlock();
                uint32_t now = NowMs();
                lock.lock();
                // The mutex was free while the clock was read, so the condition is tested again; a
                // late success wins over a timeout.
                if (ready()) {
                    return true;
                }
                // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10
                // it gives 32 ms.
                if (now - start >= timeoutMs) {
                    return false;
                }
            }
        }
    }
    if (lockstep) {
        // The waiting game thread lets the workers run; when they cannot help, time passes.
        lock.unlock();
        uint32_t start = timeoutMs == INFINITE ? 0 : NowMs();
        lock.lock();
        for (;;) {
            Kernel_RunWorkersLocked(lock);
            if (ready()) {
                return true;
            }
            // A yielded worker may be in a timed wait and can still wake this thread later, so it
            // counts as a reason to go on.
            bool anyRunnable = false;
            for (const auto& w : k.workers) {
                anyRunnable = anyRunnable || w->state == WorkerState::Yielded;
            }
            // With no timeout, no yielded worker and no timer, nothing in this loop could change
            // the condition any more.
            if (timeoutMs == INFINITE && !anyRunnable && !Mm_AnyTimer()) {
                ErrorOutput_Printf("lockstep threads: the waiting thread waits for ever (every worker is "
                                   "blocked or ended and nothing else can wake it)\n");
                std::abort();
            }
            lock.unlock();
            uint32_t step = 1;
            if (timeoutMs != INFINITE) {
                uint32_t passed = NowMs() - start;
                if (passed >= timeoutMs) {
                    lock.lock();
                    return ready();
                }
                // While a worker has yielded, time goes in steps of 1 ms so that it gets its
                // turns. Otherwise the rest goes at once: 20 of 50 ms passed leaves a step of 30.
                step = anyRunnable ? 1 : timeoutMs - passed;
            }
            host->Idle(step);
            lock.lock();
            if (ready()) {
                return true;
            }
        }
    }
    // Without lockstep this is a plain wait, so whoever changes a condition must notify the
    // condition variable.
    if (timeoutMs == INFINITE) {
        k.cv.wait(lock, ready);
        return true;
    }
    return k.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

// ---- Threads and events ----------------------------------------------------------------------------------------

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD,
                           LPDWORD threadId)
{
    if (Fault_Hit("CreateThread") || !start) {
        // A null start routine is the caller's error; an injected fault looks like a lack of
        // memory.
        tLastError = start ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    auto& k = K();
    bool lockstep = Lockstep();
    auto rec = std::make_shared<ThreadRec>();
    rec->worker = true;
    rec->start = start;
    rec->param = param;
    auto obj = std::make_shared<KObject>();
    obj->kind = KObject::Kind::Thread;
    obj->thread = rec;
    HANDLE h;
    {
        // The id and the handle must exist before the thread starts, because WorkerMain waits for
        // its turn by that id.
        std::lock_guard<std::mutex> lock(k.mutex);
        rec->id = gNextThreadId++;
        h = AddObject(obj);
        if (lockstep) {
            // The place in this list is the order in which workers get their turns.
            k.workers.push_back(rec);
        }
    }
    try {
        // The thread is never joined; it holds its own reference to the record, and waiters look
        // at the done flag instead.
        std::thread(WorkerMain, rec, lockstep).detach();
    } catch (...) {
        // std::thread throws when the system can start no more threads. The handle and the list
        // entry are taken back, or the scheduler would hand a turn to a worker that never runs.
        std::lock_guard<std::mutex> lock(k.mutex);
        k.handles.erase(reinterpret_cast<uintptr_t>(h));
        k.workers.erase(std::remove(k.workers.begin(), k.workers.end(), rec), k.workers.end());
        tLastError = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    if (threadId) {
        *threadId = rec->id;
    }
    return h;
}

DWORD WINAPI GetCurrentThreadId()
{
    // Workers got their id in WorkerMain, the same that CreateThread reported. Any other thread
    // gets one at its first call here.
    if (tThreadId == 0) {
        tThreadId = gNextThreadId++;
    }
    return tThreadId;
}

BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    std::lock_guard<std::mutex> lock(K().mutex);
    auto obj = FindObject(thread);
    // The exit code stays STILL_ACTIVE until WorkerMain has stored the start routine's result.
    if (!obj || obj->kind != KObject::Kind::Thread || !exitCode) {
        tLastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    *exitCode = obj->thread->exitCode;
    return TRUE;
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR)
{
    if (Fault_Hit("CreateEventA")) {
        tLastError = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    // The name parameter is ignored, so each call makes a separate event.
    auto obj = std::make_shared<KObject>();
    obj->kind = KObject::Kind::Event;
    obj->manualReset = manualReset != FALSE;
    obj->signaled = initialState != FALSE;
    std::lock_guard<std::mutex> lock(K().mutex);
    return AddObject(std::move(obj));
}

static BOOL SetEventState(HANDLE event, bool signaled)
{
    std::lock_guard<std::mutex> lock(K().mutex);
    auto obj = FindObject(event);
    if (!obj || obj->kind != KObject::Kind::Event) {
        tLastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    obj->signaled = signaled;
    // Wakes all waiters, and each tests its condition again under the mutex. In lockstep a woken
    // worker still needs its turn to go on.
    K().cv.notify_all();
    return TRUE;
}

BOOL WINAPI SetEvent(HANDLE event)
{
    return SetEventState(event, true);
}
BOOL WINAPI ResetEvent(HANDLE event)
{
    return SetEventState(event, false);
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD timeoutMs)
{
    int32_t forced = 0;
    if (Fault_Hit("WaitForSingleObject", &forced)) {
        if (DWORD(forced) == WAIT_TIMEOUT) {
            // A forced timeout still lets time and the other threads move on, as a real one would;
            // an endless wait cannot time out, so it sleeps 0 ms.
            Sleep(timeoutMs == INFINITE ? 0 : timeoutMs);
        }
        return DWORD(forced);
    }
    std::unique_lock<std::mutex> lock(K().mutex);
    // This reference keeps the object alive if another thread closes the handle during the wait.
    auto obj = FindObject(handle);
    if (!obj) {
        tLastError = ERROR_INVALID_HANDLE;
        return WAIT_FAILED;
    }
    std::function<bool()> ready = [&] {
        return obj->kind == KObject::Kind::Thread ? obj->thread->done : obj->signaled;
    };
    if (!Kernel_WaitLocked(lock, ready, timeoutMs)) {
        return WAIT_TIMEOUT;
    }
    // The mutex has been held since the condition was found true, so a single waiter uses up the
    // signal of an auto-reset event. Manual-reset events and ended threads stay signaled.
    if (obj->kind == KObject::Kind::Event && !obj->manualReset) {
        obj->signaled = false;
    }
    return WAIT_OBJECT_0;
}

BOOL WINAPI CloseHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(K().mutex);
    // Only the table entry goes. A running thread carries on, and waits already begun keep their
    // own reference.
    if (K().handles.erase(reinterpret_cast<uintptr_t>(handle)) == 0) {
        tLastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    return TRUE;
}

void WINAPI Sleep(DWORD ms)
{
    Host* host = Host_Get();
    if (Lockstep()) {
        std::unique_lock<std::mutex> lock(K().mutex);
        if (tWorker) {
            if (ms == 0) {
                // Marks the current pass, so the worker gets its next turn in a later one. It has
                // no ready condition here that could bring it back sooner.
                tWorker->yieldPass = K().pass;
                YieldTurnLocked(lock, tWorker, WorkerState::Yielded);
            } else {
                // A condition that never holds, so the wait can end only by its timeout.
                std::function<bool()> never = [] { return false; };
                Kernel_WaitLocked(lock, never, ms);
            }
            return;
        }
        // Outside a worker, the workers run first and time passes afterwards, with the mutex
        // released at the end of this block.
        Kernel_RunWorkersLocked(lock);
    }
    if (host) {
        host->Idle(ms);
    } else if (ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    } else {
        std::this_thread::yield();
    }
}
