/*
 * Passes each refusal to one process-wide sink, which is stderr at the start and again after a
 * null sink is set.
 */
#include "session/input_log.h"

#include <cstdio>

namespace {

void LogToStderr(const char* source, const char* reason, size_t length) {
  std::fprintf(stderr, "refused %s (%zu bytes): %s\n", source, length, reason);
}

BadInputSink g_sink = LogToStderr;

}  // namespace

void SetBadInputSink(BadInputSink sink) { g_sink = sink ? sink : LogToStderr; }

void LogBadInput(const char* source, const char* reason, size_t length) { g_sink(source, reason, length); }
