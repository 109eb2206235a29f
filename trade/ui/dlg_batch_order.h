// CDlgBatchOrder: the order window in its batch kind ("朔禾多帐户下单"). One order for many accounts:
// the client box chooses the accounts, the mode shares the typed number out over them, and the
// account list shows each one's openable, closable and share, with a box to leave it out.
#pragma once

#include <vector>

#include "platform/ui/controls.h"
#include "trade/ui/batch_split.h"
#include "trade/ui/dlg_order.h"

class CDlgBatchOrder : public CDlgOrder {
 public:
  CDlgBatchOrder(CTradeAccountArray* accounts, const ST_ContractKey* key, int templateId, const ST_AccountKey* preselected,
                 CTradeBar* bar);

  BOOL OnInitDialog() override;
  void SelectAccount(ST_TradeAccount* account, BOOL reset) override;
  void UpdateClosable(int mode) override;
  LRESULT OnOrderUpdate(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnPositionChanged(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnAccountUpdate(WPARAM wParam, LPARAM lParam) override;
  void SetInitialFocus() override;
  void OnOpenCloseChanged() override;
  int Submit(UINT id) override;

  // Applies the client box's text (forced: even when it chooses what is listed already).
  void ApplyClientText(bool force);
  // Shares the typed number out over the listed accounts and shows each share.
  void Split();
  // The row prompt of one listed account.
  void EditRowHands(int row);
  int Mode() const { return m_nMode; }
  // The panel's index of each listed account, in row order.
  const std::vector<int>& Rows() const { return m_rows; }
  CListCtrl& AccountList() { return m_list; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void FillClientCombo();
  void List(const ST_BatchClientChoice& choice);
  void OnModeChanged();
  void ShowRow(int row);
  // The listed account of a row, or null when the panel's accounts changed under it.
  ST_TradeAccount* RowAccount(int row);
  int RowOf(WPARAM wParam) const;
  void RefreshRow(int row);
  int32_t ClosableOf(const ST_TradeAccount& a, bool today) const;
  bool Closing() const { return m_nOffset != 0; }

  CComboBox m_cbClient;
  CListCtrl m_list;
  std::vector<int> m_rows;
  std::vector<ST_BatchShare> m_shares;
  int m_nMode = 0;
  bool m_bModeForClosing = false;
};
