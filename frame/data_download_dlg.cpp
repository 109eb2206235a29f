/*
 * Lets the user pick stocks from a searchable list for two download pages and turns both choices
 * into one request. The tabs set m_nSelectedTab, which decides the page shown and the page a
 * double-click adds to. Each list row carries its index in g_pZqCodes, so a double-click reaches
 * the record itself and not just its text. OK builds both pages' blocks, saves the choices and
 * stores the request before the dialog ends.
 */
#include "frame/data_download_dlg.h"

#include <cstring>

#include "core/code_tables.h"
#include "core/ini_helpers.h"
#include "core/messages.h"
#include "frame/download_request.h"
#include "platform/ui/controls.h"
#include "platform/ui/win_app.h"
#include "res/download_ids.h"

namespace {

constexpr char kKlineSection[] = "五分钟设置";
constexpr char kF10Section[] = "个股资料设置";
constexpr WPARAM kNoSelectionHz = 330;
constexpr LPARAM kNoSelectionMs = 100;
// The position here is the tab's index in m_tabs. OnInitDialog hides all but the K-line and F10
// tabs.
const UINT kTabIds[DOWNLOAD_TAB_COUNT] = {IDC_DL_TAB_0, IDC_DL_TAB_KLINE, IDC_DL_TAB_2, IDC_DL_TAB_F10, IDC_DL_TAB_4};

// A field filled to its last byte has no terminator, so the length is bounded by the field's size.
CString FixedText(const char* p, size_t n) { return CString(p, static_cast<int>(strnlen(p, n))); }

// "AB" at width 4 gains two spaces; text already that long is returned unchanged.
CString Padded(CString s, int width) {
  while (s.GetLength() < width) s += ' ';
  return s;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDataDownloadDlg, CDialog)
  ON_COMMAND_RANGE(IDC_DL_TAB_KLINE, IDC_DL_TAB_F10, OnTab)
  ON_COMMAND_RANGE(IDC_DL_BY_ABBR, IDC_DL_BY_CODE, OnMode)
  ON_EN_CHANGE(IDC_DL_SEARCH, OnSearchChange)
  ON_LBN_DBLCLK(IDC_DL_STOCKS, OnStockDblClk)
END_MESSAGE_MAP()

CDataDownloadDlg::CDataDownloadDlg(CWnd* pParent) : CDialog(IDD_DATA_DOWNLOAD, pParent), m_nSelectedTab(IDC_DL_TAB_KLINE) {}

// The pages go first: m_font is declared after them, so without this loop it would be destroyed
// before they are.
CDataDownloadDlg::~CDataDownloadDlg() {
  for (auto& page : m_pages) page.reset();
}

BOOL CDataDownloadDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_font.CreateFont(-13, 0, 0, 0, 300, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
  CRuntimeClass* tabClass = CRuntimeClass::FromName("CSelfdrawButton");
  // If the class name is not registered the loop does not run and m_tabs stays empty, which is why
  // OnTab tests each tab for null.
  for (int i = 0; i < DOWNLOAD_TAB_COUNT && tabClass != nullptr; ++i) {
    m_tabs[i].reset(static_cast<CSelfdrawButton*>(tabClass->CreateObject()));
    m_tabs[i]->SubclassDlgItem(kTabIds[i], this);
    m_tabs[i]->SetGroup(&m_nSelectedTab, &m_font);
    if (kTabIds[i] != IDC_DL_TAB_KLINE && kTabIds[i] != IDC_DL_TAB_F10) m_tabs[i]->ShowWindow(SW_HIDE);
  }
  GetDlgItem(IDC_DL_SEARCH_DEFAULT)->ShowWindow(SW_HIDE);

  // The placeholder control gives the pages their rectangle, converted from screen to dialog
  // coordinates and drawn in by 4 on each side. Both pages lie on the same spot, so they start
  // hidden and ShowPage shows one at a time.
  CRect place;
  GetDlgItem(IDC_DL_PAGE_PLACE)->GetWindowRect(&place);
  ScreenToClient(&place);
  place.DeflateRect(4, 4);
  m_pages[0] = std::make_unique<CDownloadPage>(DOWNLOAD_KIND_FIVE_MINUTE, this);
  m_pages[1] = std::make_unique<CDownloadPage>(DOWNLOAD_KIND_F10, this);
  for (auto& page : m_pages) {
    page->MoveWindow(&place);
    page->ShowWindow(SW_HIDE);
  }
  static_cast<CEdit*>(GetDlgItem(IDC_DL_SEARCH))->SetLimitText(6);
  CheckRadioButton(IDC_DL_BY_ABBR, IDC_DL_BY_CODE, IDC_DL_BY_ABBR);

  const std::time_t now = std::time(nullptr);
  m_pages[0]->SetDates(now);
  m_pages[1]->SetDates(now);
  m_pages[1]->HideDates();

  m_bByCode = false;
  FillStocks();
  const CString file = MainSettingsFile();
  m_pages[0]->LoadChosen(kKlineSection, file);
  m_pages[1]->LoadChosen(kF10Section, file);
  ShowPage();
  return TRUE;
}

// Rebuilds the list for the current mode. By code, a record needs bit 0 of market; by
// abbreviation, any of the low four bits and a non-empty abbreviation. A record with market 2 is
// therefore listed by abbreviation only. Without a code table the list stays empty.
void CDataDownloadDlg::FillStocks() {
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_DL_STOCKS));
  list->ResetContent();
  int tabs = 24;
  list->SetTabStops(tabs);
  for (int32_t i = 0; g_pZqCodes != nullptr && i < g_nZqCodes; ++i) {
    const ST_CodeRec& r = g_pZqCodes[i];
    const CString name = FixedText(r.name, sizeof r.name);
    CString entry;
    if (m_bByCode) {
      if (!(r.market & 1)) continue;
      entry = FixedText(r.code, sizeof r.code) + "\t" + name;
    } else {
      const CString abbr = FixedText(r.abbr, sizeof r.abbr);
      if (!(r.market & 0x0F) || abbr.IsEmpty()) continue;
      entry = Padded(abbr, 4) + "\t" + name;
    }
    // Skipped records make row numbers differ from table indexes, and a sorted list box may insert
    // a row anywhere, so the index is attached to the row AddString returns.
    list->SetItemData(list->AddString(entry), static_cast<DWORD_PTR>(i));
  }
}

