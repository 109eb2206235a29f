/*
 * Runs a stored formula as a chart indicator: it takes the formula's image from the store, lets
 * the engine evaluate it over the bars and draws the resulting lines in a pane. Init, or
 * BindFormer for a formula saved again, takes the image; PrepareStatements then sets up the
 * engine, and CreateLines derives the line records, colours and value vectors from the engine's
 * plans. After that, Resize sets the length, Compute fills a range of bars, ComputeRange scales
 * the pane, and Draw and TitleTexts show the result. A line has the same index in the engine,
 * m_lineRecs, m_lines, m_colors and m_extremes, so these are rebuilt together. Trend and tick
 * formulas bypass the engine's run and write their two lines here.
 */
#include "formula/tech_obj_former.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "chart/bar_calendar.h"
#include "chart/tech_graph.h"
#include "chart/tech_obj_factory.h"
#include "chart/tech_tu.h"
#include "core/frame_settings.h"
#include "core/sys_control.h"
#include "formula/former_fields.h"
#include "formula/sar_calc.h"
#include "formula/store.h"
#include "formula/tech_param_dlg.h"
#include "pages/base_page_view.h"
#include "pages/dc_scope.h"
#include "platform/afx/cstring.h"
#include "platform/ui/answerer.h"
#include "platform/ui/dc.h"

IMPLEMENT_DYNCREATE(CTechObjFormer, CTechAnalysisObj)

namespace {

// Shared by the formula objects and not owned here. While it is null, MakeFormer, Init, BindFormer
// and EditParams give up at once, so the store has to be installed before indicators are made.
CFormerStore* g_store = nullptr;
FormerQuoteSource g_quoteSource = nullptr;
FormerCapitalSource g_capitalSource = nullptr;

constexpr uint32_t kRiseColour = 57;
constexpr uint32_t kFallColour = 64;
constexpr uint32_t kKStarColour = 55;

// Strips a comparison leg's prefix, so "B.MACD" gives "MACD" and "MACD" stays as it is. The result
// points into name and lives no longer than it does. An empty name is fine, because the second
// character is read only after the first has matched.
const char* WithoutLeg(const char* name) {
  return name[0] >= 'A' && name[0] <= 'C' && name[1] == '.' ? name + 2 : name;
}

// A given name decides and id is then ignored; without a name, id is the index in the store. A
// formula without a runnable image, such as a built-in one, yields null. The object starts without
// a pane and learns it in ComputeRange.
CTechAnalysisObj* MakeFormer(const char* name, int32_t id, BYTE paneMode) {
  if (g_store == nullptr) return nullptr;
  const int index = name != nullptr ? g_store->FindFormer(name) : id;
  if (index < 0 || index >= g_store->Count() || g_store->GetFormerImage(index) == nullptr) return nullptr;
  auto* obj = new CTechObjFormer;
  obj->m_byPaneMode = paneMode;
  if (!obj->Init(nullptr, index, 0, nullptr)) {
    delete obj;
    return nullptr;
  }
  // Also when the formula was found by name, the object's id becomes its index in the store.
  obj->m_nId = index;
  return obj;
}

// Views the engine's drawing records as the pane's record type, starting at the first shown bar.
// Nothing is copied, so the pointer holds only while the engine's column stays where it is, and
// the two structs must keep the same layout, of which the assertion checks just the size.
void Draw9(const FormerColumn<ST_FormerDrawRec>& recs, int first, const ST_DrawRec9** out) {
  static_assert(sizeof(ST_FormerDrawRec) == sizeof(ST_DrawRec9));
  *out = reinterpret_cast<const ST_DrawRec9*>(recs.data() + first);
}

}  // namespace

void InstallFormerStore(CFormerStore* store) { g_store = store; }
CFormerStore* GetInstalledFormerStore() { return g_store; }
void InstallFormerIndicators() { InstallTechObjFallback(MakeFormer); }
void InstallFormerQuoteSource(FormerQuoteSource source) { g_quoteSource = source; }
void InstallFormerCapitalSource(FormerCapitalSource source) { g_capitalSource = source; }

// Nothing in the object changes before the store, image and record are found, so a failed Init
// leaves it as it was. The order matters: the pane gives the mode and chart kind that
// PrepareStatements passes to the engine, and CreateLines reads the line plans that Prepare made.
// Holding the shared image keeps it alive when a later save replaces it in the store.
int CTechObjFormer::Init(CTechGraph* pane, int formula, BYTE colourBase, const ST_ChartIndEntry* saved) {
  if (g_store == nullptr) return 0;
  std::shared_ptr<const FormerImage> image = g_store->GetFormerImage(formula);
  const ST_FormerIdx* rec = g_store->Record(formula);
  if (image == nullptr || rec == nullptr) return 0;
  CTechAnalysisObj::Reset();
  m_image = std::move(image);
  m_nFormula = formula;
  m_byColourBase = colourBase;
  m_byFormulaKind = rec->nKind;
  m_byLeg = 0;
  m_legCursors[0] = m_legCursors[1] = -1;
  m_loggedFields.clear();
  // One byte longer than szName, so the name ends in a zero even when the record uses all nine
  // bytes.
  char name[10] = {};
  std::memcpy(name, rec->szName, sizeof rec->szName);
  SetName(name);
  const ST_FormerBody h = m_image->Header();
  m_dwTypeFlags = h.bReversed ? 82 : 18;
  m_byOverlay = h.nOverlay;
  // A digit gives that many decimals, '3' giving 3; anything else gives 2 for now. For 'P', and
  // for price overlays, LoadPaneSettings puts the chart's own decimals in its place.
  m_byDecimals = h.cDecimals >= '0' && h.cDecimals <= '9' ? BYTE(h.cDecimals - '0') : 2;
  m_nParamCount = GetFormerParamCount(h);
  m_byTrendAverage = BYTE(g_bFenShiTuMa != 0);
  // The unused places are set to 0 because Compute compares the whole array with m_preparedParams.
  for (int k = 0; k < TA_FLOAT_PARAMS; ++k) m_fParams[k] = k < m_nParamCount ? h.aParams[k].fValue : 0;
  // Saved values count only if there are as many as the formula has parameters now; otherwise they
  // could land on the wrong parameters, and the header's defaults stay.
  if (saved != nullptr && saved->paramCount == m_nParamCount && m_nParamCount > 0)
    std::memcpy(m_fParams, saved->params, sizeof(float) * size_t(m_nParamCount));
  if (pane != nullptr) LoadPaneSettings(pane);
  PrepareStatements();
  CreateLines(saved);
  return 1;
}

// Looks the formula up again by name, not by the old index, and takes its current image. On
// failure it returns 0 and the object goes on with the image it holds. A missing image is reported
// to the user unless the record is marked built in, where having none is normal.
int CTechObjFormer::BindFormer() {
  if (g_store == nullptr) return 0;
  const int index = g_store->FindFormer(WithoutLeg(m_szName));
  if (index < 0) return 0;
  const ST_FormerIdx* rec = g_store->Record(index);
  if (rec == nullptr) return 0;
  if (g_store->GetFormerImage(index) == nullptr) {
    if (!(rec->nFlags & FORMER_FLAG_BUILTIN)) AfxMessageBox("Error in Former!");
    return 0;
  }
  // Taken before Init rebuilds the object. The Resize afterwards restores the length but not the
  // values, so the caller still has to compute.
  const int bars = m_nBarCount;
  // The chart's own values and colours outlive the formula's new image.
  ST_ChartIndEntry own{};
  SaveParams(&own);
  if (!Init(m_pPane, index, m_byColourBase, &own)) return 0;
  Resize(bars);
  return 1;
}

