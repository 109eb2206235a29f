/*
 * Runs one page of the download settings: the user picks market categories and securities and a
 * date range, and the page packs them into a binary content block. The category list carries each
 * market byte as item data, while the chosen list holds "code<TAB>name" entries whose item data
 * tells whether the market is known. BuildBlock reads both lists back, resolves the chosen entries
 * through FindDownloadStock and leaves its result in m_block and m_nBlockCount. Loading and saving
 * the chosen list use the same entry text, split at the tab.
 */
#include "frame/download_page.h"

#include <cstring>

#include "core/code_tables.h"
#include "core/ini_helpers.h"
#include "frame/download_request.h"
#include "platform/ui/answerer.h"
#include "platform/ui/controls.h"
#include "res/download_ids.h"

namespace {

// Lies outside the 0-255 of a market byte, so it cannot be mistaken for a real market.
constexpr int kNoMarket = -1;
// Item data of a chosen entry: its market byte with this bit, 0 for a saved entry not yet resolved.
constexpr DWORD_PTR kKnownMarket = 0x100;

// strnlen stops at the first null or at n, so a field that fills its whole width without a
// terminator is not read past its end.
CString FixedText(const char* p, size_t n) { return CString(p, static_cast<int>(strnlen(p, n))); }

CListBox* List(const CWnd* w, UINT id) { return static_cast<CListBox*>(w->GetDlgItem(static_cast<int>(id))); }

CString DateText(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  CString s;
  s.Format("%04d/%02d/%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return s;
}

}  // namespace

// The whole code field is compared, trailing blanks included, so a code must be padded as the
// table has it. The result points into g_pZqCodes and lasts no longer than that table.
const ST_CodeRec* FindDownloadStock(const char* code, int market) {
  if (g_pZqCodes == nullptr) return nullptr;
  for (int32_t i = 0; i < g_nZqCodes; ++i) {
    const ST_CodeRec& r = g_pZqCodes[i];
    const bool inMarket = market == kNoMarket ? (r.market & 1) != 0 : r.market == market;
    if (inMarket && std::strncmp(r.code, code, sizeof r.code) == 0) return &r;
  }
  return nullptr;
}

BEGIN_MESSAGE_MAP(CDownloadPage, CDialog)
  ON_LBN_DBLCLK(IDC_DP_CHOSEN, OnChosenDblClk)
END_MESSAGE_MAP()

CDownloadPage::CDownloadPage(uint16_t kind, CWnd* pParent) : CDialog(IDD_DOWNLOAD_PAGE, pParent), m_nKind(kind) {
  Create(IDD_DOWNLOAD_PAGE, pParent);
}

CDownloadPage::~CDownloadPage() {
  // The date entries were created with this page as parent, so they go before its window does.
  m_pStart.reset();
  m_pEnd.reset();
  if (m_hWnd != 0) DestroyWindow();
}

BOOL CDownloadPage::OnInitDialog() {
  CDialog::OnInitDialog();
  for (UINT id : {IDC_DP_START_PLACE, IDC_DP_END_PLACE, IDC_DP_START_TEXT, IDC_DP_END_TEXT})
    GetDlgItem(static_cast<int>(id))->ShowWindow(SW_HIDE);
  const bool bars = m_nKind == DOWNLOAD_KIND_FIVE_MINUTE || m_nKind == DOWNLOAD_KIND_DAY;
  GetDlgItem(IDC_DP_DAY)->ShowWindow(bars ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_DP_FIVE_MINUTE)->ShowWindow(bars ? SW_SHOW : SW_HIDE);
  // The hidden placeholder controls mark where the date entries belong. Their rectangles come in
  // screen coordinates and must be turned into client ones first.
  for (UINT id : {IDC_DP_START_PLACE, IDC_DP_END_PLACE}) {
    CRect r;
    GetDlgItem(static_cast<int>(id))->GetWindowRect(&r);
    ScreenToClient(&r);
    (id == IDC_DP_START_PLACE ? m_pStart : m_pEnd) = std::make_unique<CDateEntry>(r.left, r.top, this);
  }
  int tabs = 40;
  List(this, IDC_DP_CHOSEN)->SetTabStops(tabs);
  CListBox* categories = List(this, IDC_DP_CATEGORIES);
  for (int32_t i = 0; g_pQhMarkets != nullptr && i < g_nQhMarkets; ++i) {
    const ST_QhMarket& m = g_pQhMarkets[i];
    // data[0] is the market byte and the next 8 bytes are the name. The index AddString returns is
    // used because a sorted list may put the entry elsewhere than last.
    const int at = categories->AddString(FixedText(reinterpret_cast<const char*>(m.data + 1), 8));
    categories->SetItemData(at, m.data[0]);
  }
  return TRUE;
}

void CDownloadPage::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_DP_START_TEXT, m_strStart);
  DDX_Text(pDX, IDC_DP_END_TEXT, m_strEnd);
}

void CDownloadPage::SetDates(std::time_t t) {
  m_pStart->SetDate(t);
  m_pEnd->SetDate(t);
  m_strStart = m_strEnd = DateText(t);
  UpdateData(FALSE);
}

