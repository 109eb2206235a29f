// CFormerEditDlg: the formula editor, where a formula's name, kind, parameters, display attributes,
// source and usage notes are written, tested and stored; CFormerRichEdit, its source editor.
#pragma once

#include <cstdint>

#include "formula/categories.h"
#include "formula/function_help.h"
#include "formula/store.h"
#include "platform/ui/dialog.h"
#include "platform/ui/rich_edit.h"

class CFormerRichEdit : public CRichEditCtrl {
 public:
  // Puts text where the caret was left (the end when never), undoably; a "(" inside it that is not
  // its last character leaves the caret right after it.
  void InsertText(const char* text);
  // Opens the edit popup at a client point.
  void ShowEditMenu(CPoint point);

  long m_nSelStart = -1, m_nSelEnd = -1;  // the selection when the focus last left

 protected:
  void OnKillFocus(CWnd* pNewWnd);
  void OnRButtonUp(UINT nFlags, CPoint point);
  void OnEditCut() { Cut(); }
  void OnEditCopy() { Copy(); }
  void OnEditPaste() { Paste(); }
  void OnEditUndo() { Undo(); }
  DECLARE_MESSAGE_MAP()
};

class CFormerEditDlg : public CDialog {
 public:
  // record: the formula's index in the store, -1 for a new formula of the given kind (30 for 0). The
  // dialog holds the index, never the record: a save replaces the store's records. help and
  // explainFile (FmFunExplain.Cfg) serve 插入函数, which is grey without functions.
  CFormerEditDlg(CFormerStore* store, const FormerCategoryTable* categories, uint8_t kind, int record,
                 CWnd* pParent, const FunctionHelp* help = nullptr, std::string explainFile = {});

  // Takes the controls into the edit; 0 when the source was changed since it was loaded or stored, 100 when not.
  int ReadHeader();
  // Compiles the source over the edit's header; 0 on success. The messages go to the message box.
  int Compile();
  void OnOK() override;

  FormerEdit m_edit;
  CString m_strMessage;    // what the message box shows after a test
  bool m_bNotesMode = false;  // the message box holds the usage notes for editing

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnTest();
  void OnUsageNotes();
  void OnInsertFunction();

 private:
  void FillKinds();
  void FillHeaderTexts();
  void SetMessages(const char* caption, const CString& text);

  CFormerStore* m_pStore;
  const FormerCategoryTable* m_pCategories;
  const FunctionHelp* m_pHelp;
  std::string m_explainFile;
  CFormerRichEdit m_source;
  CString m_strName, m_strDesc, m_strAxis, m_strDivisions, m_strDecimals;
  int m_nReversed = 0, m_nProtected = 0, m_nOverlay = 0;
  CString m_astrParamName[FORMER_MAX_PARAMS], m_astrParamNote[FORMER_MAX_PARAMS];
  CString m_astrParamValue[FORMER_MAX_PARAMS][3];  // minimum, maximum, default
  DECLARE_MESSAGE_MAP()
};
