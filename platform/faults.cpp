// Fault points armed by tests; an unarmed point costs one lookup in an empty map.
#include "platform/faults.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace {

// A spent entry, with count at 0, stays in the map and keeps counting calls until it is disarmed.
struct FaultPoint {
    int32_t result = 0;
    int count = 0;
    int skip = 0;
    int calls = 0;
};

std::mutex gFaultMutex;
// The transparent comparator lets find take a string_view without building a std::string.
std::map<std::string, FaultPoint, std::less<>> gFaultPoints;
// The map's size, read without the lock: unarmed points are hit on every frame.
std::atomic<size_t> gArmedPoints{0};

} // namespace

void Fault_Arm(const char* point, int32_t result, int count, int skip)
{
    std::lock_guard<std::mutex> lock(gFaultMutex);
    // Arming a point again replaces its whole entry, so calls restarts at 0.
    gFaultPoints[point] = FaultPoint{result, count, skip, 0};
    gArmedPoints.store(gFaultPoints.size(), std::memory_order_relaxed);
}

void Fault_Disarm(const char* point)
{
    std::lock_guard<std::mutex> lock(gFaultMutex);
    gFaultPoints.erase(std::string(point));
    gArmedPoints.store(gFaultPoints.size(), std::memory_order_relaxed);
}

void Fault_DisarmAll()
{
    std::lock_guard<std::mutex> lock(gFaultMutex);
    gFaultPoints.clear();
    gArmedPoints.store(0, std::memory_order_relaxed);
}

bool Fault_AnyArmed()
{
    return gArmedPoints.load(std::memory_order_relaxed) != 0;
}

bool Fault_Hit(const char* point, int32_t* result)
{
    // This relaxed read is only an early exit; the entry itself is looked up and changed under the
    // lock.
    if (!Fault_AnyArmed()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(gFaultMutex);
    if (gFaultPoints.empty()) {
        return false;
    }
    auto it = gFaultPoints.find(std::string_view(point));
    if (it == gFaultPoints.end()) {
        return false;
    }
    FaultPoint& f = it->second;
    ++f.calls;
    // Skips are used up before count: with skip 1 and count 2, call 1 passes, calls 2 and 3 fail,
    // and call 4 passes.
    if (f.skip > 0) {
        --f.skip;
        return false;
    }
    if (f.count == 0) {
        return false;
    }
    // A negative count is left alone, so the point fails until disarmed or armed again.
    if (f.count > 0) {
        --f.count;
    }
    if (result) {
        *result = f.result;
    }
    return true;
}

int Fault_Calls(const char* point)
{
    std::lock_guard<std::mutex> lock(gFaultMutex);
    auto it = gFaultPoints.find(std::string_view(point));
    return it == gFaultPoints.end() ? 0 : it->second.calls;
}
