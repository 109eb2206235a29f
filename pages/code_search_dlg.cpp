/*
 * Narrows a grid of codes as the user types and hands the chosen one to the owner window through
 * posted messages. Keys come in through the dialog's PreTranslateMessage or the edit's WindowProc,
 * which sort them into choices, range commands and text. A changed text searches the grid by
 * prefix, and a range command filters it. A choice stores its key, and for '=' also the contract
 * records, in the dialog before posting, since the message itself does not carry them.
 * CCodeSearchGridRows gives row access to the same grid and keeps a key index that is rebuilt on
 * demand.
 */
#include "pages/code_search_dlg.h"

#include <cctype>
#include <cstring>

#include "core/code_tables.h"
#include "core/exchange_items.h"
#include "core/messages.h"
#include "platform/ui/menu.h"
#include "platform/ui/win_app.h"
#include "platform/ui/wm.h"
#include "res/search_ids.h"

// The market bytes behind the Hong Kong range, filled again each time the dialog is initialized.
CByteArray g_hkMarkets;

namespace {

// Indexed by the distance from ID_RANGE_ALL, as is the next table; the entries must keep the order
// of the range commands.
constexpr const char* kRangeTitles[] = {"全部", "中国期货", "沪深证券", "非沪深券", "香港股票"};
// The character after the tabs is the shortcut that RangeCommandOf answers; the last range has
// none.
constexpr const char* kRangeItems[] = {"全部\t\t/", "中国期货\t\t;", "沪深证券\t\t.", "非沪深券\t\t,", "香港股票"};

bool IsChoiceChar(UINT ch) { return ch == '=' || ch == '[' || ch == '\\' || ch == ']'; }

// The character of a key the choice or the range keys answer; 0 for any other key.
UINT CharOfKey(UINT vk) {
  // Shift is not looked at, so the plus key gives '=' either way.
  switch (vk) {
    case VK_OEM_PLUS: return '=';
    case VK_OEM_4: return '[';
    case VK_OEM_5: return '\\';
    case VK_OEM_6: return ']';
    case VK_OEM_COMMA: return ',';
    case VK_OEM_PERIOD: return '.';
    case VK_OEM_2: return '/';
    case VK_OEM_1: return ';';
    case VK_OEM_3: return '`';
    default: return 0;
  }
}

// The text without its last character, a double-byte one whole.
CString DropLastChar(const CString& text) {
  const char* s = text;
  int last = 0;
  for (int i = 0; s[i] != 0;) {
    last = i;
    // A byte from 0x81 up takes the next byte with it. For one letter and one double-byte
    // character the last start is 1, so Left(1) keeps the letter; an empty text stays empty.
    i += (static_cast<unsigned char>(s[i]) >= 0x81 && s[i + 1] != 0) ? 2 : 1;
  }
  return text.Left(last);
}

}  // namespace

// Used by both the edit and the dialog's key filter; 0 means that the character is not a range
// key.
UINT CCodeSearchEdit::RangeCommandOf(UINT ch) {
  switch (ch) {
    case ',': return ID_RANGE_NOT_SHSZ;
    case '.': return ID_RANGE_SHSZ;
    case '/': return ID_RANGE_ALL;
    case ';': return ID_RANGE_FUTURES;
    case '`': return ID_RANGE_MENU;
    default: return 0;
  }
}

