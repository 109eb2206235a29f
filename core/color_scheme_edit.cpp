/*
 * Feeds an editor of scheme colours and display settings, and applies its result. The rows and
 * settings read at opening serve later as the baseline: only entries that differ from it are
 * pushed into the running program. Colours are set in g_sysControl first and then read back for
 * the scheme file, and the cached colours are rebuilt last, once everything is in place.
 */
#include "core/color_scheme_edit.h"

#include "core/ini_helpers.h"

namespace {

constexpr COLORREF kRgbMask = 0x00FFFFFF;

// The cursor is drawn by XOR over the background, so its stored colour is the XOR of the two.
COLORREF CursorXor(const CArray<ST_ColorRow>& rows, COLORREF color, bool chosenBackground) {
  // XOR undoes itself, so one function converts both ways: on a white background 0xFFFFFF, shown
  // 0x00FF00 is stored as 0xFF00FF and turns back into 0x00FF00. Without a background row the
  // colour passes through unchanged.
  for (int i = 0; i < rows.GetSize(); ++i) {
    if (rows[i].key != SCHEME_BACKGROUND_KEY) continue;
    COLORREF back = chosenBackground ? rows[i].shown : GetSchemeColor(SCHEME_BACKGROUND_KEY);
    return (color ^ back) & kRgbMask;
  }
  return color;
}

void WriteSetting(const char* file, const char* key, int value) {
  CString text;
  text.Format("%d", value);
  WriteIniString(kSetupSection, key, text, file);
}

// A setting the user changed goes into the running program and into the scheme file.
template <typename T>
bool TakeSetting(const char* file, const char* key, T chosen, T opened, T& current) {
  if (chosen == opened) return false;
  current = chosen;
  WriteSetting(file, key, current);
  return true;
}

}  // namespace

void GetColorSchemeRows(CArray<ST_ColorRow>* rows) {
  CArray<ST_BaseColor> base;
  ReadBaseColors(&base);
  for (int i = 0; i < base.GetSize(); ++i)
    rows->Add(ST_ColorRow{base[i].key, base[i].label, base[i].color, GetSchemeColor(base[i].key)});
  // A second pass, because CursorXor searches the rows for the background, which may come after
  // the cursor.
  for (int i = 0; i < rows->GetSize(); ++i) {
    ST_ColorRow& r = (*rows)[i];
    if (r.key == SCHEME_CURSOR_KEY) r.shown = CursorXor(*rows, r.shown, false);
  }
}

ST_SchemeSettings GetSchemeSettings() {
  return ST_SchemeSettings{g_bReportPlain, g_bOddEvenBack, g_nRefreshWay, g_nGridStyle};
}

int ApplyColorSchemeEdit(const char* schemeFile, const CArray<ST_ColorRow>& opened, const CArray<ST_ColorRow>& chosen,
                         const ST_SchemeSettings& openedSettings, const ST_SchemeSettings& chosenSettings) {
  int changed = 0;
  bool colorsChanged = opened.GetSize() != chosen.GetSize();
  // Equal sizes are a precondition for indexing both arrays; a size difference ends the loop
  // before its first step.
  for (int i = 0; !colorsChanged && i < chosen.GetSize(); ++i) colorsChanged = chosen[i].shown != opened[i].shown;
  if (colorsChanged) {
    changed = 1;
    for (int i = 0; i < chosen.GetSize(); ++i) {
      const ST_ColorRow& r = chosen[i];
      if (i < opened.GetSize() && r.shown == opened[i].shown) continue;
      COLORREF stored = r.key == SCHEME_CURSOR_KEY ? CursorXor(chosen, r.shown, true) : r.shown;
      g_sysControl.SetColor(r.key, stored, FALSE);
    }
    CStringArray labels, values;
    for (int i = 0; i < chosen.GetSize(); ++i) {
      const ST_ColorRow& r = chosen[i];
      // Read back rather than taken from r.shown, since the cursor is stored in XOR form.
      COLORREF current = g_sysControl.GetColorAt(g_sysControl.FindColorIndex(r.key));
      if (current == SCHEME_NO_COLOR || current == r.base) continue;
      CString value;
      value.Format("%x %x", r.key, current);
      labels.Add(r.label);
      values.Add(value);
    }
    WriteIniSection(kColorSection, labels, values, schemeFile);
  }
  const ST_SchemeSettings& c = chosenSettings;
  const ST_SchemeSettings& o = openedSettings;
  // The |= does not short-circuit, so later settings are still taken after an earlier change.
  changed |= TakeSetting(schemeFile, "简洁风格", c.reportPlain, o.reportPlain, g_bReportPlain);
  changed |= TakeSetting(schemeFile, "OddEvenBackDiff", c.oddEvenBack, o.oddEvenBack, g_bOddEvenBack);
  changed |= TakeSetting(schemeFile, "RefreshWay", c.refreshWay, o.refreshWay, g_nRefreshWay);
  changed |= TakeSetting(schemeFile, "Grid", c.gridStyle, o.gridStyle, g_nGridStyle);
  if (changed) CacheSchemeColors();
  return changed;
}
