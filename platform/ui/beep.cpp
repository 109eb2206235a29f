/*
 * Hands each beep to the installed sink, or else to Qt's bell once an application object exists.
 */
#include "platform/ui/beep.h"

#include <QApplication>
#include <atomic>

namespace {

std::atomic<BeepSink> g_sink{nullptr};

}  // namespace

void SetBeepSink(BeepSink sink) { g_sink.store(sink); }

void Beep(DWORD dwFreq, DWORD dwDuration) {
  if (BeepSink sink = g_sink.load()) {
    sink(dwFreq, dwDuration);
    return;
  }
  if (qApp != nullptr) QApplication::beep();
}
