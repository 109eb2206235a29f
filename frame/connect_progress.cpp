/*
 * Drives a modeless progress window that deletes itself once its window is gone. Open creates the
 * window, sets up the bar and only then stores the object in the caller's slot, so a failed Create
 * leaves the slot untouched. SetText and SetFraction update it from there. The first cancel posts
 * a disconnect to the parent, the next destroys the window.
 */
#include "frame/connect_progress.h"

#include "platform/ui/controls.h"
#include "res/resource.h"
#include "res/session_ids.h"

namespace {

constexpr int kBarSteps = 1000;

}  // namespace

CConnectProgressDlg::CConnectProgressDlg(CConnectProgressDlg** slot, CWnd* pParent)
    : CDialog(IDD_CONNECT_PROGRESS, pParent), m_ppSlot(slot) {}

BOOL CConnectProgressDlg::Open(const char* text, bool showBar) {
  if (!Create(IDD_CONNECT_PROGRESS, m_pParentWnd)) return FALSE;
  m_nBarMode = showBar ? kBar : kNoBar;
  if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_CONNECT_PROGRESS_BAR))) {
    bar->SetRange32(0, kBarSteps);
    bar->ShowWindow(m_nBarMode == kBar ? SW_SHOW : SW_HIDE);
  }
  SetText(text);
  ShowWindow(SW_SHOW);
  if (m_ppSlot != nullptr) *m_ppSlot = this;
  return TRUE;
}

void CConnectProgressDlg::SetText(const char* text) { SetDlgItemText(IDC_CONNECT_PROGRESS_TEXT, text ? text : ""); }

// The fraction is kept even when no bar is shown. With a bar, 0.25 becomes position 250 of 1000.
void CConnectProgressDlg::SetFraction(double fraction) {
  m_fFraction = fraction;
  if (m_nBarMode != kBar) return;
  if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_CONNECT_PROGRESS_BAR)))
    bar->SetPos(static_cast<int>(fraction * kBarSteps));
}

CString CConnectProgressDlg::GetText() const {
  CString text;
  GetDlgItemText(IDC_CONNECT_PROGRESS_TEXT, text);
  return text;
}

void CConnectProgressDlg::OnCancel() {
  if (m_nCancelState == kCancelCloses) {
    DestroyWindow();
    return;
  }
  m_nCancelState = kCancelCloses;
  SetDlgItemText(IDCANCEL, "关闭");
  if (m_pParentWnd != nullptr) m_pParentWnd->PostMessage(WM_COMMAND, ID_QUOTE_DISCONNECT_MENU);
}

void CConnectProgressDlg::PostNcDestroy() {
  // Cleared only while it still names this object; the owner may have put another window there.
  if (m_ppSlot != nullptr && *m_ppSlot == this) *m_ppSlot = nullptr;
  delete this;
}
