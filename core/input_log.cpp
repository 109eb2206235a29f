/*
 * Passes each bad-input report to one replaceable sink, which is never null because a null
 * argument puts the default back; the default cuts its line to 255 bytes.
 */
#include "core/input_log.h"

#include <cstdio>

#include "core/common_utils.h"

namespace {

void LogToFile(const char* source, const char* reason, size_t length) {
  char line[256];
  std::snprintf(line, sizeof line, "bad input, %s (%zu bytes): %s", source, length, reason);
  if (g_strLogFile.IsEmpty()) std::fprintf(stderr, "%s\n", line);
  else WriteLog(line);
}

BadInputSink g_sink = LogToFile;

}  // namespace

void SetBadInputSink(BadInputSink sink) { g_sink = sink ? sink : LogToFile; }

void LogBadInput(const char* source, const char* reason, size_t length) { g_sink(source, reason, length); }
