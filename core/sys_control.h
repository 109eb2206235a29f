// The colour and font table that all drawing code reads by number, and the colour-scheme files.
#pragma once

#include <cstdint>

#include "platform/afx/collections.h"
#include "platform/ui/gdi.h"

struct ST_SchemeColor {
  uint32_t key;
  COLORREF color;  // 0x00BBGGRR
};

struct ST_SchemeFont {
  uint32_t key;
  CFont* font;  // owned by the table
};

constexpr COLORREF SCHEME_NO_COLOR = 0xFFFFFFFF;
constexpr uint32_t SCHEME_FALLBACK_KEY = 84;   // the colour of every key the table lacks
constexpr uint32_t SCHEME_BACKGROUND_KEY = 1;
constexpr uint32_t SCHEME_CURSOR_KEY = 39;     // stored XOR the background

// Scheme colour keys drawn by name.
enum SchemeColour : uint32_t {
  SCHEME_HEADER_TEXT = 5,        // quote grids' header row
  SCHEME_RISE = 16,              // a value above its reference
  SCHEME_LEVEL = 17,             // at it, and the plain texts of quote grids
  SCHEME_FALL = 18,              // below it
  SCHEME_CHART_TEXT = 21,
  SCHEME_NAME_TEXT = 22,         // the name column
  SCHEME_BAR_BORDER = 34,        // status and control bar borders
  SCHEME_GRID_LINE = 37,         // a chart's horizontal grid lines
  SCHEME_GRID_COLUMN = 38,       // its vertical grid lines
  SCHEME_INDICATOR_NAME = 41,    // an indicator's name in its pane title
  SCHEME_TA_LINE_BASE = 49,      // + line index: the default line colours
  SCHEME_DIFFERENCE_TEXT = 51,
  SCHEME_TICK_RISE = 55,         // a tick or trend point above the one before
  SCHEME_TICK_FALL = 56,
  SCHEME_TA_LEVELS = 65,
  SCHEME_AXIS_LABEL_ALT = 67,    // axis labels in label colour mode 3
  SCHEME_TA_TITLE_TEXT = 80,
  SCHEME_ACTIVE_PANE = 133,      // the border of the active pane
  SCHEME_TA_LINE_ALT_BASE = 144,  // + line index: the line colours of an indicator's second colour set
  SCHEME_GRID_ROW_TEXT = 256,    // grid rows without a text colour index
  SCHEME_GRID_FIXED_COLUMN = 273,  // also the selected row of a quote grid
  SCHEME_GRID_FIXED_ROW = 274,
  SCHEME_GRID_CORNER = 275,
  SCHEME_GRID_TEXT_BASE = 287,   // + a row's text colour index
  SCHEME_GRID_BACK_BASE = 543,   // + a row's back colour index
};

constexpr uint32_t PANE_FONT_BASE = 0x10000;   // + pane number
constexpr uint32_t DEFAULT_PAGE_FONT = 18;

// NewFont flags and modes.
constexpr int FONT_BOLD = 0x01;
constexpr int FONT_ITALIC = 0x02;
constexpr int FONT_UNDERLINE = 0x04;
constexpr int FONT_MODE_PIXELS = 0;  // height in pixels
constexpr int FONT_MODE_POINTS = 1;  // a 12-point font of the face

class CSysControl {
 public:
  CSysControl() = default;
  CSysControl(const CSysControl&) = delete;
  CSysControl& operator=(const CSysControl&) = delete;
  ~CSysControl();

  // Empties both tables, reads the colours of InitColor.cfg and makes the built-in fonts.
  void Load();

  // The first entry with the key, else the fallback colour, else SCHEME_NO_COLOR.
  COLORREF GetColor(uint32_t key) const;
  // -1 when absent.
  int16_t FindColorIndex(uint32_t key) const;
  COLORREF GetColorAt(int16_t index) const;
  // SCHEME_NO_COLOR on an existing key queries its colour; any other colour replaces it. A missing
  // key is appended when add is set. Returns the queried colour, else SCHEME_NO_COLOR.
  COLORREF SetColor(uint32_t key, COLORREF color, BOOL add);
  int ColorCount() const { return m_colors.GetSize(); }

  CFont* GetFont(uint32_t key) const;
  // Takes ownership. 1 when the key existed (its old font is deleted), 2 when appended.
  int SetFont(uint32_t key, CFont* font);
  // NULL or empty face: the default font, and height and flags are not used. NULL on failure.
  static CFont* NewFont(const char* face, int height, int flags, int mode);
  // Deletes the fonts of the panes (keys above PANE_FONT_BASE).
  void RemovePaneFonts();
  // An underlined copy two pixels smaller, valid until the next call; NULL on failure.
  CFont* GetUnderlineFont(const CFont* font);

  CFont m_fontScratch;
  CArray<ST_SchemeColor> m_colors;
  CPtrArray m_fonts;  // of ST_SchemeFont*

 private:
  void ClearFonts();
};

extern CSysControl g_sysControl;

// Settings of the scheme file's [Setup] section.
extern BYTE g_bReportPlain;   // 简洁风格
extern BYTE g_bOddEvenBack;   // OddEvenBackDiff
extern int g_nRefreshWay;     // 0 highlighted text, 1 highlighted background, 2 no distinction
extern int g_nGridStyle;      // 0 none, 1 horizontal, 2 vertical, 3 both

// Copies of scheme colours for drawing code that runs too often for a lookup.
extern COLORREF g_crScheme21;  // chart texts
extern COLORREF g_crScheme22;  // name column
extern COLORREF g_crScheme34;  // status-bar borders
extern COLORREF g_crScheme41;
extern COLORREF g_crScheme51;  // difference texts
extern COLORREF g_crScheme65;  // indicator reference lines
extern COLORREF g_crScheme80;  // axis labels of the trend panes

COLORREF GetSchemeColor(uint32_t key);
CFont* GetSchemeFont(uint32_t key);
CFont* GetUnderlineFont(const CFont* font);
void LoadSchemeTable();
// Overlays InitColor.cfg with the scheme file, applies it and reads its [Setup].
void LoadColorScheme(const char* path);
void CacheSchemeColors();

// InitColor.cfg of the application directory.
CString BaseColorFile();
// The lines of InitColor.cfg [颜色], in file order: key, colour and label. Lines that do not hold a
// hexadecimal key and three numbers are left out and logged.
struct ST_BaseColor {
  uint32_t key;
  COLORREF color;
  CString label;
};
void ReadBaseColors(CArray<ST_BaseColor>* out);

extern const char kColorSection[];  // "颜色"
extern const char kSetupSection[];  // "Setup"
