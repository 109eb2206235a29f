#include "platform/ui/dc.h"

#include "platform/ui/dc_p.h"
#include "platform/ui/gbk_p.h"
#include "platform/ui/icon_p.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTextOption>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

DrawSurface::DrawSurface(QSize size, QColor fill)
    : image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32) {
  image.fill(fill);
}

QPainter& DrawSurface::Painter() {
  if (!painter) {
    painter = std::make_unique<QPainter>(&image);
    stateOwner = nullptr;
    strokeValid = false;
    clipKnown = false;
    fontSerial = 0;
  }
  return *painter;
}

void DrawSurface::EndPainting() {
  painter.reset();
  stateOwner = nullptr;
  strokeValid = false;
  clipKnown = false;
  fontSerial = 0;
}

void DrawSurface::Resize(QSize size, QColor fill) {
  size = size.expandedTo(QSize(1, 1));
  if (size == image.size()) return;
  EndPainting();
  QImage next(size, QImage::Format_RGB32);
  next.fill(fill);
  QPainter p(&next);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, image);
  p.end();
  image = std::move(next);
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

COLORREF FromQColor(QColor c) { return RGB(c.red(), c.green(), c.blue()); }

QFont ToQFont(const LOGFONT& lf) {
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
  QString family;
  if (face[0] == '\0' || std::strcmp(face, "宋体") == 0 || std::strcmp(face, "新宋体") == 0 ||
      std::strcmp(face, "System") == 0) {
    family = QStringLiteral("WenQuanYi Micro Hei");
  } else if (std::strncmp(face, "楷体", std::strlen("楷体")) == 0) {
    family = QStringLiteral("AR PL UKai CN");
  } else {
    family = GbkToQString(face);
  }
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  int height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  font.setPixelSize(height == 0 ? 12 : height);
  font.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
  font.setItalic(lf.lfItalic != 0);
  font.setUnderline(lf.lfUnderline != 0);
  font.setStrikeOut(lf.lfStrikeOut != 0);
  font.setKerning(false);
  // Small Chinese text on Windows comes from the fonts' bitmap strikes, crisp and one colour.
  if (font.pixelSize() < 20) font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

const CachedFont& FontFor(const LOGFONT& lf) {
  // Main thread only, as all drawing is; the most recent fonts stay, the oldest goes.
  static std::vector<std::unique_ptr<CachedFont>> cache;
  for (size_t i = 0; i < cache.size(); ++i) {
    if (std::memcmp(&cache[i]->logFont, &lf, sizeof lf) == 0) {
      if (i != 0) std::rotate(cache.begin(), cache.begin() + static_cast<std::ptrdiff_t>(i), cache.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return *cache.front();
    }
  }
  static unsigned long serial = 0;
  QFont font = ToQFont(lf);
  if (cache.size() >= 16) cache.pop_back();
  cache.insert(cache.begin(), std::make_unique<CachedFont>(CachedFont{lf, font, QFontMetrics(font), ++serial}));
  CachedFont& made = *cache.front();
  made.height = made.metrics.height();
  made.ascent = made.metrics.ascent();
  made.descent = made.metrics.descent();
  made.leading = made.metrics.leading();
  made.averageCharWidth = made.metrics.averageCharWidth();
  made.maxWidth = made.metrics.maxWidth();
  return made;
}

int LineWidth(const CachedFont& font, const QString& text) {
  // Main thread only, like FontFor; the cache entry is the font's own, so it goes with the font.
  CachedFont::Width& slot = font.widths[qHash(text) % font.widths.size()];
  if (slot.width < 0 || slot.text != text) {
    slot.text = text;
    slot.width = font.metrics.horizontalAdvance(text);
  }
  return slot.width;
}

namespace {

// Two ways of 2048 sets hold a full-screen report's distinct cells with room to spare.
constexpr size_t kPictureSets = 2048;

uint32_t HashOf(unsigned long serial, COLORREF color, const char* bytes, int length) {
  uint32_t h = 2166136261u ^ static_cast<uint32_t>(serial) ^ (color * 16777619u);
  for (int i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
  return h;
}

}  // namespace

int LineWidth(const CachedFont& font, const char* bytes, int length) {
  if (bytes == nullptr || length <= 0) return 0;
  CachedFont::BytesWidth& slot = font.bytesWidths[HashOf(font.serial, 0, bytes, length) % font.bytesWidths.size()];
  const auto size = static_cast<size_t>(length);
  if (size > sizeof slot.bytes) return LineWidth(font, GbkToQString(bytes, length));
  if (slot.length != length || std::memcmp(slot.bytes, bytes, size) != 0) {
    slot.width = LineWidth(font, GbkToQString(bytes, length));
    slot.length = length;
    std::memcpy(slot.bytes, bytes, size);
  }
  return slot.width;
}

bool Pictured(const QFont& font) {
  return (font.styleStrategy() & QFont::NoAntialias) && !font.underline() && !font.strikeOut();
}

const TextPicture* PictureOf(const CachedFont& font, COLORREF color, const char* bytes, int length) {
  static std::vector<TextPicture> pictures(2 * kPictureSets);
  if (bytes == nullptr || length <= 0 || length > static_cast<int>(sizeof(TextPicture::bytes)) || !Pictured(font.font)) return nullptr;
  // The set's first way holds the line used last; a new line takes the second way's place.
  TextPicture* set = &pictures[2 * (HashOf(font.serial, color, bytes, length) % kPictureSets)];
  auto holds = [&](const TextPicture& t) {
    return t.fontSerial == font.serial && t.color == color && t.length == length &&
           std::memcmp(t.bytes, bytes, static_cast<size_t>(length)) == 0;
  };
  if (!holds(set[0])) {
    std::swap(set[0], set[1]);
    if (!holds(set[0])) {
      // A line seen once is only remembered, unless its picture can be put together from its
      // glyphs' own: a price that moves is drawn once per value, and drawing its picture the way
      // Qt draws text would cost more than drawing the text.
      TextPicture& slot = set[0];
      slot.fontSerial = font.serial;
      slot.color = color;
      slot.length = length;
      std::memcpy(slot.bytes, bytes, static_cast<size_t>(length));
      slot.made = ComposeTextPicture(font, color, bytes, length, &slot);
      if (!slot.made) slot.image = QImage();
      slot.opaque = slot.made && InkOpaque(slot.image);
      return slot.made ? &slot : nullptr;
    }
  }
  TextPicture& slot = set[0];
  if (slot.made) return &slot;
  const QString text = GbkToQString(bytes, length);
  if (!DrawInk(font, color, text, &slot.offset, &slot.image)) return nullptr;
  slot.made = true;
  slot.opaque = InkOpaque(slot.image);
  slot.width = LineWidth(font, text);
  return &slot;
}

bool DrawInk(const CachedFont& font, COLORREF color, const QString& text, QPoint* offset, QImage* image) {
  const QFontMetrics& fm = font.metrics;
  const int width = LineWidth(font, text);
  // Glyphs may reach past the line's box on any side; a margin keeps every pixel they set.
  QRect line(0, 0, width, fm.height());
  QRect glyphs = fm.boundingRect(text).translated(0, fm.ascent()).adjusted(-2, -2, 2, 2);
  QRect area = line.united(glyphs);
  // One scratch picture with its painter kept: beginning a painter costs more than the drawing.
  struct Scratch {
    QImage image{512, 128, QImage::Format_ARGB32_Premultiplied};
    QPainter painter{&image};
  };
  static Scratch* held = new Scratch;  // never destroyed, so the painter never outlives its picture
  const QImage& scratch = held->image;
  QPainter* painter = &held->painter;
  if (area.width() > scratch.width() || area.height() > scratch.height()) return false;
  painter->setCompositionMode(QPainter::CompositionMode_Source);
  painter->fillRect(QRect(QPoint(0, 0), area.size()), Qt::transparent);
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->setFont(font.font);
  painter->setPen(ToQColor(color));
  painter->drawText(QPoint(-area.left(), fm.ascent() - area.top()), text);
  // Only the pixels the glyphs set are kept: every pixel copied is blended.
  QRect ink;
  for (int y = 0; y < area.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
    for (int x = 0; x < area.width(); ++x) {
      if (qAlpha(row[x]) != 0) ink |= QRect(x, y, 1, 1);
    }
  }
  *offset = area.topLeft() + ink.topLeft();
  *image = ink.isEmpty() ? QImage() : scratch.copy(ink);
  return true;
}

namespace {

LOGFONT DefaultLogFont() {
  LOGFONT lf{};
  lf.lfHeight = -12;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = GB2312_CHARSET;
  std::strcpy(lf.lfFaceName, "宋体");
  return lf;
}

struct StockObjects {
  CPen blackPen{PS_SOLID, 0, RGB(0, 0, 0)};
  CPen whitePen{PS_SOLID, 0, RGB(255, 255, 255)};
  CPen nullPen{PS_NULL, 0, 0};
  CBrush whiteBrush{RGB(255, 255, 255)};
  CBrush blackBrush{RGB(0, 0, 0)};
  CBrush nullBrush;
  CFont systemFont;
  StockObjects() {
    nullBrush.m_nStyle = BS_NULL;
    LOGFONT lf = DefaultLogFont();
    systemFont.CreateFontIndirect(&lf);
  }
};

StockObjects& Stock() {
  static StockObjects s;
  return s;
}

// Which raster operation a ROP2 code is, and whether it paints a fixed colour instead of the pen's.
struct Rop {
  bool draws;
  QPainter::CompositionMode mode;
  int fixedColour;  // -1 the pen's, 0 black, 1 white
};

Rop RopOf(int rop2) {
  switch (rop2) {
    case R2_BLACK: return {true, QPainter::CompositionMode_Source, 0};
    case R2_WHITE: return {true, QPainter::CompositionMode_Source, 1};
    case R2_NOP: return {false, QPainter::CompositionMode_Source, -1};
    case R2_NOT: return {true, QPainter::RasterOp_NotDestination, -1};
    case R2_NOTCOPYPEN: return {true, QPainter::RasterOp_NotSource, -1};
    case R2_XORPEN: return {true, QPainter::RasterOp_SourceXorDestination, -1};
    case R2_NOTXORPEN: return {true, QPainter::RasterOp_NotSourceXorDestination, -1};
    case R2_MASKPEN: return {true, QPainter::RasterOp_SourceAndDestination, -1};
    case R2_MERGEPEN: return {true, QPainter::RasterOp_SourceOrDestination, -1};
    case R2_NOTMASKPEN: return {true, QPainter::RasterOp_NotSourceOrNotDestination, -1};
    case R2_NOTMERGEPEN: return {true, QPainter::RasterOp_NotSourceAndNotDestination, -1};
    case R2_MASKNOTPEN: return {true, QPainter::RasterOp_NotSourceAndDestination, -1};
    case R2_MASKPENNOT: return {true, QPainter::RasterOp_SourceAndNotDestination, -1};
    case R2_MERGENOTPEN: return {true, QPainter::RasterOp_NotSourceOrDestination, -1};
    case R2_MERGEPENNOT: return {true, QPainter::RasterOp_SourceOrNotDestination, -1};
    default: return {true, QPainter::CompositionMode_Source, -1};
  }
}

QColor RopColour(const Rop& rop, COLORREF c) {
  if (rop.fixedColour == 0) return Qt::black;
  if (rop.fixedColour == 1) return Qt::white;
  return ToQColor(c);
}



bool IsThin(const CPen& pen) { return pen.m_nWidth <= 1; }

QPen ToQPen(const CPen& pen, QColor colour) {
  if (pen.m_nStyle == PS_NULL) return QPen(Qt::NoPen);
  QPen q(colour);
  if (IsThin(pen)) {
    q.setWidth(0);
    q.setCapStyle(Qt::SquareCap);
    q.setJoinStyle(Qt::MiterJoin);
    switch (pen.m_nStyle) {
      case PS_DASH: q.setDashPattern({18, 6}); break;
      case PS_DOT: q.setDashPattern({3, 3}); break;
      case PS_DASHDOT: q.setDashPattern({9, 6, 3, 6}); break;
      default: break;
    }
  } else {
    q.setWidth(pen.m_nWidth);
    q.setCapStyle(Qt::RoundCap);
    q.setJoinStyle(Qt::RoundJoin);
  }
  return q;
}

QBrush ToQBrush(const CBrush& brush, QColor colour) {
  if (brush.m_nStyle == BS_NULL) return QBrush(Qt::NoBrush);
  if (brush.m_nStyle == BS_HATCHED) {
    static const Qt::BrushStyle kHatch[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                            Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return QBrush(colour, kHatch[brush.m_nHatch]);
  }
  return QBrush(colour);
}

QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }
CRect ToCRect(const QRect& r) { return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }

Qt::Alignment AlignOf(UINT format) {
  Qt::Alignment a = (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  if (format & DT_SINGLELINE) {
    a |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  } else {
    a |= Qt::AlignTop;
  }
  return a;
}

int QtTextFlags(UINT format) {
  int flags = static_cast<int>(AlignOf(format));
  if (format & DT_SINGLELINE) flags |= Qt::TextSingleLine;
  else if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  return flags;
}

int CountOf(LPCSTR s, int n) { return s == nullptr ? 0 : n < 0 ? static_cast<int>(std::strlen(s)) : n; }

// The rounded offset along one axis of the i-th of n steps of a one-pixel line over d pixels,
// halves away from zero.
int LineStep(int d, int i, int n) {
  const long long num = 2LL * d * i;
  const long long den = 2LL * n;
  return static_cast<int>(num >= 0 ? (num + n) / den : -((-num + n) / den));
}

// The last pixel a one-pixel line from a towards b draws; b itself is left out, as on Windows.
QPoint LastPixelBefore(QPoint a, QPoint b) {
  const int dx = b.x() - a.x(), dy = b.y() - a.y();
  const int n = std::max(std::abs(dx), std::abs(dy));
  return QPoint(a.x() + LineStep(dx, n - 1, n), a.y() + LineStep(dy, n - 1, n));
}

// An RGB32 surface's pixels inside a DC's clip, which opaque solid drawing writes directly: the
// raster engine spends far more on a short span than writing its pixels takes.
struct DirectPixels {
  // Rows at least this wide are filled by copying the rect's first row, which runs at memory speed.
  static constexpr int kCopiedRowWidth = 32;

  uint32_t* bits = nullptr;
  qsizetype stride = 0;  // pixels per row
  // The device pixels that may be written: left and top inclusive, right and bottom exclusive.
  int left = 0, top = 0, right = 0, bottom = 0;

  explicit operator bool() const { return bits != nullptr; }
  bool Inside(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  void Put(int x, int y, uint32_t pixel) const {
    if (Inside(x, y)) bits[y * stride + x] = pixel;
  }
  // The pixels from (x0, y0) to (x1, y1), both inclusive, that lie inside.
  void Fill(int x0, int y0, int x1, int y1, uint32_t pixel) const {
    x0 = std::max(x0, left);
    y0 = std::max(y0, top);
    x1 = std::min(x1, right - 1);
    y1 = std::min(y1, bottom - 1);
    if (x1 < x0 || y1 < y0) return;
    uint32_t* row = bits + y0 * stride + x0;
    const int width = x1 - x0 + 1;
    if (width == 1) {
      for (int y = y0; y <= y1; ++y, row += stride) *row = pixel;
      return;
    }
    std::fill_n(row, std::min(width, kCopiedRowWidth), pixel);
    if (width > kCopiedRowWidth) {
      // The row doubles from its filled start; the rows below are copies of it.
      for (int done = kCopiedRowWidth; done < width;) {
        const int more = std::min(done, width - done);
        std::memcpy(row + done, row, static_cast<size_t>(more) * sizeof *row);
        done += more;
      }
      const uint32_t* first = row;
      for (int y = y0 + 1; y <= y1; ++y) {
        row += stride;
        std::memcpy(row, first, static_cast<size_t>(width) * sizeof *row);
      }
      return;
    }
    for (int y = y0 + 1; y <= y1; ++y) {
      row += stride;
      std::fill_n(row, width, pixel);
    }
  }
  void Fill(QRect r, uint32_t pixel) const {
    if (!r.isEmpty()) Fill(r.left(), r.top(), r.right(), r.bottom(), pixel);
  }
  // Each pixel from (x0, y0) to (x1, y1) inside becomes op(pixel there, pen), its alpha kept opaque.
  template <class Op>
  void Combine(int x0, int y0, int x1, int y1, uint32_t pen, Op op) const {
    x0 = std::max(x0, left);
    y0 = std::max(y0, top);
    x1 = std::min(x1, right - 1);
    y1 = std::min(y1, bottom - 1);
    if (x1 < x0 || y1 < y0) return;
    uint32_t* row = bits + y0 * stride + x0;
    for (int y = y0; y <= y1; ++y, row += stride)
      for (int x = 0; x <= x1 - x0; ++x) row[x] = op(row[x], pen) | 0xFF000000u;
  }
  // A one-pixel line as Line draws it, its pixels combined with the pen by a ROP2 code's bitwise
  // rule; false for a code that is not one.
  bool CombineLine(QPoint a, QPoint b, uint32_t pen, int rop2) const {
    auto line = [&](auto op) {
      LineRuns(a, b, [&](int x0, int y0, int x1, int y1) { Combine(x0, y0, x1, y1, pen, op); });
      return true;
    };
    switch (rop2) {
      case R2_NOTMERGEPEN: return line([](uint32_t d, uint32_t p) { return ~(d | p); });
      case R2_MASKNOTPEN: return line([](uint32_t d, uint32_t p) { return d & ~p; });
      case R2_NOTCOPYPEN: return line([](uint32_t, uint32_t p) { return ~p; });
      case R2_MASKPENNOT: return line([](uint32_t d, uint32_t p) { return p & ~d; });
      case R2_NOT: return line([](uint32_t d, uint32_t) { return ~d; });
      case R2_XORPEN: return line([](uint32_t d, uint32_t p) { return d ^ p; });
      case R2_NOTMASKPEN: return line([](uint32_t d, uint32_t p) { return ~(d & p); });
      case R2_MASKPEN: return line([](uint32_t d, uint32_t p) { return d & p; });
      case R2_NOTXORPEN: return line([](uint32_t d, uint32_t p) { return ~(d ^ p); });
      case R2_MERGENOTPEN: return line([](uint32_t d, uint32_t p) { return d | ~p; });
      case R2_MERGEPENNOT: return line([](uint32_t d, uint32_t p) { return p | ~d; });
      case R2_MERGEPEN: return line([](uint32_t d, uint32_t p) { return d | p; });
      default: return false;
    }
  }
  // A one-pixel line from a towards b with b left out, as on Windows: a pixel per step along the
  // longer axis, the other coordinate rounded.
  void Line(QPoint a, QPoint b, uint32_t pixel) const {
    LineRuns(a, b, [&](int x0, int y0, int x1, int y1) { Fill(x0, y0, x1, y1, pixel); });
  }
  // The line's pixels as runs on one row or column, each handed to run(x0, y0, x1, y1) with
  // x0 <= x1 and y0 <= y1; single pixels where the runs would be shorter than two steps.
  template <class Run>
  static void LineRuns(QPoint a, QPoint b, Run&& run) {
    const int dx = b.x() - a.x(), dy = b.y() - a.y();
    if (dx == 0 && dy == 0) return;
    if (dx == 0) {
      if (dy > 0) run(a.x(), a.y(), a.x(), b.y() - 1);
      else run(a.x(), b.y() + 1, a.x(), a.y());
    } else if (dy == 0) {
      if (dx > 0) run(a.x(), a.y(), b.x() - 1, a.y());
      else run(b.x() + 1, a.y(), a.x(), a.y());
    } else {
      // The minor coordinate of step i is LineStep's rounding of d * i / n, floor((2|d|i + n) / 2n).
      const int adx = std::abs(dx), ady = std::abs(dy);
      const int n = std::max(adx, ady);
      const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
      const bool steep = ady >= adx;
      const int minor = steep ? adx : ady;
      if (n >= 2 * minor) {
        // The steps of one minor coordinate m make a run, from the first step whose rounding
        // reaches m to the one before it reaches m + 1.
        int64_t start = 0;
        for (int64_t m = 0; start < n; ++m) {
          const int64_t next = std::min<int64_t>(n, (2 * n * (m + 1) - n + 2 * minor - 1) / (2 * minor));
          const int from = static_cast<int>(start), to = static_cast<int>(next - 1), at = static_cast<int>(m);
          if (steep) {
            const int x = a.x() + sx * at, y0 = a.y() + sy * from, y1 = a.y() + sy * to;
            run(x, std::min(y0, y1), x, std::max(y0, y1));
          } else {
            const int y = a.y() + sy * at, x0 = a.x() + sx * from, x1 = a.x() + sx * to;
            run(std::min(x0, x1), y, std::max(x0, x1), y);
          }
          start = next;
        }
        return;
      }
      int64_t ex = n, ey = n;
      int ox = 0, oy = 0;
      for (int i = 0; i < n; ++i) {
        const int x = a.x() + sx * ox, y = a.y() + sy * oy;
        run(x, y, x, y);
        ex += 2 * adx;
        ey += 2 * ady;
        if (ex >= 2LL * n) ex -= 2LL * n, ++ox;
        if (ey >= 2LL * n) ey -= 2LL * n, ++oy;
      }
    }
  }
};

uint32_t PixelOf(QColor c) { return c.rgb() | 0xFF000000u; }

// The pixels of source from its point from into the device rectangle to, where both lie inside the
// source and the writable pixels; a part of from outside the source moves to with it, as the
// painter's image drawing does.
void CopyPixels(const QImage& source, QPoint from, QRect to, const DirectPixels& d) {
  int sx = from.x(), sy = from.y(), dx = to.left(), dy = to.top(), w = to.width(), h = to.height();
  const auto clampStart = [](int& s, int& t, int& n, int low) {
    if (s < low) {
      t += low - s;
      n -= low - s;
      s = low;
    }
  };
  clampStart(sx, dx, w, 0);
  clampStart(sy, dy, h, 0);
  clampStart(dx, sx, w, d.left);
  clampStart(dy, sy, h, d.top);
  w = std::min({w, source.width() - sx, d.right - dx});
  h = std::min({h, source.height() - sy, d.bottom - dy});
  if (w <= 0 || h <= 0) return;
  for (int row = 0; row < h; ++row) {
    const auto* in = reinterpret_cast<const uint32_t*>(source.constScanLine(sy + row)) + sx;
    std::memcpy(d.bits + (dy + row) * d.stride + dx, in, static_cast<size_t>(w) * sizeof(uint32_t));
  }
}

}  // namespace

// Sets a surface's painter up for one DC's drawing.
struct DCPainter {
  // Null when the DC has no surface; otherwise the painter with this DC's clip and font applied.
  // keepStroke: the caller draws lines only, so the pen settings of the last line may still hold.
  static QPainter* Begin(const CDC& dc, unsigned long generation, bool keepStroke = false) {
    if (!dc.m_surface) return nullptr;
    QPainter& p = dc.m_surface->Painter();
    if (!keepStroke) dc.m_surface->strokeValid = false;
    if (dc.m_surface->stateOwner != &dc || dc.m_surface->stateGeneration != generation) {
      QRect clip;
      bool clipped = false;
      if (dc.m_hasSystemClip) {
        clip = ToQRect(dc.m_systemClip);
        clipped = true;
      }
      if (dc.m_state.hasClip) {
        clip = clipped ? clip.intersected(ToQRect(dc.m_state.clip)) : ToQRect(dc.m_state.clip);
        clipped = true;
      }
      DrawSurface& surface = *dc.m_surface;
      if (!surface.clipKnown || surface.clipped != clipped || (clipped && surface.clip != clip)) {
        if (clipped) p.setClipRect(clip);
        else p.setClipping(false);
        surface.clipKnown = true;
        surface.clipped = clipped;
        surface.clip = clip;
      }
      const CachedFont& font = FontFor(dc.DeviceFont());
      if (surface.fontSerial != font.serial) {
        p.setFont(font.font);
        surface.fontSerial = font.serial;
      }
      dc.m_surface->stateOwner = &dc;
      dc.m_surface->stateGeneration = generation;
    }
    return &p;
  }

  // The DC's pixels for direct writing; empty when the DC has no RGB32 surface or its clip is empty.
  static DirectPixels Direct(const CDC& dc) {
    DirectPixels d;
    if (!dc.m_surface || dc.m_surface->image.format() != QImage::Format_RGB32) return d;
    QImage& image = dc.m_surface->image;
    QRect bounds = image.rect();
    if (dc.m_hasSystemClip) bounds &= ToQRect(dc.m_systemClip);
    if (dc.m_state.hasClip) bounds &= ToQRect(dc.m_state.clip);
    if (bounds.isEmpty()) return d;
    d.left = bounds.left();
    d.top = bounds.top();
    d.right = bounds.right() + 1;
    d.bottom = bounds.bottom() + 1;
    // The painter detached the image when it began and writes its buffer even if the image was
    // copied since; so do these writes, which must not detach it from the painter.
    dc.m_surface->Painter();
    d.bits = reinterpret_cast<uint32_t*>(const_cast<uchar*>(image.constBits()));
    d.stride = image.bytesPerLine() / 4;
    return d;
  }

  static QPolygon DevicePolygon(const CDC& dc, const POINT* points, int count) {
    QPolygon poly;
    poly.reserve(count);
    for (int i = 0; i < count; ++i) {
      CPoint d = dc.ToDevice(points[i].x, points[i].y);
      poly << QPoint(d.x, d.y);
    }
    return poly;
  }
};

namespace {
unsigned long g_generation = 1;
}  // namespace

unsigned long NextGeneration() { return ++g_generation; }

#define DC_PAINTER() DCPainter::Begin(*this, m_generation)
#define DC_LINE_PAINTER() DCPainter::Begin(*this, m_generation, true)

CDC::CDC() {
  StockObjects& s = Stock();
  m_state.pen = s.blackPen;
  m_state.pPenObj = &s.blackPen;
  m_state.brush = s.whiteBrush;
  m_state.pBrushObj = &s.whiteBrush;
  m_state.font = s.systemFont;
  m_state.pFontObj = &s.systemFont;
  m_generation = NextGeneration();
}

namespace {

// The saved-state stacks of DCs gone, kept for the next ones: a paint makes a DC for each piece it
// paints, and each would otherwise allocate its stack again at its first SaveDC.
constexpr size_t kSpareStateStacks = 8;

std::vector<std::vector<DCState>>& SpareStateStacks() {
  thread_local std::vector<std::vector<DCState>> spare = [] {
    std::vector<std::vector<DCState>> v;
    v.reserve(kSpareStateStacks);
    return v;
  }();
  return spare;
}

}  // namespace

CDC::~CDC() {
  if (m_surface && m_surface->stateOwner == this) m_surface->stateOwner = nullptr;
  std::vector<std::vector<DCState>>& spare = SpareStateStacks();
  if (m_saved.capacity() != 0 && spare.size() < kSpareStateStacks) {
    m_saved.clear();
    spare.push_back(std::move(m_saved));
  }
}

void CDC::AttachSurface(std::shared_ptr<DrawSurface> surface, const CRect* systemClip) {
  if (m_surface && m_surface->stateOwner == this) m_surface->stateOwner = nullptr;
  m_surface = std::move(surface);
  m_hasSystemClip = systemClip != nullptr;
  if (systemClip) m_systemClip = *systemClip;
  m_generation = NextGeneration();
}

void CDC::Drew(const CRect& device, int reach) {
  if (!m_surface) return;
  CRect r(device);
  r.NormalizeRect();
  r.InflateRect(reach + 2, reach + 2);
  if (m_drawn.IsRectEmpty()) m_drawn = r;
  else m_drawn.UnionRect(&m_drawn, &r);
}

BOOL CDC::CreateCompatibleDC(CDC*) {
  m_ownBitmap = std::make_unique<CBitmap>();
  m_ownBitmap->CreateCompatibleBitmap(nullptr, 1, 1);
  m_pBitmapObj = m_ownBitmap.get();
  AttachSurface(m_ownBitmap->m_surface, nullptr);
  return TRUE;
}

BOOL CDC::DeleteDC() {
  if (!m_surface) return FALSE;
  AttachSurface(nullptr, nullptr);
  m_pBitmapObj = nullptr;
  m_ownBitmap.reset();
  return TRUE;
}

CPen* CDC::SelectObject(CPen* pPen) {
  if (pPen == nullptr) return nullptr;
  CPen* old = m_state.pPenObj;
  m_state.pen = *pPen;
  m_state.pPenObj = pPen;
  return old;
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
  if (pBrush == nullptr) return nullptr;
  CBrush* old = m_state.pBrushObj;
  m_state.brush = *pBrush;
  m_state.pBrushObj = pBrush;
  return old;
}

CFont* CDC::SelectObject(CFont* pFont) {
  if (pFont == nullptr) return nullptr;
  CFont* old = m_state.pFontObj;
  m_state.font = *pFont;
  m_state.pFontObj = pFont;
  m_generation = NextGeneration();
  return old;
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
  if (pBitmap == nullptr || !pBitmap->m_surface || !m_pBitmapObj) return nullptr;
  CBitmap* old = m_pBitmapObj;
  m_pBitmapObj = pBitmap;
  AttachSurface(pBitmap->m_surface, nullptr);
  return old;
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
  StockObjects& s = Stock();
  switch (nIndex) {
    case WHITE_BRUSH: return SelectObject(&s.whiteBrush);
    case BLACK_BRUSH: return SelectObject(&s.blackBrush);
    case NULL_BRUSH: return SelectObject(&s.nullBrush);
    case WHITE_PEN: return SelectObject(&s.whitePen);
    case BLACK_PEN: return SelectObject(&s.blackPen);
    case NULL_PEN: return SelectObject(&s.nullPen);
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: return SelectObject(&s.systemFont);
    default: return nullptr;
  }
}

COLORREF CDC::SetTextColor(COLORREF crColor) {
  COLORREF old = m_state.textColor;
  m_state.textColor = crColor;
  return old;
}

COLORREF CDC::SetBkColor(COLORREF crColor) {
  COLORREF old = m_state.bkColor;
  m_state.bkColor = crColor;
  return old;
}

int CDC::SetBkMode(int nBkMode) {
  int old = m_state.bkMode;
  if (nBkMode == TRANSPARENT || nBkMode == OPAQUE) m_state.bkMode = nBkMode;
  return old;
}

int CDC::SetROP2(int nDrawMode) {
  int old = m_state.rop2;
  if (nDrawMode >= R2_BLACK && nDrawMode <= R2_WHITE) m_state.rop2 = nDrawMode;
  return old;
}

CPoint CDC::MoveTo(int x, int y) {
  CPoint old = m_state.pos;
  m_state.pos = CPoint(x, y);
  return old;
}

namespace {

// pen: the DC's pen with its width in pixels.
void PrepareStroke(QPainter& p, DrawSurface& surface, const DCState& s, const CPen& pen, const Rop& rop) {
  DrawSurface::StrokeKey key{pen.m_nStyle, pen.m_nWidth, pen.m_crColor, s.rop2, s.bkMode, s.bkColor};
  if (surface.strokeValid && surface.stroke == key) return;
  surface.stroke = key;
  surface.strokeValid = true;
  p.setCompositionMode(rop.mode);
  if (!surface.penMade || !(surface.penKey == key)) {
    surface.pen = ToQPen(pen, RopColour(rop, pen.m_crColor));
    surface.penKey = key;
    surface.penMade = true;
  }
  p.setPen(surface.pen);
  p.setBrush(Qt::NoBrush);
  p.setBackgroundMode(s.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
  const QColor background = ToQColor(s.bkColor);
  if (p.background().style() != Qt::SolidPattern || p.background().color() != background) p.setBackground(background);
}

// Thin solid opaque lines are written to the surface's pixels, not stroked by the painter. A thin
// inside-frame pen (the tables' frames) is a solid cosmetic pen to the painter: along a row or a
// column (straight) its stroke has the pixels written here, a slope it steps its own way.
bool WritesDirectly(const CPen& pen, const Rop& rop, bool straight = false) {
  return IsThin(pen) && (pen.m_nStyle == PS_SOLID || (straight && pen.m_nStyle == PS_INSIDEFRAME)) &&
         rop.mode == QPainter::CompositionMode_Source;
}

void StrokeSegment(QPainter& p, const CPen& pen, QPoint a, QPoint b) {
  if (a == b) return;
  if (IsThin(pen)) p.drawLine(a, LastPixelBefore(a, b));
  else p.drawLine(a, b);
}

}  // namespace

BOOL CDC::LineTo(int x, int y) {
  CPoint from = m_state.pos;
  m_state.pos = CPoint(x, y);
  // Lines written straight into the pixels leave the painter's settings for the next call using it.
  if (!m_surface) return FALSE;
  Rop rop = RopOf(m_state.rop2);
  if (!rop.draws || m_state.pen.m_nStyle == PS_NULL) return TRUE;
  CPen pen = DevicePen();
  CPoint a = ToDevice(from.x, from.y);
  CPoint b = ToDevice(x, y);
  Drew(CRect(a.x, a.y, b.x, b.y), pen.m_nWidth);
  if (WritesDirectly(pen, rop, a.x == b.x || a.y == b.y)) {
    if (const DirectPixels d = DCPainter::Direct(*this)) d.Line(QPoint(a.x, a.y), QPoint(b.x, b.y), PixelOf(RopColour(rop, pen.m_crColor)));
    return TRUE;
  }
  // A thin solid line under a raster operation (the cross-hair's XOR) combines the pixels of the
  // copied line: the raster engine's set-up costs far more than the pixels, and its stroker steps
  // diagonals otherwise.
  if (IsThin(pen) && pen.m_nStyle == PS_SOLID && m_surface->image.format() == QImage::Format_RGB32) {
    const DirectPixels d = DCPainter::Direct(*this);
    if (!d || d.CombineLine(QPoint(a.x, a.y), QPoint(b.x, b.y), PixelOf(ToQColor(pen.m_crColor)), m_state.rop2)) return TRUE;
  }
  QPainter* p = DC_LINE_PAINTER();
  PrepareStroke(*p, *m_surface, m_state, pen, rop);
  StrokeSegment(*p, pen, QPoint(a.x, a.y), QPoint(b.x, b.y));
  return TRUE;
}

BOOL CDC::Polyline(const POINT* lpPoints, int nCount) {
  if (lpPoints == nullptr || nCount < 2) return FALSE;
  if (!m_surface) return FALSE;
  Rop rop = RopOf(m_state.rop2);
  if (!rop.draws || m_state.pen.m_nStyle == PS_NULL) return TRUE;
  CPen pen = DevicePen();
  if (WritesDirectly(pen, rop)) {
    // Each segment keeps the end rule; the next one starts on the pixel it left out.
    const DirectPixels d = DCPainter::Direct(*this);
    const uint32_t pixel = PixelOf(RopColour(rop, pen.m_crColor));
    // Unscaled, a point only moves by the origins.
    const bool scaled = IsScaled();
    const CPoint shift(m_state.viewportOrg.x - m_state.windowOrg.x, m_state.viewportOrg.y - m_state.windowOrg.y);
    auto device = [&](const POINT& p) { return scaled ? ToDevice(p.x, p.y) : CPoint(p.x + shift.x, p.y + shift.y); };
    CPoint a = device(lpPoints[0]);
    // The box of the points, kept in locals so the loop holds it in registers.
    int left = a.x, top = a.y, right = a.x, bottom = a.y;
    // Segments up and down one column are one span: every row their points before the last
    // reach, and those towards the last point, which is left out.
    bool inColumn = false;
    int columnLow = 0, columnHigh = 0, columnEnd = 0;
    // One colour throughout, so only the union of the pixels counts: runs on one column that meet
    // are joined and filled once.
    bool pending = false;
    int pendingX = 0, pendingLow = 0, pendingHigh = 0;
    auto flushPending = [&]() {
      if (pending) d.Fill(pendingX, pendingLow, pendingX, pendingHigh, pixel);
      pending = false;
    };
    auto run = [&](int x0, int y0, int x1, int y1) {
      if (x0 == x1 && pending && x0 == pendingX && y0 <= pendingHigh + 1 && y1 + 1 >= pendingLow) {
        pendingLow = std::min(pendingLow, y0);
        pendingHigh = std::max(pendingHigh, y1);
        return;
      }
      flushPending();
      if (x0 != x1) {
        d.Fill(x0, y0, x1, y1, pixel);
        return;
      }
      pending = true;
      pendingX = x0;
      pendingLow = y0;
      pendingHigh = y1;
    };
    auto flushColumn = [&]() {
      if (!inColumn || !d) return;
      const int lo = columnEnd < columnLow ? columnEnd + 1 : columnLow;
      const int hi = columnEnd > columnHigh ? columnEnd - 1 : columnHigh;
      run(a.x, lo, a.x, hi);
    };
    for (int i = 1; i < nCount; ++i) {
      const CPoint b = device(lpPoints[i]);
      if (b == a) continue;
      left = std::min<int>(left, b.x);
      right = std::max<int>(right, b.x);
      top = std::min<int>(top, b.y);
      bottom = std::max<int>(bottom, b.y);
      if (b.x == a.x) {
        columnLow = inColumn ? std::min(columnLow, a.y) : a.y;
        columnHigh = inColumn ? std::max(columnHigh, a.y) : a.y;
        columnEnd = b.y;
        inColumn = true;
      } else {
        flushColumn();
        inColumn = false;
        if (d) DirectPixels::LineRuns(QPoint(a.x, a.y), QPoint(b.x, b.y), run);
      }
      a = b;
    }
    flushColumn();
    if (d) flushPending();
    Drew(CRect(left, top, right, bottom), pen.m_nWidth);
    return TRUE;
  }
  QPainter* p = DC_LINE_PAINTER();
  PrepareStroke(*p, *m_surface, m_state, pen, rop);
  Drew(ToCRect(DCPainter::DevicePolygon(*this, lpPoints, nCount).boundingRect()), pen.m_nWidth);
  if (IsThin(pen) && rop.mode == QPainter::CompositionMode_Source) {
    // Opaque thin segments may overlap at the joints; each one keeps the end rule exact, and
    // all go to the painter in one call.
    thread_local std::vector<QLine> segments;
    segments.clear();
    CPoint a = ToDevice(lpPoints[0].x, lpPoints[0].y);
    for (int i = 1; i < nCount; ++i) {
      CPoint b = ToDevice(lpPoints[i].x, lpPoints[i].y);
      const QPoint qa(a.x, a.y), qb(b.x, b.y);
      if (qa != qb) segments.emplace_back(qa, LastPixelBefore(qa, qb));
      a = b;
    }
    p->drawLines(segments.data(), static_cast<int>(segments.size()));
    return TRUE;
  }
  QPolygon poly = DCPainter::DevicePolygon(*this, lpPoints, nCount);
  if (IsThin(pen)) poly.back() = LastPixelBefore(poly[nCount - 2], poly.back());
  p->drawPolyline(poly);
  return TRUE;
}

BOOL CDC::PolyPolyline(const POINT* lpPoints, const DWORD* lpCounts, int nRuns) {
  if (lpPoints == nullptr || lpCounts == nullptr || nRuns < 0) return FALSE;
  size_t at = 0;
  for (int i = 0; i < nRuns; ++i) {
    const int n = static_cast<int>(lpCounts[i]);
    if (n < 2 || !Polyline(lpPoints + at, n)) return FALSE;
    at += lpCounts[i];
  }
  return TRUE;
}

BOOL CDC::Polygon(const POINT* lpPoints, int nCount) {
  if (lpPoints == nullptr || nCount < 2) return FALSE;
  QPainter* p = DC_PAINTER();
  if (!p) return FALSE;
  Rop rop = RopOf(m_state.rop2);
  if (!rop.draws) return TRUE;
  PrepareStroke(*p, *m_surface, m_state, DevicePen(), rop);
  p->setBrush(ToQBrush(m_state.brush, RopColour(rop, m_state.brush.m_crColor)));
  p->setBrushOrigin(m_state.brushOrg.x, m_state.brushOrg.y);
  m_surface->strokeValid = false;
  const QPolygon polygon = DCPainter::DevicePolygon(*this, lpPoints, nCount);
  Drew(ToCRect(polygon.boundingRect()), m_state.pen.m_nWidth);
  p->drawPolygon(polygon, Qt::OddEvenFill);
  return TRUE;
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) {
  // Rectangles written straight into the pixels leave the painter's settings for the next call using it.
  if (!m_surface) return FALSE;
  Rop rop = RopOf(m_state.rop2);
  if (!rop.draws) return TRUE;
  CRect r = ToDevice(CRect(x1, y1, x2, y2));
  if (r.IsRectEmpty()) return TRUE;
  CPen pen = DevicePen();
  Drew(r, pen.m_nWidth);
  // No inside, or an inside of the border's own colour: the border strips and the inside touch
  // every pixel once, as one fill does.
  const bool sameInside = m_state.brush.m_nStyle == BS_SOLID && m_state.brush.m_crColor == pen.m_crColor;
  if (WritesDirectly(pen, rop, true) && (m_state.brush.m_nStyle == BS_SOLID || m_state.brush.m_nStyle == BS_NULL)) {
    // A chart's volume sticks are a thousand small rectangles: their pixels are written as the
    // painter's fills would write them.
    if (const DirectPixels d = DCPainter::Direct(*this)) {
      const uint32_t edge = PixelOf(RopColour(rop, pen.m_crColor));
      if (r.Width() <= 2 || r.Height() <= 2 || sameInside) {
        d.Fill(ToQRect(r), edge);
        return TRUE;
      }
      if (m_state.brush.m_nStyle == BS_SOLID)
        d.Fill(QRect(r.left + 1, r.top + 1, r.Width() - 2, r.Height() - 2), PixelOf(RopColour(rop, m_state.brush.m_crColor)));
      d.Fill(QRect(r.left, r.top, r.Width(), 1), edge);
      d.Fill(QRect(r.left, r.bottom - 1, r.Width(), 1), edge);
      d.Fill(QRect(r.left, r.top + 1, 1, r.Height() - 2), edge);
      d.Fill(QRect(r.right - 1, r.top + 1, 1, r.Height() - 2), edge);
      return TRUE;
    }
  }
  QPainter* p = DC_PAINTER();
  PrepareStroke(*p, *m_surface, m_state, pen, rop);
  if (IsThin(pen) && pen.m_nStyle == PS_SOLID) {
    if (r.Width() <= 2 || r.Height() <= 2 || sameInside) {
      p->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), RopColour(rop, pen.m_crColor));
      return TRUE;
    }
  }
  QBrush brush = ToQBrush(m_state.brush, RopColour(rop, m_state.brush.m_crColor));
  p->setBrushOrigin(m_state.brushOrg.x, m_state.brushOrg.y);
  if (pen.m_nStyle == PS_NULL) {
    // Without a pen Windows fills one pixel less to the right and at the bottom.
    if (brush.style() != Qt::NoBrush) p->fillRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1), brush);
    return TRUE;
  }
  if (IsThin(pen) && pen.m_nStyle == PS_SOLID) {
    QColor c = RopColour(rop, pen.m_crColor);
    if (brush.style() != Qt::NoBrush) {
      p->fillRect(QRect(r.left + 1, r.top + 1, r.Width() - 2, r.Height() - 2), brush);
    }
    // Four disjoint strips, so raster operations touch every border pixel once.
    p->fillRect(QRect(r.left, r.top, r.Width(), 1), c);
    if (r.Height() > 1) p->fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), c);
    if (r.Height() > 2) {
      p->fillRect(QRect(r.left, r.top + 1, 1, r.Height() - 2), c);
      if (r.Width() > 1) p->fillRect(QRect(r.right - 1, r.top + 1, 1, r.Height() - 2), c);
    }
    return TRUE;
  }
  p->setBrush(brush);
  m_surface->strokeValid = false;
  p->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
  return TRUE;
}

BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) {
  QPainter* p = DC_PAINTER();
  if (!p) return FALSE;
  Rop rop = RopOf(m_state.rop2);
  if (!rop.draws) return TRUE;
  CRect r = ToDevice(CRect(x1, y1, x2, y2));
  if (r.IsRectEmpty()) return TRUE;
  Drew(r, DevicePen().m_nWidth);
  PrepareStroke(*p, *m_surface, m_state, DevicePen(), rop);
  p->setBrush(ToQBrush(m_state.brush, RopColour(rop, m_state.brush.m_crColor)));
  p->setBrushOrigin(m_state.brushOrg.x, m_state.brushOrg.y);
  m_surface->strokeValid = false;
  p->drawEllipse(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
  return TRUE;
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  SetBkColor(clr);
  // Written straight into the pixels: the painter's settings are left for the next call using it.
  if (!m_surface || lpRect == nullptr) return;
  CRect device = ToDevice(*lpRect);
  device.NormalizeRect();
  Drew(device);
  if (const DirectPixels d = DCPainter::Direct(*this)) d.Fill(ToQRect(device), PixelOf(ToQColor(clr)));
}

void CDC::FillSolidRects(const RECT* lpRects, int nCount, COLORREF clr) {
  SetBkColor(clr);
  if (!m_surface || lpRects == nullptr || nCount <= 0) return;
  const DirectPixels d = DCPainter::Direct(*this);
  const uint32_t pixel = PixelOf(ToQColor(clr));
  CRect reach;
  for (int i = 0; i < nCount; ++i) {
    CRect device = ToDevice(lpRects[i]);
    device.NormalizeRect();
    if (d) d.Fill(ToQRect(device), pixel);
    reach.UnionRect(&reach, &device);
  }
  Drew(reach);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  CRect r(x, y, x + cx, y + cy);
  FillSolidRect(&r, clr);
}

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
  QPainter* p = DC_PAINTER();
  if (!p || lpRect == nullptr || pBrush == nullptr) return;
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->setBackgroundMode(m_state.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
  p->setBackground(ToQColor(m_state.bkColor));
  p->setBrushOrigin(m_state.brushOrg.x, m_state.brushOrg.y);
  const CRect device = ToDevice(*lpRect);
  Drew(device);
  p->fillRect(ToQRect(device), ToQBrush(*pBrush, ToQColor(pBrush->m_crColor)));
}

void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush) {
  QPainter* p = DC_PAINTER();
  if (!p || lpRect == nullptr || pBrush == nullptr) return;
  CRect r = ToDevice(*lpRect);
  if (r.IsRectEmpty()) return;
  Drew(r);
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->setBrushOrigin(m_state.brushOrg.x, m_state.brushOrg.y);
  QBrush b = ToQBrush(*pBrush, ToQColor(pBrush->m_crColor));
  p->fillRect(QRect(r.left, r.top, r.Width(), 1), b);
  p->fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), b);
  p->fillRect(QRect(r.left, r.top, 1, r.Height()), b);
  p->fillRect(QRect(r.right - 1, r.top, 1, r.Height()), b);
}

