// Drives the main thread's message queue from tests and tools without a running event loop.
#pragma once

#include <functional>

// Creates the application object (a QCoreApplication) on the calling thread when none exists; that
// thread becomes the main thread.
void EnsureApplication();

// Processes everything queued, including what handlers post meanwhile, and due timers; returns the
// number of posted messages delivered or dropped.
int PumpMessages();

// Processes messages and timers until done() holds or timeoutMs has passed; returns done().
bool PumpMessagesUntil(const std::function<bool()>& done, int timeoutMs);
