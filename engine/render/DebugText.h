// Debug text channel: one on-screen text stream of the port layer, opened at start-up and published per frame.
#pragma once

#include <cstdint>

extern int32_t gDebugTextStream;
inline constexpr int kDebugTextBufferSize = 600;
extern char gDebugTextBuffer[kDebugTextBufferSize];

int32_t DebugText_Init();
void DebugText_Flush();
void DebugText_Print();
int32_t DebugText_Unused();
