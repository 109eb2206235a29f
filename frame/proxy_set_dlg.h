// The proxy settings dialog (214) of the quote login and of 设置代理服务器, and the list chooser (213).
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/collections.h"
#include "platform/ui/dialog.h"

// Edits [ProxySet] Used, Address, port, ID and PWD; OK writes only the keys whose value changed and
// then the globals the connections read. Cancel changes nothing.
class CProxySetDlg : public CDialog {
 public:
  explicit CProxySetDlg(CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nType = 0;
  CString m_strHost;
  UINT m_nPort = 0;
  CString m_strUser;
  CString m_strPassword;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  int m_nTypeLoaded;
  CString m_strHostLoaded;
  UINT m_nPortLoaded;
  CString m_strUserLoaded;
  CString m_strPasswordLoaded;
};

// The remembered line of the list chooser; -1000 opens on the first line and, with nothing
// chosen, stores -1.
extern int g_nSelectListPos;

class CSelectListDlg : public CDialog {
 public:
  explicit CSelectListDlg(CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  CString m_strCaption;               // empty: the template's
  const CStringArray* m_pLines = nullptr;
};
