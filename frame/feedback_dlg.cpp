/*
 * Takes a text from the user, as feedback or as a notice with a target user, and separately packs
 * such a text into a request. The dialog fills its edit from m_strText, loads or saves that edit
 * as a text file, and copies the fields back to the members only on OK. BuildUserMessage does not
 * touch the dialog: it tests the length limits itself and returns an empty vector where they do
 * not hold.
 */
#include "frame/feedback_dlg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"
#include "platform/afx/path.h"
#include "platform/ui/controls.h"
#include "platform/ui/file_dialog.h"
#include "res/help_ids.h"

namespace {

constexpr char kTextFilter[] = "Text file(*.txt)|*.txt||";

}  // namespace

std::vector<uint8_t> BuildUserMessage(const CString& text, const CString& target) {
  const int t = text.GetLength(), u = target.GetLength();
  if (t == 0 || t > FEEDBACK_MAX_TEXT || u > FEEDBACK_MAX_USER) return {};
  // A text of 5 bytes and a target of 3 give 12 + 5 + 1 + 3 = 21 bytes. The zero fill leaves byte
  // 17 as the text's terminator, so the target starts at 18.
  std::vector<uint8_t> p(12 + static_cast<size_t>(t) + 1 + static_cast<size_t>(u), 0);
  StoreLE(p.data(), PKT_USER_MESSAGE);
  StoreLE(p.data() + 8, static_cast<uint16_t>(u));
  StoreLE(p.data() + 10, static_cast<uint16_t>(t));
  std::memcpy(p.data() + 12, static_cast<const char*>(text), static_cast<size_t>(t));
  std::memcpy(p.data() + 13 + t, static_cast<const char*>(target), static_cast<size_t>(u));
  return p;
}

BEGIN_MESSAGE_MAP(CFeedbackDlg, CDialog)
  ON_BN_CLICKED(IDC_FEEDBACK_LOAD, OnLoad)
  ON_BN_CLICKED(IDC_FEEDBACK_SAVE, OnSave)
END_MESSAGE_MAP()

CFeedbackDlg::CFeedbackDlg(bool notice, CWnd* pParent) : CDialog(IDD_FEEDBACK, pParent), m_bNotice(notice) {}

BOOL CFeedbackDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_bNotice ? "通知消息输入" : "用户意见输入");
  for (UINT id : {IDC_FEEDBACK_USER_LABEL, IDC_FEEDBACK_USER})
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(m_bNotice ? SW_SHOW : SW_HIDE);
  if (auto* user = static_cast<CEdit*>(GetDlgItem(static_cast<int>(IDC_FEEDBACK_USER)))) user->LimitText(FEEDBACK_MAX_USER);
  if (auto* text = static_cast<CEdit*>(GetDlgItem(static_cast<int>(IDC_FEEDBACK_TEXT)))) {
    text->LimitText(FEEDBACK_MAX_TEXT);
    text->SetWindowText(m_strText);
  }
  return TRUE;
}

void CFeedbackDlg::OnLoad() {
  CFileDialog dlg(TRUE, "txt", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kTextFilter, this);
  if (dlg.DoModal() != IDOK) return;
  std::string bytes;
  if (!ReadWholeFile(ResolvePath(static_cast<const char*>(dlg.GetPathName())), bytes)) {
    MessageBox(" 文件不能打开!", nullptr, MB_OK);
    return;
  }
  // Tested before the edit is touched: a file of 5001 bytes is refused whole and the edit keeps
  // what it had.
  if (bytes.size() > static_cast<size_t>(FEEDBACK_MAX_TEXT)) {
    MessageBox("文件太长!", nullptr, MB_OK);
    return;
  }
  SetDlgItemText(static_cast<int>(IDC_FEEDBACK_TEXT), CString(bytes.data(), static_cast<int>(bytes.size())));
}

void CFeedbackDlg::OnSave() {
  CFileDialog dlg(FALSE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kTextFilter, this);
  if (dlg.DoModal() != IDOK) return;
  CString text;
  GetDlgItemText(static_cast<int>(IDC_FEEDBACK_TEXT), text);
  // Written from the edit's current text; m_strText does not change until OK.
  if (!WriteFileAtomic(ResolvePath(static_cast<const char*>(dlg.GetPathName())), static_cast<const char*>(text),
                       static_cast<size_t>(text.GetLength())))
    MessageBox(" 文 件 不 能 打 开 !", nullptr, MB_OK);
}

void CFeedbackDlg::OnOK() {
  GetDlgItemText(static_cast<int>(IDC_FEEDBACK_TEXT), m_strText);
  // The user field is hidden outside notice mode, so the target is cleared instead of read.
  if (m_bNotice) GetDlgItemText(static_cast<int>(IDC_FEEDBACK_USER), m_strTarget);
  else m_strTarget.Empty();
  EndDialog(IDOK);
}
