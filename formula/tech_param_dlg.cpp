/*
 * Runs the parameter dialog of one formula. The constructor copies the image header, values and
 * line colours, OnInitDialog fills the controls from them, and the handlers change the copies and
 * pass each change to the indicator object, if there is one. Typed values wait in the edits until
 * a spin step, the moving-average box or OK reads them. OnOK works out what differs from the
 * opening values and from the store's own header. With an object, the store is left for the caller
 * to write through StoreHeader.
 */
#include "formula/tech_param_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "formula/former_notes.h"
#include "formula/store.h"
#include "formula/tech_obj_former.h"
#include "platform/ui/color_dialog.h"
#include "platform/ui/window_macros.h"
#include "res/former_ids.h"

namespace {

// The spin's middle position, put back after each step so that the steps never run out.
constexpr int kSpinMiddle = 50;
constexpr int kNarrower = 120;  // pixels the dialog loses without a colour grid

CString Number(float value) {
  CString text;
  text.Format("%g", double(value));
  return text;
}

// The value inside the parameter's range (the packed record's floats are read by value).
float Clamped(const ST_FormerParam& p, float v) {
  const float low = p.fMin, high = p.fMax;
  // std::clamp needs its low end not above its high end, so the two are ordered first. A range
  // given as 10 to 2 then acts as 2 to 10, and 12 becomes 10.
  return std::clamp(v, std::min(low, high), std::max(low, high));
}

CString ColourText(COLORREF c) {
  CString text;
  // A COLORREF keeps red in its lowest byte, so the bytes are printed from the low end up:
  // 0x000080FF shows as #FF8000.
  text.Format("#%02X%02X%02X", unsigned(c & 0xFF), unsigned((c >> 8) & 0xFF), unsigned((c >> 16) & 0xFF));
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTechParamDlg, CDialog)
  ON_NOTIFY(UDN_DELTAPOS, IDC_TECH_PARAM_SPIN_FIRST + 0, OnSpin0)
  ON_NOTIFY(UDN_DELTAPOS, IDC_TECH_PARAM_SPIN_FIRST + 1, OnSpin1)
  ON_NOTIFY(UDN_DELTAPOS, IDC_TECH_PARAM_SPIN_FIRST + 2, OnSpin2)
  ON_NOTIFY(UDN_DELTAPOS, IDC_TECH_PARAM_SPIN_FIRST + 3, OnSpin3)
  ON_NOTIFY(UDN_DELTAPOS, IDC_TECH_PARAM_SPIN_FIRST + 4, OnSpin4)
  ON_NOTIFY(UDN_DELTAPOS, IDC_TECH_PARAM_SPIN_FIRST + 5, OnSpin5)
  ON_BN_CLICKED(IDC_TECH_PARAM_MOVING_AVERAGE, OnMovingAverage)
  ON_EN_CHANGE(IDC_TECH_PARAM_LINES, OnLinesChange)
  ON_NOTIFY(NM_DBLCLK, IDC_TECH_PARAM_COLOURS, OnColourDblClk)
  ON_BN_CLICKED(IDC_TECH_PARAM_NOTES, OnNotes)
END_MESSAGE_MAP()

CTechParamDlg::CTechParamDlg(CFormerStore* store, int formula, const float* values, const COLORREF* colours,
                             const int* lines, int count, CTechObjFormer* object, CWnd* pParent)
    : CDialog(IDD_TECH_PARAM, pParent), m_pStore(store), m_nFormula(formula), m_pObject(object) {
  // The object's own image comes first because it can be a copy whose shown-line limit differs
  // from the store's.
  if (object != nullptr && object->m_image != nullptr) {
    m_header = object->m_image->Header();
  } else if (store != nullptr) {
    if (auto image = store->GetFormerImage(formula)) m_header = image->Header();
  }
  for (int k = 0; k < FORMER_MAX_PARAMS; ++k) m_fValues[k] = values != nullptr ? values[k] : m_header.aParams[k].fValue;
  // The values at opening, kept unchanged so that OnOK can tell which parameters differ at the
  // end, however many live steps came between.
  std::memcpy(m_fOpened, m_fValues, sizeof m_fOpened);
  if (colours != nullptr && lines != nullptr && count > 0) {
    m_colours.assign(colours, colours + count);
    m_lines.assign(lines, lines + count);
  }
  m_bTrend = object != nullptr && object->m_bySpecialMode == FORMER_MODE_TREND;
  if (m_bTrend) m_nMovingAverage = object->m_byTrendAverage;
}

BOOL CTechParamDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const ST_FormerIdx* rec = m_pStore != nullptr ? m_pStore->Record(m_nFormula) : nullptr;
  const std::string name = rec != nullptr ? std::string(rec->szName, strnlen(rec->szName, sizeof rec->szName)) : "";
  SetWindowText((name + " 参数设置,颜色设置,指标用法").c_str());

