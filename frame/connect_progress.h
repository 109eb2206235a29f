// The connect progress window the quote session shows while it connects and loads initial data.
#pragma once

#include "platform/ui/dialog.h"

// Modeless; it deletes itself when its window goes and clears the owner's pointer then.
class CConnectProgressDlg : public CDialog {
 public:
  // Bar modes.
  static constexpr int kNoBar = 1;
  static constexpr int kBar = 2;
  // Cancel states: the first Cancel disconnects, the second closes the window.
  static constexpr int kCancelDisconnects = 1;
  static constexpr int kCancelCloses = 2;

  // *slot points at the window from a successful Open until the window is gone.
  CConnectProgressDlg(CConnectProgressDlg** slot, CWnd* pParent);
  // Creates and shows the window; FALSE leaves the object to the caller.
  BOOL Open(const char* text, bool showBar);
  void SetText(const char* text);
  void SetFraction(double fraction);
  CString GetText() const;

  int m_nBarMode = kNoBar;
  int m_nCancelState = kCancelDisconnects;
  double m_fFraction = 0;

 protected:
  void OnCancel() override;
  void PostNcDestroy() override;

 private:
  CConnectProgressDlg** m_ppSlot;
};
