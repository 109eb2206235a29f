// CDlgConfirm: the modal confirmation of an order or a cancel, with up to three confirming choices.
#pragma once

#include "platform/ui/dialog.h"
#include "trade/ui/color_button.h"

constexpr int CONFIRM_FOCUS_SECOND = 1;  // the initial focus on button 3
constexpr int CONFIRM_FOCUS_BACK = 2;    // on "返 回"

class CDlgConfirm : public CDialog {
 public:
  // An empty caption of button 1 keeps the template's; buttons 3 and 4 show only with a caption.
  CDlgConfirm(const char* caption, const char* text, const char* button1, const char* button3, bool highlight,
              int initialFocus, CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;

  CString m_strText;
  CString m_strCaption;
  CString m_strButton1;
  CString m_strButton3;
  CString m_strButton4;
  bool m_bHighlight;
  int m_nInitialFocus;
  int m_nResult = 0;  // 1 button 1, 2 button 3, 4 button 4, 0 returned
  CColorButton m_btn1;
  CColorButton m_btn3;
  CColorButton m_btn4;

 protected:
  void OnOK() override;
  void OnSecond();
  void OnThird();
  DECLARE_MESSAGE_MAP()
};
