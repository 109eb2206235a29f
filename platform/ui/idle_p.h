// What the window layer's hooks on a dry queue do before their own idle work.
#pragma once

// Paints every window waiting for its paint. A pending paint comes before idle work, as a waiting
// WM_PAINT keeps the queue from being empty: a push's repainted cell is then shown before the bars
// update, and the idle work still runs in the same pass.
void PaintPendingWindows();
