// Fuzz target for the resource loader matching the chunks of a file to its requests: byte 0 is the number of
// requests (up to 8), each 3 bytes (kind and type in the first: 0 one pair, 1 a list of the pairs so far, 2 the
// whole file; then the id); the rest is the resource file, stored in a level archive as "FUZZ.BND". The loader
// runs until idle; every handle it hands out is a resident block of the file, of the pair asked for.
#include "PSXEmu/ByteReader.h"
#include "engine/core/GameObject.h"
#include "engine/resources/LvlArchive.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/resources/ResourceLoader.h"
#include "fuzz/DiscFuzz.h"
#include "tools/datakit/LvlArchiveWriter.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t kTypes[4] = {ResourceType_Make("Anim"), ResourceType_Make("Palt"), ResourceType_Make("Bits"),
                                ResourceType_Make("Path")};

int gCallbacks = 0;
void Count(uintptr_t)
{
    ++gCallbacks;
}

struct Asked
{
    int kind;
    uint32_t type, id;
    PtrArray out{3};
    std::vector<uint32_t> list;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& dir = DiscFuzz_Dir("loader");
    static const bool ready = Arena_Init() && (ObjectIds_StaticInit(), true);
    if (!ready || size < 1 || size > (1u << 20)) {
        return 0;
    }
    ByteReader in(data, size);
    const int n = in.U8() % 9;
    std::vector<Asked> asked(static_cast<size_t>(n));
    for (Asked& a : asked) {
        const uint8_t k = in.U8();
        a.kind = (k >> 2) % 3;
        a.type = kTypes[k & 3];
        a.id = in.U16();
    }
    if (!in.Ok()) {
        return 0;
    }
    LvlArchiveWriter w;
    w.Add("FUZZ.BND", std::vector<uint8_t>(in.Here(), in.Here() + in.Remaining()));
    if (!w.WriteFile(dir / "fuzz.lvl")) {
        std::abort();
    }
    DiscFuzz_Host();
    ResourceHeap_Init();
    if (!gObjectList) {
        gObjectList = new PtrArray(8);
    }
    if (!gLvlArchive.Open("\\FUZZ.LVL;1")) {
        std::abort();
    }
    auto* loader = new ResourceLoader;
    gResourceLoader = loader;
    gCallbacks = 0;
    std::vector<uint32_t> pairs;
    int callbacks = 0; // at most one per pair asked for
    for (Asked& a : asked) {
        pairs.push_back(a.type);
        pairs.push_back(a.id);
        if (a.kind == 0) {
            loader->RequestResource("FUZZ.BND", a.type, a.id, &a.out, 1, Count, 1);
            ++callbacks;
        } else if (a.kind == 1) {
            a.list.push_back(uint32_t(pairs.size() / 2));
            a.list.insert(a.list.end(), pairs.begin(), pairs.end());
            loader->RequestResources("FUZZ.BND", a.list.data(), &a.out, 2, Count, 1);
            callbacks += int(a.list[0]);
        } else {
            loader->RequestFile("FUZZ.BND", &a.out, 3, Count, 1);
            ++callbacks;
        }
    }
    for (int step = 0; step < 1000 && loader->queue.count > 0; ++step) {
        loader->Update();
    }
    if (loader->queue.count > 0 || gCallbacks > callbacks) {
        std::abort();
    }
    for (const Asked& a : asked) {
        for (int16_t i = 0; i < a.out.count; ++i) {
            auto* h = static_cast<ResourceHandle>(a.out.items[i]);
            const ResourceHeader* header = ResourceHeap_GetHeader(h);
            if (!header || (a.kind == 0 && (header->type != a.type || header->id != a.id))) {
                std::abort();
            }
        }
    }
    delete loader;
    gResourceLoader = nullptr;
    gLvlArchive.Close();
    CdCloseImage();
    if (!ResourceHeap_CheckIntegrity().empty()) {
        std::abort();
    }
    return 0;
}
