// Headless host: virtual clock, scripted input, captured frames and audio.
#include "platform/host/Host.h"

Host* Host_CreateFromEnvironment() { return nullptr; }
