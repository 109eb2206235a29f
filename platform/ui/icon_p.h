// What an icon handle holds, for the window layer's own files.
#pragma once

#include <QPixmap>

struct IconData {
  QPixmap pixmap;
  bool shared = false;  // a resource icon, kept for the whole run
};

struct CWndImpl;
// Shows the window's big and small icons, each falling back to its class icon.
void ApplyWindowIcons(CWndImpl* impl);
