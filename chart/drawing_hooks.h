// Installs the chart panes' drawing calls into the page views' mouse (pages/ cannot call chart/).
#pragma once

void InstallDrawingHooks();
