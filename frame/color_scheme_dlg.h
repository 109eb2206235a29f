// CColorSchemeDlg: the colour settings of a scheme file, a colour list and the report's display
// switches; OK writes what changed into the table and the file.
#pragma once

#include "core/color_scheme_edit.h"
#include "pages/grid_ctrl.h"
#include "platform/ui/dialog.h"

class CColorSchemeDlg : public CDialog {
 public:
  CColorSchemeDlg(const CString& schemeFile, CWnd* pParent);

  BOOL OnInitDialog() override;
  void OnOK() override;
  // 1 when OK changed a colour or a switch, so that the pages are repainted.
  int Changed() const { return m_nChanged; }

  CGridCtrl m_grid;
  CArray<ST_ColorRow> m_opened;  // as shown at opening
  CArray<ST_ColorRow> m_rows;    // as the user chose

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  // A double-clicked row: the colour chooser on its colour.
  void ChooseRowColor(int row);

  CString m_strSchemeFile;
  ST_SchemeSettings m_settings{};
  int m_nChanged = 0;
};