void CDC::DrawFocusRect(LPCRECT lpRect) {
  QPainter* p = DC_PAINTER();
  if (!p || lpRect == nullptr) return;
  CRect r = ToDevice(*lpRect);
  if (r.IsRectEmpty()) return;
  Drew(r);
  p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  // Every other pixel of the border, each visited once, so a second call restores the pixels.
  auto dot = [&](int x, int y) {
    if (((x + y) & 1) == 0) p->fillRect(QRect(x, y, 1, 1), Qt::white);
  };
  for (int x = r.left; x < r.right; ++x) {
    dot(x, r.top);
    if (r.Height() > 1) dot(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    dot(r.left, y);
    if (r.Width() > 1) dot(r.right - 1, y);
  }
}

COLORREF CDC::SetPixel(int lx, int ly, COLORREF crColor) {
  const CPoint d = ToDevice(lx, ly);
  if (!m_surface || !m_surface->image.rect().contains(d.x, d.y)) return CLR_INVALID;
  Drew(CRect(d.x, d.y, d.x + 1, d.y + 1));
  if (const DirectPixels pixels = DCPainter::Direct(*this)) pixels.Put(d.x, d.y, PixelOf(ToQColor(crColor)));
  return crColor;
}

void CDC::SetPixels(const POINT* lpPoints, int nCount, COLORREF crColor) {
  if (!m_surface || lpPoints == nullptr || nCount <= 0) return;
  // The image's bounds compared in line: a dotted grid line is hundreds of points.
  const int width = m_surface->image.width(), height = m_surface->image.height();
  const DirectPixels pixels = DCPainter::Direct(*this);
  const uint32_t pixel = PixelOf(ToQColor(crColor));
  CRect reach;
  bool any = false;
  for (int i = 0; i < nCount; ++i) {
    const CPoint d = ToDevice(lpPoints[i].x, lpPoints[i].y);
    if (d.x < 0 || d.x >= width || d.y < 0 || d.y >= height) continue;
    if (!any) reach = CRect(d.x, d.y, d.x + 1, d.y + 1);
    reach.left = std::min<LONG>(reach.left, d.x);
    reach.top = std::min<LONG>(reach.top, d.y);
    reach.right = std::max<LONG>(reach.right, d.x + 1);
    reach.bottom = std::max<LONG>(reach.bottom, d.y + 1);
    any = true;
    if (pixels) pixels.Put(d.x, d.y, pixel);
  }
  if (any) Drew(reach);
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) {
  if (hIcon == nullptr || hIcon->pixmap.isNull()) return FALSE;
  QPainter* p = DC_PAINTER();
  if (!p) return FALSE;
  const CPoint d = ToDevice(x, y);
  Drew(CRect(d.x, d.y, d.x + hIcon->pixmap.width(), d.y + hIcon->pixmap.height()));
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->drawPixmap(d.x, d.y, hIcon->pixmap);
  return TRUE;
}

COLORREF CDC::GetPixel(int lx, int ly) const {
  CPoint d = ToDevice(lx, ly);
  int x = d.x;
  int y = d.y;
  if (!m_surface || !m_surface->image.rect().contains(x, y)) return CLR_INVALID;
  QRgb v = m_surface->image.pixel(x, y);
  return RGB(qRed(v), qGreen(v), qBlue(v));
}

CSize CDC::GetTextExtent(LPCSTR lpszString, int nCount) const {
  const CachedFont& cached = FontFor(DeviceFont());
  const int length = CountOf(lpszString, nCount);
  int width = 0;
  if (!Pictured(cached.font) || !ComposedWidth(cached, lpszString, length, &width))
    width = LineWidth(cached, lpszString, length);
  return CSize(LogicalLength(width, false), LogicalLength(cached.height, true));
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const {
  if (lpMetrics == nullptr) return FALSE;
  const CachedFont& cached = FontFor(DeviceFont());
  const QFont& font = cached.font;
  auto v = [this](int n) { return LogicalLength(n, true); };
  auto h = [this](int n) { return LogicalLength(n, false); };
  lpMetrics->tmHeight = v(cached.height);
  lpMetrics->tmAscent = v(cached.ascent);
  lpMetrics->tmDescent = v(cached.descent);
  lpMetrics->tmInternalLeading = v(cached.height - font.pixelSize() > 0 ? cached.height - font.pixelSize() : 0);
  lpMetrics->tmExternalLeading = v(cached.leading > 0 ? cached.leading : 0);
  lpMetrics->tmAveCharWidth = h(cached.averageCharWidth);
  lpMetrics->tmMaxCharWidth = h(cached.maxWidth);
  lpMetrics->tmWeight = m_state.font.m_logFont.lfWeight;
  return TRUE;
}

BOOL CDC::TextOut(int x, int y, LPCSTR lpszString, int nCount) {
  return ExtTextOut(x, y, 0, nullptr, lpszString, static_cast<UINT>(CountOf(lpszString, nCount)), nullptr);
}

namespace {

// Narrows the clip for one call; the DC's own clip comes back with its next drawing call.
void ClipOnce(QPainter* p, DrawSurface* surface, const QRect& r) {
  QRect current = p->hasClipping() ? p->clipBoundingRect().toAlignedRect() : surface->image.rect();
  p->setClipRect(current.intersected(r));
  surface->stateOwner = nullptr;
  surface->clipKnown = false;
}

}  // namespace

BOOL CDC::ExtTextOut(int lx, int ly, UINT nOptions, LPCRECT lpLogRect, LPCSTR lpszString, UINT nCount, const int*) {
  if (!m_surface) return FALSE;
  CPoint d = ToDevice(lx, ly);
  int x = d.x;
  int y = d.y;
  CRect deviceRect;
  if (lpLogRect) deviceRect = ToDevice(*lpLogRect);
  LPCRECT lpRect = lpLogRect ? &deviceRect : nullptr;
  const CachedFont& cached = FontFor(DeviceFont());
  const QFontMetrics& fm = cached.metrics;
  // A line of glyphs put side by side goes straight into the pixels, sparing a picture of it.
  ComposedLine composed;
  const DirectPixels direct = Pictured(cached.font) ? DCPainter::Direct(*this) : DirectPixels();
  const bool put = direct && ComposeLine(cached, m_state.textColor, lpszString, static_cast<int>(nCount), &composed) &&
                   composed.opaque;
  const TextPicture* picture = put ? nullptr : PictureOf(cached, m_state.textColor, lpszString, static_cast<int>(nCount));
  const bool straight = put || (direct && picture != nullptr && picture->opaque);
  // A line put straight in, its background filled straight in too, leaves the painter's settings alone.
  const bool fillsRect = (nOptions & ETO_OPAQUE) && lpRect;
  const QRect inside(direct.left, direct.top, direct.right - direct.left, direct.bottom - direct.top);
  const uint32_t background = PixelOf(ToQColor(m_state.bkColor));
  QPainter* p = straight ? nullptr : DC_PAINTER();
  if (p) p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (fillsRect && p) p->fillRect(ToQRect(*lpRect), ToQColor(m_state.bkColor));
  if (fillsRect && !p) direct.Fill(ToQRect(*lpRect) & inside, background);
  QString text;
  if (!put && picture == nullptr) {
    text = GbkToQString(lpszString, static_cast<int>(nCount));
    if (text.isEmpty()) return TRUE;
  }
  QRect box(x, y, put ? composed.width : picture ? picture->width : fm.horizontalAdvance(text), cached.height);
  Drew(ToCRect(lpRect ? box.united(ToQRect(*lpRect)) : box), cached.height);
  const bool clipped = (nOptions & ETO_CLIPPED) && lpRect && !ToQRect(*lpRect).contains(box);
  if (clipped && !straight) ClipOnce(p, m_surface.get(), ToQRect(*lpRect));
  QRect clip = inside;
  if (clipped) clip &= ToQRect(*lpRect);
  if (m_state.bkMode == OPAQUE && !(nOptions & ETO_OPAQUE)) {
    if (p) p->fillRect(box, ToQColor(m_state.bkColor));
    else direct.Fill(box & clip, background);
  }
  if (straight) {
    if (put) PutComposedLine(composed, x, y, clip, direct.bits, direct.stride);
    else PutInk(picture->image, x + picture->offset.x(), y + picture->offset.y(), clip, direct.bits, direct.stride);
    return TRUE;
  }
  if (picture) {
    if (!picture->image.isNull()) p->drawImage(QPoint(x + picture->offset.x(), y + picture->offset.y()), picture->image);
    return TRUE;
  }
  // The background was filled above as the mode asks; the painter's own mode, which a dotted
  // line may have left opaque, must not fill it again.
  p->setBackgroundMode(Qt::TransparentMode);
  p->setPen(ToQColor(m_state.textColor));
  p->drawText(QPoint(x, y + cached.ascent), text);
  return TRUE;
}

int CDC::DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
  if (lpRect == nullptr) return 0;
  const int length = CountOf(lpszString, nCount);
  const CachedFont& cached = FontFor(DeviceFont());
  const QFontMetrics& fm = cached.metrics;
  QRect box = ToQRect(ToDevice(*lpRect));
  int flags = QtTextFlags(nFormat);
  // A GBK trail byte is never a line feed, so the bytes tell a single line.
  bool single = (nFormat & DT_SINGLELINE) ||
                ((length == 0 || std::memchr(lpszString, '\n', static_cast<size_t>(length)) == nullptr) && !(nFormat & DT_WORDBREAK));
  // A line of glyphs put side by side, written straight into the pixels, or a picture of the line
  // spares the conversion, the measuring and the shaping.
  const bool drawn = single && !(nFormat & DT_CALCRECT);
  ComposedLine composed;
  const DirectPixels direct = drawn && Pictured(cached.font) ? DCPainter::Direct(*this) : DirectPixels();
  const bool put = direct && ComposeLine(cached, m_state.textColor, lpszString, length, &composed) && composed.opaque;
  const TextPicture* picture = drawn && !put ? PictureOf(cached, m_state.textColor, lpszString, length) : nullptr;
  const bool straight = put || (direct && picture != nullptr && picture->opaque);
  QString text;
  if (!put && picture == nullptr) text = GbkToQString(lpszString, length);
  if (nFormat & DT_CALCRECT) {
    QRect need;
    if (single) {
      need = QRect(box.left(), box.top(), LineWidth(cached, text), cached.height);
    } else {
      QRect limit(box.left(), box.top(), (nFormat & DT_WORDBREAK) ? std::max(box.width(), 1) : 0x3FFFFFFF, 0x3FFFFFFF);
      need = fm.boundingRect(limit, flags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom), text);
    }
    int height = LogicalLength(text.isEmpty() ? cached.height : need.height(), true);
    lpRect->right = lpRect->left + (text.isEmpty() ? 0 : LogicalLength(need.width(), false));
    lpRect->bottom = lpRect->top + height;
    return height;
  }
  // One line is placed by hand, which spares Qt's layout on the common path of table cells.
  QRect used;
  if (single) {
    int w = put ? composed.width : picture ? picture->width : LineWidth(cached, text);
    int h = cached.height;
    int left = (nFormat & DT_CENTER) ? box.left() + (box.width() - w) / 2 : (nFormat & DT_RIGHT) ? box.right() + 1 - w : box.left();
    int top = !(nFormat & DT_SINGLELINE) ? box.top()
              : (nFormat & DT_VCENTER)   ? box.top() + (box.height() - h) / 2
              : (nFormat & DT_BOTTOM)    ? box.bottom() + 1 - h
                                         : box.top();
    used = QRect(left, top, w, h);
  } else {
    used = fm.boundingRect(box, flags, text);
  }
  // A line put straight in, its background filled straight in too, leaves the painter's settings
  // alone; so does an empty line (a table's blank title), which sets no pixel, not even of its
  // background, as it has no width: setting the painter's clip for it would cost an allocation.
  const bool empty = single && length == 0;
  QPainter* p = straight || empty ? nullptr : DC_PAINTER();
  if (!p && !straight && !empty) return LogicalLength(used.height(), true);
  Drew(ToCRect((nFormat & DT_NOCLIP) ? used : used.intersected(box)), cached.height);
  if (empty) return LogicalLength(used.height(), true);
  if (p) p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  const bool clipped = !(nFormat & DT_NOCLIP) && !box.contains(used);
  if (clipped && !straight) ClipOnce(p, m_surface.get(), box);
  QRect clip(direct.left, direct.top, direct.right - direct.left, direct.bottom - direct.top);
  if (clipped) clip &= box;
  if (m_state.bkMode == OPAQUE) {
    if (p) p->fillRect(used, ToQColor(m_state.bkColor));
    else direct.Fill(used & clip, PixelOf(ToQColor(m_state.bkColor)));
  }
  if (straight) {
    if (put) PutComposedLine(composed, used.left(), used.top(), clip, direct.bits, direct.stride);
    else PutInk(picture->image, used.left() + picture->offset.x(), used.top() + picture->offset.y(), clip, direct.bits, direct.stride);
    return LogicalLength(used.height(), true);
  }
  if (picture) {
    if (!picture->image.isNull()) {
      p->drawImage(QPoint(used.left() + picture->offset.x(), used.top() + picture->offset.y()), picture->image);
    }
    return LogicalLength(used.height(), true);
  }
  // An empty cell sets no pixel, and a pen costs an allocation.
  if (text.isEmpty()) return LogicalLength(used.height(), true);
  p->setBackgroundMode(Qt::TransparentMode);
  p->setPen(ToQColor(m_state.textColor));
  if (single) p->drawText(QPoint(used.left(), used.top() + cached.ascent), text);
  else p->drawText(box, flags, text);
  return LogicalLength(used.height(), true);
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
  // A plain copy from another picture is written straight into the pixels, as the painter would
  // copy them: a page's paint copies each piece so, and giving the painter each piece's clip
  // allocates.
  if (dwRop == SRCCOPY && pSrcDC != nullptr && pSrcDC->m_surface != nullptr && pSrcDC->m_surface != m_surface &&
      pSrcDC->m_surface->image.format() == QImage::Format_RGB32) {
    const CRect to = ToDevice(CRect(x, y, x + nWidth, y + nHeight));
    const CRect from = pSrcDC->ToDevice(CRect(xSrc, ySrc, xSrc + nWidth, ySrc + nHeight));
    if (to.Size() == from.Size()) {
      if (const DirectPixels d = DCPainter::Direct(*this)) {
        Drew(to);
        CopyPixels(pSrcDC->m_surface->image, QPoint(from.left, from.top), QRect(to.left, to.top, to.Width(), to.Height()), d);
        return TRUE;
      }
    }
  }
  QPainter* p = DC_PAINTER();
  if (!p || pSrcDC == nullptr || pSrcDC->m_surface == nullptr) return FALSE;
  QPainter::CompositionMode mode;
  switch (dwRop) {
    case SRCCOPY: mode = QPainter::CompositionMode_Source; break;
    case SRCINVERT: mode = QPainter::RasterOp_SourceXorDestination; break;
    case SRCAND: mode = QPainter::RasterOp_SourceAndDestination; break;
    case SRCPAINT: mode = QPainter::RasterOp_SourceOrDestination; break;
    default: return FALSE;
  }
  // Both corners of each side go through its own DC's mapping; unequal sizes stretch.
  CRect to = ToDevice(CRect(x, y, x + nWidth, y + nHeight));
  CRect from = pSrcDC->ToDevice(CRect(xSrc, ySrc, xSrc + nWidth, ySrc + nHeight));
  Drew(to);
  p->setCompositionMode(mode);
  if (pSrcDC->m_surface != m_surface) {
    const QImage& source = pSrcDC->m_surface->image;
    if (to.Size() == from.Size()) p->drawImage(QPoint(to.left, to.top), source, ToQRect(from));
    else p->drawImage(ToQRect(to), source, ToQRect(from));
    return TRUE;
  }
  // A copy, so a blit within one picture reads the pixels as they were before it.
  QImage part = pSrcDC->m_surface->image.copy(ToQRect(from));
  if (to.Size() == from.Size()) p->drawImage(to.left, to.top, part);
  else p->drawImage(ToQRect(to), part);
  return TRUE;
}

BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) {
  QPainter* p = DC_PAINTER();
  if (!p) return FALSE;
  QRect r = ToQRect(ToDevice(CRect(x, y, x + nWidth, y + nHeight)));
  Drew(ToCRect(r));
  p->setBrushOrigin(m_state.brushOrg.x, m_state.brushOrg.y);
  QBrush brush = ToQBrush(m_state.brush, ToQColor(m_state.brush.m_crColor));
  switch (dwRop) {
    case PATCOPY: p->setCompositionMode(QPainter::CompositionMode_Source); p->fillRect(r, brush); break;
    case PATINVERT: p->setCompositionMode(QPainter::RasterOp_SourceXorDestination); p->fillRect(r, brush); break;
    case DSTINVERT: p->setCompositionMode(QPainter::RasterOp_SourceXorDestination); p->fillRect(r, Qt::white); break;
    case BLACKNESS: p->setCompositionMode(QPainter::CompositionMode_Source); p->fillRect(r, Qt::black); break;
    case WHITENESS: p->setCompositionMode(QPainter::CompositionMode_Source); p->fillRect(r, Qt::white); break;
    default: return FALSE;
  }
  m_surface->strokeValid = false;
  return TRUE;
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  if (lpRect == nullptr) return;
  CRect r(*lpRect);
  COLORREF bk = GetBkColor();
  FillSolidRect(r.left, r.top, r.Width() - 1, 1, clrTopLeft);
  FillSolidRect(r.left, r.top, 1, r.Height() - 1, clrTopLeft);
  FillSolidRect(r.right - 1, r.top, 1, r.Height(), clrBottomRight);
  FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, clrBottomRight);
  SetBkColor(bk);
}

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) {
  CRect r = ToDevice(CRect(x1, y1, x2, y2));
  if (m_state.hasClip) {
    CRect both;
    both.IntersectRect(&m_state.clip, &r);
    m_state.clip = both;
  } else {
    m_state.clip = r;
    m_state.hasClip = true;
  }
  m_generation = NextGeneration();
  return m_state.clip.IsRectEmpty() ? NULLREGION : SIMPLEREGION;
}