  // The moving-average choice is offered only for a trend object whose chart wants more than zero
  // days, so each pointer on the way is checked before it is followed.
  const bool multiDay = m_bTrend && m_pObject->m_pPane != nullptr && m_pObject->m_pPane->m_pChart != nullptr && m_pObject->m_pPane->m_pChart->m_nDaysWanted > 0;
  GetDlgItem(IDC_TECH_PARAM_MOVING_AVERAGE)->ShowWindow(multiDay ? SW_SHOW : SW_HIDE);
  CheckDlgButton(IDC_TECH_PARAM_MOVING_AVERAGE, m_nMovingAverage ? 1 : 0);
  CheckDlgButton(IDC_TECH_PARAM_PERSONAL, m_nPersonal ? 1 : 0);

  m_nRows = 0;
  // The first parameter without a name ends the list. m_nRows becomes the count before it and
  // bounds every later loop over the value edits.
  for (int k = 0; k < FORMER_MAX_PARAMS && m_header.aParams[k].szName[0] != 0; ++k) {
    const ST_FormerParam& p = m_header.aParams[k];
    std::string label(p.szName, strnlen(p.szName, sizeof p.szName));
    const std::string note(p.szNote, strnlen(p.szNote, sizeof p.szNote));
    if (!note.empty()) label += " " + note;
    SetDlgItemText(int(IDC_TECH_PARAM_NAME_FIRST) + k, label.c_str());
    SetDlgItemText(int(IDC_TECH_PARAM_DEFAULT_FIRST) + k, Number(p.fDefault));
    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(int(IDC_TECH_PARAM_SPIN_FIRST) + k));
    spin->SetRange32(0, 2 * kSpinMiddle);
    spin->SetPos(kSpinMiddle);
    m_nRows = k + 1;
  }
  // Trend mode starts with all rows hidden; row 0 alone may come back below, when the moving
  // average is on.
  for (int k = 0; k < FORMER_MAX_PARAMS; ++k) ShowRow(k, k < m_nRows && !m_bTrend);

  // A zero limit means the formula has none, and its edit stays hidden. A limit that is neither
  // zero nor a digit leaves the edit empty, which LinesCharacter reads back as a blank.
  const char limit = m_header.cShownLines;
  GetDlgItem(IDC_TECH_PARAM_LINES_LABEL)->ShowWindow(limit != 0 ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_TECH_PARAM_LINES)->ShowWindow(limit != 0 ? SW_SHOW : SW_HIDE);
  if (limit >= '0' && limit <= '9') SetDlgItemText(IDC_TECH_PARAM_LINES, std::string(1, limit).c_str());

  auto* grid = static_cast<CListCtrl*>(GetDlgItem(IDC_TECH_PARAM_COLOURS));
  if (!m_colours.empty()) {
    grid->SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    grid->InsertColumn(0, "", LVCFMT_LEFT, 50);
    grid->InsertColumn(1, "", LVCFMT_LEFT, 40);
    for (size_t r = 0; r < m_colours.size(); ++r) {
      CString text;
      text.Format("指标%d", int(r) + 1);
      const int row = grid->InsertItem(int(r), text);
      grid->SetItemText(row, 1, ColourText(m_colours[r]));
      // The item data carries the colour itself, since OnOK takes the final colours from the grid.
      grid->SetItemData(row, m_colours[r]);
    }
  } else {
    for (UINT id : {IDC_TECH_PARAM_COLOURS, IDC_TECH_PARAM_COLOURS_LABEL, IDC_TECH_PARAM_COLOURS_HINT})
      GetDlgItem(int(id))->ShowWindow(SW_HIDE);
    CRect r;
    GetWindowRect(&r);
    MoveWindow(r.left, r.top, r.Width() - kNarrower, r.Height());
  }
  for (int k = 0; k < m_nRows; ++k) ShowValue(k);
  if (m_bTrend) ShowRow(0, m_nMovingAverage != 0 && m_nRows > 0);
  // Set last: filling the edits above can raise change notifications, and OnLinesChange and OnSpin
  // ignore whatever arrives before this.
  m_bReady = true;
  return TRUE;
}