LRESULT CCodeSearchEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KILLFOCUS) {
    if (auto* popup = dynamic_cast<CCodeSearchDlg*>(GetParent())) popup->HideOnFocusLoss(static_cast<HWND>(wParam));
  }
  if (message != WM_CHAR) return CEdit::WindowProc(message, wParam, lParam);
  auto ch = static_cast<UINT>(wParam & 0xFF);
  // The second byte of a double-byte character is handled before the other tests, because it can
  // equal '[', '\\', ']' or '`' and would otherwise be taken for a command.
  if (m_lead != 0) {
    const char pair[3] = {static_cast<char>(m_lead), static_cast<char>(ch), 0};
    m_lead = 0;
    ReplaceSel(pair);
    return 0;
  }
  auto* popup = dynamic_cast<CCodeSearchDlg*>(GetParent());
  // When the choice is refused, for instance because the owner is not the main frame, the
  // character goes on and is typed as text.
  if (IsChoiceChar(ch) && popup && popup->ChooseCode(ch)) return 0;
  if (UINT cmd = RangeCommandOf(ch)) {
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_COMMAND, cmd, 0);
    return 0;
  }
  if (ch >= 0x81 && ch <= 0xFE) {
    // Holds the first byte until the next WM_CHAR brings the second, so that both enter the text
    // together.
    m_lead = static_cast<BYTE>(ch);
    return 0;
  }
  if (ch == VK_BACK) {
    CString text;
    GetWindowText(text);
    // Removes the last character of the text wherever the caret is, and a double-byte one in a
    // single step.
    SetWindowText(DropLastChar(text));
    return 0;
  }
  if (ch < 0x20) return 0;
  // The character does not reach the base edit, so the upper-case style has to be applied here.
  const char one[2] = {static_cast<char>((GetStyle() & ES_UPPERCASE) ? std::toupper(static_cast<int>(ch)) : static_cast<int>(ch)), 0};
  ReplaceSel(one);
  return 0;
}

void CCodeSearchDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_CODE_EDIT, m_edit);
  DDX_Control(pDX, IDC_RANGE_TITLE, m_stRangeTitle);
  DDX_Control(pDX, IDC_RANGE_BUTTON, m_stRangeButton);
}

BOOL CCodeSearchDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Emptied first, so a second initialization does not list the markets twice.
  g_hkMarkets.RemoveAll();
  for (BYTE m : {'P', 'Q', 'R', 'S'}) g_hkMarkets.Add(m);
  std::memset(m_szText, 0, sizeof m_szText);
  m_nChosenKey = -1;
  m_bAutoHide = 1;
  m_bPostOnEsc = 0;
  // Given in dialog units and converted to pixels before the grid is created.
  CRect r(0, 29, 133, 190);
  MapDialogRect(&r);
  m_grid.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, r, this, IDC_CODE_GRID);
  m_grid.SetColumnCount(3);
  m_grid.SetColumnWidth(0, 60);
  m_grid.SetColumnWidth(1, 0);
  m_grid.SetColumnWidth(2, 160);
  m_grid.StretchLastColumn();
  m_grid.m_byDisplayMode = GDM_SEARCH;
  m_grid.m_nHighlightFromCol = 1;
  m_grid.SetGridLines(0);
  // Sets the starting range directly. OnRangeCommand ignores the range already in force, so
  // choosing the full range at first changes nothing.
  m_nRangeCmd = static_cast<int>(ID_RANGE_ALL);
  m_strRangeTitle = kRangeTitles[0];
  m_stRangeTitle.SetWindowText(m_strRangeTitle);
  if (CWnd* clear = GetDlgItem(IDC_CLEAR_CONTRACT)) clear->ShowWindow(SW_HIDE);
  return TRUE;
}

bool CCodeSearchDlg::OwnerIsMainFrame() const {
  CWnd* owner = GetOwner();
  return owner != nullptr && owner == AfxGetMainWnd();
}

// Focus moving between these windows stays inside the popup and must not hide it.
bool CCodeSearchDlg::IsPartOfPopup(const CWnd* wnd) const {
  return wnd != nullptr && (wnd == this || wnd == &m_edit || wnd == &m_grid || wnd == &m_stRangeButton ||
                            wnd == &m_stRangeTitle);
}

void CCodeSearchDlg::ReadText() {
  std::memset(m_szText, 0, sizeof m_szText);
  if (m_edit.GetSafeHwnd() != 0) m_edit.GetWindowText(m_szText, static_cast<int>(sizeof m_szText));
}

void CCodeSearchDlg::OnEditChange() {
  ReadText();
  m_grid.FindRowsByPrefix(m_szText, 0);
}

