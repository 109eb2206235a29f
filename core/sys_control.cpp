/*
 * Keeps one global table of colours and fonts, looked up by numeric key, and fills it from the
 * colour files and a built-in font list. Load empties and rebuilds both tables; LoadColorScheme
 * lays a scheme file's colours over the base ones, stores them through SetColor and reads the
 * display settings. Callers use the free functions or the cached colour globals, which
 * CacheSchemeColors copies from the table. The table owns its fonts, so a pointer it hands out
 * lasts only until that entry is replaced or removed.
 */
#include "core/sys_control.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/common_utils.h"
#include "core/ini_helpers.h"

CSysControl g_sysControl;

BYTE g_bReportPlain = 0;
BYTE g_bOddEvenBack = 0;
int g_nRefreshWay = 0;
int g_nGridStyle = 0;

COLORREF g_crScheme21 = 0;
COLORREF g_crScheme22 = 0;
COLORREF g_crScheme34 = 0;
COLORREF g_crScheme41 = 0;
COLORREF g_crScheme51 = 0;
COLORREF g_crScheme65 = 0;
COLORREF g_crScheme80 = 0;

const char kColorSection[] = "颜色";
const char kSetupSection[] = "Setup";

namespace {

constexpr BYTE kOutCharacterPrecis = 2;
constexpr int kDefaultFontHeight = 15;
const char kDefaultFace[] = "宋体";

// One font that Load creates. Where the face is NULL, NewFont puts in its own height and flags, so
// the zeros in those rows are never used.
struct BuiltinFont {
  uint32_t key;
  const char* face;  // NULL: the default font
  int height;
  int flags;
  int mode;
};

// The face names are kept as the shipped screens and settings expect them.
const BuiltinFont kBuiltinFonts[] = {
    {1, "楷体_GB2312", 28, FONT_BOLD, FONT_MODE_PIXELS},
    {2, "楷体_GB2312", 24, FONT_BOLD, FONT_MODE_PIXELS},
    {3, nullptr, 0, 0, FONT_MODE_PIXELS},
    {4, nullptr, 0, 0, FONT_MODE_PIXELS},
    {5, "楷体_GB2312", 22, FONT_BOLD, FONT_MODE_PIXELS},
    {6, "宋体", 0, 0, FONT_MODE_POINTS},
    {7, "宋体", 20, FONT_BOLD, FONT_MODE_PIXELS},
    {8, "楷体_GB321", 20, 0, FONT_MODE_PIXELS},
    {9, nullptr, 0, 0, FONT_MODE_PIXELS},
    {16, nullptr, 0, 0, FONT_MODE_PIXELS},
    {17, nullptr, 0, 0, FONT_MODE_PIXELS},
    {18, nullptr, 0, 0, FONT_MODE_PIXELS},
    {19, nullptr, 0, 0, FONT_MODE_PIXELS},
    {20, "宋体", 13, 0, FONT_MODE_PIXELS},
    {21, "宋体", 12, 0, FONT_MODE_PIXELS},
    {22, "GB321", 12, 0, FONT_MODE_PIXELS},
    {23, "宋体", 13, 0, FONT_MODE_PIXELS},
    {24, "宋体", 14, 0, FONT_MODE_PIXELS},
    {25, "宋体", 14, 0, FONT_MODE_PIXELS},
    {26, "楷体_GB321", 14, 0, FONT_MODE_PIXELS},
};

void CopyFace(char* dst, const char* face) {
  CopyBounded(dst, face, LF_FACESIZE - 1);
}

// What the system font reports when a font has no height of its own.
LOGFONT SystemLogFont() {
  LOGFONT lf{};
  lf.lfHeight = 16;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = DEFAULT_CHARSET;
  CopyFace(lf.lfFaceName, "System");
  return lf;
}

// Reads a colour file's [颜色] lines; parse gives key and colour of one value or false.
template <typename Parse>
void ReadColorLines(const char* file, CArray<ST_BaseColor>* out, Parse parse) {
  CStringArray labels, values;
  // Labels and values come from two separate reads and are paired by position. If either read
  // fails, nothing is added.
  if (!ReadIniSectionKeys(kColorSection, &labels, file) || !ReadIniSectionValues(kColorSection, &values, file))
    return;
  // Bad lines are only counted here, so a damaged file gives one log line with the total instead
  // of one per entry.
  int bad = 0;
  for (int i = 0; i < values.GetSize() && i < labels.GetSize(); ++i) {
    ST_BaseColor c{0, 0, labels[i]};
    if (parse(values[i], &c)) {
      out->Add(c);
    } else {
      ++bad;
    }
  }
  if (bad > 0) {
    CString line;
    line.Format("%s: %d colour lines unreadable", file, bad);
    WriteLog(line);
  }
}

// The key is hexadecimal and the three components are decimal: "10 255 0 0" gives key 16 and red,
// 0x000000FF. A line with fewer than four readable numbers is refused.
bool ParseBaseColor(const char* value, ST_BaseColor* c) {
  unsigned key = 0, r = 0, g = 0, b = 0;
  if (sscanf(value, "%x%u%u%u", &key, &r, &g, &b) != 4) return false;
  c->key = key;
  // Only the low byte of each component is kept, so 300 becomes 44.
  c->color = RGB(r & 0xFF, g & 0xFF, b & 0xFF);
  return true;
}

// Here the colour is one hexadecimal number already in COLORREF order, red in the low byte: "10
// ff" gives key 16 and red.
bool ParseSchemeColor(const char* value, ST_BaseColor* c) {
  unsigned key = 0, color = 0;
  if (sscanf(value, "%x%x", &key, &color) != 2) return false;
  c->key = key;
  c->color = color;
  return true;
}

}  // namespace

