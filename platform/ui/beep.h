// Beep(frequency, duration): a short tone that never blocks the caller, with a sink for tests.
#pragma once

#include "platform/afx/types.h"

// Returns at once; the tone is the system's bell where no tone generator is at hand.
void Beep(DWORD dwFreq, DWORD dwDuration);

// While set, every Beep goes to the sink instead of the speaker; NULL gives it back.
using BeepSink = void (*)(DWORD freq, DWORD duration);
void SetBeepSink(BeepSink sink);
