// DirectSound samples and voices, and the CD-audio commands.
#pragma once

// Not yet built: stops and releases every sample, voice and the device (safe to repeat).
void SND_Shutdown();
// CD audio is never enabled; stopping it does nothing.
void CDA_Stop();
