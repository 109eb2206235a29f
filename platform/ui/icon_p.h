// What an icon handle holds, for the window layer's own files.
#pragma once

#include <QPixmap>

struct IconData {
  QPixmap pixmap;
  bool shared = false;  // a resource icon, kept for the whole run
  UINT id = 0;          // the resource number; 0 for an icon file
};

struct BitmapTemplate;
// The picture of an icon or cursor resource: a '.' pixel is transparent; a picture whose pixels
// fall short of its size gives a null pixmap.
QPixmap TemplatePixmap(const BitmapTemplate& b);

struct CWndImpl;
// Shows the window's big and small icons, each falling back to its class icon.
void ApplyWindowIcons(CWndImpl* impl);