// Hides by m_nVisiblePage and not by the selected tab, because OnTab has already moved
// m_nSelectedTab on when it calls this.
void CDataDownloadDlg::ShowPage() {
  if (m_nVisiblePage == DOWNLOAD_PAGE_KLINE) m_pages[0]->ShowWindow(SW_HIDE);
  if (m_nVisiblePage == DOWNLOAD_PAGE_F10) m_pages[1]->ShowWindow(SW_HIDE);
  m_nVisiblePage = DOWNLOAD_PAGE_NONE;
  if (m_nSelectedTab == static_cast<int>(IDC_DL_TAB_KLINE)) {
    m_pages[0]->ShowWindow(SW_SHOW);
    m_nVisiblePage = DOWNLOAD_PAGE_KLINE;
  } else if (m_nSelectedTab == static_cast<int>(IDC_DL_TAB_F10)) {
    m_pages[1]->ShowWindow(SW_SHOW);
    m_nVisiblePage = DOWNLOAD_PAGE_F10;
  }
}

// Any selection other than the F10 tab counts as the K-line page.
CDownloadPage* CDataDownloadDlg::TargetPage() const {
  return m_nSelectedTab == static_cast<int>(IDC_DL_TAB_F10) ? m_pages[1].get() : m_pages[0].get();
}

void CDataDownloadDlg::OnTab(UINT id) {
  // The message map delivers a whole range of IDs; those between the two working tabs are dropped
  // here.
  if (id != IDC_DL_TAB_KLINE && id != IDC_DL_TAB_F10) return;
  const int wanted = id == IDC_DL_TAB_KLINE ? DOWNLOAD_PAGE_KLINE : DOWNLOAD_PAGE_F10;
  if (m_nVisiblePage == wanted) return;
  m_nSelectedTab = static_cast<int>(id);
  for (UINT c : {IDC_DL_SEARCH, IDC_DL_STOCKS, IDC_DL_BY_ABBR, IDC_DL_BY_CODE}) GetDlgItem(static_cast<int>(c))->EnableWindow(TRUE);
  // The tabs were given the address of m_nSelectedTab in SetGroup, so the visible ones are redrawn
  // after it changes.
  for (auto& tab : m_tabs)
    if (tab != nullptr && tab->IsWindowVisible()) tab->Invalidate(FALSE);
  ShowPage();
}

void CDataDownloadDlg::OnMode(UINT id) {
  const bool byCode = id == IDC_DL_BY_CODE;
  // Clicking the mode already in force must not refill the list, which would lose the selection.
  if (byCode == m_bByCode) return;
  m_bByCode = byCode;
  FillStocks();
}

void CDataDownloadDlg::OnSearchChange() {
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_DL_STOCKS));
  CString typed;
  GetDlgItemText(IDC_DL_SEARCH, typed);
  const int at = FindDownloadSearchEntry(
      list->GetCount(),
      [list](int i) {
        CString s;
        list->GetText(i, s);
        return s;
      },
      typed, m_bByCode);
  // A negative result means no match and leaves the current selection as it was.
  if (at >= 0) list->SetCurSel(at);
}

void CDataDownloadDlg::OnStockDblClk() {
  SetDlgItemText(IDC_DL_SEARCH, "");
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_DL_STOCKS));
  const int at = list->GetCurSel();
  if (at < 0) {
    if (CWnd* frame = AfxGetMainWnd()) frame->PostMessage(UM_BEEP, kNoSelectionHz, kNoSelectionMs);
    return;
  }
  // The entry's own record: a name looked up again could be another market's (an index of the same name).
  const auto index = static_cast<int32_t>(list->GetItemData(at));
  // The index dates from the last FillStocks, so it is checked against the table as it stands now.
  if (g_pZqCodes == nullptr || index < 0 || index >= g_nZqCodes) return;
  TargetPage()->AddChosen(g_pZqCodes[index]);
}

void CDataDownloadDlg::OnOK() {
  // Enter in the search edit only searches.
  if (CWnd::GetFocus() == GetDlgItem(IDC_DL_SEARCH)) return;
  if (!UpdateData(TRUE)) return;
  // Both blocks are built before anything is saved: if either fails, the dialog stays open and the
  // settings file keeps its old choices. BuildDownloadRequest reads these blocks below.
  if (!m_pages[0]->BuildBlock() || !m_pages[1]->BuildBlock()) return;
  const CString file = MainSettingsFile();
  m_pages[0]->SaveChosen(kKlineSection, file);
  m_pages[1]->SaveChosen(kF10Section, file);
  const bool day = m_pages[0]->IsDlgButtonChecked(IDC_DP_DAY) != 0;
  const bool five = m_pages[0]->IsDlgButtonChecked(IDC_DP_FIVE_MINUTE) != 0;
  m_request = BuildDownloadRequest(m_pages[0]->m_block, day, five, m_pages[1]->m_block);
  EndDialog(IDOK);
}
