// Fuzz target: the headless host's input-script parser, which reads the KIV_INPUT file.
#include "platform/host/headless.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), data ? size : 0);
    std::vector<HeadlessScriptItem> items;
    std::string error;
    if (Headless_ParseScript(text, items, &error)) {
        // A parsed script also loads into a host and replays without trouble.
        HeadlessHost host;
        host.LoadScript(text, nullptr);
        HostEvent e;
        for (int i = 0; i < 1000 && host.PendingInput() > 0; ++i) {
            host.Advance(1000);
            while (host.NextEvent(e)) {
            }
            host.Show(HostFrame{});
        }
    }
    return 0;
}
