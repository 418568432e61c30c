// What the processor offers beyond the build's baseline, for the paths chosen once at run time. Each asks the
// processor model first, so it is safe in a global's initialiser that may run before the runtime has set it up.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
inline bool Cpu_HasSsse3()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}
inline bool Cpu_HasSse41()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1") != 0;
}
inline bool Cpu_HasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
#else
inline bool Cpu_HasSsse3() { return false; }
inline bool Cpu_HasSse41() { return false; }
inline bool Cpu_HasAvx2() { return false; }
#endif
