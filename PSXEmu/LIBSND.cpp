// Emulated sound library: banks, voices and the sequencer.
#include "PSXEmu/LIBSND.h"

void SndTick() {}
