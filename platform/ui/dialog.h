// CDialog built from a declarative template, and dialog data exchange (DDX/DDV) by control id.
#pragma once

#include "platform/ui/answerer.h"
#include "platform/ui/controls.h"
#include "platform/ui/menu.h"
#include "platform/ui/wnd.h"

#include <memory>
#include <vector>

class QEventLoop;

// One UpdateData pass. A failed check shows its message, puts the focus on the control and stops
// the pass: every later DDX and DDV call of the pass does nothing, and UpdateData answers FALSE.
class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
  // Shows lpszMessage (through the answerer when set), focuses the last control, ends the pass.
  void Fail(LPCSTR lpszMessage);
  bool Failed() const { return m_bFailed; }

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  int m_idLastControl = 0;

 private:
  bool m_bFailed = false;
};

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// value: index of the checked radio in the group that starts at nIDC, -1 for none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
// Makes rControl the window of control nIDC, once.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
// Saving: at most nChars bytes; loading: limits the last edit control to nChars.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);

struct DialogTemplate;

// The template's size in pixels.
CSize DialogTemplateSize(const DialogTemplate& t);
// The font of every dialog and its controls (宋体, 12 pixels), which dialog units are taken from.
LOGFONT DialogFont();
// Makes the template's controls as children of pParent; their wrappers go into controls.
void CreateTemplateControls(const DialogTemplate& t, CWnd* pParent, std::vector<std::unique_ptr<CWnd>>& controls);

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  CDialog() = default;
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}
  ~CDialog() override;

  // Builds the dialog, runs OnInitDialog, then a nested event loop until EndDialog; with an
  // answerer set, the answerer presses the buttons instead. Returns EndDialog's value, -1 when
  // the template does not exist or the answerer never ended the dialog.
  virtual INT_PTR DoModal();
  using CWnd::Create;
  // A modeless dialog: ends with DestroyWindow.
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  // Also ends a modal loop still running (the owner went away under it); DoModal then returns -1.
  BOOL DestroyWindow() override;

  virtual BOOL OnInitDialog();
  // UpdateData(TRUE), then EndDialog(IDOK) when it succeeded.
  virtual void OnOK();
  virtual void OnCancel();
  // Ends a modal dialog with nResult; hides a modeless one.
  void EndDialog(int nResult);
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  // Dialog units to pixels.
  void MapDialogRect(LPRECT lpRect) const;
  // The menu bar of a template that names one (NULL otherwise); DrawMenuBar shows changes made to it.
  // A popup lent to it must be taken back before the dialog ends, or it goes with the dialog's menu.
  CMenu* GetMenu() { return m_menu.GetSafeHmenu() ? &m_menu : nullptr; }
  void DrawMenuBar();
  // Takes away the menu bar the template named; the window loses its height.
  void RemoveMenuBar();

  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr;

 protected:
  // A template made at run time (a property sheet's) in place of the one of m_nIDTemplate.
  const DialogTemplate* m_pTemplate = nullptr;
  virtual void DoDataExchange(CDataExchange*) {}
  // WM_CLOSE cancels.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Escape cancels; Enter presses the default button (IDOK when none is marked).
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnOKCommand() { OnOK(); }
  void OnCancelCommand() { OnCancel(); }

  int m_nModalResult = -1;
  bool m_bModal = false;
  bool m_bEnded = false;
  QEventLoop* m_pLoop = nullptr;

 private:
  // The windows made for the template's controls (DDX_Control moves a control to a member).
  std::vector<std::unique_ptr<CWnd>> m_controls;
  CMenu m_menu;
  BOOL Build(CWnd* pParentWnd);
  DECLARE_MESSAGE_MAP()
};
