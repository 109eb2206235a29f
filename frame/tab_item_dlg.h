// CTabItemDlg: a tab's name and the menu item it stands for, or in its second mode the hot key of a
// menu item, picked from popups of the frame's menu bar lent to the dialog.
#pragma once

#include <vector>

#include "platform/ui/dialog.h"

class CMenu;

class CTabItemDlg : public CDialog {
 public:
  struct Lent {
    CMenu* popup;
    CString text;
  };
  // The popups go to the dialog's menu bar in this order while it runs.
  CTabItemDlg(std::vector<Lent> popups, BYTE hotKeyMode, CWnd* pParent = nullptr);
  ~CTabItemDlg() override;

  CString m_strName;      // the tab's text, or the hot key's short name
  CString m_strMenuText;  // the text of the item picked
  CString m_strHotKey;
  int m_nBinding = 0;  // the item's menu key, or its command; with MENU_KEY_FLAG the popup holding it
  int m_nCommand = 0;  // the command picked, 0 none
  BYTE m_bHotKeyMode;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnMenuItem(UINT id);

 private:
  void TakeBackAll();
  std::vector<Lent> m_popups;
  int m_bPopupTab = 0;

  DECLARE_MESSAGE_MAP()
};
