// Display set-up and presentation.
#pragma once

// Not yet built: releases the display records and DirectDraw (safe to repeat).
void VGA_Release();
