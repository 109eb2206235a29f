// CDlgOrderList: one list of the trade panel (funds, positions, orders, trades, conditional, parked
// or arbitrage orders) on a colour-code grid, and what a double click, Enter, a key or a menu of
// it does to the record of the row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "pages/grid_ctrl.h"
#include "platform/afx/collections.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class CTradeBar;
class CDlgListView;

class CDlgOrderList : public CDialog {
 public:
  CDlgOrderList(CTradeBar* bar, int kind, CWnd* parent);
  ~CDlgOrderList() override;

  // The child window on the panel, its grid built for the kind.
  BOOL CreateList();
  // Kind 4 shows as 1; the columns are built again and the rows refreshed.
  void SetKind(int kind);
  int Kind() const { return m_nKind; }
  // Rows overwritten in place, the grid cut once; an unforced request is throttled with the
  // performance option.
  void Refresh(BOOL forced);
  void OnTimerTick();
  void ActOnSelection();
  // Marks each parked record whose row is ticked (and whose row still names it); 0 on the others.
  void MarkCheckedParked();
  void ClearChecks();
  void OnCancelCmd();
  void OnModifyCmd();
  // The order's batch re-priced; without a batch it is numbered (numberWithout) or refused.
  void RepriceBatch(int record, bool numberWithout);
  // The grid's column layout of the kind into the saved layouts.
  void StoreLayout();
  CGridCtrl& Grid() { return m_grid; }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  uint32_t m_tLastRequest = 0;
  uint32_t m_tLastForced = 0;
  CGridCtrl m_grid;
  CTradeBar* m_pBar;
  int32_t m_nKind;
  int32_t m_nBuiltKind = -1;
  uint32_t m_tLastMinus = 0;  // tick of the last keypad minus in keypad mode; 0 none
  int m_nAccountCol = -1;
  int m_nContractCol = -1;
  int m_nOrderNoCol = -1;
  int m_nBatchCol = -1;
  int m_nOrderStopCol = -1;
  int m_nWeightCol = -1;
  int m_nPositionStopCol = -1;
  int m_nFloatProfitCol = -1;
  int m_nFirstValueCol = -1;
  int m_nPositionAccountCol = -1;
  int m_nFundsCols = 0;
  int m_nPositionCols = 0;
  int m_nOrderCols = 0;
  int m_nHeaderCol = -1;

 protected:
  void OnSize(UINT nType, int cx, int cy);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnCommandRange(UINT id);
  LRESULT OnAction(WPARAM wParam, LPARAM lParam);
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  DECLARE_MESSAGE_MAP()

 private:
  void BuildColumns();
  void OnRowAction(int row, int col);
  void ShowMenu(int row, int col, CPoint screen);
  // The record index of a data row after the row's text was checked against it; -1 on a mismatch.
  int VerifiedRecord(int row) const;
  // The index of the first account text column of the kind, -1 none.
  int AccountTextCol() const;
  void CancelOrderRow(int index);
  void ClosePositionRow(int row);
  // The option commands of a position row: the exercise prompt of a long option, the quick
  // self-hedge of either side, and which of menu 344's self-hedge items the row allows.
  void ExerciseRow(int key);
  void QuickSelfHedge(int key);
  void GreySelfHedge(CMenu& menu);
  // The protective exits of a position's side or of a filled opening order, set in 止盈止损设置.
  void PositionStops(int key);
  void OrderStops(int index);
  void SendParked(int index);
  void TriggerPrompt(int index);
  void ArbitragePrompt(int index);
  void GroupSummary();
  int LayoutSlot() const;

  std::vector<char> m_block;  // one row's slots, kept between refreshes
  CUIntArray m_layoutOrder;
  CUIntArray m_layoutWidths;
  BYTE m_bLayoutModified = 0;
  CDlgListView* m_pSummary = nullptr;
};

// A whole-window list for ad-hoc rows (template 348); a double click tells the owner the row's
// datum (UM_TRADE_NOTIFY TN_SELFCLOSE_CANCEL). Given a cell source the list keeps no rows: each
// cell is asked of the source when drawn, and the double click tells the row's index.
class CDlgListView : public CDialog {
 public:
  // Writes one cell's text into text, at most size - 1 bytes and a NUL.
  using CellSource = std::function<void(int row, int col, char* text, size_t size)>;
  explicit CDlgListView(CWnd* owner, CellSource cells = {});
  BOOL CreateView(CWnd* parent);
  CListCtrl m_list;
  CWnd* m_pOwner;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  CellSource m_cells;
};
