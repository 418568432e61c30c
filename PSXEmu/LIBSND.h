// Emulated sound library: banks, voices and the sequencer.
#pragma once

// Not yet built: the sequencer tick, run at most every 30 ms.
void SndTick();
