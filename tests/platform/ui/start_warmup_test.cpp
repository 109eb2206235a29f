#include "platform/ui/start_warmup_p.h"

#include <gtest/gtest.h>

// A start refused before its application exists ends the thread at once rather than at the
// thread's deadline, one refused later ends it after the step under way, and the destructor's
// second join is harmless either way.
TEST(StartWarmup, EndsWhetherOrNotTheApplicationBecameReady) {
  for (bool ready : {false, true}) {
    SCOPED_TRACE(ready ? "ready" : "refused");
    StartWarmup warmup;
    if (ready) warmup.ApplicationReady();
    warmup.Join();
  }
}
