// Display set-up and presentation.
#include "POS/VGA.h"

void VGA_Release() {}
