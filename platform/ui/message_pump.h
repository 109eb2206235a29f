// Drives the main thread's message queue from tests and tools without a running event loop.
#pragma once

#include <functional>

// Creates the application object (a QCoreApplication) on the calling thread when none exists; that
// thread becomes the main thread.
void EnsureApplication();
// The same with a QApplication, which windows need; under QT_QPA_PLATFORM=offscreen no display is
// used. Call it before any other application object is made.
void EnsureWidgetApplication();

// Processes everything queued, including what handlers post meanwhile, and due timers; returns the
// number of posted messages delivered or dropped.
int PumpMessages();

// Processes messages and timers until done() holds or timeoutMs has passed; returns done().
bool PumpMessagesUntil(const std::function<bool()>& done, int timeoutMs);
