// One line in the log for every packet or file from outside that was refused.
#pragma once

#include <cstddef>

// Where refusals go; the default appends to stderr. The frame points it at its log file.
using BadInputSink = void (*)(const char* source, const char* reason, size_t length);
void SetBadInputSink(BadInputSink sink);

// Reports one refused input: its source (packet or file name), why, and its length.
void LogBadInput(const char* source, const char* reason, size_t length);
