#include "tests/harness/SampleWorldCache.h"

#include "tools/mksample/SampleWorld.h"

#include <chrono>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The copy of this program's build: the executable's inode, size and change time name it.
fs::path CacheDir()
{
    struct stat st{};
    std::string key = "unknown";
    if (::stat("/proc/self/exe", &st) == 0) {
        key = std::to_string(st.st_ino) + "_" + std::to_string(st.st_size) + "_" + std::to_string(st.st_mtim.tv_sec) +
              "_" + std::to_string(st.st_mtim.tv_nsec);
    }
    return fs::temp_directory_path() / ("kiv_sample_cache_" + key);
}

// Holds an exclusive lock on a file for its lifetime.
class FileLock
{
public:
    explicit FileLock(const fs::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileLock()
    {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_;
};

// Copies left by earlier builds of the test programs go once they are two hours old.
void RemoveStaleCopies(const fs::path& keep)
{
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (const fs::directory_entry& e : fs::directory_iterator(keep.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (e.path() == keep || name.rfind("kiv_sample_cache_", 0) != 0) {
            continue;
        }
        std::error_code timeError;
        const auto written = fs::last_write_time(e.path(), timeError);
        if (!timeError && now - written > std::chrono::hours(2)) {
            std::error_code removeError;
            fs::remove_all(e.path(), removeError);
        }
    }
}

} // namespace

bool SampleWorldCache_Fill(const fs::path& dir, std::string* error)
{
    std::error_code ec;
#ifdef KIV_SAMPLE_PLAIN_DIR
    // The build writes the world once for every test program; without it each program writes its own.
    if (fs::exists(KIV_SAMPLE_PLAIN_STAMP, ec)) {
        fs::create_directories(dir, ec);
        fs::copy(KIV_SAMPLE_PLAIN_DIR, dir, fs::copy_options::overwrite_existing | fs::copy_options::recursive, ec);
        if (ec && error) {
            *error = std::string("the sample world could not be copied from " KIV_SAMPLE_PLAIN_DIR ": ") + ec.message();
        }
        return !ec;
    }
#endif
    const fs::path cache = CacheDir();
    fs::create_directories(cache, ec);
    const fs::path world = cache / "world";
    const fs::path ready = cache / "ready";
    {
        FileLock lock(cache / "lock");
        if (!lock.Held()) {
            // Without a lock the world is written where it is needed.
            return SampleWorld_Write(dir, error);
        }
        if (!fs::exists(ready, ec)) {
            fs::remove_all(world, ec);
            if (!SampleWorld_Write(world, error)) {
                return false;
            }
            const int fd = ::open(ready.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ::close(fd);
            }
            RemoveStaleCopies(cache);
        }
    }
    fs::create_directories(dir, ec);
    fs::copy(world, dir, fs::copy_options::overwrite_existing | fs::copy_options::recursive, ec);
    if (ec) {
        if (error) {
            *error = "the sample world could not be copied from " + world.string() + ": " + ec.message();
        }
        return false;
    }
    return true;
}