void CDownloadPage::HideDates() {
  for (UINT id : {IDC_DP_START_LABEL, IDC_DP_END_LABEL, IDC_DP_START_TEXT, IDC_DP_END_TEXT})
    GetDlgItem(static_cast<int>(id))->ShowWindow(SW_HIDE);
  m_pStart->ShowWindow(SW_HIDE);
  m_pEnd->ShowWindow(SW_HIDE);
}

int CDownloadPage::BuildBlock() {
  m_strStart = DateText(m_pStart->GetDate());
  m_strEnd = DateText(m_pEnd->GetDate());
  UpdateData(FALSE);
  // Bad dates return before the clearing below, so an earlier m_block and count stay; go by the
  // return value.
  if (!IsDateRangeValid(m_strStart, m_strEnd)) {
    MessageBox("输入的日期不对！");
    return 0;
  }
  m_block.clear();
  m_nBlockCount = 0;
  std::vector<ST_DownloadKey> keys;
  CListBox* categories = List(this, IDC_DP_CATEGORIES);
  const int nSel = categories->GetSelCount();
  // GetSelCount is negative for a list without multiple selection, so it must be positive before
  // it sizes the vector.
  if (nSel > 0) {
    std::vector<int> items(static_cast<size_t>(nSel));
    const int got = categories->GetSelItems(nSel, items.data());
    for (int i = 0; i < got; ++i) keys.push_back({static_cast<uint8_t>(categories->GetItemData(items[i])), {}});
  }
  if (IsDlgButtonChecked(IDC_DP_USE_CHOSEN)) {
    CListBox* chosen = List(this, IDC_DP_CHOSEN);
    for (int i = 0; i < chosen->GetCount(); ++i) {
      CString entry;
      chosen->GetText(i, entry);
      const int tab = entry.Find('\t');
      const CString code = tab >= 0 ? entry.Left(tab) : entry;
      const DWORD_PTR data = chosen->GetItemData(i);
      // An entry from AddChosen for market 1 carries 0x101 and is looked up in market 1; one from
      // LoadChosen carries 0 and is looked up with kNoMarket.
      const ST_CodeRec* rec = FindDownloadStock(code, data & kKnownMarket ? static_cast<int>(data & 0xFF) : kNoMarket);
      // A code the table no longer has is left out and the rest still go.
      if (rec == nullptr) continue;
      ST_DownloadKey k{rec->market, {}};
      std::memcpy(k.code, rec->code, sizeof k.code);
      keys.push_back(k);
    }
  }
  if (keys.empty()) return 1;
  m_block = BuildContentBlock(m_nKind, ParseDateYmd(m_strStart), ParseDateYmd(m_strEnd), keys);
  m_nBlockCount = 1;
  return 1;
}

void CDownloadPage::AddChosen(const ST_CodeRec& rec) {
  const CString code = FixedText(rec.code, sizeof rec.code);
  const CString name = FixedText(rec.name, sizeof rec.name);
  CListBox* chosen = List(this, IDC_DP_CHOSEN);
  for (int i = 0; i < chosen->GetCount(); ++i) {
    CString entry;
    chosen->GetText(i, entry);
    // The market is not compared, so a code already listed from another market is refused too.
    if (entry.Left(code.GetLength()).CompareNoCase(code) == 0) {
      MessageBox(name + "已在用户自选股列表中");
      return;
    }
  }
  const int at = chosen->AddString(code + "\t" + name);
  chosen->SetItemData(at, kKnownMarket | rec.market);
}

void CDownloadPage::LoadChosen(const char* section, const char* file) {
  CStringArray keys;
  ReadIniSectionKeys(section, &keys, file);
  CListBox* chosen = List(this, IDC_DP_CHOSEN);
  for (int i = 0; i < keys.GetSize(); ++i) {
    CString code;
    // Short codes are padded to 6 with blanks, "ABC" becoming "ABC   ", because FindDownloadStock
    // compares the whole field.
    ReadIniString(section, keys[i], &code, file);
    while (code.GetLength() < 6) code += ' ';
    chosen->SetItemData(chosen->AddString(code + "\t" + keys[i]), 0);
  }
}

void CDownloadPage::SaveChosen(const char* section, const char* file) const {
  CStringArray keys;
  CStringArray values;
  CListBox* chosen = List(this, IDC_DP_CHOSEN);
  for (int i = 0; i < chosen->GetCount(); ++i) {
    CString entry;
    chosen->GetText(i, entry);
    const int tab = entry.Find('\t');
    // An entry without a tab has no name to serve as key. The known market is not saved either, so
    // it is resolved anew after loading.
    if (tab < 0) continue;
    keys.Add(entry.Mid(tab + 1));
    values.Add(entry.Left(tab));
  }
  WriteIniSection(section, keys, values, file);
}

void CDownloadPage::OnChosenDblClk() {
  CListBox* chosen = List(this, IDC_DP_CHOSEN);
  const int at = chosen->GetCurSel();
  if (at >= 0) chosen->DeleteString(static_cast<UINT>(at));
}