// Called from Init when the pane is known, else from the first ComputeRange. It may run again on
// the same object: the name is built from BaseName, so leg prefixes do not pile up.
void CTechObjFormer::LoadPaneSettings(CTechGraph* pane) {
  m_pPane = pane;
  ApplyModeToPane();
  CTechTu* chart = pane->m_pChart;
  if (chart == nullptr) return;
  pane->m_bDivisionsFixed = chart->m_nDaysWanted != 0;
  m_byPaneMode = chart->m_byChartFlags;
  // On a comparison chart a formula that is not an arbitrage formula belongs to the current leg.
  const bool comparison = chart->m_byKind == CHART_KIND_COMPARISON;
  if (comparison && m_byFormulaKind != 5 && m_byFormulaKind != 6) {
    // The current leg 0, 1 or 2 becomes 1, 2 or 3 and the prefix "A.", "B." or "C."; a value
    // outside that range counts as the first leg. Leg 0 in m_byLeg therefore means that the
    // formula belongs to no leg.
    m_byLeg = BYTE(g_nCompLeg >= 3 || g_nCompLeg < 0 ? 1 : g_nCompLeg + 1);
    const std::string name = std::string(1, char('A' - 1 + m_byLeg)) + "." + BaseName();
    SetName(name.c_str());
  }
  const ST_FormerBody h = m_image->Header();
  // Values on the price scale are shown with the decimals of their leg, or of the chart when
  // LegIndex finds no leg. A negative count becomes 0, since it ends up in a printf format.
  if (m_byOverlay != PRICE_STYLE_NONE || h.cDecimals == 'P') {
    const int leg = chart->LegIndex(m_byLeg);
    m_byDecimals = BYTE(std::max<int>(leg >= 0 ? chart->m_nLegDecimals[leg] : chart->m_nDecimals, 0));
  }
}

// Needs both the pane and the special mode, and either may become known last: an object from
// MakeFormer has its mode before its pane. LoadPaneSettings and CreateLines therefore both call
// it.
void CTechObjFormer::ApplyModeToPane() {
  if (m_pPane == nullptr) return;
  if (m_bySpecialMode == FORMER_MODE_ZERO && BaseName() == "VOLFS") {
    m_pPane->m_byLabelColourMode = 3;
    m_pPane->m_rcMargins.top = 0;
  } else if (m_bySpecialMode == FORMER_MODE_TREND) {
    m_pPane->m_bCentred = 1;
  }
}

// Has to be followed by CreateLines, because the engine's line plans may differ afterwards. The
// parameter copy taken here is what Compute later compares with m_fParams to notice values set
// from outside.
void CTechObjFormer::PrepareStatements() {
  if (m_image == nullptr) return;
  std::memcpy(m_preparedParams, m_fParams, sizeof m_preparedParams);
  // Hidden lines are never drawn nor shown: the engine keeps of them only what later statements read,
  // but for the first two lines, which an overlay reads whatever they are.
  m_engine.KeepHiddenLines(2);
  // The bars give the fields of any bar again: the engine reads them block by block, except from
  // ticks and comparison legs, whose fields keep their columns.
  const CTechTu* chart = m_pPane != nullptr ? m_pPane->m_pChart : nullptr;
  m_engine.KeepFieldColumns((chart != nullptr && (chart->m_byKind == CHART_KIND_TICK || chart->m_byKind == CHART_KIND_COMPARISON)) ||
                            m_pLegTables != nullptr);
  m_engine.Prepare(m_image, m_fParams, m_byPaneMode);
}

// Rebuilds everything kept per line from the engine's plans. The value vectors start empty, so all
// bars must be computed again afterwards. From saved only the colours are read here; the
// parameters have to be in m_fParams before PrepareStatements.
void CTechObjFormer::CreateLines(const ST_ChartIndEntry* saved) {
  const FormerImage& img = *m_image;
  m_lineRecs.clear();
  m_byKStar = 0;
  for (int l = 0; l < m_engine.LineCount(); ++l) {
    const FormerLinePlan& plan = m_engine.Line(l);
    ST_FormerLine rec;
    rec.nStmt = int16_t(plan.stmt);
    rec.byKind = plan.kind;
    const ST_FormerStmt st = img.Stmt(plan.stmt);
    // The attribute range includes its last index, and a negative first index means there are
    // none. When an attribute is repeated the later one wins. A signal's code and a line's
    // thickness share nThickness, so the byAttr bits tell which of them it holds.
    if (plan.kind != FORMER_LINE_HIDDEN && plan.kind != FORMER_LINE_DRAWING && st.nFirstAttr >= 0) {
      for (int a = st.nFirstAttr; a <= st.nLastAttr; ++a) {
        const ST_FormerAttr at = img.Attr(a);
        switch (at.nCode) {
          case FORMER_ATTR_STYLE: rec.byAttr |= FORMER_LINE_STYLE_GIVEN; rec.nStyle = at.nValue; break;
          case FORMER_ATTR_SIGNAL:
            rec.byAttr |= FORMER_LINE_SIGNAL;
            rec.nThickness = at.nValue;
            if (at.nValue == FORMER_SIGNAL_KSTAR) m_byKStar = 1;
            break;
          case FORMER_ATTR_THICK: rec.byAttr |= FORMER_LINE_THICK_GIVEN; rec.nThickness = at.nValue; break;
          case FORMER_ATTR_COLOUR: rec.byAttr |= FORMER_LINE_COLOUR_FIXED; rec.nColour = at.nValue; break;
          default: break;
        }
      }
    }
    m_lineRecs.push_back(rec);
  }
  m_nLineCount = int(m_lineRecs.size());

  const std::string base = BaseName();
  // The mode follows from the bare name, so "A.MACD" is treated like "MACD". The trend and tick
  // modes ask for two lines because ComputeTrend and ComputeTick write m_lines[0] and m_lines[1]
  // directly.
  m_bySpecialMode = FORMER_MODE_NORMAL;
  bool volfs = false;
  if (base == "VOLFS") {
    m_bySpecialMode = FORMER_MODE_ZERO;
    volfs = true;
  } else if (base == "MACD") {
    m_bySpecialMode = FORMER_MODE_ZERO;
  } else if (m_nLineCount >= 2 && base == "FenShiTu") {
    m_bySpecialMode = FORMER_MODE_TREND;
  } else if (m_nLineCount >= 2 && base == "TICK") {
    m_bySpecialMode = FORMER_MODE_TICK;
  }
  ApplyModeToPane();

  // A scheme without the key keeps the terminal running on GetSchemeColor's fallback colours.
  const uint32_t key = m_byColourBase ? SCHEME_TA_LINE_ALT_BASE : SCHEME_TA_LINE_BASE;
  // A negative index means the scheme lacks the key; this is logged once per run of the program,
  // not for each indicator.
  const int16_t first = g_sysControl.FindColorIndex(key);
  if (first < 0) {
    static bool logged = false;
    if (!logged) {
      logged = true;
      FormerErrorLog(200, 300, 2717, "colour key of the formula lines missing");
    }
  }
  m_colors.assign(size_t(m_nLineCount), 0);
  int next = 0;
  for (int l = 0; l < m_nLineCount; ++l) {
    ST_FormerLine& rec = m_lineRecs[size_t(l)];
    // Only lines without a fixed colour use up a scheme colour: with a free, a fixed and a free
    // line, the free ones get first and first + 1. An index is looked up again at each
    // GetLineColour, while the fallback colour is settled here.
    if (!(rec.byAttr & FORMER_LINE_COLOUR_FIXED) && rec.byKind != FORMER_LINE_HIDDEN) {
      if (first >= 0) rec.nColourIndex = int16_t(first + next);
      else rec.nColour = int32_t(GetSchemeColor(key + uint32_t(next)));
      ++next;
    }
    // The first two lines of VOLFS take these scheme colours even over a colour fixed in the
    // formula.
    if (volfs && l < 2) rec.nColour = int32_t(GetSchemeColor(l == 0 ? 67 : 66));
    m_colors[size_t(l)] = GetLineColour(l);
  }
  if (saved != nullptr) {
    int k = 0;
    for (int l = 0; l < m_nLineCount && k < saved->colorCount && k < TA_FLOAT_PARAMS; ++l) {
      ST_FormerLine& rec = m_lineRecs[size_t(l)];
      if ((rec.byAttr & FORMER_LINE_COLOUR_FIXED) || rec.byKind == FORMER_LINE_HIDDEN) continue;
      const int32_t c = saved->colors[k++];
      // A saved -1 means the line has no colour of its own. A colour equal to the current one is
      // not stored either, so that the line keeps following the scheme.
      if (c != -1 && COLORREF(c) != GetLineColour(l)) rec.nColour = c;
      m_colors[size_t(l)] = GetLineColour(l);
    }
  }
  const ST_FormerBody h = m_image->Header();
  // The header's count is replaced by the number of values really copied, at most 7, so that Draw
  // never passes a count larger than m_refValues.
  m_nRefCount = h.nRefLineCount;
  m_refValues.assign(h.afAxis, h.afAxis + std::min<int>(h.nRefLineCount, 7));
  m_nRefCount = int(m_refValues.size());
  m_lines.assign(size_t(m_nLineCount), {});
  // New lines may stand where freed ones stood: their extremes start again.
  m_extremes.assign(size_t(m_nLineCount), {});
  const int bars = m_nBarCount;
  // With the old length at 0, Resize treats the lines as new: it marks all bars unwritten and the
  // cached extremes stale from bar 0.
  m_nBarCount = 0;
  if (bars > 0) Resize(bars);
}

