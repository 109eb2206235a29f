// Hands every dialog and menu table of the program to the window layer.
#pragma once

void LoadResources();
