/*
 * Turns resource pictures and icon files into IconData handles and shows them on windows. Resource
 * icons are built once through TemplatePixmap and stay in a table with shared set, while a file
 * icon is a fresh object that its caller frees with DestroyIcon. SetIcon stores a handle in the
 * window's big or small slot, then ApplyWindowIcons rebuilds the QIcon from both slots. The slots
 * are bare pointers, so a handle must stay alive as long as it sits in one.
 */
#include "platform/ui/icon.h"

#include "platform/afx/path.h"
#include "platform/ui/icon_p.h"
#include "platform/ui/resource.h"
#include "platform/ui/wnd_p.h"

#include <QIcon>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

QPixmap TemplatePixmap(const BitmapTemplate& b) {
  if (b.width <= 0 || b.height <= 0 || b.pixels == nullptr ||
      std::strlen(b.pixels) < static_cast<size_t>(b.width) * static_cast<size_t>(b.height))
    return QPixmap();
  QImage image(b.width, b.height, QImage::Format_ARGB32);
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      char p = b.pixels[y * b.width + x];
      // The character picks the palette entry, '0' being the first; one outside the palette turns
      // transparent like '.'.
      int index = p - '0';
      if (p == '.' || index < 0 || index >= b.paletteSize) {
        image.setPixel(x, y, qRgba(0, 0, 0, 0));
        continue;
      }
      COLORREF c = b.palette[index];
      // COLORREF keeps red in the low byte: 0x00FF8000 becomes red 0, green 128, blue 255.
      image.setPixel(x, y, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    }
  }
  return QPixmap::fromImage(image);
}

void ApplyWindowIcons(CWndImpl* impl) {
  if (impl == nullptr || impl->widget == nullptr) return;
  QIcon icon;
  for (HICON h : {impl->bigIcon, impl->smallIcon}) {
    if (h == nullptr) h = impl->classIcon;
    if (h != nullptr && !h->pixmap.isNull()) icon.addPixmap(h->pixmap);
  }
  impl->widget->setWindowIcon(icon);
}

HICON LoadIconResource(UINT nID) {
  static std::map<UINT, std::unique_ptr<IconData>> loaded;
  auto it = loaded.find(nID);
  if (it != loaded.end()) return it->second.get();
  const BitmapTemplate* b = FindIconTemplate(nID);
  if (b == nullptr) return nullptr;
  QPixmap pixmap = TemplatePixmap(*b);
  if (pixmap.isNull()) return nullptr;
  // The map holds the IconData by pointer and erases nothing, so a handle stays valid as more
  // icons load.
  auto icon = std::make_unique<IconData>(IconData{pixmap, true, nID});
  return loaded.emplace(nID, std::move(icon)).first->second.get();
}

HICON LoadIconFile(LPCSTR lpszPath, int cx, int cy) {
  if (lpszPath == nullptr || cx <= 0 || cy <= 0) return nullptr;
  QImageReader reader(QString::fromLocal8Bit(ResolvePath(lpszPath).c_str()));
  // An icon file holds several sizes; the one asked for, else the first, scaled to it.
  QImage best;
  const int count = std::max(1, reader.imageCount());
  for (int i = 0; i < count && best.size() != QSize(cx, cy); ++i) {
    if (i > 0 && !reader.jumpToImage(i)) break;
    QImage image = reader.read();
    if (image.isNull()) break;
    // Asked for 32 x 32 in a file of 16, 32 and 48, the loop keeps 16, replaces it with 32 and
    // stops; asked for 24, it ends with 16, which is scaled up.
    if (best.isNull() || image.size() == QSize(cx, cy)) best = image;
  }
  if (best.isNull()) return nullptr;
  if (best.size() != QSize(cx, cy)) best = best.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return new IconData{QPixmap::fromImage(best), false};
}

BOOL DestroyIcon(HICON hIcon) {
  if (hIcon == nullptr || hIcon->shared) return FALSE;
  delete hIcon;
  return TRUE;
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  if (m_pImpl == nullptr || m_pImpl->widget == nullptr) return nullptr;
  HICON& slot = bBigIcon ? m_pImpl->bigIcon : m_pImpl->smallIcon;
  HICON old = slot;
  slot = hIcon;
  ApplyWindowIcons(m_pImpl);
  return old;
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
  if (m_pImpl == nullptr) return nullptr;
  return bBigIcon ? m_pImpl->bigIcon : m_pImpl->smallIcon;
}