std::string CTechObjFormer::BaseName() const { return WithoutLeg(m_szName); }

// A colour of the line's own, fixed by the formula or chosen by the user, comes first, then the
// scheme entry by index, then the scheme's base line colour. In nColour, -1 means that there is
// none.
COLORREF CTechObjFormer::GetLineColour(int line) const {
  const ST_FormerLine& rec = m_lineRecs[size_t(line)];
  if (rec.nColour != -1) return COLORREF(rec.nColour);
  return rec.nColourIndex >= 0 ? g_sysControl.GetColorAt(rec.nColourIndex) : GetSchemeColor(SCHEME_TA_LINE_BASE);
}

void CTechObjFormer::Reset() {
  CTechAnalysisObj::Reset();
  m_lineRecs.clear();
  m_extremes.clear();
  m_nUnwritten = INT_MAX;
}

// Sets the number of bars without computing them. Lines the engine will fill get no filler;
// m_nUnwritten notes their first new bar instead, so growing from 100 to 103 bars sets it to 100.
// Other lines are filled with TA_NO_VALUE. A length of 0 or less empties everything and resets the
// range.
void CTechObjFormer::Resize(int n) {
  LinesChangedFrom(n <= 0 ? 0 : std::min(n, m_nBarCount));
  if (n <= 0) {
    for (auto& line : m_lines) line = {};
    m_nBarCount = 0;
    m_nUnwritten = INT_MAX;
    ResetRange();
    return;
  }
  // Lines keep room for half as many bars again, so that bars merged in front of a long chart
  // extend them in place instead of copying them all.
  for (size_t l = 0; l < m_lines.size(); ++l) {
    LargePageVector<float>& line = m_lines[l];
    // Lines the engine does not keep have no vector of values here and stay empty.
    if (int(l) < m_engine.LineCount() && !m_engine.LineKept(int(l))) continue;
    // For 1000 bars there is room for 1500, so the following 500 bars need no new allocation.
    if (line.capacity() < size_t(n)) line.reserve(size_t(n) + size_t(n) / 2);
    if (LeftToCompute(int(l))) {
      m_nUnwritten = std::min(m_nUnwritten, int(line.size()));
      line.resize(size_t(n));
    } else {
      line.resize(size_t(n), TA_NO_VALUE);
    }
  }
  StoreLinesInPlace();
  m_engine.Reserve(n);
  m_nBarCount = n;
}

bool CTechObjFormer::LeftToCompute(int l) const {
  // The trend and tick formulas write their lines themselves.
  return (m_bySpecialMode == FORMER_MODE_NORMAL || m_bySpecialMode == FORMER_MODE_ZERO) && StoredInPlace(l);
}

// Covers the bars from from up to but not including to, cut to each line's own length, so the
// empty vectors of dropped lines are left alone.
void CTechObjFormer::NoValue(int from, int to) {
  LinesChangedFrom(from);
  for (auto& line : m_lines) {
    const size_t end = std::min(line.size(), size_t(std::max(to, 0)));
    if (size_t(from) < end) std::fill(line.begin() + from, line.begin() + std::ptrdiff_t(end), TA_NO_VALUE);
  }
}

// Gives bars that Resize added but no compute reached the "no value" mark. Whatever reads m_lines
// must call this first or, like the const GetOverlayValues, check m_nUnwritten itself; otherwise
// it may read values nobody computed. INT_MAX stands for no unwritten bars.
void CTechObjFormer::WriteUnwritten() {
  if (m_nUnwritten < m_nBarCount) NoValue(m_nUnwritten, m_nBarCount);
  m_nUnwritten = INT_MAX;
}

int CTechObjFormer::Lookback() { return m_engine.MaxLookback(); }

// The factor between stored integer prices and real ones. Without a pane it is 1, which is why
// ComputeRange may have to compute again once the pane is known.
double CTechObjFormer::Divisor() const {
  const CTechTu* chart = m_pPane != nullptr ? m_pPane->m_pChart : nullptr;
  return chart != nullptr && chart->m_nPriceDivisor != 0 ? chart->m_nPriceDivisor : 1;
}

