// The program's clock: the time of the frame timer's last tick, seconds since 1970.
#pragma once

#include <cstdint>

extern int64_t g_tNow;