// The text is cleared only when the popup was hidden, so showing it again while visible keeps what
// was typed. Other values than SW_SHOW hide it, provided it hides automatically.
void CCodeSearchDlg::ShowPopup(int nCmdShow) {
  if (nCmdShow == SW_SHOW) {
    if (!IsWindowVisible()) m_edit.SetWindowText("");
    ShowWindow(SW_SHOW);
    return;
  }
  if (m_bAutoHide) ShowWindow(SW_HIDE);
}

void CCodeSearchDlg::SetSearchText(const char* text) {
  m_edit.SetWindowText(text);
  // Selects the given text, so the next typed character replaces it.
  if (text != nullptr && text[0] != 0) m_edit.SetSel(0, -1);
}

int CCodeSearchDlg::AddCode(uint32_t key, const char* const* texts, int textColour, int backColour) {
  return m_grid.AppendRow(key, texts, textColour, backColour);
}

int CCodeSearchDlg::RemoveCodeRange(uint32_t lo, uint32_t hi) { return m_grid.DeleteRowsByKeyRange(lo, hi); }

int CCodeSearchDlg::SelectRow(int row) {
  m_grid.SelectRow(row, TRUE, TRUE);
  return row;
}

void CCodeSearchDlg::RemoveAllCodes() { m_grid.SetRowCount(0); }

// The key's distance from CODE_ID_QH indexes the code and contract tables alike. The chosen
// records are written only after the checks pass, so a refusal leaves the earlier ones in place.
bool CCodeSearchDlg::TakeChosenContract(int key, bool oneChar) {
  if (key < CODE_ID_QH || key >= 0x10000000) return false;
  int i = key - CODE_ID_QH;
  if (g_pQhCodes == nullptr || g_pQhContracts == nullptr || i >= g_nQhCodes) return false;
  ST_QhContract* c = &g_pQhContracts[i];
  if (!(c->kindFlags & QH_KIND_FUTURES)) return false;
  // With a single typed letter the instrument id must have a digit in second place: "a12" passes,
  // "ab12" does not.
  if (oneChar && !std::isdigit(static_cast<unsigned char>(c->instrumentId[1]))) return false;
  m_pChosenCodeRec = &g_pQhCodes[i];
  m_pChosenContract = c;
  return true;
}

// Keys other than Return need the main frame as owner. The selected row wins; without one, the
// typed prefix is looked up, but only while the edit has the focus. FALSE lets the caller treat
// the key as text.
BOOL CCodeSearchDlg::ChooseCode(UINT ch) {
  if (ch != VK_RETURN && !OwnerIsMainFrame()) return FALSE;
  int row = m_grid.GetSelectedRow();
  int key = -1;
  if (row >= 0) {
    key = static_cast<int>(m_grid.GetRowKey(row));
  } else if (CWnd::GetFocus() == &m_edit) {
    ReadText();
    if (m_szText[0] != 0) {
      row = m_grid.FindRowsByPrefix(m_szText, 0);
      key = row >= 0 ? static_cast<int>(m_grid.GetRowKey(row)) : -1;
    }
  }
  // May be -1 when nothing matches; Return posts its message even then, so the owner must be ready
  // for it.
  m_nChosenKey = key;
  CWnd* owner = GetOwner();
  if (ch == VK_RETURN) {
    if (owner) owner->PostMessage(WM_COMMAND, ID_CODE_CHOSEN, 0);
    return TRUE;
  }
  if (ch == '=') {
    ReadText();
    if (!TakeChosenContract(key, std::strlen(m_szText) == 1)) {
      // The current key is no suitable futures contract, so a second search with another mode gets
      // one more try before the key is refused.
      row = m_grid.FindRowsByPrefix(m_szText, 2);
      if (row < 0) return FALSE;
      m_nChosenKey = static_cast<int>(m_grid.GetRowKey(row));
      if (!TakeChosenContract(m_nChosenKey, false)) return FALSE;
    }
    if (owner) owner->PostMessage(UM_UI_REQUEST, '(', '=');
    return TRUE;
  }
  if (owner) owner->PostMessage(UM_UI_REQUEST, ' ', ch);
  return TRUE;
}

