// Pictures of lines put together from the pictures of their characters. A pushed quote changes
// the prices and volumes of a row to values its cells never showed, and a chart's cursor gives its
// titles new values at every step; shaping each of them only to draw it once costs most of the
// repaint, while a line's glyphs in a plain font simply follow one another by their advances, each
// put on the pixel Qt's own drawing puts it on.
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

// Every printable ASCII character. Some fonts join or kern letters, which Qt's shaping does and
// side-by-side glyphs would not: a pair is used only once Qt draws it with its glyphs' own pixels.
constexpr int kFirstComposed = 0x20;
constexpr size_t kComposedCount = 0x7F - kFirstComposed;
// Fonts and colours in use at once: a screen of tables draws a few of each.
constexpr size_t kFontsKept = 32;
constexpr size_t kGlyphSetsKept = 64;

int ComposedIndex(char c) {
  const int u = static_cast<unsigned char>(c);
  return u >= kFirstComposed && u < kFirstComposed + static_cast<int>(kComposedCount) ? u - kFirstComposed : -1;
}

QLatin1Char ComposedChar(int index) { return QLatin1Char(static_cast<char>(kFirstComposed + index)); }

// Qt keeps advances in 64ths of a pixel; a glyph drawn without smoothing lands on the pixel its
// exact place falls in, and a line's width is its advances' sum rounded.
constexpr int kUnit = 64;

int PlaceOf(int exact) { return exact / kUnit; }
int WidthOf(int exact) { return (exact + kUnit / 2) / kUnit; }

int ExactAdvance(const QFontMetricsF& metrics, int index) {
  return static_cast<int>(std::lround(metrics.horizontalAdvance(QChar(ComposedChar(index))) * kUnit));
}

// A font's exact advances of the composed characters, and which pairs of them are known to be
// drawn side by side as their two glyphs are, so that no pair is shaped apart from its glyphs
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
  for (size_t i = 0; i < kComposedCount; ++i) f->advance[i] = ExactAdvance(exact, static_cast<int>(i));
  std::memset(f->pair, FontAdvances::kUntried, sizeof f->pair);
  fonts.push_back(std::move(f));
  return *fonts.back();
}

// A run of pixels a glyph sets on one row of its picture: the row, the first column and how many.
struct InkRun {
  int16_t y, x, length;
};

constexpr int kBlock = 8;
// Four pixels in one vector register.
typedef uint32_t Lanes __attribute__((vector_size(16)));
typedef int32_t SignedLanes __attribute__((vector_size(16)));
constexpr int kLanes = sizeof(Lanes) / sizeof(uint32_t);
static_assert(kBlock % kLanes == 0);

}  // namespace

struct ComposedGlyph {
  bool made = false;
  // Every pixel it sets is set whole, as glyphs drawn without smoothing are: it may be written
  // straight into a picture's pixels.
  bool opaque = false;
  QPoint offset;  // the picture's top-left from the glyph's line top-left
  QImage image;   // null for a glyph that sets no pixel
  // The pixels it sets, found once: a line copies them and never tests the ones it leaves.
  std::vector<InkRun> runs;
  // An opaque glyph's rows widened to whole blocks of kBlock pixels, the pixels it leaves 0: one
  // wholly inside the clip is written a block at a time, each pixel where its alpha is set, with
  // no branch on where its runs start and end.
  int blocks = 0;
  int rows = 0;
  std::vector<uint32_t> blockPixels;
};

