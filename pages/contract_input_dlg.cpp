/*
 * Lends one shared code-search popup to whichever contract dialogs are open and takes it back when
 * they close. OnInitDialog enters the dialog in g_borrowers, saves the popup's range and parks the
 * popup at the dialog's left; keys typed in a contract entry are then passed on to the popup's
 * edit. Ending the dialog posts the result to its owner, and ReleaseCodeSearch restores the range
 * once no other dialog borrows the popup. The destructor does the last step, giving the popup to
 * the newest remaining borrower or back to its first owner.
 */
#include "pages/contract_input_dlg.h"

#include <algorithm>
#include <vector>

#include "core/code_tables.h"
#include "core/messages.h"
#include "core/trade_link_state.h"
#include "pages/code_search_dlg.h"
#include "platform/ui/win_app.h"
#include "res/search_ids.h"

ST_ContractDlgPos g_contractDlgPos[CONTRACT_DLG_POS_SLOTS] = {};
CCodeSearchDlg* g_pContractPopup = nullptr;
bool (*g_pfnKeepOrderDlgOpen)() = nullptr;

namespace {

constexpr int kFirstLeft = 300;
constexpr int kFirstTop = 60;

// The dialogs holding the popup, oldest first, and the window that lent it to the first of them.
// A dialog may close while a later one still holds the popup: it then goes to the newest one still
// open, and home only when none is.
std::vector<HWND> g_borrowers;
HWND g_popupHome = 0;

// Handles of destroyed windows may linger in the list, so it is trimmed before each decision on
// who holds the popup.
void ForgetClosedBorrowers() {
  std::erase_if(g_borrowers, [](HWND h) { return !IsWindow(h); });
}

bool IsKeyMessage(UINT msg) { return msg == WM_KEYDOWN || msg == WM_KEYUP; }

// A key press carries no character here: letters, digits and Backspace reach the popup's edit as
// the character it types, every other key as it came.
void PostKeyToEdit(CWnd& edit, const MSG& m) {
  // Virtual-key codes of digits and letters equal their upper-case characters, so the A key (0x41)
  // is posted as the character 'A', whatever the state of Shift. Key releases go on unchanged.
  const auto key = static_cast<UINT>(m.wParam);
  const bool typed = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == VK_BACK;
  if (m.message == WM_KEYDOWN && typed) {
    edit.PostMessage(WM_CHAR, key, m.lParam);
  } else {
    edit.PostMessage(m.message, m.wParam, m.lParam);
  }
}

}  // namespace

// The key's range picks the table and its distance from the range's start is the index: CODE_ID_ZQ
// + 5 gives g_pZqCodes[5] and sets index to 5. When null is returned, index is left untouched, so
// callers must test the result before using it.
const ST_CodeRec* CodeRecOfChosenKey(int key, int* index) {
  if (key >= CODE_ID_QH && key < 0x10000000) {
    int i = key - CODE_ID_QH;
    if (g_pQhCodes == nullptr || i >= g_nQhCodes) return nullptr;
    *index = i;
    return &g_pQhCodes[i];
  }
  if (key >= CODE_ID_ZQ && key < CODE_ID_QH) {
    int i = key - CODE_ID_ZQ;
    if (g_pZqCodes == nullptr || i >= g_nZqCodes) return nullptr;
    *index = i;
    return &g_pZqCodes[i];
  }
  return nullptr;
}

CContractInputDlg::CContractInputDlg(int modeWord, int templateId, CWnd* pParent)
    : CDialog(static_cast<UINT>(templateId), pParent),
      m_pOwner(pParent != nullptr ? pParent : AfxGetMainWnd()),
      m_nTemplateId(templateId),
      m_nModeWord(modeWord) {}

// Works with the handle kept in m_hBorrower, as the window itself may be gone by now. A popup that
// has been replaced or has lost its window is left alone. Hiding and auto-hide come back only when
// the last borrower goes.
CContractInputDlg::~CContractInputDlg() {
  if (m_pPopup == nullptr) return;
  std::erase(g_borrowers, m_hBorrower);
  ForgetClosedBorrowers();
  if (m_pPopup != g_pContractPopup || m_pPopup->GetSafeHwnd() == 0) return;
  if (!g_borrowers.empty()) {
    m_pPopup->SetOwner(CWnd::FromHandle(g_borrowers.back()));
    return;
  }
  m_pPopup->m_bAutoHide = 1;
  m_pPopup->SetOwner(IsWindow(g_popupHome) ? CWnd::FromHandle(g_popupHome) : m_pPopupParent);
  m_pPopup->ShowWindow(SW_HIDE);
}

bool CContractInputDlg::OthersBorrow() const {
  ForgetClosedBorrowers();
  return std::any_of(g_borrowers.begin(), g_borrowers.end(), [this](HWND h) { return h != m_hBorrower; });
}

// Without a popup window the dialog still opens, with m_pPopup null, which the other methods test
// for.
BOOL CContractInputDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_pPopup = g_pContractPopup;
  if (m_pPopup == nullptr || m_pPopup->GetSafeHwnd() == 0) {
    m_pPopup = nullptr;
    return TRUE;
  }
  m_pPopupParent = m_pPopup->GetOwner();
  ForgetClosedBorrowers();
  // The home is noted for the first borrower only; for later ones the popup's owner is already
  // another dialog.
  if (g_borrowers.empty()) g_popupHome = m_pPopupParent != nullptr ? m_pPopupParent->GetSafeHwnd() : 0;
  m_hBorrower = GetSafeHwnd();
  g_borrowers.push_back(m_hBorrower);
  m_pPopup->SetOwner(this);
  m_pPopup->m_bAutoHide = 0;
  m_pPopup->m_grid.m_bCodesOnly = 1;
  // The range must be saved before the field is cleared. An initial range of 0 means that the
  // popup keeps the range it had.
  m_nSavedRange = m_pPopup->m_nRangeCmd;
  m_pPopup->m_nRangeCmd = 0;
  m_pPopup->OnRangeCommand(static_cast<UINT>(m_nInitialRange != 0 ? m_nInitialRange : m_nSavedRange));
  if (m_bShowPopup) m_pPopup->ShowPopup(SW_SHOW);
  PlaceBesidePopup();
  if (m_bShowEmptyContract) {
    if (CWnd* clear = m_pPopup->GetDlgItem(IDC_CLEAR_CONTRACT)) clear->ShowWindow(SW_SHOW);
  }
  return TRUE;
}