void CCodeSearchDlg::OnCancel() {
  // Hides the dialog without ending it, so the grid and its rows remain for the next showing.
  if (m_bAutoHide) ShowWindow(SW_HIDE);
}

BOOL CCodeSearchDlg::PreTranslateMessage(MSG* pMsg) {
  const UINT msg = pMsg->message;
  if (msg != WM_KEYDOWN && msg != WM_KEYUP && msg != WM_CHAR) return CDialog::PreTranslateMessage(pMsg);
  const auto key = static_cast<UINT>(pMsg->wParam);
  // A key-up yields 0, so a choice or range runs once per press. A key-down consumed here is not
  // translated and brings no WM_CHAR after it.
  const UINT ch = msg == WM_CHAR ? key : msg == WM_KEYDOWN ? CharOfKey(key) : 0;
  if (IsChoiceChar(ch) && ChooseCode(ch)) return TRUE;
  // The key-up is swallowed as well, which keeps the base dialog from seeing half of a Return.
  if (key == VK_RETURN && msg != WM_CHAR) {
    if (msg == WM_KEYDOWN) ChooseCode(VK_RETURN);
    return TRUE;
  }
  CWnd* focus = CWnd::GetFocus();
  if (key == VK_ESCAPE && msg != WM_CHAR) {
    if (m_bAutoHide) {
      if (msg == WM_KEYDOWN) OnCancel();
      return TRUE;
    }
    // A popup that stays open clears its text on the release of Escape, after telling the owner if
    // that was asked for.
    if (msg == WM_KEYUP) {
      if (m_bPostOnEsc && GetOwner()) GetOwner()->PostMessage(UM_UI_REQUEST, 0, 0);
      m_edit.SetWindowText("");
    }
    return TRUE;
  }
  // In WM_CHAR the value is a character, not a key: '&' is 0x26, the same number as VK_UP. Hence
  // the test on the message.
  if (msg != WM_CHAR && (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT)) {
    if (focus == &m_grid) return FALSE;
    m_grid.SetFocus();
    // The key that moved the focus is sent on to the grid, so the first press already acts there.
    m_grid.PostMessage(msg, pMsg->wParam, pMsg->lParam);
    return TRUE;
  }
  if (msg != WM_CHAR && (key == VK_LEFT || key == VK_RIGHT)) return FALSE;
  // Typing works from elsewhere in the popup: the edit gets the focus first, then the key is
  // posted to it. A key-up only moves the focus.
  if (focus != &m_edit) {
    m_edit.SetFocus();
    // A key press carries no character here: a letter or digit reaches the edit as the character.
    const bool typed = msg == WM_KEYDOWN && ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'));
    if (typed) m_edit.PostMessage(WM_CHAR, key, pMsg->lParam);
    else if (msg != WM_KEYUP) m_edit.PostMessage(msg, pMsg->wParam, pMsg->lParam);
    return TRUE;
  }
  if (UINT cmd = CCodeSearchEdit::RangeCommandOf(ch)) {
    PostMessage(WM_COMMAND, cmd, 0);
    return TRUE;
  }
  return FALSE;
}

