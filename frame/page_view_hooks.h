// What the frame lends the page views: their pane numbers, the pane tree's repaint, the
// screen's resolution and the report page's requests.
#pragma once

void InstallPageViewHooks();
