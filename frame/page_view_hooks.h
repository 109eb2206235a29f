// What the frame lends the page views: their pane numbers, the pane tree's repaint, the
// screen's resolution and the report page's requests; the report page's class is registered here.
#pragma once

void InstallPageViewHooks();