void CCodeSearchDlg::OpenRangeMenu() {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  for (int i = 0; i < 5; ++i) menu.AppendMenu(MF_STRING, ID_RANGE_ALL + static_cast<UINT>(i), kRangeItems[i]);
  CMenu markets;
  if (markets.CreatePopupMenu()) {
    BYTE previous = 0;
    // Stops at ID_RANGE_LAST, beyond which OnCommand would not recognize the item.
    for (size_t i = 0; i < g_exchangeItems.size() && ID_RANGE_MARKET_FIRST + i <= ID_RANGE_LAST; ++i) {
      BYTE b = g_exchangeItems[i].value;
      // Puts a separator where the market value crosses 0x30 or 0x40: for 0x12, 0x31, 0x41 one
      // comes before the second and one before the third item.
      if ((b >= 0x30 && previous < 0x30) || (b >= 0x40 && previous < 0x40)) markets.AppendMenu(MF_SEPARATOR);
      markets.AppendMenu(MF_STRING, ID_RANGE_MARKET_FIRST + i, g_exchangeItems[i].name);
      previous = b;
    }
    // Detach hands the submenu to the outer menu, which destroys it; otherwise both menu objects
    // would destroy the same handle.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(markets.Detach()), "按市场");
  }
  CRect r;
  m_stRangeButton.GetWindowRect(&r);
  // Keeps HideOnFocusLoss from hiding the popup while its own menu is open.
  m_bMenuOpen = true;
  menu.TrackPopupMenu(TPM_LEFTALIGN, r.right, r.bottom, this);
  m_bMenuOpen = false;
}

void CCodeSearchDlg::OnRangeCommand(UINT nID) {
  if (nID == ID_RANGE_MENU) {
    OpenRangeMenu();
    return;
  }
  if (static_cast<int>(nID) == m_nRangeCmd) return;
  int row = -1;
  CString title;
  switch (nID) {
    case ID_RANGE_ALL: row = m_grid.FilterRowsByKeyRange(0, 0, 0xFFFFFFFF); break;
    case ID_RANGE_FUTURES: row = m_grid.FilterRowsByMarketRange('0', '5'); break;
    case ID_RANGE_SHSZ: row = m_grid.FilterRowsByKeyRange(0x10000, 0x20000, 0x10000); break;
    case ID_RANGE_NOT_SHSZ: row = m_grid.FilterRowsByKeyRange(0x20000, 0xFFFFFFFF, 0x10000); break;
    case ID_RANGE_HK: row = m_grid.FilterRowsByMarkets(g_hkMarkets); break;
    default: {
      size_t i = nID - ID_RANGE_MARKET_FIRST;
      if (i >= g_exchangeItems.size()) return;
      BYTE b = g_exchangeItems[i].value;
      row = m_grid.FilterRowsByMarketRange(b, b);
      title = g_exchangeItems[i].name;
      break;
    }
  }
  // The fixed ranges take their title from the table; a single market has set its own above.
  if (nID <= ID_RANGE_HK) title = kRangeTitles[nID - ID_RANGE_ALL];
  m_nRangeCmd = static_cast<int>(nID);
  m_strRangeTitle = title;
  m_stRangeTitle.SetWindowText(title);
  m_edit.SetWindowText("");
  if (row >= 0) m_grid.ScrollToRow(row, FALSE);
}

void CCodeSearchDlg::HideOnFocusLoss(HWND next) {
  if (!m_bAutoHide || m_bMenuOpen) return;
  // A null handle, as when the focus leaves for another program, is not part of the popup and
  // hides it.
  if (IsPartOfPopup(CWnd::FromHandle(next))) return;
  ShowWindow(SW_HIDE);
}

BOOL CCodeSearchDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id == IDC_CODE_EDIT && HIWORD(wParam) == EN_CHANGE) {
    OnEditChange();
    return TRUE;
  }
  if (id == IDC_RANGE_BUTTON && HIWORD(wParam) == STN_CLICKED) {
    OpenRangeMenu();
    return TRUE;
  }
  if (id == IDC_CLEAR_CONTRACT && HIWORD(wParam) == STN_CLICKED) {
    if (CWnd* owner = GetOwner()) owner->PostMessage(UM_CONTRACT_CLEAR, 0, 0);
    return TRUE;
  }
  // Control notifications carry a window handle in lParam; menu items and the commands posted by
  // the key handlers have 0.
  if (id >= ID_RANGE_MENU && id <= ID_RANGE_LAST && lParam == 0) {
    OnRangeCommand(id);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CCodeSearchDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* nm = reinterpret_cast<NM_GRIDVIEW*>(lParam);
  if (wParam == IDC_CODE_GRID && nm != nullptr && nm->hdr.code == NM_DBLCLK) {
    // A double click outside the rows stores -1 and is still reported to the owner.
    m_nChosenKey = nm->iRow < 0 ? -1 : static_cast<int>(m_grid.GetRowKey(nm->iRow));
    if (CWnd* owner = GetOwner()) owner->PostMessage(WM_COMMAND, ID_CODE_CHOSEN, 0);
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CCodeSearchDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KILLFOCUS) HideOnFocusLoss(static_cast<HWND>(wParam));
  return CDialog::WindowProc(message, wParam, lParam);
}

