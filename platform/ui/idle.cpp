#include "platform/ui/idle_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

// Windows are painted on the GUI thread only.
bool g_paintAsked = false;

}  // namespace

void AskWindowPaint(QWidget* w, const QRect& r) {
  w->update(r);
  g_paintAsked = true;
}

void PaintPendingWindows() {
  if (!g_paintAsked) return;
  g_paintAsked = false;
  // Qt paints a widget's invalid parts on the update request it posts for the top-level window.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}