// Fills the bars from from up to but not including to, after Resize has made room for them. An
// impossible range computes nothing and leaves m_nFirstComputed at to, but still marks the
// unwritten bars, so that readers find "no value" there.
void CTechObjFormer::Compute(const ST_KLine* pBars, int from, int to) {
  m_nFirstComputed = to;
  if (m_image == nullptr || pBars == nullptr || from >= to || from < 0 || to > m_nBarCount) {
    WriteUnwritten();
    return;
  }
  // Parameters set from outside (a dialog, a rebuilt pane) take effect before the next compute.
  if (std::memcmp(m_preparedParams, m_fParams, sizeof m_preparedParams) != 0) {
    // CreateLines throws the line records away, so the user's colours are carried across in a
    // temporary entry. The new lines are empty, hence the restart at bar 0.
    ST_ChartIndEntry colours{};
    SaveParams(&colours);
    PrepareStatements();
    CreateLines(&colours);
    from = 0;
  }
  LinesChangedFrom(from);
  m_dComputedDivisor = Divisor();
  m_nFirstComputed = from;
  if (m_bySpecialMode == FORMER_MODE_TREND) {
    WriteUnwritten();
    ComputeTrend(pBars, from, to);
    return;
  }
  if (m_bySpecialMode == FORMER_MODE_TICK) {
    WriteUnwritten();
    ComputeTick(pBars, from, to);
    return;
  }
  const CTechTu* chart = m_pPane != nullptr ? m_pPane->m_pChart : nullptr;
  const bool tick = chart != nullptr && chart->m_byKind == CHART_KIND_TICK;
  // A volume divisor of 0 means none was set and counts as 1, so that volumes are never divided by
  // zero.
  FormerFieldSource src{pBars, tick, Divisor(), double(m_nVolDivisor != 0 ? m_nVolDivisor : 1)};
  src.legs = Legs();
  src.leg = m_byLeg;
  src.cursors = m_legCursors;
  src.preClose = [this](int leg) { return QuoteField(3, leg); };
  src.fail = [this](int code, int key) { LogField(code, key); };
  StoreLinesInPlace();
  m_engine.Reserve(m_nBarCount);
  // Bars before the run that no compute wrote have no value, also where the run reads its own lines.
  if (m_nUnwritten < from) {
    NoValue(m_nUnwritten, from);
    m_nUnwritten = from;
  }
  FillFormerFields(m_engine, src, from, to);
  m_engine.sarBars = pBars;
  m_engine.sarDivisor = Divisor();
  // The callback captures this and stays in the engine after the run, so the object must not be
  // copied or moved while the engine may call it. It is set anew by each compute that reaches the
  // engine.
  m_engine.liveField = [this](int16_t type, int code, int leg) {
    if (type != FORMER_NODE_FINANCE) return QuoteField(code, leg);
    // Only the capital figure is answered.
    return code == 7 ? Capital(leg) : 0.0;
  };
  // The engine reports the bar it really began at. Should that lie before from, values there were
  // replaced too, so the cached extremes are marked stale a second time from the reported bar.
  const int start = m_engine.Run(from, to);
  m_nFirstComputed = start;
  LinesChangedFrom(start);
  for (int l = 0; l < m_nLineCount; ++l) {
    if (!StoredInPlace(l)) continue;
    // Normally the engine wrote straight into m_lines and both pointers agree; only a line it kept
    // in a column of its own is copied over.
    const float* v = m_engine.Values(l).data();
    if (v != m_lines[size_t(l)].data()) std::copy(v + start, v + to, m_lines[size_t(l)].begin() + start);
  }
  // The run wrote every bar of [start, to) of its lines.
  if (start < to) m_nUnwritten = std::max(m_nUnwritten, to);
  // Bars after to that Resize added are still open. Growing from 100 to 110 bars and running 100
  // to 105 moves m_nUnwritten to 105, and bars 105 to 109 get "no value" here.
  WriteUnwritten();
}

// The extremes are a cache over m_lines; code that changes values must report the first changed
// bar here, or ComputeRange scales the pane by old values.
void CTechObjFormer::LinesChangedFrom(int from) {
  for (LineExtremes& e : m_extremes) e.Stale(from);
}

// Tells which lines the engine writes into m_lines: kept value lines and kept hidden ones.
// Conditions, drawings and signals are read from the engine's own columns when drawn.
bool CTechObjFormer::StoredInPlace(int l) const {
  return l < m_engine.LineCount() && size_t(l) < m_lines.size() && m_engine.LineKept(l) &&
         (IsValueLine(l) || m_lineRecs[size_t(l)].byKind == FORMER_LINE_HIDDEN);
}

void CTechObjFormer::StoreLinesInPlace() {
  for (int l = 0; l < m_nLineCount; ++l)
    if (StoredInPlace(l)) m_engine.StoreLineIn(l, &m_lines[size_t(l)]);
}

// Tables set by the owner come first; otherwise a comparison chart's two legs and, as third entry,
// its own bars are collected. Null means there are no legs. The chart's table is filled again at
// each call, so it follows the chart's current bars, and an earlier result shows the new contents.
const FormerLegTables* CTechObjFormer::Legs() {
  if (m_pLegTables != nullptr) return m_pLegTables;
  const CTechTu* chart = m_pPane != nullptr ? m_pPane->m_pChart : nullptr;
  if (chart == nullptr || chart->m_byKind != CHART_KIND_COMPARISON) return nullptr;
  m_chartLegs = FormerLegTables{};
  for (int k = 0; k < 2; ++k) {
    FormerLeg& l = m_chartLegs.legs[k];
    l.bars = chart->m_pLegBars[k];
    l.count = chart->m_nLegBarCount[k];
    l.divisor = chart->m_nLegDivisor[k] != 0 ? chart->m_nLegDivisor[k] : 1;
    l.decimals = chart->m_nLegDecimals[k];
  }
  FormerLeg& own = m_chartLegs.legs[2];
  own.bars = chart->m_pBars;
  own.count = chart->m_nBarCount;
  own.divisor = Divisor();
  own.decimals = chart->m_nDecimals;
  return &m_chartLegs;
}

void CTechObjFormer::LogField(int code, int key) {
  // Each pair of key and code is logged once until Init clears the set; without this, a missing
  // field would be logged again at every compute.
  if (!m_loggedFields.insert(key * 1000 + code).second) return;
  if (code == FORMER_ERR_NO_LEG_BAR) FormerErrorLog(200, 300, code, "套利分析中缺辅助合约数据,可能是您未安装加强包");
  else FormerErrorLog(100, 300, code, "m_pData==NULL!");
}

bool CTechObjFormer::LegContract(int leg, ST_ContractKey* key) {
  // Leg 0 stands for the object's own leg. Leg 3 is the chart's combined series, which has no
  // single contract, so it is refused like a number outside 0 to 5. On false the caller must not
  // use key.
  if (leg == 0) leg = m_byLeg;
  if (leg == 3 || leg < 0 || leg > 5) return false;
  const FormerLegTables* legs = Legs();
  if (legs == nullptr) {
    // In a chart's pane the chart's own contract; elsewhere the one the owner set.
    const CTechTu* chart = m_pPane != nullptr ? m_pPane->m_pChart : nullptr;
    *key = chart != nullptr && chart->m_key.market != 0 ? chart->m_key : m_contract;
    return true;
  }
  // No leg and leg 1 read the first leg's contract; a leg without a contract has none.
  const ST_ContractKey& k = legs->legs[leg <= 1 ? 0 : leg - 1].key;
  if (k.market == 0 && k.code[0] == 0) return false;
  *key = k;
  return true;
}

double CTechObjFormer::QuoteField(int code, int leg) {
  ST_ContractKey key{};
  return g_quoteSource != nullptr && LegContract(leg, &key) ? g_quoteSource(key, code) : 0;
}

// Legs above 2 give 0 here, although LegContract would accept 4 and 5. As with QuoteField, 0 is
// also the answer when no source is installed or the leg has no contract.
double CTechObjFormer::Capital(int leg) {
  if (leg == 0) leg = m_byLeg;
  ST_ContractKey key{};
  return g_capitalSource != nullptr && leg <= 2 && LegContract(leg, &key) ? g_capitalSource(key) : 0;
}

// The lines that pass this test, in order, are the ones whose colours SaveParams stores and
// EditParams offers. Changing it shifts the meaning of saved colours and has to go along with the
// same test in CreateLines.
bool CTechObjFormer::IsUserColoured(int l) const {
  const ST_FormerLine& rec = m_lineRecs[size_t(l)];
  return !(rec.byAttr & FORMER_LINE_COLOUR_FIXED) && rec.byKind != FORMER_LINE_HIDDEN;
}