void CTechParamDlg::ShowRow(int n, bool show) {
  const int how = show ? SW_SHOW : SW_HIDE;
  for (UINT first : {IDC_TECH_PARAM_NAME_FIRST, IDC_TECH_PARAM_VALUE_FIRST, IDC_TECH_PARAM_SPIN_FIRST,
                     IDC_TECH_PARAM_DEFAULT_FIRST})
    GetDlgItem(int(first) + n)->ShowWindow(how);
}

void CTechParamDlg::ShowValue(int n) { SetDlgItemText(int(IDC_TECH_PARAM_VALUE_FIRST) + n, Number(m_fValues[n])); }

void CTechParamDlg::ReadValues() {
  for (int k = 0; k < m_nRows; ++k) {
    CString text;
    GetDlgItemText(int(IDC_TECH_PARAM_VALUE_FIRST) + k, text);
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    // strtof leaves end at the start when it finds no number, so an empty edit keeps the old
    // value. Text after a number is ignored: "12x" gives 12.
    if (end != static_cast<const char*>(text) && std::isfinite(v)) m_fValues[k] = v;
  }
}

void CTechParamDlg::Apply() {
  m_bApplied = true;
  if (m_pObject != nullptr) m_pObject->OnParamDlgApply(m_fValues);
}

// Takes in what was typed in every row before stepping, so a step also applies pending edits in
// the others. With a maximum of 100, a step up from 99.5 gives 100.
void CTechParamDlg::StepValue(int n, bool up) {
  if (n < 0 || n >= m_nRows) return;
  ReadValues();
  m_fValues[n] = Clamped(m_header.aParams[n], m_fValues[n] + (up ? 1.0f : -1.0f));
  ShowValue(n);
  Apply();
}

// Our spin reports a step up as a positive delta.
void CTechParamDlg::OnSpin(int n, NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  if (!m_bReady) return;
  const int delta = reinterpret_cast<NMUPDOWN*>(pNMHDR)->iDelta;
  if (delta == 0) return;
  StepValue(n, delta > 0);
  static_cast<CSpinButtonCtrl*>(GetDlgItem(int(IDC_TECH_PARAM_SPIN_FIRST) + n))->SetPos(kSpinMiddle);
}

void CTechParamDlg::OnMovingAverage() {
  m_nMovingAverage = IsDlgButtonChecked(IDC_TECH_PARAM_MOVING_AVERAGE) ? 1 : 0;
  ShowRow(0, m_nMovingAverage != 0 && m_nRows > 0);
  if (m_pObject == nullptr) return;
  // The flag must be on the object before Apply, which makes it recompute its lines.
  m_pObject->m_byTrendAverage = BYTE(m_nMovingAverage);
  ReadValues();
  Apply();
}

char CTechParamDlg::LinesCharacter() const {
  CString text;
  GetDlgItemText(IDC_TECH_PARAM_LINES, text);
  const char c = text.GetLength() > 0 ? text[0] : ' ';
  // Anything but a leading digit counts as a blank, meaning all lines. Only the first character
  // matters: "12" gives 1.
  return c >= '0' && c <= '9' ? c : ' ';
}

void CTechParamDlg::OnLinesChange() {
  if (!m_bReady || m_pObject == nullptr || m_header.cShownLines == 0) return;
  const char c = LinesCharacter();
  // Marked even when the limit turns out the same, so from here on Cancel ends through OnOK.
  m_bApplied = true;
  if (c == m_header.cShownLines) return;
  // The header follows the live limit, so the next change is compared with what the object shows
  // now, not with the limit at opening.
  m_header.cShownLines = c;
  m_pObject->SetShownLines(c);
}

