// DirectSound samples and voices, and the CD-audio commands.
#include "POS/SND.h"

void SND_Shutdown() {}
void CDA_Stop() {}
