/*
 * Implements the base indicator: storage for its lines, colours and parameters, its value range,
 * its title and its drawing. Setup sizes the line list but leaves the lines empty; Resize gives
 * them bars, an override of Compute fills them, ComputeRange derives the range from them, and Draw
 * and DrawTitle read the result. Compute does nothing here, so new bars hold TA_NO_VALUE. The
 * functions at the end move parameters to and from the settings file and build and look up layout
 * entries.
 */
#include "chart/tech_analysis_obj.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chart/tech_graph.h"
#include "core/ini_helpers.h"
#include "core/sys_control.h"
#include "pages/dc_scope.h"
#include "pages/draw_graph.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/ui/dc.h"

IMPLEMENT_DYNCREATE(CTechAnalysisObj, CObject)

namespace {

constexpr int kTitleGap = 10;

// A null text gives an empty field. Zeroing the rest ends the string and removes what a longer
// earlier text left behind.
void CopyField(char* field, size_t size, const char* text) {
  size_t n = text ? GbkSafeLength(text, size - 1) : 0;
  if (n > 0) std::memcpy(field, text, n);
  std::memset(field + n, 0, size - n);
}

// Draws one title piece at *x and moves *x past it.
// A piece that does not fit the rest of the title line is left out, with every piece after it: in
// a narrow pane it would run over the pane beside it.
void DrawTitleText(CDC* pDC, const RECT& rect, int* x, const CString& text, bool visible) {
  int width = pDC->GetTextExtent(text).cx;
  // Once x stands at right + 1, each later piece fails this test too, even one of zero width.
  if (*x + width > rect.right) {
    *x = std::max<int>(*x, rect.right + 1);
    return;
  }
  if (visible) {
    CRect box(*x, rect.top, *x + width, rect.bottom);
    pDC->DrawText(text, &box, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  *x += width + kTitleGap;
}

}  // namespace

void CTechAnalysisObj::Reset() {
  m_params.clear();
  m_colors.clear();
  m_refValues.clear();
  m_lines.clear();
  m_nParamCount = 0;
  m_nLineCount = 0;
  m_nRefCount = 0;
  m_nBarCount = 0;
  ResetRange();
}

// Reset has to come first, as it empties the vectors and zeroes the counts set here. Negative
// counts become 0.
void CTechAnalysisObj::Setup(const char* name, int paramCount, int lineCount, int refCount) {
  Reset();
  SetName(name);
  m_nParamCount = std::max(paramCount, 0);
  m_nLineCount = std::max(lineCount, 0);
  m_nRefCount = std::max(refCount, 0);
  m_params.assign(m_nParamCount, 0);
  m_lines.assign(m_nLineCount, {});
  m_colors.resize(m_nLineCount);
  for (int i = 0; i < m_nLineCount; ++i) m_colors[i] = GetSchemeColor(SCHEME_TA_LINE_BASE + i);
  m_refValues.assign(m_nRefCount, 0.0f);
  SetPeriodKey("日线");
}

void CTechAnalysisObj::LoadParams(const char* periodKey) {
  // Only integer parameters are stored here; a formula's parameters are floats of its own.
  const int count = static_cast<int>(m_params.size());
  if (count <= 0) return;
  // Reading into a copy leaves the current parameters and period key alone when nothing is stored.
  // With fewer stored values than parameters, only the first n are replaced.
  std::vector<int> stored(count);
  int n = ReadParamList(m_szName, periodKey, stored.data(), count);
  if (n <= 0) return;
  std::copy_n(stored.begin(), n, m_params.begin());
  SetPeriodKey(periodKey);
}

BOOL CTechAnalysisObj::EditParams() { return 0; }

void CTechAnalysisObj::Resize(int n) {
  if (n <= 0) {
    // The lines give up their values but stay in the list, so m_nLineCount still holds and a later
    // Resize can fill them again.
    for (auto& line : m_lines) line = {};
    m_nBarCount = 0;
    ResetRange();
    return;
  }
  if (n == m_nBarCount) return;
  // A line keeps its computed prefix; the new bars have no value until Compute reaches them.
  for (auto& line : m_lines) line.resize(n, TA_NO_VALUE);
  m_nBarCount = n;
}

BOOL CTechAnalysisObj::DrawTitle(CDC* pDC, const RECT& rect, int bar, int divisor, int decimals) {
  if (bar < 0 || bar >= m_nBarCount) return 0;
  DCScope scope(pDC);
  pDC->SetTextColor(GetSchemeColor(SCHEME_TA_TITLE_TEXT));
  int x = rect.left;
  if (m_nLineCount > 0) DrawTitleText(pDC, rect, &x, m_szName, true);
  const char* caption = m_szLineNames;
  const int lines = DrawableLines();
  for (int i = 0; i < lines && *caption != '\0'; ++i) {
    const char* end = std::strchr(caption, ';');
    CString name = end ? CString(caption, static_cast<int>(end - caption)) : CString(caption);
    caption = end ? end + 1 : caption + std::strlen(caption);
    if (name.IsEmpty()) continue;
    pDC->SetTextColor(m_colors[i]);
    DrawTitleText(pDC, rect, &x, name, true);
    float v = static_cast<size_t>(bar) < m_lines[i].size() ? m_lines[i][bar] : TA_NO_VALUE;
    double shown = divisor != 0 ? static_cast<double>(v) / divisor : static_cast<double>(v);
    CString value;
    value.Format("%.*f", decimals, shown);
    DrawTitleText(pDC, rect, &x, value, v != TA_NO_VALUE);
  }
  return 1;
}

void CTechAnalysisObj::ComputeRange(CTechGraph*, int from, int to, BOOL reset) {
  if (m_nBarCount <= 0) {
    ResetRange();
    return;
  }
  // A rejected span returns before the reset, so the former range stays in force.
  if (from >= to || from < 0 || to > m_nBarCount) return;
  if (reset) ResetRange();
  float hi = m_fMax;
  float lo = m_fMin;
  for (const auto& line : m_lines) {
    // A line shorter than the span is left out whole, since reading it would run past its end.
    if (line.size() >= static_cast<size_t>(to)) hi = FloatSeriesMax(line.data(), from, to, hi, &lo);
  }
  // A maximum still at -FLT_MAX means no value was found, and the range stays empty. Otherwise
  // 8..8 becomes 4..8, -8..-8 becomes -12..-8, and 0..0 becomes 0..1.
  if (hi != -FLT_MAX && hi == lo) {
    // A flat range still needs a height to be drawn: widen it downwards (upwards from zero).
    if (hi == 0.0f) {
      hi = 1.0f;
    } else {
      lo = hi - std::abs(hi) * 0.5f;
    }
  }
  m_fMax = hi;
  m_fMin = lo;
}

// Starting from 0 means that no parameters, or only negative ones, ask for no earlier bars.
int CTechAnalysisObj::Lookback() {
  int most = 0;
  for (int p : m_params) most = std::max(most, p);
  return most;
}

void CTechAnalysisObj::Compute(const ST_KLine*, int, int) {}

void CTechAnalysisObj::Draw(CDC* pDC, const RECT& rect, CTechGraph* pPane, int first, int count) {
  // The window must lie within the computed bars, and equal limits would leave no height to scale
  // by.
  if (pPane == nullptr || count <= 0 || first < 0 || first + count > m_nBarCount || m_fMax == m_fMin) return;
  if (m_nRefCount > 0) pPane->DrawLevelLines(pDC, m_refValues.data(), m_nRefCount, GetSchemeColor(SCHEME_TA_LEVELS));
  const int lines = DrawableLines();
  for (int i = 0; i < lines; ++i) {
    if (m_lines[i].size() < static_cast<size_t>(first + count)) continue;
    // The pointer is moved on by first, so element 0 handed to the pane is the first visible bar.
    pPane->DrawLineAuto(pDC, &rect, this, 1, m_colors[i], m_lines[i].data() + first, count);
  }
}

// The count and both vectors are public and can differ in size; the smallest bounds the indexing
// in Draw and DrawTitle.
int CTechAnalysisObj::DrawableLines() const {
  return static_cast<int>(std::min({static_cast<size_t>(std::max(m_nLineCount, 0)), m_lines.size(), m_colors.size()}));
}

void CTechAnalysisObj::GetFixedAxis(float* pMin, float* pMax) const {
  if (pMin) *pMin = 0;
  if (pMax) *pMax = 0;
}

bool CTechAnalysisObj::GetOverlayValues(double*, int) const { return false; }

void CTechAnalysisObj::LoadPaneSettings(CTechGraph*) {}

void CTechAnalysisObj::ApplySavedParams(const ST_ChartIndEntry&) {}

void CTechAnalysisObj::SaveParams(ST_ChartIndEntry*) const {}

void CTechAnalysisObj::GetMinMax(float* pMin, float* pMax) const {
  if (pMin) *pMin = m_fMin;
  if (pMax) *pMax = m_fMax;
}

// The limits start crossed over, so the first real value replaces both.
void CTechAnalysisObj::ResetRange() {
  m_fMax = -FLT_MAX;
  m_fMin = FLT_MAX;
}

void CTechAnalysisObj::SetName(const char* name) { CopyField(m_szName, sizeof m_szName, name); }

void CTechAnalysisObj::SetLineNames(const char* names) { CopyField(m_szLineNames, sizeof m_szLineNames, names); }

void CTechAnalysisObj::SetPeriodKey(const char* key) { CopyField(m_szPeriodKey, sizeof m_szPeriodKey, key); }

int ReadParamList(const char* section, const char* key, int* out, int n) {
  CUIntArray values;
  if (out == nullptr || n <= 0 || !ReadIntList(section, key, &values)) return 0;
  int count = std::min(n, static_cast<int>(values.GetSize()));
  for (int i = 0; i < count; ++i) out[i] = static_cast<int>(values[i]);
  return count;
}

int WriteParamList(const char* section, const char* key, const int* values, int n) {
  CUIntArray list;
  // Negative values survive the trip through UINT: -5 becomes 4294967291 here, and the cast in
  // ReadParamList turns it back into -5.
  for (int i = 0; i < n; ++i) list.Add(static_cast<UINT>(values[i]));
  return WriteIntList(section, key, &list);
}

void FillIndEntry(ST_ChartIndEntry* entry, const CTechAnalysisObj& obj, int pane, BOOL secondAxis) {
  std::memset(entry, 0, sizeof *entry);
  // A name that fills the field is stored without a terminating zero, so readers must bound it by
  // the field's size.
  std::memcpy(entry->name, obj.m_szName, strnlen(obj.m_szName, sizeof entry->name));
  // The pane number keeps only its low seven bits: 130 would be stored as 2.
  entry->pane = static_cast<uint8_t>((pane & 0x7F) | (secondAxis ? IND_ENTRY_SECOND_AXIS : 0));
  // This comes last so that what an override stores is not wiped by the clearing above.
  obj.SaveParams(entry);
}

const ST_ChartIndEntry* FindIndEntry(const ST_ChartIndEntry* entries, int count, const char* name) {
  if (entries == nullptr || name == nullptr) return nullptr;
  // The key is cut and padded with zeros as FillIndEntry does it, which lets whole fields be
  // compared. Names alike in those first bytes count as the same, and the first match wins. An
  // empty name finds nothing, because empty entries are passed over.
  char key[sizeof entries->name] = {};
  std::memcpy(key, name, strnlen(name, sizeof key));
  for (int i = 0; i < count; ++i) {
    if (entries[i].name[0] != 0 && std::memcmp(entries[i].name, key, sizeof key) == 0) return &entries[i];
  }
  return nullptr;
}
