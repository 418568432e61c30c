/*
 * Puts the prefix before each line of text bound for stderr; the printf-style functions end in the
 * plain write, which remembers under a lock whether the last text closed its line.
 */
#include "platform/ErrorOutput.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::mutex gErrorOutputLock;
bool gAtLineStart = true;

} // namespace

void ErrorOutput_Write(const char* text)
{
    if (!text || !*text) {
        return;
    }
    std::string out;
    std::lock_guard<std::mutex> lock(gErrorOutputLock);
    for (const char* p = text; *p; ++p) {
        if (gAtLineStart) {
            out += kErrorOutputPrefix;
        }
        out += *p;
        gAtLineStart = *p == '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

void ErrorOutput_VPrintf(const char* format, va_list args)
{
    // The arguments are walked twice, to measure and to format, and a used list cannot be walked
    // again.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) {
        return;
    }
    std::string text(size_t(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    ErrorOutput_Write(text.c_str());
}

void ErrorOutput_Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ErrorOutput_VPrintf(format, args);
    va_end(args);
}
