// Movie file back-ends.
#include "frontend/movie/MovieFileBackEnd.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace {

// Offers two interchangeable sets of movie file calls behind gMovFileBackEnd. The stdio set
// finishes a read before returning. The thread set leaves the request in a MovReader, whose worker
// does the fread while the caller goes on; its close, read, wait and seek first wait for a request
// in flight, so at most one is outstanding. Each set casts the handle to its own type, so a handle
// must go back to the set that opened it.
void* StdioOpen(const char* name)
{
    return std::fopen(name, "rb");
}
void StdioClose(void* handle)
{
    std::fclose(static_cast<FILE*>(handle));
}
int32_t StdioRead(void* handle, void* buffer, size_t size)
{
    return std::fread(buffer, 1, size, static_cast<FILE*>(handle)) == size;
}
int32_t StdioWait(void*)
{
    // A stdio read reports failure through its own return value, so a caller that serves both sets
    // must check the read and the wait.
    return 1;
}
int32_t StdioSeek(void* handle, long offset, int origin)
{
    return std::fseek(static_cast<FILE*>(handle), offset, origin);
}

// One worker per open movie; the request, done and stop flags are all under the mutex, so there is no message
// to lose between a stop and a thread that has not started waiting yet.
struct MovReader
{
    FILE* file = nullptr;
    void* buffer = nullptr;
    size_t size = 0;
    // Set by ThreadRead and cleared by the worker after its fread. While it is set the worker owns
    // the file position and the target buffer, which must stay alive and untouched.
    bool pending = false;
    bool stop = false;
    // Starts at 1 so that a wait or a seek before the first read succeeds.
    int32_t success = 1;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::thread thread;

    void Run()
    {
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return stop || pending; });
            // Tested before stop, so a request already handed over is finished before the thread
            // ends.
            if (pending) {
                void* into = buffer;
                const size_t n = size;
                lock.unlock();
                const bool whole = std::fread(into, 1, n, file) == n;
                lock.lock();
                success = whole;
                pending = false;
                done.notify_all();
                continue;
            }
            return;
        }
    }
    // Needs the mutex held by lock. The result stays until the next read finishes, so repeated
    // waits give the same answer.
    int32_t WaitLocked(std::unique_lock<std::mutex>& lock)
    {
        done.wait(lock, [this] { return !pending; });
        return success;
    }
};

void ThreadClose(void* handle);

void* ThreadOpen(const char* name)
{
    FILE* file = std::fopen(name, "rb");
    if (!file) {
        return nullptr; // no thread is started for a file that is not there
    }
    auto* reader = new (std::nothrow) MovReader;
    if (!reader) {
        std::fclose(file);
        return nullptr;
    }
    reader->file = file;
    reader->thread = std::thread([reader] { reader->Run(); });
    return reader;
}

void ThreadClose(void* handle)
{
    auto* reader = static_cast<MovReader*>(handle);
    {
        std::unique_lock lock(reader->mutex);
        reader->WaitLocked(lock);
        reader->stop = true;
        reader->wake.notify_all();
    }
    // The lock is released by now: the worker must take the mutex again to see stop, and joining
    // with it held would hang.
    reader->thread.join();
    std::fclose(reader->file);
    delete reader;
}

int32_t ThreadRead(void* handle, void* buffer, size_t size)
{
    auto* reader = static_cast<MovReader*>(handle);
    std::unique_lock lock(reader->mutex);
    reader->WaitLocked(lock);
    reader->buffer = buffer;
    reader->size = size;
    reader->pending = true;
    reader->wake.notify_all();
    return 1;
}

int32_t ThreadWait(void* handle)
{
    auto* reader = static_cast<MovReader*>(handle);
    std::unique_lock lock(reader->mutex);
    return reader->WaitLocked(lock);
}

int32_t ThreadSeek(void* handle, long offset, int origin)
{
    auto* reader = static_cast<MovReader*>(handle);
    std::unique_lock lock(reader->mutex);
    if (!reader->WaitLocked(lock)) {
        return -1; // a failed read before the seek is a failed seek, not a success
    }
    return std::fseek(reader->file, offset, origin);
}

constexpr MovFileBackEnd kStdio{StdioOpen, StdioClose, StdioRead, StdioWait, StdioSeek};
constexpr MovFileBackEnd kThread{ThreadOpen, ThreadClose, ThreadRead, ThreadWait, ThreadSeek};

} // namespace

MovFileBackEnd gMovFileBackEnd = kStdio;

int32_t MOV_SetFileBackEnd(int32_t kind)
{
    gMovFileBackEnd = kind ? kThread : kStdio;
    return kind;
}

void MOV_SetFileFunctions(void* (*open)(const char* name), void (*close)(void* handle),
                          int32_t (*read)(void* handle, void* buffer, size_t size), int32_t (*wait)(void* handle),
                          int32_t (*seek)(void* handle, long offset, int origin))
{
    gMovFileBackEnd = MovFileBackEnd{open, close, read, wait, seek};
}