void CCodeSearchGridRows::Append(const ST_CodeSearchRow& row) {
  const char* texts[3] = {row.text[0], row.text[1], row.text[2]};
  CGridCtrl& grid = m_pDlg->m_grid;
  const int at = m_pDlg->AddCode(static_cast<uint32_t>(row.key), texts, row.colour, 0);
  if (at < 0) return;
  // Appending takes no search flag, so a row that has one is written a second time with it.
  if (row.searchFlag != 0) grid.SetRow(at, static_cast<uint32_t>(row.key), texts, row.colour, 0, row.searchFlag);
  if (!m_bIndexStale) m_index.Add(row.key, at);
}

void CCodeSearchGridRows::SetRow(int i, const ST_CodeSearchRow& row) {
  const char* texts[3] = {row.text[0], row.text[1], row.text[2]};
  CGridCtrl& grid = m_pDlg->m_grid;
  // The old key must be read before the row is overwritten. An unchanged key leaves the index
  // valid.
  if (static_cast<int32_t>(grid.GetRowKey(i)) != row.key) m_bIndexStale = true;
  grid.SetRow(i, static_cast<uint32_t>(row.key), texts, row.colour, 0, row.searchFlag);
}

void CCodeSearchGridRows::RemoveKeys(int32_t first, int32_t last) {
  if (last < first) return;
  // The grid's range ends before its upper key.
  m_pDlg->RemoveCodeRange(static_cast<uint32_t>(first), static_cast<uint32_t>(last) + 1);
  // Rows after the deleted ones have moved up, so the indexed positions no longer hold.
  m_bIndexStale = true;
}

int CCodeSearchGridRows::FindKey(int32_t key) const {
  // Rebuilding waits until a lookup needs it, so a run of removals costs one pass over the grid
  // and not one per call.
  if (m_bIndexStale) {
    m_index.Clear();
    const CGridCtrl& grid = m_pDlg->m_grid;
    for (int r = 0; r < grid.GetRowCount(); ++r) m_index.Add(static_cast<int32_t>(grid.GetRowKey(r)), r);
    m_bIndexStale = false;
  }
  return m_index.Find(key);
}

int CCodeSearchGridRows::Count() const { return m_pDlg->m_grid.GetRowCount(); }

ST_CodeSearchRow CCodeSearchGridRows::Row(int i) const {
  const CGridCtrl& grid = m_pDlg->m_grid;
  ST_CodeSearchRow row{};
  row.key = static_cast<int32_t>(grid.GetRowKey(i));
  for (int c = 0; c < 3; ++c) {
    const char* text = grid.GetCellText(i, c);
    SetRowText(row.text[c], text != nullptr ? text : "", 30);
  }
  row.colour = grid.GetRowAttr(i).textColor;
  // Keeps just the flag that Append and SetRow pass in, so a row read here can be written back
  // unchanged.
  row.searchFlag = grid.GetRowAttr(i).searchFlags & GRS_USECOL2;
  return row;
}

void CCodeSearchGridRows::Select(int row) {
  if (row >= 0 && row < Count()) m_pDlg->SelectRow(row);
}

void CCodeSearchGridRows::Clear() {
  m_pDlg->RemoveAllCodes();
  m_bIndexStale = true;
}
