// Replays every file of the given files or folders through a fuzz target, for builds without libFuzzer.
// -rounds=N replays them N times in the one process, as a long fuzzing run would.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static void RunFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

int main(int argc, char** argv)
{
    int runs = 0;
    int rounds = 1;
    LLVMFuzzerTestOneInput(nullptr, 0);
    for (int round = 0; round < rounds; ++round) {
        for (int i = 1; i < argc; ++i) {
            if (std::strncmp(argv[i], "-rounds=", 8) == 0) {
                rounds = std::max(1, std::atoi(argv[i] + 8));
                continue;
            }
            std::filesystem::path p(argv[i]);
            if (std::filesystem::is_directory(p)) {
                for (const auto& e : std::filesystem::recursive_directory_iterator(p)) {
                    if (e.is_regular_file()) {
                        RunFile(e.path());
                        ++runs;
                    }
                }
            } else if (std::filesystem::exists(p)) {
                RunFile(p);
                ++runs;
            }
        }
    }
    std::printf("replayed %d inputs\n", runs);
    return 0;
}