CSysControl::~CSysControl() { ClearFonts(); }

// The array holds untyped pointers, so the font and its entry must both be deleted by hand before
// the array is emptied.
void CSysControl::ClearFonts() {
  for (int i = 0; i < m_fonts.GetSize(); ++i) {
    auto* e = static_cast<ST_SchemeFont*>(m_fonts[i]);
    delete e->font;
    delete e;
  }
  m_fonts.RemoveAll();
}

void CSysControl::Load() {
  m_colors.RemoveAll();
  // Pane fonts go too, not just the built-in ones, so font pointers obtained before a Load are
  // dead after it.
  ClearFonts();
  CArray<ST_BaseColor> base;
  ReadBaseColors(&base);
  for (int i = 0; i < base.GetSize(); ++i) m_colors.Add(ST_SchemeColor{base[i].key, base[i].color});
  for (const BuiltinFont& f : kBuiltinFonts) {
    CFont* font = NewFont(f.face, f.height, f.flags, f.mode);
    // A font that cannot be created leaves its key absent, and GetFont then returns NULL for it.
    if (font != nullptr) SetFont(f.key, font);
  }
}

COLORREF CSysControl::GetColor(uint32_t key) const {
  int16_t i = FindColorIndex(key);
  // If the fallback key is missing as well, the index stays -1 and GetColorAt turns it into
  // SCHEME_NO_COLOR.
  if (i < 0) i = FindColorIndex(SCHEME_FALLBACK_KEY);
  return GetColorAt(i);
}

int16_t CSysControl::FindColorIndex(uint32_t key) const {
  // The search stops at 0x7FFF entries so that each index found fits the int16_t result.
  int n = m_colors.GetSize() < 0x7FFF ? m_colors.GetSize() : 0x7FFF;
  for (int i = 0; i < n; ++i)
    if (m_colors[i].key == key) return static_cast<int16_t>(i);
  return -1;
}

COLORREF CSysControl::GetColorAt(int16_t index) const {
  if (index < 0 || index >= m_colors.GetSize()) return SCHEME_NO_COLOR;
  return m_colors[index].color;
}

COLORREF CSysControl::SetColor(uint32_t key, COLORREF color, BOOL add) {
  int16_t i = FindColorIndex(key);
  if (i >= 0) {
    if (color == SCHEME_NO_COLOR) return m_colors[i].color;
    m_colors[i].color = color;
    return SCHEME_NO_COLOR;
  }
  // The return value is the same whether the key was appended or ignored.
  if (add && color != SCHEME_NO_COLOR) m_colors.Add(ST_SchemeColor{key, color});
  return SCHEME_NO_COLOR;
}

CFont* CSysControl::GetFont(uint32_t key) const {
  for (int i = 0; i < m_fonts.GetSize(); ++i) {
    auto* e = static_cast<ST_SchemeFont*>(m_fonts[i]);
    if (e->key == key) return e->font;
  }
  return nullptr;
}

int CSysControl::SetFont(uint32_t key, CFont* font) {
  for (int i = 0; i < m_fonts.GetSize(); ++i) {
    auto* e = static_cast<ST_SchemeFont*>(m_fonts[i]);
    if (e->key != key) continue;
    // Setting the font an entry already holds must not delete it, or the table would keep a
    // dangling pointer.
    if (e->font != font) {
      delete e->font;
      e->font = font;
    }
    return 1;
  }
  m_fonts.Add(new ST_SchemeFont{key, font});
  return 2;
}

CFont* CSysControl::NewFont(const char* face, int height, int flags, int mode) {
  if (face == nullptr || *face == '\0') {
    face = kDefaultFace;
    height = kDefaultFontHeight;
    flags = 0;
  }
  auto* font = new CFont;
  BOOL ok = TRUE;
  if (mode == FONT_MODE_PIXELS) {
    LOGFONT lf{};
    // A negative height asks GDI for character height, without internal leading; a positive one
    // would mean cell height.
    lf.lfHeight = -height;
    lf.lfWeight = (flags & FONT_BOLD) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (flags & FONT_ITALIC) ? 1 : 0;
    lf.lfUnderline = (flags & FONT_UNDERLINE) ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = kOutCharacterPrecis;
    CopyFace(lf.lfFaceName, face);
    ok = font->CreateFontIndirect(&lf);
  } else if (mode == FONT_MODE_POINTS) {
    // The size is in tenths of a point, so 120 is 12 points; height and flags play no part in this
    // mode.
    ok = font->CreatePointFont(120, face);
  }
  if (!ok) {
    delete font;
    return nullptr;
  }
  return font;
}