void CTechObjFormer::Redraw(bool recompute) {
  if (m_pPane == nullptr) return;
  if (recompute) m_pPane->UpdateRange(TRUE, this, -1);
  if (m_pPane->m_pView != nullptr) m_pPane->Invalidate(m_pPane->m_pView);
}

// Shows the dialog's values on the chart while it is still open. It reads m_nParamCount floats
// from values. PrepareStatements also renews m_preparedParams, so the next Compute does not
// rebuild the lines a second time.
void CTechObjFormer::OnParamDlgApply(const float* values) {
  if (m_image == nullptr || values == nullptr) return;
  std::memcpy(m_fParams, values, sizeof(float) * size_t(std::clamp(m_nParamCount, 0, TA_FLOAT_PARAMS)));
  ST_ChartIndEntry colours{};
  SaveParams(&colours);
  PrepareStatements();
  CreateLines(&colours);
  Redraw(true);
}

BOOL CTechObjFormer::EditParams() {
  if (m_image == nullptr || g_store == nullptr || m_nFormula < 0) return 0;
  // The two vectors run in parallel: colours[k] belongs to line lines[k], since fixed and hidden
  // lines are not offered.
  std::vector<COLORREF> colours;
  std::vector<int> lines;
  for (int l = 0; l < m_nLineCount; ++l) {
    if (!IsUserColoured(l)) continue;
    colours.push_back(GetLineColour(l));
    lines.push_back(l);
  }
  float values[TA_FLOAT_PARAMS];
  std::memcpy(values, m_fParams, sizeof values);
  CWnd* parent = m_pPane != nullptr ? m_pPane->m_pView : nullptr;
  CTechParamDlg dlg(g_store, m_nFormula, values, colours.data(), lines.data(), int(colours.size()), this, parent);
  if (dlg.DoModal() != IDOK) return 0;
  BYTE changed = dlg.m_byChanged;
  const size_t params = size_t(std::clamp(m_nParamCount, 0, TA_FLOAT_PARAMS));
  // Values applied live are prepared already.
  if ((changed & TECH_PARAM_VALUES) && std::memcmp(m_fParams, dlg.m_fValues, sizeof(float) * params) != 0) {
    std::memcpy(m_fParams, dlg.m_fValues, sizeof(float) * params);
    ST_ChartIndEntry own{};
    SaveParams(&own);
    PrepareStatements();
    CreateLines(&own);
  }
  // The lines may have been rebuilt since the list was made, so each index is checked again.
  // Colours already applied while the dialog was open compare equal and are passed over.
  for (size_t k = 0; k < lines.size() && k < dlg.m_colours.size(); ++k) {
    const int l = lines[k];
    if (l >= m_nLineCount || !IsUserColoured(l) || dlg.m_colours[k] == GetLineColour(l)) continue;
    m_lineRecs[size_t(l)].nColour = int32_t(dlg.m_colours[k]);
    m_colors[size_t(l)] = dlg.m_colours[k];
    changed |= TECH_PARAM_COLOURS;
  }
  // The choice also goes into the global setting, from which Init takes it for trend formulas
  // opened later.
  if (m_bySpecialMode == FORMER_MODE_TREND) {
    m_byTrendAverage = BYTE(dlg.m_nMovingAverage != 0);
    g_bFenShiTuMa = dlg.m_nMovingAverage != 0 ? 1 : 0;
  }
  // Last: the store's notification may replace this object in its pane.
  dlg.StoreHeader();
  // No member may be touched after StoreHeader; the result is a local for that reason.
  return changed;
}

// The image is shared and const, so the new limit goes into a copy that replaces it for this
// object alone. The engine needs no new preparation, as just this one header byte differs, and the
// values stay valid, so a redraw is enough.
void CTechObjFormer::SetShownLines(char limit) {
  if (m_image == nullptr || m_image->block.size() < sizeof(ST_FormerBody) || m_image->Header().cShownLines == limit)
    return;
  auto copy = std::make_shared<FormerImage>(*m_image);
  copy->block[offsetof(ST_FormerBody, cShownLines)] = uint8_t(limit);
  m_image = std::move(copy);
  Redraw(false);
}

void CTechObjFormer::OnLineColourDblClk(const COLORREF* colours, const int* lines, int count) {
  bool changed = false;
  for (int k = 0; k < count; ++k) {
    const int l = lines[k];
    if (l < 0 || l >= m_nLineCount || colours[k] == GetLineColour(l)) continue;
    m_lineRecs[size_t(l)].nColour = int32_t(colours[k]);
    m_colors[size_t(l)] = colours[k];
    changed = true;
  }
  if (changed) Redraw(false);
}

// Takes only the parameters from entry; the line colours stay as they are now. It returns early
// when the count does not fit or the values are the same. It neither computes nor redraws, so the
// caller has to do both.
void CTechObjFormer::ApplySavedParams(const ST_ChartIndEntry& entry) {
  if (m_image == nullptr || entry.paramCount != m_nParamCount || m_nParamCount <= 0 ||
      std::memcmp(entry.params, m_fParams, sizeof(float) * size_t(m_nParamCount)) == 0)
    return;
  std::memcpy(m_fParams, entry.params, sizeof(float) * size_t(m_nParamCount));
  ST_ChartIndEntry colours{};
  SaveParams(&colours);
  PrepareStatements();
  CreateLines(&colours);
}

// Stores only what departs from the formula. With parameters equal to the header's defaults the
// count stays 0, Init then ignores the saved values, and the indicator follows defaults changed
// later.
void CTechObjFormer::SaveParams(ST_ChartIndEntry* entry) const {
  entry->paramCount = 0;
  entry->colorCount = 0;
  // The entry is packed: its arrays are reached by bytes.
  std::memset(entry->params, 0, sizeof entry->params);
  std::memset(entry->colors, 0, sizeof entry->colors);
  if (m_image == nullptr) return;
  const ST_FormerBody h = m_image->Header();
  const int params = std::clamp(m_nParamCount, 0, TA_FLOAT_PARAMS);
  bool differs = false;
  for (int k = 0; k < params; ++k) differs = differs || m_fParams[k] != h.aParams[k].fValue;
  if (differs) {
    entry->paramCount = uint8_t(params);
    std::memcpy(entry->params, m_fParams, sizeof(float) * size_t(params));
  }
  // Colours of the user-colourable lines, -1 where the line keeps its scheme colour.
  int count = 0;
  bool own = false;
  int32_t colours[TA_FLOAT_PARAMS];
  // With three lines, the second fixed and the third recoloured to c, the entry holds two colours,
  // -1 and c. If all of them are -1, nothing is stored and the count stays 0.
  for (int l = 0; l < m_nLineCount && count < TA_FLOAT_PARAMS; ++l) {
    if (!IsUserColoured(l)) continue;
    const int32_t c = m_lineRecs[size_t(l)].nColour;
    own = own || c != -1;
    colours[count++] = c;
  }
  if (own) {
    entry->colorCount = uint8_t(count);
    std::memcpy(entry->colors, colours, sizeof(int32_t) * size_t(count));
  }
}

