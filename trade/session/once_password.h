// The one-time (dynamic) password typed for a single CTP login, held from the login box until that
// account's session takes it. Never logged, shown or stored; main thread.
#pragma once

#include <string>

// Holds text in place of anything held before (which is wiped).
void HoldOncePassword(const char* text);

// What is held, and nothing held after.
std::string TakeOncePassword();

// Wipes what is held, when no session took it.
void DropOncePassword();