void CTechParamDlg::SetRowColour(int row, COLORREF colour) {
  if (row < 0 || row >= int(m_colours.size())) return;
  auto* grid = static_cast<CListCtrl*>(GetDlgItem(IDC_TECH_PARAM_COLOURS));
  grid->SetItemData(row, colour);
  grid->SetItemText(row, 1, ColourText(colour));
  m_colours[size_t(row)] = colour;
  m_byChanged |= TECH_PARAM_COLOURS;
  m_bApplied = true;
  // The whole table goes over each time; the object takes only the colours that differ from its
  // lines' present ones.
  if (m_pObject != nullptr) m_pObject->OnLineColourDblClk(m_colours.data(), m_lines.data(), int(m_colours.size()));
}

void CTechParamDlg::OnColourDblClk(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  // A double click outside the rows gives an index of -1, which the check below drops.
  const int row = reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iItem;
  if (row < 0 || row >= int(m_colours.size())) return;
  CColorDialog dlg(m_colours[size_t(row)], CC_RGBINIT | CC_FULLOPEN, this);
  if (dlg.DoModal() == IDOK) SetRowColour(row, dlg.GetColor());
}

void CTechParamDlg::OnNotes() {
  const ST_FormerIdx* rec = m_pStore != nullptr ? m_pStore->Record(m_nFormula) : nullptr;
  if (rec != nullptr) ShowFormerNotes(*m_pStore, std::string(rec->szName, strnlen(rec->szName, sizeof rec->szName)));
}

void CTechParamDlg::OnOK() {
  ReadValues();
  m_nPersonal = IsDlgButtonChecked(IDC_TECH_PARAM_PERSONAL) ? 1 : 0;
  ST_FormerBody& stored = m_stored;
  // The block to store starts from the store's present header, with the dialog's own as the
  // fallback, so that only the fields changed below differ from what is stored.
  stored = m_header;
  if (m_pStore != nullptr)
    if (auto image = m_pStore->GetFormerImage(m_nFormula)) stored = image->Header();
  bool& storeChanged = m_bStoreChanged;
  storeChanged = false;
  for (int k = 0; k < m_nRows; ++k) {
    m_fValues[k] = Clamped(m_header.aParams[k], m_fValues[k]);
    ShowValue(k);
    // Compared with the opening value, so a parameter stepped up and back down counts as unchanged
    // and is not stored.
    if (m_fValues[k] == m_fOpened[k]) continue;
    m_byChanged |= TECH_PARAM_VALUES;
    // A personal setting is still reported in m_byChanged for the indicator but leaves the stored
    // default alone.
    if (!m_nPersonal && stored.aParams[k].fValue != m_fValues[k]) {
      stored.aParams[k].fValue = m_fValues[k];
      storeChanged = true;
    }
  }
  // The shown-line limit goes to the stored block whether or not the personal box is ticked.
  if (m_header.cShownLines != 0) {
    const char c = LinesCharacter();
    if (c != stored.cShownLines) {
      stored.cShownLines = c;
      storeChanged = true;
    }
  }
  if (m_pObject == nullptr) StoreHeader();
  auto* grid = static_cast<CListCtrl*>(GetDlgItem(IDC_TECH_PARAM_COLOURS));
  for (size_t r = 0; r < m_colours.size(); ++r) m_colours[r] = COLORREF(grid->GetItemData(int(r)));
  EndDialog(IDOK);
}

void CTechParamDlg::StoreHeader() {
  if (!m_bStoreChanged || m_pStore == nullptr) return;
  // Cleared before the write, so a second call does nothing.
  m_bStoreChanged = false;
  m_pStore->WriteFormerParamBlock(m_nFormula, m_stored);
}

void CTechParamDlg::OnCancel() {
  // Live changes are already on the chart and nothing here undoes them, so they are completed as
  // OK would. Without any, the dialog just closes and the m_byChanged flags stay clear.
  if (m_bApplied) OnOK();
  else CDialog::OnCancel();
}