// A trend chart of one day shows the price alone; laid-out days are grouped by the session's bars.
void CTechObjFormer::ComputeTrend(const ST_KLine* pBars, int from, int to) {
  if (m_nLineCount < 2) return;
  const double d = Divisor();
  LargePageVector<float>& price = m_lines[0];
  LargePageVector<float>& average = m_lines[1];
  const CTechTu* chart = m_pPane != nullptr ? m_pPane->m_pChart : nullptr;
  const int perDay = chart != nullptr && chart->m_pSession != nullptr ? chart->m_pSession->tradingMinutes : 0;
  if (chart == nullptr || chart->m_nDaysLaidOut <= 0 || perDay <= 0) {
    for (int i = from; i < to; ++i) {
      price[size_t(i)] = float(pBars[i].close / d);
      average[size_t(i)] = FLT_MAX;
    }
    return;
  }
  // Bars before the first shown one get a price but no average. The days are then worked through
  // from their first bar whatever from says, because a day's average needs its sums from the
  // start.
  const int firstShown = std::clamp(chart->m_nFirstShownBar, 0, to);
  for (int i = 0; i < firstShown; ++i) {
    price[size_t(i)] = float(pBars[i].close / d);
    average[size_t(i)] = FLT_MAX;
  }
  for (int dayStart = firstShown; dayStart < to; dayStart += perDay) {
    const int dayEnd = std::min(dayStart + perDay, to);
    // Looks for the lowest high below the day's open and the highest low above it, and puts these
    // in place of the close at their bars. With an open of 100 and highs of 99, 97 and 98, the
    // second of these bars shows 97. The first bar of the day shows its open, and bar to - 1 keeps
    // its close and is left out of the search.
    int32_t minHigh = pBars[dayStart].open, maxLow = pBars[dayStart].open;
    int minHighBar = -1, maxLowBar = -1;
    price[size_t(dayStart)] = float(pBars[dayStart].open / d);
    for (int i = dayStart + 1; i < dayEnd; ++i) {
      price[size_t(i)] = float(pBars[i].close / d);
      if (i == to - 1) break;
      if (pBars[i].high < minHigh) minHigh = pBars[i].high, minHighBar = i;
      if (pBars[i].low > maxLow) maxLow = pBars[i].low, maxLowBar = i;
    }
    if (minHighBar >= 0) price[size_t(minHighBar)] = float(minHigh / d);
    if (maxLowBar >= 0) price[size_t(maxLowBar)] = float(maxLow / d);
    const int n = FnTrunc(m_fParams[0]);
    int64_t volume = 0;
    double weighted = 0;
    for (int i = dayStart; i < dayEnd; ++i) {
      volume += pBars[i].volume;
      weighted += double(price[size_t(i)]) * pBars[i].volume;
      // The plain average needs n bars of the same day. With n = 5, bars 0 to 3 of a day get the
      // volume-weighted average and bar 4 is the first to average bars 0 to 4. Both read the
      // prices as adjusted above, so this pass has to come after that one. Without volume so far,
      // the price itself is used.
      if (m_byTrendAverage && n > 1 && i - dayStart >= n - 1) {
        double s = 0;
        for (int k = i - n + 1; k <= i; ++k) s += price[size_t(k)];
        average[size_t(i)] = float(s / n);
      } else {
        average[size_t(i)] = volume > 0 ? float(weighted / double(volume)) : price[size_t(i)];
      }
    }
  }
}

void CTechObjFormer::ComputeTick(const ST_KLine* pBars, int from, int to) {
  if (m_nLineCount < 2 || to <= 0) return;
  const double d = Divisor();
  LargePageVector<float>& l0 = m_lines[0];
  LargePageVector<float>& l1 = m_lines[1];
  // For a tick chart pBars really points to tick records, so element i is found by the tick
  // record's size, not by the bar's. Copying it out avoids any demand on alignment.
  auto rec = [&](int i) {
    ST_TickRec t;
    std::memcpy(&t, reinterpret_cast<const uint8_t*>(pBars) + size_t(i) * sizeof t, sizeof t);
    return t;
  };
  // The running sums can go on only from exactly the tick where they ended: after 500 ticks, a
  // call from 500 resumes, while any other start begins again at tick 0.
  const bool resume = from > 0 && from == m_nTickSumsEnd;
  if (!resume) {
    const ST_TickRec first = rec(0);
    l0[0] = float(first.last / d);
    l1[0] = l0[0];
    from = 1;
  }
  if (m_byPaneMode & TA_PANE_BID_ASK_TICKS) {
    for (int i = from; i < to; ++i) {
      const ST_TickRec t = rec(i);
      l0[size_t(i)] = float(t.bid / d);
      l1[size_t(i)] = float(t.ask / d);
    }
    m_nTickSumsEnd = to;
    return;
  }
  // By the calendar's arithmetic: a C-library call per tick would cost more than the whole pass.
  auto dayOf = [](int32_t time) { return LocalBarDay(time).day; };
  // The day's sums are 64-bit: a day's volume times the price passes 32 bits within minutes.
  if (!resume) {
    const ST_TickRec first = rec(0);
    m_nTickWeights = first.dayVolume;
    m_dTickWeighted = double(first.last) * first.dayVolume;
    m_nTickSumsDay = dayOf(first.time);
  }
  for (int i = from; i < to; ++i) {
    const ST_TickRec t = rec(i);
    l0[size_t(i)] = float(t.last / d);
    const int32_t day = dayOf(t.time);
    const bool sameDay = day == m_nTickSumsDay;
    // A new day starts the sums again with its own first tick. That tick shows the plain price,
    // and the average begins with the day's second one.
    if (!sameDay) {
      m_nTickWeights = 0;
      m_dTickWeighted = 0;
      m_nTickSumsDay = day;
    }
    m_nTickWeights += t.dayVolume;
    m_dTickWeighted += double(t.last) * t.dayVolume;
    // The sums hold undivided prices, so the divisor comes in here. With prices 100 and 104,
    // weights 10 and 30 and a divisor of 1, this gives 4120 / 40 = 103.
    l1[size_t(i)] = m_nTickWeights > 0 && sameDay ? float(m_dTickWeighted / double(m_nTickWeights) / d) : l0[size_t(i)];
  }
  m_nTickSumsEnd = to;
}

// A line with a signal attribute is drawn as arrows or marked candles, so it must stay out of the
// title, the axis range and the stored values.
bool CTechObjFormer::IsValueLine(int l) const {
  const ST_FormerLine& rec = m_lineRecs[size_t(l)];
  return rec.byKind == FORMER_LINE_VALUE && !(rec.byAttr & FORMER_LINE_SIGNAL);
}

// The limit is a character: '2' shows the first two lines, '0' none, and anything but a digit all
// of them. Hidden lines count towards it, since it limits the line index.
int CTechObjFormer::ShownLines() const {
  const char c = m_image != nullptr ? m_image->Header().cShownLines : 0;
  return c >= '0' && c <= '9' ? std::min(m_nLineCount, c - '0') : m_nLineCount;
}

// Gives the first two lines whatever their kind, which is why PrepareStatements has the engine
// keep two hidden lines. out needs room for two values; a missing line or an unwritten bar gives
// FLT_MAX.
bool CTechObjFormer::GetOverlayValues(double* out, int bar) const {
  if (bar < 0 || bar >= m_nBarCount) return false;
  for (int l = 0; l < 2; ++l)
    out[l] = l < m_nLineCount && bar < m_nUnwritten ? double(m_lines[size_t(l)][size_t(bar)]) : FLT_MAX;
  return true;
}

