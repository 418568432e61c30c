// Movie file access through five exchangeable functions: plain stdio, where a read completes at once, and a reader
// thread with a one-slot request, where a read only starts the transfer and the wait collects it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct MovFileBackEnd
{
    void* (*open)(const char* name);                          // null on failure
    void (*close)(void* handle);                              // waits for a pending read
    int32_t (*read)(void* handle, void* buffer, size_t size); // non-zero when started (thread) or done (stdio)
    int32_t (*wait)(void* handle);                            // non-zero when the last read succeeded
    int32_t (*seek)(void* handle, long offset, int origin);   // 0 on success
};
extern MovFileBackEnd gMovFileBackEnd;

// Non-zero installs the reader-thread functions and returns kind; 0 installs stdio and returns 0.
int32_t MOV_SetFileBackEnd(int32_t kind);
// Installs the caller's own five functions.
void MOV_SetFileFunctions(void* (*open)(const char* name), void (*close)(void* handle),
                          int32_t (*read)(void* handle, void* buffer, size_t size), int32_t (*wait)(void* handle),
                          int32_t (*seek)(void* handle, long offset, int origin));
