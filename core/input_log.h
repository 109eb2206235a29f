// One line in the log for every packet or file from outside that was refused or partly ignored.
#pragma once

#include <cstddef>

// Where refusals go; the default writes log.txt (stderr before the application directory is set).
using BadInputSink = void (*)(const char* source, const char* reason, size_t length);
void SetBadInputSink(BadInputSink sink);

// Reports one bad input: its source (packet or file name), what was wrong or left out, its length.
void LogBadInput(const char* source, const char* reason, size_t length);
