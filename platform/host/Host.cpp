// The process's host pointer.
#include "platform/host/Host.h"

namespace {
Host* gHost = nullptr;
}

Host* Host_Get() { return gHost; }
void Host_Set(Host* host) { gHost = host; }
