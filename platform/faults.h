// Fault points: tests arm a named call to fail, so every failure path the program handles can be reached.
#pragma once

#include <cstdint>

// The next `count` calls of `point` fail with `result`, after `skip` calls that succeed.
// count < 0 fails every call from then on.
void Fault_Arm(const char* point, int32_t result, int count = 1, int skip = 0);
void Fault_Disarm(const char* point);
void Fault_DisarmAll();
// Called by the stand-in at each fault point: true (and *result set) when this call must fail.
bool Fault_Hit(const char* point, int32_t* result = nullptr);
// Whether any point is armed: lets a caller skip building a point's name.
bool Fault_AnyArmed();
// Calls of a point seen since it was armed or reset (armed or not).
int Fault_Calls(const char* point);
