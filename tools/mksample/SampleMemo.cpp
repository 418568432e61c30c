/*
 * Looks up a maker's entry under one shared lock but makes its files outside that lock, so a slow
 * maker holds up just the callers asking for the same one.
 */
#include "tools/mksample/SampleMemo.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

struct Made
{
    std::once_flag once;
    bool ok = false;
    SampleFiles files;
    std::string error;
};

} // namespace

bool SampleMemo_Files(SampleFilesMaker make, SampleFiles* out, std::string* error)
{
    static std::mutex mutex;
    static std::map<SampleFilesMaker, std::unique_ptr<Made>> made;
    Made* m;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        std::unique_ptr<Made>& slot = made[make];
        if (!slot) {
            slot = std::make_unique<Made>();
        }
        // The entry lives on the heap and is not erased, so this pointer stays good after
        // unlocking.
        m = slot.get();
    }
    std::call_once(m->once, [&] { m->ok = make(&m->files, &m->error); });
    if (!m->ok) {
        if (error) {
            *error = m->error;
        }
        return false;
    }
    out->insert(out->end(), m->files.begin(), m->files.end());
    return true;
}
