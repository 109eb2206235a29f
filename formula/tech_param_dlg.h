// CTechParamDlg: the parameter values, shown-line limit and line colours of a formula indicator (or
// the parameters of a composite field), applied to the chart's indicator at once while it is open.
#pragma once

#include <cstdint>
#include <vector>

#include "formula/image.h"
#include "platform/ui/dialog.h"

class CFormerStore;
class CTechObjFormer;

// What the dialog changed (m_byChanged).
constexpr uint8_t TECH_PARAM_VALUES = 1;
constexpr uint8_t TECH_PARAM_COLOURS = 2;

class CTechParamDlg : public CDialog {
 public:
  // formula: the store index (the dialog holds the index, never the record); values: the current
  // values (FORMER_MAX_PARAMS); colours and lines: the user-colourable lines' colours and their line
  // indexes, count of them (none: the colour grid is hidden); object: the indicator that follows
  // every change at once, or null.
  CTechParamDlg(CFormerStore* store, int formula, const float* values, const COLORREF* colours, const int* lines,
                int count, CTechObjFormer* object, CWnd* pParent);

  BOOL OnInitDialog() override;
  void OnOK() override;
  // Cancel after a live change keeps what the chart already shows, as OK does.
  void OnCancel() override;

  // One spin step of row n: up adds 1, down takes 1, kept inside the parameter's range.
  void StepValue(int n, bool up);
  // The grid row takes the colour, and the indicator's line with it.
  void SetRowColour(int row, COLORREF colour);

  // Writes m_stored to the store when OK changed it. With an indicator object the caller does, last:
  // the store's notification makes the chart replace the object.
  void StoreHeader();

  float m_fValues[FORMER_MAX_PARAMS] = {};
  ST_FormerBody m_stored{};     // the formula's stored parameter block as OK leaves it
  bool m_bStoreChanged = false;
  std::vector<COLORREF> m_colours;
  int m_nPersonal = 1;       // 本次参数设置仅为个性化设置
  int m_nMovingAverage = 0;  // 用移动平均线代替分时均线
  uint8_t m_byChanged = 0;
  bool m_bApplied = false;
  int m_nRows = 0;

 protected:
  void OnSpin(int n, NMHDR* pNMHDR, LRESULT* pResult);
  void OnSpin0(NMHDR* n, LRESULT* r) { OnSpin(0, n, r); }
  void OnSpin1(NMHDR* n, LRESULT* r) { OnSpin(1, n, r); }
  void OnSpin2(NMHDR* n, LRESULT* r) { OnSpin(2, n, r); }
  void OnSpin3(NMHDR* n, LRESULT* r) { OnSpin(3, n, r); }
  void OnSpin4(NMHDR* n, LRESULT* r) { OnSpin(4, n, r); }
  void OnSpin5(NMHDR* n, LRESULT* r) { OnSpin(5, n, r); }
  void OnMovingAverage();
  void OnLinesChange();
  void OnColourDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  void OnNotes();

 private:
  // The values as the edits show them; an entry that is no finite number keeps the value before.
  void ReadValues();
  void ShowValue(int n);
  void Apply();
  char LinesCharacter() const;
  void ShowRow(int n, bool show);

  CFormerStore* m_pStore;
  int m_nFormula;
  CTechObjFormer* m_pObject;
  ST_FormerBody m_header{};
  float m_fOpened[FORMER_MAX_PARAMS] = {};
  std::vector<int> m_lines;
  bool m_bTrend = false;
  bool m_bReady = false;  // the controls are filled: their changes are the user's
  DECLARE_MESSAGE_MAP()
};
