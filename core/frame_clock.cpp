/*
 * Defines the shared clock value, which is zero until something sets it.
 */
#include "core/frame_clock.h"

int64_t g_tNow = 0;
