// What the window layer's hooks on a dry queue do before their own idle work.
#pragma once

class QRect;
class QWidget;

// Asks Qt to paint r of w, and marks a paint waiting for PaintPendingWindows.
void AskWindowPaint(QWidget* w, const QRect& r);

// Paints every window waiting for a paint the window layer asked for. A pending paint comes before
// idle work, as a waiting WM_PAINT keeps the queue from being empty: a push's repainted cell is then
// shown before the bars update, and the idle work still runs in the same pass. With no paint asked
// it does nothing: Qt wakes its loop again whenever a filtered send leaves other events queued, so
// a send on every dry queue would keep the loop from ever sleeping.
void PaintPendingWindows();