// A remembered position counts only if its slot was last written by the same template. The popup
// keeps its size and its right edge meets the dialog's left: with the default 300 and a popup 280
// wide, the popup starts at 20.
void CContractInputDlg::PlaceBesidePopup() {
  CRect r;
  GetWindowRect(&r);
  int left = kFirstLeft, top = kFirstTop;
  if (m_wPosSlot < CONTRACT_DLG_POS_SLOTS && g_contractDlgPos[m_wPosSlot].templateId == m_nTemplateId) {
    left = g_contractDlgPos[m_wPosSlot].left;
    top = g_contractDlgPos[m_wPosSlot].top;
  }
  MoveWindow(left, top, r.Width(), r.Height(), FALSE);
  CRect p;
  m_pPopup->GetWindowRect(&p);
  m_pPopup->MoveWindow(left - p.Width(), top, p.Width(), p.Height(), FALSE);
}

// May be called more than once: m_bReleased keeps the range from being restored again, while the
// position is recorded each time the window still exists. Owner and visibility of the popup are
// left to the destructor.
void CContractInputDlg::ReleaseCodeSearch() {
  // The range and the list are given back only when no other dialog still holds the popup.
  if (m_pPopup != nullptr && !m_bReleased && !OthersBorrow()) {
    m_bReleased = true;
    m_pPopup->m_grid.m_bCodesOnly = 0;
    m_pPopup->m_nRangeCmd = 0;
    m_pPopup->OnRangeCommand(static_cast<UINT>(m_nSavedRange));
    if (m_bShowEmptyContract) {
      if (CWnd* clear = m_pPopup->GetDlgItem(IDC_CLEAR_CONTRACT)) clear->ShowWindow(SW_HIDE);
      m_bShowEmptyContract = 0;
    }
  }
  if (m_wPosSlot >= CONTRACT_DLG_POS_SLOTS || GetSafeHwnd() == 0) return;
  CRect r;
  GetWindowRect(&r);
  ST_ContractDlgPos& pos = g_contractDlgPos[m_wPosSlot];
  if (pos.templateId != m_nTemplateId) pos.templateId = m_nTemplateId;
  if (pos.left != r.left) pos.left = r.left;
  if (pos.top != r.top) pos.top = r.top;
}

BOOL CContractInputDlg::IsFocusInContractEdit() {
  CWnd* focus = CWnd::GetFocus();
  if (focus == nullptr) return FALSE;
  for (UINT id = IDC_CONTRACT_ENTRY_FIRST; id <= IDC_CONTRACT_ENTRY_LAST; ++id) {
    if (focus == GetDlgItem(static_cast<int>(id))) return TRUE;
  }
  return FALSE;
}

// Tab and Space are let through first, so that they keep their usual dialog meaning even in a
// contract entry.
BOOL CContractInputDlg::PreTranslateMessage(MSG* pMsg) {
  if (!IsKeyMessage(pMsg->message)) return CDialog::PreTranslateMessage(pMsg);
  const auto key = static_cast<UINT>(pMsg->wParam);
  if (key == VK_TAB || key == VK_SPACE) return CDialog::PreTranslateMessage(pMsg);
  // Enter and Esc never close the dialog: the choice is made in the popup.
  if (key == VK_RETURN || key == VK_ESCAPE) return TRUE;
  if (m_pPopup != nullptr && IsFocusInContractEdit()) {
    PostKeyToEdit(m_pPopup->m_edit, *pMsg);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

// The message is posted, not sent, so the closing steps in the caller run on before the owner
// handles it. The mode word tells the owner which dialog ended, and ACT_FLAG_OK marks an OK.
void CContractInputDlg::PostEnd(bool ok) {
  if (m_pOwner == nullptr) return;
  m_pOwner->PostMessage(UM_ACTION, static_cast<WPARAM>(m_nModeWord) | (ok ? ACT_FLAG_OK : 0),
                        static_cast<LPARAM>(g_bTradeBarActive));
}

// The owner is told before the keep-open test, so a dialog that stays open reports every OK and
// still holds the popup.
void CContractInputDlg::OnOK() {
  PostEnd(true);
  if ((m_byFlags & CONTRACT_DLG_KEEP_OPEN) && g_pfnKeepOrderDlgOpen != nullptr && g_pfnKeepOrderDlgOpen()) return;
  ReleaseCodeSearch();
  CDialog::OnOK();
}

void CContractInputDlg::OnCancel() {
  ReleaseCodeSearch();
  PostEnd(false);
  CDialog::OnCancel();
}

const ST_CodeRec* CContractInputDlg::ChosenCodeRec(int* index) const {
  return m_pPopup != nullptr ? CodeRecOfChosenKey(m_pPopup->m_nChosenKey, index) : nullptr;
}

void CContractInputDlg::TogglePopup() {
  if (m_pPopup == nullptr) return;
  m_pPopup->ShowWindow(m_pPopup->IsWindowVisible() ? SW_HIDE : SW_SHOW);
}
