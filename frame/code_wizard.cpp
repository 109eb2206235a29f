/*
 * Links the code-search popup with the frame. A character typed into the frame opens the popup and
 * is passed on to its edit; the chosen row's key comes back through OnCodeSelected, which turns it
 * into a command, a key press or a selected contract. The contract travels in g_pSelectedCode and
 * the code-input state, which must be set before Return reaches the target. The two list openers
 * instead write a parameter into a menu item's record and post that item's command.
 */
#include <cstring>

#include "core/code_search_rows.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/init_data.h"
#include "frame/main_frame.h"
#include "pages/page_commands.h"
#include "res/search_ids.h"

BOOL (*g_pfnFocusTradePanel)() = nullptr;

void CMainFrame::CreateCodeWizard() {
  if (!m_codeWizard.Create(IDD_CODE_SEARCH, this)) return;
  m_codeWizard.SetOwner(this);
  // The size is measured once here; CodeWizardPlace subtracts it from the client area's lower
  // right corner to place the popup.
  CRect r;
  m_codeWizard.GetWindowRect(&r);
  m_nWizardWidth = r.Width();
  m_nWizardHeight = r.Height();
  m_codeWizard.RemoveAllCodes();
  m_codeWizard.ShowWindow(SW_HIDE);
  g_codeSearchRows.Connect(&m_codeWizard.m_rows);
}

CRect CMainFrame::CodeWizardPlace() const {
  CRect client;
  GetClientRect(&client);
  CPoint corner(client.right, client.bottom);
  ClientToScreen(&corner);
  return CRect(corner.x - m_nWizardWidth, corner.y - m_nWizardHeight, corner.x, corner.y);
}

void CMainFrame::ShowCodeWizard(BOOL show) {
  if (m_codeWizard.GetSafeHwnd() == 0) return;
  if (show) {
    m_codeWizard.MoveWindow(CodeWizardPlace(), FALSE);
    m_codeWizard.ShowPopup(SW_SHOW);
    m_codeWizard.m_edit.SetFocus();
  } else {
    m_codeWizard.ShowPopup(SW_HIDE);
  }
}

void CMainFrame::SetCodeInputText(const char* text) {
  const size_t len = std::strlen(text);
  // The length kept is that of the whole text, even where fewer bytes are copied: 12 characters
  // give 12 here and 9 bytes in the buffer.
  m_nCodeLen = static_cast<int>(len);
  std::memset(m_szCodeInput, 0, sizeof m_szCodeInput);
  if (len > 9) {
    std::memcpy(m_szCodeInput, text, 9);
  } else if (g_nCodeInputMode < 2 || len > 6) {
    std::memcpy(m_szCodeInput, text, len + 1);
  } else {
    // A contract key: market byte and code, of which a shorter text has only len + 1 bytes.
    std::memcpy(m_szCodeInput, text, len + 1 < 7 ? len + 1 : 7);
  }
}

void CMainFrame::OnChar(UINT nChar, UINT, UINT) {
  if (nChar == VK_TAB) {
    if (g_pfnFocusTradePanel != nullptr) g_pfnFocusTradePanel();
    return;
  }
  if (nChar == VK_RETURN || nChar == VK_ESCAPE || nChar == VK_SPACE) return;
  if (m_codeWizard.GetSafeHwnd() == 0 || CWnd::GetFocus() == &m_codeWizard.m_edit) return;
  ShowCodeWizard(TRUE);
  // The character reached the frame, not the edit that has just taken the focus, so it is posted
  // on; otherwise the first letter typed would be lost.
  m_codeWizard.m_edit.PostMessage(WM_CHAR, nChar, static_cast<LPARAM>(0xFFFF0000u));
}

void CMainFrame::OnCodeSelected() {
  CBasePageView* view = nullptr;
  const ST_PageDesc* active = GetActivePageAndView(&view);
  const int key = m_codeWizard.m_nChosenKey;
  // The earlier pick is dropped first, so a route that selects no record leaves none behind.
  g_pSelectedCode = nullptr;
  g_nCodeInputMode = 0;
  ST_CodeSelection s = RouteCodeSelection(key, active ? active->type : -1);
  CWnd* target = (s.toView && view != nullptr) ? static_cast<CWnd*>(view) : this;
  switch (s.route) {
    case SEL_ROUTE_NONE: ShowCodeWizard(FALSE); return;
    case SEL_ROUTE_COMMAND:
      PostMessage(WM_COMMAND, s.command, 0);
      ResetCodeInput();
      return;
    case SEL_ROUTE_KEY:
      target->PostMessage(WM_KEYDOWN, static_cast<WPARAM>(s.virtualKey), static_cast<LPARAM>(0xFFFF0000u));
      ResetCodeInput();
      return;
    case SEL_ROUTE_RECORD: {
      g_pSelectedCode = s.record;
      g_nCodeInputMode = s.wizardMode;
      // The wizard now holds a pick: a report's Enter takes it rather than its own row.
      g_nCodeInputSel = GetCodeRecIndex(s.record);
      // The zeroed buffer supplies the terminator that SetCodeInputText needs when a code fills
      // its whole field.
      char code[7] = {};
      std::memcpy(code, s.record->code, sizeof s.record->code);
      SetCodeInputText(code);
      ShowCodeWizard(FALSE);
      // Sent rather than posted, so the target handles Return before this method goes on, with the
      // pick already in the globals.
      target->SendMessage(WM_KEYDOWN, VK_RETURN, static_cast<LPARAM>(0xFFFF0000u));
      return;
    }
    case SEL_ROUTE_BAD_KEY:
      WriteLog("CodeList Error");
      ResetCodeInput();
      return;
  }
}

