#include "platform/ui/idle_p.h"

#include <QCoreApplication>
#include <QEvent>

void PaintPendingWindows() {
  // Qt paints a widget's invalid parts on the update request it posts for the top-level window.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}