// The returned span looks into m_titleTexts, whose strings are reused to spare allocations, so it
// is valid only until the next call. n counts finished texts; a line skipped halfway leaves its
// slot to be overwritten by the next one.
std::span<const std::pair<std::string, COLORREF>> CTechObjFormer::TitleTexts(int bar, int divisor, int decimals) {
  size_t n = 0;
  // The next text, composed over what the slot held before.
  const auto next = [this, &n]() -> std::pair<std::string, COLORREF>& {
    if (n == m_titleTexts.size()) m_titleTexts.emplace_back();
    return m_titleTexts[n];
  };
  next().first.assign(m_szName);
  m_titleTexts[n++].second = GetSchemeColor(SCHEME_INDICATOR_NAME);
  if (bar < 0 || bar >= m_nBarCount || m_nLineCount <= 0) return {m_titleTexts.data(), n};
  WriteUnwritten();
  const bool bidAsk = m_bySpecialMode == FORMER_MODE_TICK && (m_byPaneMode & TA_PANE_BID_ASK_TICKS);
  for (int l = 0; l < ShownLines(); ++l) {
    if (!IsValueLine(l)) continue;
    const float v = m_lines[size_t(l)][size_t(bar)];
    const ST_FormerStmt st = m_image->Stmt(m_lineRecs[size_t(l)].nStmt);
    if (v == FLT_MAX || st.nName < 0) continue;
    std::string& caption = next().first;
    caption.assign(m_image->PoolText(st.nName));
    if (caption.empty() || caption.size() > 20) continue;
    if (bidAsk && caption == "Price") caption.assign("Bid");
    if (bidAsk && caption == "Average") caption.assign("Ask");
    for (size_t k = 0; k + 1 < caption.size(); ++k) {
      // Puts a parameter's value in place of its marker: "MA_2" with a second parameter of 10
      // becomes "MA10". Anything after the marker is dropped, and only the first marker is
      // replaced.
      if (caption[k] == '_' && caption[k + 1] >= '1' && caption[k + 1] <= '6') {
        char value[32];
        std::snprintf(value, sizeof value, "%.0f", double(m_fParams[caption[k + 1] - '1']));
        caption.resize(k);
        caption.append(value);
        break;
      }
    }
    char format[16], text[64];
    // The format itself is built first: 2 decimals give "%.2lf", so a value of 12345 with a
    // divisor of 100 is shown as 123.45. A divisor of 0 leaves the value undivided.
    std::snprintf(format, sizeof format, "%%.%dlf", decimals);
    std::snprintf(text, sizeof text, format, divisor != 0 ? double(v) / divisor : double(v));
    caption.push_back(':');
    caption.append(text);
    m_titleTexts[n++].second = GetLineColour(l);
  }
  return {m_titleTexts.data(), n};
}

