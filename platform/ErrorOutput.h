// What the program writes to stderr goes through here, so that every line of it starts with "kiv2: " and a
// reader (or a script) can tell the game's lines from those of the shell and the libraries.
#pragma once

#include <cstdarg>

inline constexpr const char* kErrorOutputPrefix = "kiv2: ";

// printf-style text; each line it starts gets the prefix, also when earlier text ended in mid-line.
void ErrorOutput_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ErrorOutput_VPrintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// The text as it is (no formatting).
void ErrorOutput_Write(const char* text);