namespace {

struct GlyphSet {
  unsigned long serial;
  COLORREF color;
  ComposedGlyph glyphs[kComposedCount];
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

const ComposedGlyph* GlyphOf(const CachedFont& font, GlyphSet& set, int index) {
  ComposedGlyph& g = set.glyphs[index];
  if (!g.made) {
    if (!DrawInk(font, set.color, QString(ComposedChar(index)), &g.offset, &g.image)) return nullptr;
    g.opaque = InkOpaque(g.image);
    g.runs.clear();
    for (int y = 0; y < g.image.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(g.image.constScanLine(y));
      for (int x = 0; x < g.image.width();) {
        if (qAlpha(row[x]) == 0) {
          ++x;
          continue;
        }
        const int start = x;
        while (x < g.image.width() && qAlpha(row[x]) != 0) ++x;
        g.runs.push_back({static_cast<int16_t>(y), static_cast<int16_t>(start), static_cast<int16_t>(x - start)});
      }
    }
    g.blocks = g.opaque ? (g.image.width() + kBlock - 1) / kBlock : 0;
    g.rows = g.image.height();
    const size_t rowPixels = static_cast<size_t>(g.blocks) * kBlock;
    g.blockPixels.assign(rowPixels * static_cast<size_t>(g.rows), 0);
    for (int y = 0; y < g.rows && g.blocks > 0; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(g.image.constScanLine(y));
      std::copy(row, row + g.image.width(), g.blockPixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * rowPixels));
    }
    g.made = true;
  }
  return &g;
}

// The glyph's pixels with its line's top-left at (x, y), copied over the pixels in bits (stride
// pixels a row) where they fall inside clip.
void PutGlyph(const ComposedGlyph& g, int x, int y, const QRect& clip, QRgb* bits, qsizetype stride) {
  if (g.runs.empty()) return;
  const int left = x + g.offset.x(), top = y + g.offset.y();
  const auto* from = reinterpret_cast<const QRgb*>(g.image.constBits());
  const qsizetype fromStride = g.image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
  for (const InkRun& run : g.runs) {
    const int row = top + run.y;
    if (row < clip.top() || row > clip.bottom()) continue;
    const int a = std::max(left + run.x, clip.left()), b = std::min(left + run.x + run.length, clip.right() + 1);
    if (a >= b) continue;
    // Runs are a few pixels long: copied in place, not through a call.
    const QRgb* source = from + run.y * fromStride + (a - left);
    QRgb* to = bits + row * stride + a;
    for (int k = 0; k < b - a; ++k) to[k] = source[k];
  }
}

// The places of the line's glyphs from its top-left, and its width.
int Place(const FontAdvances& advances, const int* indices, int length, int* x) {
  int exact = 0;
  for (int i = 0; i < length; ++i) {
    x[i] = PlaceOf(exact);
    exact += advances.advance[indices[i]];
  }
  return WidthOf(exact);
}

// The picture of the pixels the line's glyphs set and its top-left from the line's top-left (a
// null picture when they set none).
void Compose(const ComposedGlyph* const* glyphs, const int* x, int length, QPoint* offset, QImage* picture) {
  QRect ink;
  for (int i = 0; i < length; ++i) {
    if (!glyphs[i]->image.isNull()) ink |= QRect(glyphs[i]->offset + QPoint(x[i], 0), glyphs[i]->image.size());
  }
  *offset = ink.topLeft();
  if (ink.isEmpty()) {
    *picture = QImage();
    return;
  }
  QImage image(ink.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // Where glyphs overlap, each sets its own pixels over the other's, as drawing them in turn does.
  auto* bits = reinterpret_cast<QRgb*>(image.bits());
  const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
  for (int i = 0; i < length; ++i) PutGlyph(*glyphs[i], x[i] - ink.left(), -ink.top(), image.rect(), bits, stride);
  *picture = std::move(image);
}

// Whether Qt draws the pair as wide as its advances and with exactly its two glyphs' pixels.
bool PairDrawnAsGlyphs(const CachedFont& font, const FontAdvances& advances, GlyphSet& set, int a, int b) {
  const QString pair = QString(ComposedChar(a)) + ComposedChar(b);
  if (font.metrics.horizontalAdvance(pair) != WidthOf(advances.advance[a] + advances.advance[b])) return false;
  const ComposedGlyph* glyphs[] = {GlyphOf(font, set, a), GlyphOf(font, set, b)};
  if (glyphs[0] == nullptr || glyphs[1] == nullptr) return false;
  QPoint drawnAt, composedAt;
  QImage drawn, composed;
  if (!DrawInk(font, set.color, pair, &drawnAt, &drawn)) return false;
  const int indices[] = {a, b};
  int x[2];
  Place(advances, indices, 2, x);
  Compose(glyphs, x, 2, &composedAt, &composed);
  return drawn == composed && (drawn.isNull() || drawnAt == composedAt);
}

bool Joins(const CachedFont& font, FontAdvances& advances, GlyphSet& set, int a, int b) {
  uint8_t& known = advances.pair[a][b];
  if (known == FontAdvances::kUntried) {
    known = PairDrawnAsGlyphs(font, advances, set, a, b) ? FontAdvances::kJoins : FontAdvances::kShapedApart;
  }
  return known == FontAdvances::kJoins;
}

}  // namespace

bool InkOpaque(const QImage& ink) {
  for (int y = 0; y < ink.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
    for (int x = 0; x < ink.width(); ++x) {
      if (qAlpha(row[x]) != 0 && qAlpha(row[x]) != 255) return false;
    }
  }
  return true;
}

// Each pixel set replaces what was there whole, as a picture's do where glyphs overlap.
void PutInk(const QImage& ink, int x, int y, const QRect& clip, uint32_t* bits, qsizetype stride) {
  if (ink.isNull()) return;
  const QRect place(QPoint(x, y), ink.size());
  const QRect inside = place & clip;
  if (inside.isEmpty()) return;
  const auto* from = reinterpret_cast<const QRgb*>(ink.constBits());
  const qsizetype fromStride = ink.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
  for (int row = inside.top(); row <= inside.bottom(); ++row) {
    const QRgb* source = from + (row - place.top()) * fromStride + (inside.left() - place.left());
    uint32_t* to = bits + row * stride + inside.left();
    // A select rather than a branch: glyphs' set and left pixels alternate too often to guess.
    for (int k = 0; k < inside.width(); ++k) {
      const uint32_t set = 0u - static_cast<uint32_t>(qAlpha(source[k]) != 0);
      to[k] = (source[k] & set) | (to[k] & ~set);
    }
  }
}

bool ComposeLine(const CachedFont& font, COLORREF color, const char* bytes, int length, ComposedLine* line) {
  if (bytes == nullptr || length <= 0 || length > static_cast<int>(std::size(line->glyphs))) return false;
  int indices[std::size(line->glyphs)];
  for (int i = 0; i < length; ++i) {
    indices[i] = ComposedIndex(bytes[i]);
    if (indices[i] < 0) return false;
  }
  FontAdvances& advances = AdvancesOf(font);
  GlyphSet& set = GlyphsOf(font, color);
  for (int i = 1; i < length; ++i) {
    if (!Joins(font, advances, set, indices[i - 1], indices[i])) return false;
  }
  line->opaque = true;
  for (int i = 0; i < length; ++i) {
    line->glyphs[i] = GlyphOf(font, set, indices[i]);
    if (line->glyphs[i] == nullptr) return false;
    line->opaque = line->opaque && line->glyphs[i]->opaque;
  }
  line->length = length;
  line->width = Place(advances, indices, length, line->x);
  return true;
}

void PutComposedLine(const ComposedLine& line, int x, int y, const QRect& clip, uint32_t* bits, qsizetype stride) {
  for (int i = 0; i < line.length; ++i) {
    const ComposedGlyph& g = *line.glyphs[i];
    if (g.runs.empty()) continue;
    const int left = x + line.x[i] + g.offset.x(), top = y + g.offset.y();
    const bool inside = left >= clip.left() && top >= clip.top() && left + g.blocks * kBlock - 1 <= clip.right() &&
                        top + g.rows - 1 <= clip.bottom();
    if (!inside || g.blocks == 0) {
      PutGlyph(g, x + line.x[i], y, clip, bits, stride);
      continue;
    }
    // Pixels the glyph leaves are written back as they were: the same pixels as its runs' copy.
    const uint32_t* from = g.blockPixels.data();
    for (int row = 0; row < g.rows; ++row) {
      auto* to = reinterpret_cast<unsigned char*>(bits + (top + row) * stride + left);
      for (int b = 0; b < g.blocks * kBlock / kLanes; ++b, to += sizeof(Lanes), from += kLanes) {
        Lanes p, d, m;
        SignedLanes alpha;
        std::memcpy(&p, from, sizeof p);
        std::memcpy(&alpha, from, sizeof alpha);
        std::memcpy(&d, to, sizeof d);
        // All ones where the pixel's alpha is set (255 in an opaque glyph), else none.
        alpha >>= 31;
        std::memcpy(&m, &alpha, sizeof m);
        d = (p & m) | (d & ~m);
        std::memcpy(to, &d, sizeof d);
      }
    }
  }
}

bool ComposedWidth(const CachedFont& font, const char* bytes, int length, int* width) {
  // Glyphs set the same pixels in every colour: the pairs tried in one hold for all.
  ComposedLine line;
  if (!ComposeLine(font, RGB(0, 0, 0), bytes, length, &line)) return false;
  *width = line.width;
  return true;
}

bool ComposeTextPicture(const CachedFont& font, COLORREF color, const char* bytes, int length, TextPicture* picture) {
  ComposedLine line;
  if (!ComposeLine(font, color, bytes, length, &line)) return false;
  picture->width = line.width;
  Compose(line.glyphs, line.x, line.length, &picture->offset, &picture->image);
  return true;
}