int CDC::SelectClipRgn(CRgn* pRgn) {
  if (pRgn == nullptr) {
    m_state.hasClip = false;
  } else {
    m_state.hasClip = true;
    m_state.clip = pRgn->m_rect;
  }
  m_generation = NextGeneration();
  if (!m_state.hasClip) return SIMPLEREGION;
  return m_state.clip.IsRectEmpty() ? NULLREGION : SIMPLEREGION;
}

int CDC::GetClipBox(LPRECT lpRect) const {
  if (lpRect == nullptr) return ERROR;
  CRect box = m_surface ? CRect(0, 0, m_surface->image.width(), m_surface->image.height()) : CRect(0, 0, 0x7FFF, 0x7FFF);
  if (m_hasSystemClip) box &= m_systemClip;
  if (m_state.hasClip) box &= m_state.clip;
  DPtoLP(&box);
  box.NormalizeRect();
  *lpRect = box;
  return box.IsRectEmpty() ? NULLREGION : SIMPLEREGION;
}

int CDC::SaveDC() {
  if (m_saved.capacity() == 0) {
    std::vector<std::vector<DCState>>& spare = SpareStateStacks();
    if (!spare.empty()) {
      m_saved = std::move(spare.back());
      spare.pop_back();
    }
  }
  m_saved.push_back(m_state);
  return static_cast<int>(m_saved.size());
}

BOOL CDC::RestoreDC(int nSavedDC) {
  int level = nSavedDC < 0 ? static_cast<int>(m_saved.size()) + 1 + nSavedDC : nSavedDC;
  if (level < 1 || level > static_cast<int>(m_saved.size())) return FALSE;
  m_state = m_saved[level - 1];
  m_saved.resize(level - 1);
  m_generation = NextGeneration();
  return TRUE;
}

int CDC::GetDeviceCaps(int nIndex) const {
  constexpr int kDefaultDpi = 96;
  QScreen* screen = QGuiApplication::primaryScreen();
  switch (nIndex) {
    case LOGPIXELSX: return screen ? qRound(screen->logicalDotsPerInchX()) : kDefaultDpi;
    case LOGPIXELSY: return screen ? qRound(screen->logicalDotsPerInchY()) : kDefaultDpi;
    case HORZRES: return screen ? screen->geometry().width() : 0;
    case VERTRES: return screen ? screen->geometry().height() : 0;
    case HORZSIZE: return screen ? qRound(screen->physicalSize().width()) : 0;
    case VERTSIZE: return screen ? qRound(screen->physicalSize().height()) : 0;
    default: return 0;
  }
}
