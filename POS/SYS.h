// Application shell, window and keys, and the system services at the bottom of the Win32 layer: error stack,
// message boxes, heap wrappers, file objects with a reader thread, debug aids.
#pragma once

#include "platform/winapi.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

#if defined(__GNUC__)
#define SYS_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define SYS_PRINTF_LIKE(fmt, args)
#endif

// ---- Application shell ----

// The program's main routine, provided by the game.
int Shell_Main();

// The program's window procedure: > 0 handled with default processing, < 0 handled with result ~r, 0 not handled.
using SYS_WindowHook = LONG (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using SYS_IdleCallback = int (*)();

struct SYS_Shell_t {
    HINSTANCE instance;
    HINSTANCE prevInstance;
    LPSTR cmdLine;
    int32_t showCmd;
    HWND window;
    SYS_WindowHook hook;
    int32_t active;
    int32_t exitCode;
    uint8_t idleWait;
    SYS_IdleCallback idleCallback;
    int32_t option; // stored by SYS_SetOption, read by nothing
};
extern SYS_Shell_t gSysShell;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int showCmd);
LPSTR SYS_GetCommandLine();
HWND SYS_GetWindow();
uint8_t SYS_IsActive();

// 0, or -1 when the window cannot be made (an error is pushed).
int SYS_CreateWindow(const char* className, const char* title, int x, int y, int width, int height);
// Takes the main window and its class down again, so that a later SYS_CreateWindow in the process succeeds.
void SYS_DestroyWindow();
void SYS_FitClientArea(int width, int height);
void SYS_SetWindowHook(SYS_WindowHook hook);
LRESULT CALLBACK SYS_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// 1 when WM_QUIT was taken, else 0.
int SYS_PumpMessages();
void SYS_SetIdleCallback(SYS_IdleCallback callback);
int SYS_IdlePump();
void SYS_SetIdleWait(uint8_t flag);
int SYS_MessageLoop();
void SYS_SetOption(int32_t value);

// Bit 7: down. Bit 0: went down since the last query.
extern uint8_t KEY_Table[256];
void KEY_Set(int vk, bool down);
uint8_t KEY_IsDown(int vk);
bool KEY_WasPressed(int vk);
void KEY_Clear();
void KEY_Poll();
int KEY_SuspendChars();
void KEY_ResumeChars();
bool KEY_CharsSuspended();
bool KEY_CharReady();
int32_t KEY_TakeChar();

int SYS_ChooseFile(const char* initialDir, const char* filter, char* outPath, int outLength);
int SYS_LocateFile(const char* title, const char* initialDir, const char* filter, char* outDir, char* outName,
                   char* outPath, int outLength);

// ---- System services ----

inline constexpr int kSysErrorStackSize = 32;
inline constexpr int kSysErrorTextSize = 256;

struct SYS_Error_t {
    int32_t code;
    char text[kSysErrorTextSize];
    int32_t line;
    const char* sourceFile;
};

struct SYS_ErrorStack_t {
    SYS_Error_t entries[kSysErrorStackSize];
    int32_t count;
};
extern SYS_ErrorStack_t SYS_ErrorStack;

inline constexpr uint32_t kSysFileRead = 1;
inline constexpr uint32_t kSysFileWrite = 2;
inline constexpr uint32_t kSysFileAsync = 4;

struct SYS_File_t {
    uint32_t flags;
    FILE* stream;
    std::atomic<int32_t> status; // 0 after a complete read, -1 after a short one
    std::atomic<uint8_t> busy;   // 1 while an asynchronous read is queued or running
};

// The one request slot shared with the reader thread; claimed by the game thread, freed by the reader.
struct SYS_ReadRequest_t {
    std::atomic<SYS_File_t*> file;
    std::atomic<uint32_t> kind; // 3 = read
    void* buffer;
    uint32_t size;
    uint32_t spare[3];
};
extern SYS_ReadRequest_t SYS_ReadRequest;

inline constexpr uint32_t kSysReadKind = 3;

int SYS_Init(uint8_t systemMemorySurfaces);
void SYS_SetExitCallback(void (*callback)());
void SYS_Shutdown();
void SYS_AtExit();
void SYS_SetOutputDevice(HWND window);
HWND SYS_GetOutputDevice();
uint8_t SYS_SystemMemorySurfaces();
uint8_t SYS_SyncRead();

void SYS_ErrorPush(const char* sourceFile, int32_t line, int32_t code, const char* text);
void SYS_ErrorPop(const char** outSourceFile, int32_t* outLine, int32_t* outCode, char* outText);
// all: every entry in one box, newest first, repeats summed up and at most kSysErrorBoxLines lines.
void SYS_ErrorShow(uint8_t all);
inline constexpr size_t kSysErrorBoxLines = 12;
int SYS_ErrorBox(const char* sourceFile, int32_t line, const char* format, ...) SYS_PRINTF_LIKE(3, 4);
void SYS_ErrorBoxAlt(const char* sourceFile, int32_t line, const char* format, ...) SYS_PRINTF_LIKE(3, 4);
void SYS_WarningBox(const char* format, ...) SYS_PRINTF_LIKE(1, 2);

void* mem_alloc(size_t size);
void* mem_realloc(void* block, size_t size);
void mem_free(void* block);

SYS_File_t* SYS_FileOpen(const char* name, uint32_t flags);
int32_t SYS_FileRead(SYS_File_t* file, void* buffer, uint32_t size);
int SYS_QueueRead(SYS_File_t* file, uint32_t kind, void* buffer, uint32_t size, uint32_t spare1, uint32_t spare2,
                  uint32_t spare3);
int SYS_FileSeek(SYS_File_t* file, long offset, int origin);
int SYS_FileEof(SYS_File_t* file);
void SYS_FileWait(SYS_File_t* file);
void SYS_FileClose(SYS_File_t* file);

int SYS_StartReader();
void SYS_CloseReaderThread();
void SYS_SetDataDir(const char* path);
const char* SYS_GetDataDir();

void SYS_SoundTick();
void SYS_Sleep(uint32_t ms);

void SYS_FormatStatus(const char* format, ...) SYS_PRINTF_LIKE(1, 2);
const char* SYS_GetStatus();

struct BMP_t;
int SYS_TextWindowOpen(int x, int y, int width, int height, int lineHeight);
void SYS_TextWindowClose(int index);
void SYS_TextWindowTarget(BMP_t* surface);
void SYS_TextWindowSelect(int index);
void SYS_DrawDebugText();

void SYS_DebugMemWatch(int ignored1, int ignored2, const void* start, uint32_t length);
void SYS_DebugMemCheckpoint(const char* name, int32_t line);
int SYS_DebugMemCompare(const char* name, int32_t line);
uint32_t SYS_DebugMemChecksum(const void* start, uint32_t length);