void CSysControl::RemovePaneFonts() {
  // Runs backwards because RemoveAt shifts the later entries down, and those have been visited
  // already.
  for (int i = m_fonts.GetSize() - 1; i >= 0; --i) {
    auto* e = static_cast<ST_SchemeFont*>(m_fonts[i]);
    if (e->key <= PANE_FONT_BASE) continue;
    delete e->font;
    delete e;
    m_fonts.RemoveAt(i);
  }
}

// The result is one shared scratch font, so each successful call replaces the previous one. The
// description is copied out of the source font before the scratch is deleted.
CFont* CSysControl::GetUnderlineFont(const CFont* font) {
  LOGFONT lf;
  if (font == nullptr || !font->GetLogFont(&lf)) return nullptr;
  m_fontScratch.DeleteObject();
  // A font without a height takes the system values. Traced through: height 16 and face System
  // become the default face at -16, then -14 after the shrink below.
  if (lf.lfHeight == 0) lf = SystemLogFont();
  if (lf.lfFaceName[0] == '\0' || strcasecmp(lf.lfFaceName, "System") == 0) {
    CopyFace(lf.lfFaceName, kDefaultFace);
    lf.lfWidth = 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = -lf.lfHeight;
  }
  // Moves the height towards zero whichever sign it has: -16 becomes -14, and 16 becomes 14.
  lf.lfHeight += lf.lfHeight < 0 ? 2 : -2;
  lf.lfUnderline = 1;
  if (!m_fontScratch.CreateFontIndirect(&lf)) return nullptr;
  return &m_fontScratch;
}

COLORREF GetSchemeColor(uint32_t key) { return g_sysControl.GetColor(key); }
CFont* GetSchemeFont(uint32_t key) { return g_sysControl.GetFont(key); }
CFont* GetUnderlineFont(const CFont* font) { return g_sysControl.GetUnderlineFont(font); }
void LoadSchemeTable() { g_sysControl.Load(); }

CString BaseColorFile() { return g_strAppDir + "InitColor.cfg"; }

void ReadBaseColors(CArray<ST_BaseColor>* out) { ReadColorLines(BaseColorFile(), out, ParseBaseColor); }

void LoadColorScheme(const char* path) {
  CArray<ST_BaseColor> base, scheme;
  ReadBaseColors(&base);
  ReadColorLines(path, &scheme, ParseSchemeColor);
  // A scheme line only recolours a key that the base file lists; other scheme keys are dropped.
  for (int s = 0; s < scheme.GetSize(); ++s) {
    for (int b = 0; b < base.GetSize(); ++b) {
      if (base[b].key != scheme[s].key) continue;
      base[b].color = scheme[s].color;
      break;
    }
  }
  // Adding is allowed here, so base colours reach the table even if Load has not run.
  for (int b = 0; b < base.GetSize(); ++b) g_sysControl.SetColor(base[b].key, base[b].color, TRUE);

  int v = 0;
  // A setting whose read returns false keeps its current value. The two numeric settings fall back
  // to 0 when out of range, so a Grid of 4 becomes 0.
  if (ReadIniInt(kSetupSection, "简洁风格", &v, path, 0)) g_bReportPlain = v != 0;
  if (ReadIniInt(kSetupSection, "OddEvenBackDiff", &v, path, 0)) g_bOddEvenBack = v != 0;
  if (ReadIniInt(kSetupSection, "RefreshWay", &v, path, 0)) g_nRefreshWay = (v >= 0 && v <= 2) ? v : 0;
  if (ReadIniInt(kSetupSection, "Grid", &v, path, 0)) g_nGridStyle = (v >= 0 && v <= 3) ? v : 0;
  CacheSchemeColors();
}

// These are plain copies that SetColor and Load do not update, so this must run again after the
// table changes.
void CacheSchemeColors() {
  g_crScheme21 = GetSchemeColor(SCHEME_CHART_TEXT);
  g_crScheme22 = GetSchemeColor(SCHEME_NAME_TEXT);
  g_crScheme34 = GetSchemeColor(SCHEME_BAR_BORDER);
  g_crScheme41 = GetSchemeColor(SCHEME_INDICATOR_NAME);
  g_crScheme51 = GetSchemeColor(SCHEME_DIFFERENCE_TEXT);
  g_crScheme65 = GetSchemeColor(SCHEME_TA_LEVELS);
  g_crScheme80 = GetSchemeColor(SCHEME_TA_TITLE_TEXT);
}
