// Pictures of numbers put together from the pictures of their characters. A pushed quote changes
// the prices and volumes of a row to values its cells never showed; shaping each of them only to
// draw it once costs most of the repaint, while a number's glyphs in a table font simply follow one
// another by their advances, each put on the pixel Qt's own drawing puts it on.
#include "platform/ui/dc_p.h"

#include <QFontMetricsF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// What numbers are written with in cells: no letters, which some fonts join into ligatures.
constexpr char kComposed[] = "0123456789.,+-%:/() ";
constexpr size_t kComposedCount = sizeof kComposed - 1;
// Fonts and colours in use at once: a screen of tables draws a few of each.
constexpr size_t kFontsKept = 32;
constexpr size_t kGlyphSetsKept = 64;

int ComposedIndex(char c) {
  const void* at = std::memchr(kComposed, c, kComposedCount);
  return at == nullptr || c == '\0' ? -1 : static_cast<int>(static_cast<const char*>(at) - kComposed);
}

// Qt keeps advances in 64ths of a pixel; a glyph drawn without smoothing lands on the pixel its
// exact place falls in, and a line's width is its advances' sum rounded.
constexpr int kUnit = 64;

int PlaceOf(int exact) { return exact / kUnit; }
int WidthOf(int exact) { return (exact + kUnit / 2) / kUnit; }

int ExactAdvance(const QFontMetricsF& metrics, char c) {
  return static_cast<int>(std::lround(metrics.horizontalAdvance(QChar(QLatin1Char(c))) * kUnit));
}

// A font's exact advances of the composed characters, and which pairs of them are known to be as
// wide side by side as their advances add up to, so that no pair is shaped apart from its glyphs
// alone. Each pair is tried once, when a line first holds it.
struct FontAdvances {
  unsigned long serial;
  int advance[kComposedCount];  // in 64ths of a pixel
  enum : uint8_t { kUntried, kJoins, kShapedApart };
  uint8_t pair[kComposedCount][kComposedCount];
};

FontAdvances& AdvancesOf(const CachedFont& font) {
  static std::vector<std::unique_ptr<FontAdvances>> fonts;
  for (const auto& f : fonts) {
    if (f->serial == font.serial) return *f;
  }
  if (fonts.size() >= kFontsKept) fonts.erase(fonts.begin());
  auto f = std::make_unique<FontAdvances>();
  f->serial = font.serial;
  const QFontMetricsF exact(font.font);
  for (size_t i = 0; i < kComposedCount; ++i) f->advance[i] = ExactAdvance(exact, kComposed[i]);
  std::memset(f->pair, FontAdvances::kUntried, sizeof f->pair);
  fonts.push_back(std::move(f));
  return *fonts.back();
}

bool Joins(const CachedFont& font, FontAdvances& f, int a, int b) {
  uint8_t& known = f.pair[a][b];
  if (known == FontAdvances::kUntried) {
    const QString pair = QString(QLatin1Char(kComposed[a])) + QLatin1Char(kComposed[b]);
    known = font.metrics.horizontalAdvance(pair) == WidthOf(f.advance[a] + f.advance[b]) ? FontAdvances::kJoins
                                                                                      : FontAdvances::kShapedApart;
  }
  return known == FontAdvances::kJoins;
}

struct Glyph {
  bool made = false;
  QPoint offset;  // the picture's top-left from the glyph's line top-left
  QImage image;   // null for a glyph that sets no pixel
};

struct GlyphSet {
  unsigned long serial;
  COLORREF color;
  Glyph glyphs[kComposedCount];
};

// The pictures of one font's composed characters in one colour, each made when first needed.
GlyphSet& GlyphsOf(const CachedFont& font, COLORREF color) {
  static std::vector<std::unique_ptr<GlyphSet>> sets;
  for (size_t i = 0; i < sets.size(); ++i) {
    if (sets[i]->serial == font.serial && sets[i]->color == color) {
      if (i != 0) std::rotate(sets.begin(), sets.begin() + static_cast<std::ptrdiff_t>(i), sets.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return *sets.front();
    }
  }
  if (sets.size() >= kGlyphSetsKept) sets.pop_back();
  sets.insert(sets.begin(), std::make_unique<GlyphSet>(GlyphSet{font.serial, color, {}}));
  return *sets.front();
}

const Glyph* GlyphOf(const CachedFont& font, GlyphSet& set, int index) {
  Glyph& g = set.glyphs[index];
  if (!g.made) {
    const QString text{QLatin1Char(kComposed[index])};
    if (!DrawInk(font, set.color, text, &g.offset, &g.image)) return nullptr;
    g.made = true;
  }
  return &g;
}

}  // namespace

bool ComposeTextPicture(const CachedFont& font, COLORREF color, const char* bytes, int length, TextPicture* picture) {
  if (length <= 0) return false;
  int indices[sizeof(TextPicture::bytes)];
  if (length > static_cast<int>(std::size(indices))) return false;
  for (int i = 0; i < length; ++i) {
    indices[i] = ComposedIndex(bytes[i]);
    if (indices[i] < 0) return false;
  }
  FontAdvances& advances = AdvancesOf(font);
  for (int i = 1; i < length; ++i) {
    if (!Joins(font, advances, indices[i - 1], indices[i])) return false;
  }
  GlyphSet& set = GlyphsOf(font, color);
  const Glyph* glyphs[sizeof(TextPicture::bytes)];
  int x = 0;
  QRect ink;
  for (int i = 0; i < length; ++i) {
    glyphs[i] = GlyphOf(font, set, indices[i]);
    if (glyphs[i] == nullptr) return false;
    if (!glyphs[i]->image.isNull()) ink |= QRect(glyphs[i]->offset + QPoint(PlaceOf(x), 0), glyphs[i]->image.size());
    x += advances.advance[indices[i]];
  }
  picture->width = WidthOf(x);
  picture->offset = ink.topLeft();
  if (ink.isEmpty()) {
    picture->image = QImage();
    return true;
  }
  QImage image(ink.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  uchar* const bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  // Where glyphs overlap, each sets its own pixels over the other's, as drawing them in turn does.
  x = 0;
  for (int i = 0; i < length; ++i) {
    const Glyph& g = *glyphs[i];
    const QPoint at = g.offset + QPoint(PlaceOf(x), 0) - ink.topLeft();
    const int width = g.image.width(), height = g.image.height();
    for (int y = 0; y < height; ++y) {
      const auto* from = reinterpret_cast<const QRgb*>(g.image.constScanLine(y));
      auto* to = reinterpret_cast<QRgb*>(bits + (at.y() + y) * stride) + at.x();
      for (int k = 0; k < width; ++k) {
        if (qAlpha(from[k]) != 0) to[k] = from[k];
      }
    }
    x += advances.advance[indices[i]];
  }
  picture->image = std::move(image);
  return true;
}
