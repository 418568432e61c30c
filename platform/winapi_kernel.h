// Files, drives, threads, events, Sleep, exit and debug output of our Windows stand-in (kernel and C runtime).
//
// Names: calls that Windows alone defines keep Windows' spelling (CreateThread, GetDriveTypeA, DeleteFileA...).
// C runtime calls that take a Windows path (fopen, access, remove, _findfirst, _getcwd, _chdir) and the exit
// path (atexit, exit) would clash with the host's C library, so they carry the prefix kiv_ (kiv_fopen,
// kiv_findfirst...). Their FILE* results are ordinary C streams: fread, fwrite, fseek, ftell, feof and fclose are
// used directly.
//
// Paths: '\' and '/' both separate; "X:" starts at the root the host maps drive X to (a drive without a root
// fails to open); a path starting with a separator starts at the host's file-system root; any other path is
// relative to the current directory. Every component is matched case-insensitively. ".." never climbs above a
// drive's root or the host root. Names are CP850 bytes; the host's file names are UTF-8.
#pragma once

#include "platform/winapi_base.h"

#include <cstdio>
#include <string>

using SIZE_T = size_t;
using LPDWORD = DWORD*;
using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID);

struct SECURITY_ATTRIBUTES
{
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// GetDriveTypeA results.
inline constexpr UINT DRIVE_UNKNOWN = 0;
inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;
inline constexpr UINT DRIVE_CDROM = 5;
inline constexpr UINT DRIVE_RAMDISK = 6;

// Waits.
inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_ABANDONED = 0x00000080;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD STILL_ACTIVE = 0x00000103;

inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;

// GetLastError values the stand-in sets.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;

// File attributes of a listing entry (the C runtime's _A_* values).
inline constexpr unsigned KIV_A_NORMAL = 0x00;
inline constexpr unsigned KIV_A_RDONLY = 0x01;
inline constexpr unsigned KIV_A_HIDDEN = 0x02;
inline constexpr unsigned KIV_A_SYSTEM = 0x04;
inline constexpr unsigned KIV_A_SUBDIR = 0x10;
inline constexpr unsigned KIV_A_ARCH = 0x20;

// One listing entry, as the C runtime's 32-bit-time finddata.
struct kiv_finddata_t
{
    unsigned attrib;
    int32_t time_create; // -1: unknown
    int32_t time_access;
    int32_t time_write; // seconds since 1970
    uint32_t size;
    char name[260]; // CP850
};

// C runtime over translated paths.
FILE* kiv_fopen(const char* path, const char* mode);
// Mode 0 tests existence, 2 writing, 4 reading, 6 both; 0 when allowed, -1 otherwise.
int kiv_access(const char* path, int mode);
int kiv_remove(const char* path);
int kiv_rename(const char* from, const char* to);
int kiv_mkdir(const char* path);
// Handle of a listing, or -1 when nothing matches (the pattern's '*' and '?' ignore case).
intptr_t kiv_findfirst(const char* pattern, kiv_finddata_t* data);
// 0 with the next entry, -1 at the end.
int kiv_findnext(intptr_t handle, kiv_finddata_t* data);
int kiv_findclose(intptr_t handle);
// The current directory as a Windows path ("C:\..." below the C: root, else "\host\path").
char* kiv_getcwd(char* buf, int size);
int kiv_chdir(const char* path);

// Exit: handlers registered here run on kiv_exit and when main returns, last registered first, once each.
int kiv_atexit(void (*handler)());
[[noreturn]] void kiv_exit(int code);

// What kiv_exit throws in tests once the handlers have run (see Kernel_SetExitThrows).
struct ProcessExit
{
    int code;
};
void Kernel_SetExitThrows(bool throws);

// The host path a Windows path names; false when it cannot be reached (unmapped drive, missing directory,
// ".." above a root). forCreate lets the last component be missing.
bool Kernel_TranslatePath(const char* path, bool forCreate, std::string* hostPath);
// CP850 bytes <-> UTF-8, for names crossing to the host. Unmappable UTF-8 becomes '?'.
std::string Kernel_Cp850ToUtf8(const char* cp850);
std::string Kernel_Utf8ToCp850(const char* utf8);
uint32_t Kernel_Cp850ToUnicode(uint8_t c);
// 0 when the code point has no CP850 byte.
uint8_t Kernel_UnicodeToCp850(uint32_t cp);
uint32_t Kernel_Cp1252ToUnicode(uint8_t c);
uint8_t Kernel_UnicodeToCp1252(uint32_t cp);

// Debug output goes to this sink (default: stderr when KIV_DEBUG_OUTPUT is set, else nowhere).
void Kernel_SetDebugSink(void (*sink)(const char* text));

// Lockstep workers: runs every runnable worker until each blocks or ends (tests call this directly).
void Kernel_RunWorkers();

// Drives and files.
UINT WINAPI GetDriveTypeA(LPCSTR rootPath);
BOOL WINAPI DeleteFileA(LPCSTR path);
DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buf);
BOOL WINAPI SetCurrentDirectoryA(LPCSTR path);

// Threads and synchronisation. Handles are closed with CloseHandle; a thread handle is signalled when the
// thread ends, an event while it is set.
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                           LPVOID param, DWORD flags, LPDWORD threadId);
DWORD WINAPI GetCurrentThreadId();
BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL WINAPI SetEvent(HANDLE event);
BOOL WINAPI ResetEvent(HANDLE event);
DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD timeoutMs);
BOOL WINAPI CloseHandle(HANDLE handle);
void WINAPI Sleep(DWORD ms);
DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD error);

void WINAPI OutputDebugStringA(LPCSTR text);

// Fault points (platform/faults.h): "fopen" (result: errno, default ENOENT), "_findfirst", "_findnext",
// "CreateThread", "CreateEventA", "WaitForSingleObject" (result: the value returned, WAIT_TIMEOUT or WAIT_FAILED).
