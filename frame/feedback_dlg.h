// 用户意见: the user's feedback, or from the administrator a notice to all users or one, as the
// dialog 1089 takes it and the 0x0C00 request that carries it to the quote server.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/afx/cstring.h"
#include "platform/ui/dialog.h"

constexpr uint16_t PKT_USER_MESSAGE = 0x0C00;
// The text's length travels in 16 bits; the dialog and a loaded file keep it at this.
constexpr int FEEDBACK_MAX_TEXT = 5000;
constexpr int FEEDBACK_MAX_USER = 20;
// The user id that sends notices in place of feedback.
constexpr char FEEDBACK_ADMIN_USER[] = "admin";

// 0x0C00, 6 bytes the sender fills, uint16 U, uint16 T, T bytes of text and a zero, U bytes of the
// target user (none: all users, or a user's feedback). Empty for an empty or too long text or target.
std::vector<uint8_t> BuildUserMessage(const CString& text, const CString& target);

class CFeedbackDlg : public CDialog {
 public:
  // notice: the administrator's notice mode, with the target user's field.
  explicit CFeedbackDlg(bool notice, CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  bool m_bNotice;
  CString m_strText;
  CString m_strTarget;

 protected:
  void OnLoad();
  void OnSave();

  DECLARE_MESSAGE_MAP()
};
