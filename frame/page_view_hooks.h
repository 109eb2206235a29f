// What the frame lends the page views: their pane numbers, the pane tree's repaint and the
// screen's resolution.
#pragma once

void InstallPageViewHooks();