void CMainFrame::AddWizardCommandRows() {
  AddFormulaWizardRows();
  RegisterBlockCodes();
  RegisterHotKeyCodes();
}

void CMainFrame::AddFormulaWizardRows() {
  if (m_pFormerStore == nullptr) return;
  for (int i = 0; i < m_pFormerStore->Count(); ++i) {
    const ST_FormerIdx* f = m_pFormerStore->Record(i);
    if (f == nullptr || (f->nFlags & 0x02) || f->nKind < 9 || f->nKind > 60) continue;
    // A formula row posts ID_INDICATOR_MORE_FIRST + i: past the chart's range that is another command.
    if (ID_INDICATOR_MORE_FIRST + static_cast<UINT>(i) > ID_INDICATOR_MORE_LAST) break;
    ST_CodeSearchRow row{};
    // The key is built from the position in the store, not from the number of rows added, so
    // skipped records leave gaps and a key still leads back to its record.
    row.key = WIZKEY_FORMULA_BASE + i;
    SetRowText(row.text[0], f->szName, static_cast<int>(sizeof f->szName));
    SetRowText(row.text[2], f->szDesc, static_cast<int>(sizeof f->szDesc));
    row.colour = 4;
    // A key already listed is passed over, so running this again adds no duplicates.
    if (g_codeSearchRows.FindKey(row.key) < 0) g_codeSearchRows.Append(row);
  }
}

namespace {

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

}  // namespace

LRESULT CMainFrame::OnUiRequest(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case UIR_MESSAGE:
    case UIR_TEXT:
    case UIR_TITLED_TEXT:
      // The trade panel's message boxes; the sender's deleter frees the heap block.
      HandleTradeUiRequest(wParam, lParam);
      break;
    case UIR_MARGIN_TOKEN:
      if (lParam != 0) OpenMarginCenter(*reinterpret_cast<const CString*>(lParam));
      break;
    case UIR_OPTION_KEY: OpenOptionList(static_cast<char>(lParam)); break;
    case UIR_FUTURES_EQUALS: OpenVarietyList(); break;
    default: break;
  }
  return 0;
}

void CMainFrame::OpenOptionList(char keyChar) {
  const int key = m_codeWizard.m_nChosenKey;
  if (key < CODE_ID_QH || key >= 0x10000000 || g_pQhCodes == nullptr || g_pQhContracts == nullptr) return;
  // The same position is used in the code table and the contract table, which therefore have to
  // run in parallel.
  const int i = key - CODE_ID_QH;
  if (i >= g_nQhCodes) return;
  const ST_QhContract& c = g_pQhContracts[i];
  ST_MenuItemRec* rec = FindMenuItemRec(MENU_BLOCK_OPTIONS);
  if (!(c.kindFlags & (QH_KIND_FUTURES | QH_KIND_OPTION)) || rec == nullptr) return;
  const int len = static_cast<int>(strnlen(c.instrumentId, sizeof c.instrumentId));
  CString name(c.instrumentId, len);
  if (!(c.kindFlags & QH_KIND_FUTURES)) {
    // An option names its underlying month: the id up to the first non-digit of characters 6-10.
    int cut = -1;
    // In "SR409C5000" position 5 is C, so the cut gives "SR409". In "IO2409-C-4000" position 5 is
    // a digit and position 6 the dash, which gives "IO2409". If no non-digit turns up, no list is
    // opened.
    for (int k = 5; k < 10 && k < len && cut < 0; ++k)
      if (!IsDigitChar(c.instrumentId[k])) cut = k;
    if (cut < 0) return;
    name = name.Left(cut);
  }
  // A backslash keeps the bare name, [ appends C and other keys append P. Two contract types get a
  // dash before the letter, so "IO2409" becomes "IO2409-C" for them and "IO2409C" otherwise.
  if (keyChar != '\\') {
    if (c.type == '\t' || c.type == '%') name += "-";
    name += keyChar == '[' ? "C" : "P";
  }
  rec->parameter.Format("%x %s", g_pQhCodes[i].market, static_cast<const char*>(name));
  PostMessage(WM_COMMAND, static_cast<WPARAM>(rec->id), 0);
}

void CMainFrame::OpenVarietyList() {
  const ST_QhContract* c = m_codeWizard.m_pChosenContract;
  const ST_CodeRec* code = m_codeWizard.m_pChosenCodeRec;
  // The popup's pointers are only good while they still point into the tables of this run.
  if (c == nullptr || code == nullptr || g_pQhContracts == nullptr || g_pQhCodes == nullptr) return;
  if (c < g_pQhContracts || c >= g_pQhContracts + g_nQhCodes || code < g_pQhCodes || code >= g_pQhCodes + g_nQhCodes) return;
  ST_MenuItemRec* rec = FindMenuItemRec(MENU_BLOCK_COMBINATIONS);
  if (rec == nullptr) return;
  const int len = static_cast<int>(strnlen(c->instrumentId, sizeof c->instrumentId));
  const int typed = static_cast<int>(strnlen(m_codeWizard.m_szText, sizeof m_codeWizard.m_szText));
  // One or two typed characters count as a variety if a digit follows them in the id: with
  // "rb2410", typing "rb" asks for "rb", while after "r" comes a b, so the full id is used.
  const bool prefix = typed >= 1 && typed <= 2 && typed < len && IsDigitChar(c->instrumentId[typed]);
  const CString name(c->instrumentId, prefix ? typed : len);
  rec->parameter.Format("%x %s", code->market, static_cast<const char*>(name));
  PostMessage(WM_COMMAND, static_cast<WPARAM>(rec->id), 0);
}
