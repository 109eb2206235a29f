// The picture behind a DC: a QImage with the one QPainter that all DCs on it share.
#pragma once

#include "platform/ui/gdi.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <array>
#include <memory>

struct DrawSurface {
  explicit DrawSurface(QSize size, QColor fill = Qt::black);

  // Begins painting when no painter is active. The DC that last set clip and font is remembered so
  // that a DC drawing again on its own surface sets nothing twice.
  QPainter& Painter();
  // Ends painting so the image can be replaced.
  void EndPainting();
  // Keeps the pixels that fit; the rest is filled.
  void Resize(QSize size, QColor fill);

  QImage image;
  std::unique_ptr<QPainter> painter;
  const void* stateOwner = nullptr;
  unsigned long stateGeneration = 0;
  // The clip and font last given to the painter: DCs taking turns on a surface mostly want the
  // same again, and setting them anew costs allocations.
  bool clipKnown = false;
  bool clipped = false;
  QRect clip;
  unsigned long fontSerial = 0;

  // The pen settings last applied for lines, so a run of LineTo calls sets the painter up once.
  struct StrokeKey {
    int style, width;
    COLORREF color;
    int rop, bkMode;
    COLORREF bkColor;
    bool operator==(const StrokeKey&) const = default;
  };
  StrokeKey stroke{};
  bool strokeValid = false;
  // The pen last made for the settings, given again when they come back: making one allocates.
  StrokeKey penKey{};
  bool penMade = false;
  QPen pen;
};

// Bumped on every change of clip, font or scale, so a surface shared by DCs notices stale settings.
unsigned long NextGeneration();

QColor ToQColor(COLORREF c);
COLORREF FromQColor(QColor c);
// 宋体 and System are WenQuanYi Micro Hei, 楷体 is AR PL UKai; a negative height is a pixel size.
QFont ToQFont(const LOGFONT& lf);
// The same, with its metrics, from a small cache: drawing asks for the same few fonts all the time.
struct CachedFont {
  LOGFONT logFont;
  QFont font;
  QFontMetrics metrics;
  // Never reused, unlike the address of an entry, so what is cached for a font knows its font.
  unsigned long serial = 0;
  // The metrics' figures, asked for by every line drawn or measured and every GetTextMetrics: the
  // metrics look their font's engine up again for each.
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int leading = 0;
  int averageCharWidth = 0;
  int maxWidth = 0;
  // Widths of texts drawn lately, by a hash of the text: table cells redraw the same texts on every
  // refresh, and a width known spares shaping a line once more only to place it.
  struct Width {
    QString text;
    int width = -1;
  };
  mutable std::array<Width, 256> widths{};
  // The same by a line's GBK bytes, for lines measured before they are drawn (a chart's price tags
  // at every cursor step): finding the text to look its width up costs two allocations.
  struct BytesWidth {
    int length = -1;
    char bytes[48];
    int width = 0;
  };
  mutable std::array<BytesWidth, 256> bytesWidths{};
};
const CachedFont& FontFor(const LOGFONT& lf);
// The advance of one line of text in the font, as QFontMetrics::horizontalAdvance gives it.
int LineWidth(const CachedFont& font, const QString& text);
// The same for a line of GBK bytes.
int LineWidth(const CachedFont& font, const char* bytes, int length);

// One line of GBK text as a picture in one font and colour, drawn lately. Tables draw the same few
// texts in the same few colours on every repaint, and copying the picture costs a third of shaping
// and drawing the glyphs again. Only fonts drawn without smoothing or decoration are pictured, so
// the copy gives exactly the pixels drawing would.
struct TextPicture {
  unsigned long fontSerial = 0;
  COLORREF color = 0;
  int length = -1;
  char bytes[48];
  bool made = false;  // seen before but not yet pictured while false
  bool opaque = false;  // every pixel it sets is set whole, so it may be written straight in
  int width = 0;   // the line's advance
  QPoint offset;   // the picture's top-left from the line's top-left
  QImage image;
};
// The picture of the line, made the second time it is asked for, or the first when its glyphs'
// pictures make it; null otherwise and when the font or text is not pictured.
// Main thread only, as all drawing is.
const TextPicture* PictureOf(const CachedFont& font, COLORREF color, const char* bytes, int length);
// Draws the text as Qt does and keeps the pixels it set: their picture and its top-left from the
// line's top-left. False when the line is too large to picture.
bool DrawInk(const CachedFont& font, COLORREF color, const QString& text, QPoint* offset, QImage* image);
// Whether lines in the font are pictured: drawn without smoothing or decoration.
bool Pictured(const QFont& font);
// Whether every pixel of the picture is either set whole or left (text_glyphs.cpp).
bool InkOpaque(const QImage& ink);
// The pixels the picture sets, written with its top-left at (x, y) where they fall inside clip
// into the pixels of an RGB32 picture (stride pixels a row): as drawing it does, for opaque ink.
void PutInk(const QImage& ink, int x, int y, const QRect& clip, uint32_t* bits, qsizetype stride);
// A line put together from its characters' pictures (text_glyphs.cpp), for lines of printable
// ASCII whose every pair of characters Qt draws as the two glyphs side by side: each glyph and its
// place from the line's top-left, and the line's advance.
struct ComposedGlyph;
struct ComposedLine {
  int length = 0;
  int width = 0;
  bool opaque = false;  // every glyph sets its pixels whole, so they may be written straight in
  const ComposedGlyph* glyphs[sizeof(TextPicture::bytes)];
  int x[sizeof(TextPicture::bytes)];
};
// False, leaving the line alone, for a line that is not put together so. Its glyphs stay valid
// until lines in dozens of other fonts and colours have been composed.
bool ComposeLine(const CachedFont& font, COLORREF color, const char* bytes, int length, ComposedLine* line);
// An opaque line's pixels written with its top-left at (x, y) where they fall inside clip, into
// the pixels of an RGB32 picture (stride pixels a row).
void PutComposedLine(const ComposedLine& line, int x, int y, const QRect& clip, uint32_t* bits, qsizetype stride);
// The advance of a line that is put together from its glyphs, which spares shaping it to measure.
bool ComposedWidth(const CachedFont& font, const char* bytes, int length, int* width);
// The line's width and picture put together from its characters' pictures. False, leaving the
// picture alone, for a line that is not put together so.
bool ComposeTextPicture(const CachedFont& font, COLORREF color, const char* bytes, int length, TextPicture* picture);
