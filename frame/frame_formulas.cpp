// The frame's formula commands: the formula manager over the frame's store, categories and special
// indicators, the charts' formula chooser, and the manager password.
#include "core/app_paths.h"
#include "core/common_utils.h"
#include "formula/former_manager_dlg.h"
#include "frame/main_frame.h"
#include "pages/base_page_view.h"
#include "platform/afx/path.h"
#include "platform/comm/enter_file.h"
#include "platform/comm/password_form.h"
#include "trade/ui/password_dialog.h"

namespace {

constexpr const char kVerifyTitle[] = "指标公式管理密码验证";
constexpr const char kChangeTitle[] = "指标公式管理密码设置";

// Overwrites a password's bytes before its buffer goes.
void Wipe(CString& s) {
  for (int i = 0; i < s.GetLength(); ++i) s.SetAt(i, ' ');
  s.Empty();
}

}  // namespace

FormerManagerContext CMainFrame::FormerContext() {
  FormerManagerContext c;
  c.store = m_pFormerStore.get();
  c.categories = &m_formerCategories;
  c.specials = &m_specialFormers;
  c.help = &m_functionHelp;
  c.explainFile = ResolvePath(static_cast<const char*>(g_strAppDir + "FmFunExplain.Cfg"));
  c.appDir = ResolvePath(static_cast<const char*>(g_strAppDir));
  return c;
}

void CMainFrame::OnFormerManage() {
  if (!m_pFormerStore) return;
  CFormerManagerDlg dlg(0, FormerContext(), this);
  dlg.DoModal();
}

int CMainFrame::ChooseFormerIndicator(uint8_t mode, CBasePageView* view) {
  CMainFrame* frame = g_pMainFrame;
  if (frame == nullptr || !frame->m_pFormerStore) return -1;
  CFormerManagerDlg dlg(mode, frame->FormerContext(), view);
  return dlg.DoModal() == IDOK ? dlg.m_nChosenId : -1;
}

// A password kept in the old inverted or sealed form is compared as it is until the next 口令设置.
bool CMainFrame::FormerPasswordMatches(const CString& typed) const {
  const std::string_view stored(static_cast<const char*>(m_strFormerPwd), size_t(m_strFormerPwd.GetLength()));
  if (IsPasswordForm(stored)) return VerifyPasswordForm(stored, static_cast<const char*>(typed));
  return stored == static_cast<const char*>(typed);
}

bool CMainFrame::VerifyFormerPassword(CWnd* parent) {
  CMainFrame* frame = g_pMainFrame;
  if (frame == nullptr) return false;
  if (frame->m_strFormerPwd.IsEmpty() || frame->m_bFormerPwdVerified) return true;
  CString unused;
  CDlgPassword dlg(kVerifyTitle, &unused, PASSWORD_MODE_ENTER, parent);
  const bool ok = dlg.DoModal() == IDOK && frame->FormerPasswordMatches(dlg.m_strNew);
  Wipe(dlg.m_strNew);
  frame->m_bFormerPwdVerified = ok;
  return ok;
}

void CMainFrame::ChangeFormerPassword(CWnd* parent) {
  CMainFrame* frame = g_pMainFrame;
  if (frame == nullptr) return;
  CString typed;
  CDlgPassword dlg(kChangeTitle, &typed, PASSWORD_MODE_CHANGE, parent);
  const bool entered = dlg.DoModal() == IDOK && dlg.m_nResult == 1;
  const bool oldRight = entered && (frame->m_strFormerPwd.IsEmpty() || frame->FormerPasswordMatches(dlg.m_strOld));
  if (oldRight) {
    const std::string form = typed.IsEmpty() ? std::string() : MakePasswordForm(static_cast<const char*>(typed));
    if ((typed.IsEmpty() || !form.empty()) &&
        WriteEnterPasswordForm(static_cast<const char*>(g_strEnterDat), kEnterFormulaSlot, form)) {
      frame->m_strFormerPwd = form.c_str();
      frame->m_bFormerPwdVerified = false;
    }
  }
  Wipe(typed);
}
