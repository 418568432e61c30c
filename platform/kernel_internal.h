// Shared between the stand-in's modules: the one lock over thread queues, events and the lockstep scheduler.
#pragma once

#include "platform/winapi_base.h"

#include <functional>
#include <mutex>

// Guards thread queues, events, thread records and the scheduler.
std::mutex& Kernel_Mutex();
// Waits, with the lock held, until ready() holds or timeoutMs passes; true when ready. With lockstep workers a
// worker hands its turn back, and any other thread runs the workers first and lets virtual time pass.
bool Kernel_WaitLocked(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready, DWORD timeoutMs);
// Wakes waiters after a change of what their ready() reads (lock held).
void Kernel_NotifyLocked();
// Runs runnable lockstep workers (lock held); no-op on a worker, in free mode or with no host.
void Kernel_RunWorkersLocked(std::unique_lock<std::mutex>& lock);
bool Kernel_IsLockstep();
bool Kernel_IsWorkerThread();

// ui: drops the message queue of a thread that has ended (lock held).
void Ui_DropThreadQueueLocked(DWORD threadId);
// mm: runs the lockstep timers whose time has come (lock not held).
void Mm_RunDueTimers();
// mm: whether any timer is set (then time passing can wake a waiter).
bool Mm_AnyTimer();