BOOL CTechObjFormer::DrawTitle(CDC* pDC, const RECT& rect, int bar, int divisor, int decimals) {
  const auto texts = TitleTexts(bar, divisor, decimals);
  DCScope scope(pDC);
  int x = rect.left;
  for (const auto& [text, colour] : texts) {
    const int length = int(text.size());
    pDC->SetTextColor(colour);
    // The box stays at least one pixel wide when earlier texts have already passed the right edge.
    CRect box(x, rect.top, std::max<int>(rect.right, x + 1), rect.bottom);
    pDC->DrawText(text.c_str(), length, &box, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    x += pDC->GetTextExtent(text.c_str(), length).cx + 10;
  }
  return bar >= 0 && bar < m_nBarCount;
}

void CTechObjFormer::ComputeRange(CTechGraph* pPane, int from, int to, BOOL reset) {
  if (pPane != nullptr && m_pPane == nullptr) {
    // A pane computes its indicators before it first scales them, which is when this object learns
    // its pane: lines computed without the contract's divisor are computed again with it.
    LoadPaneSettings(pPane);
    // A divisor of 0 means nothing was computed yet. The second run needs the pane's bars to match
    // this object's length, or it would read past them.
    if (m_dComputedDivisor != 0 && m_dComputedDivisor != Divisor() && pPane->m_pBars != nullptr &&
        pPane->m_nBarCount == m_nBarCount)
      Compute(pPane->m_pBars, 0, m_nBarCount);
  }
  if (m_nBarCount <= 0) {
    ResetRange();
    return;
  }
  if (from >= to || from < 0 || to > m_nBarCount) return;
  WriteUnwritten();
  if (reset) ResetRange();
  // Without reset, the range only grows from what is there. A maximum of -FLT_MAX means that no
  // value was found yet.
  float hi = m_fMax, lo = m_fMin;
  const bool overlay = m_byOverlay != PRICE_STYLE_NONE;
  if (overlay && pPane != nullptr) {
    const CTechTu* chart = pPane->m_pChart;
    if (chart == nullptr || chart->m_byKind != CHART_KIND_TICK) {
      float mn = lo;
      hi = chart != nullptr && chart->m_byKind == CHART_KIND_COMPARISON
               ? KLinePriceRangeLeg(pPane, from, to, hi, &mn, m_byLeg)
               : KLinePriceRange(pPane, from, to, hi, &mn);
      lo = mn;
    }
  }
  // An overlay shares the price scale, which the bars set above; its lines widen it only when the
  // setting asks for it.
  if (!overlay || g_bAxisWithMa) {
    for (int l = 0; l < m_nLineCount; ++l) {
      const ST_FormerLine& rec = m_lineRecs[size_t(l)];
      if (rec.byKind == FORMER_LINE_DRAWING) {
        const auto& recs = m_engine.Drawings(l);
        for (int i = from; i < to && size_t(i) < recs.size(); ++i) {
          if (!recs[size_t(i)].byFlag) continue;
          float vals[2] = {recs[size_t(i)].fValue, FLT_MAX};
          // The flag bit tells that the record carries a second value. It lies in a byte array, so
          // it is copied out, not read as a float in place.
          if (recs[size_t(i)].byFlag & 0x10) std::memcpy(&vals[1], recs[size_t(i)].abSecond, 4);
          for (float v : vals)
            if (v != FLT_MAX) hi = std::max(hi, v), lo = std::min(lo, v);
        }
        continue;
      }
      if (!IsValueLine(l)) continue;
      // Such a line must not influence the axis; Draw gives it a scale of its own.
      if ((rec.byAttr & FORMER_LINE_STYLE_GIVEN) && rec.nStyle == FORMER_STYLE_UNCARE_AXIS) continue;
      if (m_extremes.size() < m_lines.size()) m_extremes.resize(m_lines.size());
      hi = m_extremes[size_t(l)].SeriesMax(m_lines[size_t(l)].data(), from, to, hi, &lo);
      if ((rec.byAttr & FORMER_LINE_STYLE_GIVEN) && rec.nStyle == FORMER_STYLE_VOLSTICK && hi != -FLT_MAX)
        lo = std::min(lo, 0.0f);
    }
  }
  if (hi == -FLT_MAX) {
    m_fMax = hi;
    m_fMin = lo;
    return;
  }
  // Brings the zero line just inside the range: 10 to 200 becomes -1 to 200, and -200 to -10
  // becomes -200 to 1.
  if (m_bySpecialMode == FORMER_MODE_ZERO) {
    if (lo > 0) lo = -0.005f * hi;
    if (hi < 0) hi = -0.005f * lo;
  }
  // Draw refuses a range without height. A flat 200 becomes 199 to 200, a flat -200 becomes -201
  // to -200, and a flat 0 becomes 0 to 1.
  if (hi == lo) {
    // A flat range is widened downwards, also when its value is negative.
    if (hi == 0) hi = 1;
    else lo = hi - std::abs(hi) * 0.005f;
  }
  m_fMax = hi;
  m_fMin = lo;
}

// Relies on ComputeRange having set m_fMax and m_fMin. The lines are drawn in order, so later ones
// cover earlier ones, and the series are passed from the first shown bar on.
void CTechObjFormer::Draw(CDC* pDC, const RECT& rect, CTechGraph* pPane, int first, int count) {
  if (pPane == nullptr || count <= 0 || first < 0 || first + count > m_nBarCount || m_fMax == m_fMin) return;
  WriteUnwritten();
  if (m_nRefCount > 0) pPane->DrawLevelLines(pDC, m_refValues.data(), m_nRefCount, GetSchemeColor(SCHEME_TA_LEVELS));
  const FormerImage& img = *m_image;
  for (int l = 0; l < ShownLines(); ++l) {
    const ST_FormerLine& rec = m_lineRecs[size_t(l)];
    if (rec.byKind == FORMER_LINE_HIDDEN) continue;
    const int width = (rec.byAttr & FORMER_LINE_THICK_GIVEN) ? rec.nThickness : 1;
    const COLORREF colour = GetLineColour(l);
    const FormerLinePlan& plan = m_engine.Line(l);
    if (rec.byKind == FORMER_LINE_DRAWING) {
      const ST_DrawRec9* recs = nullptr;
      Draw9(m_engine.Drawings(l), first, &recs);
      const ST_FormerNode call = img.Node(plan.root);
      // The call stores the indices of its first and last argument, both included, so 5 and 7 mean
      // three arguments; a negative first index means none. The branches below check count and
      // type before reading, and a call that does not fit draws nothing.
      const int a0 = FormerCallField(call, 1), argc = a0 < 0 ? 0 : FormerCallField(call, 2) - a0 + 1;
      auto arg = [&](int k) { return img.Arg(a0 + k); };
      if (plan.drawFn == FORMER_FN_DRAWTEXT && argc >= 3 && arg(2).nType == FORMER_NODE_STRING) {
        pPane->DrawTextAt(pDC, first, count, recs, img.PoolText(FormerValueInt(arg(2), 0)),
                          rec.nStyle == FORMER_STYLE_ARROW, colour);
      } else if (plan.drawFn == FORMER_FN_DRAWICON && argc >= 3 && arg(2).nType == FORMER_NODE_NUMBER) {
        const double icon = FormerValueNumber(arg(2));
        if (icon >= 1 && icon <= 4) pPane->DrawIcons(pDC, first, count, recs, int(icon));
      } else if (plan.drawFn == FORMER_FN_STICKLINE && argc == 5 && arg(3).nType == FORMER_NODE_NUMBER &&
                 arg(4).nType == FORMER_NODE_NUMBER) {
        pPane->DrawStickLine(pDC, colour, first, count, recs, std::max(1, int(FormerValueNumber(arg(3)))),
                             int(FormerValueNumber(arg(4))));
      } else if (plan.drawFn == FORMER_FN_PARTLINE) {
        pPane->DrawPartLine(pDC, first, count, recs, width);
      }
      continue;
    }
    if (rec.byKind == FORMER_LINE_CONDITION) {
      const BYTE* cond = m_engine.Conditions(l).data() + first;
      // The low bits carry the leg and the top bit tells that this indicator uses the pane's
      // second axis.
      const BYTE style = BYTE(m_byLeg | (pPane->m_pSecondAxis == this ? 0x80 : 0));
      if (rec.nThickness == FORMER_SIGNAL_KSTAR) {
        const CTechTu* chart = pPane->m_pChart;
        // A style set on the pane wins over the formula's own, except on comparison charts.
        const BYTE kstyle = pPane->m_byPriceStyleOverride && (chart == nullptr || chart->m_byKind != CHART_KIND_COMPARISON)
                                ? pPane->m_byPriceStyleOverride
                                : m_byOverlay;
        const COLORREF c = (rec.byAttr & FORMER_LINE_COLOUR_FIXED) ? colour : GetSchemeColor(kKStarColour);
        if (kstyle == PRICE_STYLE_OHLC_BARS) pPane->DrawCondBars(pDC, &rect, cond, count, c, style);
        else pPane->DrawCondCandles(pDC, &rect, cond, count, c, style);
      } else {
        pPane->DrawSignalArrows(pDC, &rect, cond, count, rec.nThickness, style);
      }
      continue;
    }
    const float* series = m_lines[size_t(l)].data() + first;
    const CSarCalc* sar = plan.sarNode >= 0 ? m_engine.Sar(plan.sarNode) : nullptr;
    // The marks are used only when they reach the last shown bar; otherwise they would be read
    // past their end, and the line is drawn as an ordinary one.
    const BYTE* marks = sar != nullptr && sar->Computed() >= first + count ? sar->Marks() + first : nullptr;
    if (rec.byAttr & FORMER_LINE_STYLE_GIVEN) {
      switch (rec.nStyle) {
        case FORMER_STYLE_STICK: pPane->DrawStick(pDC, &rect, this, width, colour, colour, series, 0, count); break;
        case FORMER_STYLE_COLORSTICK:
          pPane->DrawStick(pDC, &rect, this, width, GetSchemeColor(kRiseColour), GetSchemeColor(kFallColour), series, 0,
                           count);
          break;
        case FORMER_STYLE_VOLSTICK: pPane->DrawVolStick(pDC, &rect, series, first, count); break;
        case 3:
        case 4:
        case 5: pPane->DrawMarks(pDC, &rect, this, width, series, count, marks, rec.nStyle, colour); break;
        case FORMER_STYLE_UNCARE_AXIS: {
          float hi = -FLT_MAX, lo = FLT_MAX;
          for (int i = 0; i < count; ++i)
            if (series[i] != FLT_MAX) hi = std::max(hi, series[i]), lo = std::min(lo, series[i]);
          // Scales the line by its own shown values, with a third of their spread added below but
          // never under 0: values from 40 to 70 are drawn on a scale from 30 to 70.
          if (hi != -FLT_MAX) pPane->DrawLine(pDC, &rect, width, colour, series, count, hi, std::max(0.0f, lo - (hi - lo) / 3));
          break;
        }
        case FORMER_STYLE_LINESTICK: pPane->DrawBottomSticks(pDC, &rect, width, colour, series, m_fMax, m_fMin, count, first); break;
        default:
          if (marks != nullptr) pPane->DrawMarks(pDC, &rect, this, width, series, count, marks, 0, colour);
          else pPane->DrawLineAuto(pDC, &rect, this, width, colour, series, count);
          break;
      }
      continue;
    }
    if (marks != nullptr) {
      pPane->DrawMarks(pDC, &rect, this, width, series, count, marks, 4, colour);
      continue;
    }
    // In this pane mode the second line of a trend chart appears only when the user has switched
    // the moving average on.
    if (m_bySpecialMode == FORMER_MODE_TREND && l == 1 && !m_byTrendAverage && (m_byPaneMode & TA_PANE_BID_ASK_TICKS)) continue;
    pPane->DrawLineAuto(pDC, &rect, this, width, colour, series, count);
  }
}

int CTechObjFormer::AxisLabelCount() const { return m_image ? m_image->Header().nAxisCount : 0; }

// The first two axis values are the fixed limits, lower one first. A formula without axis values
// gives 0 for both.
void CTechObjFormer::GetFixedAxis(float* pMin, float* pMax) const {
  *pMin = *pMax = 0;
  if (!m_image || m_image->Header().nAxisCount == 0) return;
  const ST_FormerBody h = m_image->Header();
  *pMin = h.afAxis[0];
  *pMax = h.afAxis[1];
}
