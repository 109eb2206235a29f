// Debug switches for measuring and looking at a start: SHUOHE_STARTUP_PROBE=1 prints to stderr the
// wall-clock milliseconds of the first painted window, the login and the arrival of the code tables;
// SHUOHE_SCREENSHOT=<file.png> saves a grab of the screen two seconds after the code tables arrived.
#pragma once

// Does nothing unless one of the two variables is set. Needs the application object.
void InstallStartupProbe();
