// CDlgQuickOrder: the keypad mode's quick order bar, a borderless child of the trade panel in which
// a short contract code, the hands and the price are typed, each followed by Enter, and the order
// goes out through the panel's quick-order sender.
#pragma once

#include <cstdint>

#include "platform/afx/cstring.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "trade/session/accounts.h"
#include "trade/ui/color_button.h"
#include "trade/ui/order_rules.h"

class CTradeBar;

// The quick slot of an account's openable-hands question that the bar asks in (the order window
// asks in slot 0).
constexpr int QUICK_ORDER_SLOT = 1;

class CDlgQuickOrder : public CDialog {
 public:
  CDlgQuickOrder(CTradeBar* bar, CWnd* pParent);
  // The child window on template 1107 inside the panel, hidden.
  BOOL Create();
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override {}
  void OnCancel() override {}

  // Starts an order of that direction (0 buy, 1 sell) for the account of the key, or the panel's
  // current account without one; 0 when the panel has no account.
  int Start(int direction, const ST_AccountKey* account);
  // The quote figures after every quote packet; the price edit only after a contract change or
  // while it is empty. Writes nothing that has not changed.
  void ShowQuote();
  // The margin ratio, the closable counts and the openable hands of the account and contract.
  void SelectAccount();
  // The closable text of the direction; n != 0 recomputes the openable hands (2 first takes the
  // ratio from the account's table).
  void UpdateClosable(int n);
  // Enter in the contract edit: the typed code resolved; false when it finds no contract.
  bool ResolveTyped();
  // Enter in the price edit: the order sent; false when a field was refused or nothing went.
  bool Submit();
  // The contract of the key becomes the bar's; false when it is not a futures contract of the table.
  bool SetContract(const ST_ContractKey& key);
  // The account of the bar as it now stands in the panel's array, or nullptr.
  ST_TradeAccount* Account();
  // List 1422: the varieties by their numbers, three to a row.
  CListCtrl& VarietyList() { return m_listVarieties; }

  CString m_strContract;
  int32_t m_nQuantity = 0;
  double m_dPrice = 0;
  double m_dBid = 0;
  double m_dAsk = 0;
  uint8_t m_nDirection = 0;  // 0 buy, 1 sell
  uint8_t m_bContractChanged = 0;
  uint8_t m_bPriceEmpty = 1;  // kept by the price edit's changes, so that a quote push reads no text
  uint8_t m_nDecimals = 0;
  int32_t m_nDivisor = 1;
  ST_ContractKey m_key{};
  int16_t m_nAccount = -1;
  ST_AccountKey m_accountKey{};
  int32_t m_nOpenable = -1;
  int32_t m_nLongClosable = 0;
  int32_t m_nShortClosable = 0;
  int32_t m_nLongToday = 0;
  int32_t m_nShortToday = 0;
  uint8_t m_nHedge = 1;  // 1 speculation
  double m_dMarginRatio = 0;
  const ST_FutVarity* m_pVarity = nullptr;
  const ST_CodeRec* m_pCodeRec = nullptr;
  CTradeBar* m_pBar;
  HWND m_hContractEdit = 0;
  HWND m_hPriceEdit = 0;

 protected:
  void OnDirectionClick();
  void OnEditFocus(UINT id);
  void OnPriceChange();
  void OnLButtonDown(UINT nFlags, CPoint point);
  LRESULT OnOrderUpdate(WPARAM wParam, LPARAM lParam);
  LRESULT OnPositionChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnAccountUpdate(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void FillVarietyList();
  void FocusEdit(UINT id);
  void SetText(UINT id, const char* text);
  void Show(UINT id, bool show);
  void ColourDirection();
  // Leaves the bar for the keypad panel.
  void BackToKeypad();
  ST_OrderQuote Quote() const;
  const ST_QhContract* m_pQhContract = nullptr;
  CColorButton m_btnDirection;
  CListCtrl m_listVarieties;
  // What the quote statics show, so that an unchanged quote repaints nothing.
  char m_aQuoteText[6][24] = {};
};
