// CFileDialog: the open and save-as dialogs on QFileDialog; tests answer them through the answerer.
#pragma once

#include "platform/ui/dialog.h"

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// The fields the program sets before DoModal; the strings are the caller's and must outlive it.
struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  LPCSTR lpstrFilter;      // "description|pattern[;pattern]|...|"
  LPCSTR lpstrInitialDir;  // where a relative answer lies; NULL: the current directory
  LPCSTR lpstrTitle;       // NULL: 打开 or 另存为
  DWORD Flags;
  LPCSTR lpstrDefExt;      // appended, after a dot, to a chosen name without an extension
};

// The chosen name is a full path. With OFN_OVERWRITEPROMPT a save dialog whose choice exists asks
// whether to replace it; "no" asks for a name again. The answerer gets AnswerKind::kOpenFile or
// kSaveFile with the title as caption, the filter as text and the initial name in fileName, and
// answers IDOK with the chosen name written there, or IDCANCEL.
class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)

 public:
  explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;

  CString GetPathName() const { return m_strPathName; }
  // The last component of the path.
  CString GetFileName() const;

  OPENFILENAME m_ofn{};

 private:
  // The name chosen, or empty when the dialog was cancelled.
  CString AskName(const CString& initial) const;
  CString Completed(const CString& chosen) const;

  BOOL m_bOpenFileDialog;
  CString m_strDefExt;
  CString m_strFilter;
  CString m_strPathName;  // the initial name until DoModal, then the choice
};
