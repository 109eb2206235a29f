// CDlgOrder: the modeless order window "朔禾下单". It collects one order request, keeps its prices
// and the closable and openable hands live, and tells the trade panel through UM_ACTION; the panel
// reads the request out of its members and sends it.
#pragma once

#include <cstdint>

#include "pages/contract_input_dlg.h"
#include "platform/afx/collections.h"
#include "trade/session/accounts.h"
#include "trade/ui/color_button.h"
#include "trade/ui/hotkey_combo_box.h"
#include "trade/ui/order_rules.h"

class CTradeBar;

// The kind byte (the base's flag byte).
constexpr BYTE ORDER_KIND_NORMAL = 0x01;
constexpr BYTE ORDER_KIND_BATCH = 0x81;
constexpr BYTE ORDER_KIND_ARBITRAGE = 0x40;
// Send modes.
constexpr int32_t ORDER_SEND_NORMAL = 1;
constexpr int32_t ORDER_SEND_PARKED = 100;
// Auto-close modes.
constexpr uint8_t ORDER_AUTO_CLOSE_QTY = 1;
constexpr uint8_t ORDER_AUTO_CLOSE_MODE = 2;

using CTradeAccountArray = CArray<ST_TradeAccount, const ST_TradeAccount&>;

// Writes a quote's ask, bid, their volumes and the day's limits into the six statics of ids, each
// only when its text changed (shown keeps the texts written), so an unchanged quote repaints nothing.
void ShowQuoteStatics(CWnd& dlg, const UINT (&ids)[6], const ST_OrderQuote& q, int decimals, char (&shown)[6][24]);

class CDlgOrder : public CContractInputDlg {
 public:
  // The account array and the panel are the panel's; the key and the preselected account are copied.
  CDlgOrder(CTradeAccountArray* accounts, const ST_ContractKey* key, int templateId, BYTE kind,
            const ST_AccountKey* preselected, CTradeBar* bar);
  ~CDlgOrder() override;

  // Creates the window modeless on its template, owned by the panel.
  BOOL CreateOrderWindow(CWnd* parent);

  BOOL IsFocusInContractEdit() override;
  virtual void RefreshQuote();
  virtual void SelectAccount(ST_TradeAccount* account, BOOL reset);
  // The account at index left the panel's array: its line goes and the chosen line follows its
  // account; when it was the chosen one, none is chosen, so nothing goes to the account after it.
  void OnAccountRemoved(int index);
  virtual void UpdateClosable(int mode);
  virtual LRESULT OnOrderUpdate(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnPositionChanged(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnAccountUpdate(WPARAM wParam, LPARAM lParam);
  virtual void SetInitialFocus();
  virtual void OnOpenCloseChanged();
  // 0 accepted, -1 refused (with its message and the focus on the field).
  virtual int Submit(UINT id);

  void ClearQuantity();
  // index 0-3 the quantity (steps 1, 5, 20, 50), 4-8 the prices 1038-1042; direction < 0 increases.
  void StepValue(int index, int direction);
  BYTE Kind() const { return m_byFlags; }
  bool ModifiesTrigger() const { return m_nModifiedTrigger >= 0 || m_nManualCloseTrigger >= 0; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // 1-3: the window's state.
  uint8_t m_bFirstRefresh = 1;
  uint8_t m_nInitialising = 1;
  uint8_t m_nLinkage = ORDER_LINK_NONE;
  CTradeAccountArray* m_pAccounts;
  CColorButton m_btnReverse;
  CColorButton m_btnSubmit;
  CHotKeyComboBox m_cbAccount;
  CHotKeyComboBox m_cbDirection;
  CHotKeyComboBox m_cbOffset;
  CHotKeyComboBox m_cbLinkage;
  // The order request.
  CString m_strContract;
  int32_t m_nQuantity = 0;
  double m_dPrice = 0;
  BOOL m_bPriceTyped = FALSE;    // the price edit changed since the window last wrote it
  BOOL m_bShowingPrice = FALSE;  // the window is writing the price edit
  int32_t m_nOffset = 0;  // 0 open, 1 close, 2 close today
  int32_t m_nOffsetOnFocus = 0;
  uint8_t m_nDirection = 0;  // 0 buy, 1 sell
  uint8_t m_nHedge = 1;      // 1 speculation, 0 hedge
  uint8_t m_nTriggerCompare = 0;  // 0 "<=", 1 ">="
  uint8_t m_nConditions = 0;      // TRIG_COND
  uint8_t m_nOrderType = 0;       // 0 普通, 1 FAK, 2 FOK
  double m_dTrailDistance = 0;
  double m_dStopLoss = 0;
  double m_dTakeProfit = 0;
  double m_dTriggerPrice = 0;
  uint8_t m_abCarry[2] = {};
  int32_t m_tRecheck = 0;
  uint8_t m_bSimple = 0;
  int16_t m_nManualCloseTrigger = -1;
  int16_t m_nModifiedTrigger = -1;
  uint8_t m_nModifiedTriggerState = 0;
  // The quote snapshot.
  double m_dBid = 0;
  double m_dAsk = 0;
  // The contract.
  const ST_FutVarity* m_pVarity = nullptr;
  double m_dTick = 1;
  uint8_t m_nDecimals = 0;
  int32_t m_nDivisor = 1;
  int16_t m_nAccount = -1;
  int32_t m_nSendMode = ORDER_SEND_NORMAL;
  uint8_t m_bReverse = 0;
  bool m_bHasPreselected = false;
  ST_AccountKey m_preselected{};
  ST_ContractKey m_key{};
  const ST_CodeRec* m_pCodeRec = nullptr;
  const ST_QhContract* m_pQhContract = nullptr;
  // The keyboard table.
  HWND m_ahButtons[4] = {};
  struct StepEdit {
    HWND hwnd;
    int step;
  } m_aStepEdits[6] = {};
  HWND m_hContractEdit = 0;
  // The quantities.
  int32_t m_nOpenable = -1;
  int32_t m_nLongClosable = 0;
  int32_t m_nShortClosable = 0;
  int32_t m_nLongToday = 0;
  int32_t m_nShortToday = 0;
  CTradeBar* m_pBar;
  double m_dMarginRatio = 0;
  uint8_t m_nAutoClose = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  LRESULT OnUiRequest(WPARAM wParam, LPARAM lParam);
  void OnSubmit() { PressSubmit(IDC_SUBMIT); }
  void OnReverse() { PressSubmit(IDC_REVERSE); }
  void OnPark() { PressSubmit(IDC_PARK); }
  void OnDirectionChanged();
  void OnOffsetChanged();
  void OnLinkageChanged();
  void OnConditionCheck(UINT id);
  void OnPriceLabel(UINT id);
  void OnOpenableClick();
  void OnClosableClick();
  void OnAddHands(UINT id);
  void OnContractChosen();
  void OnEditFocus(UINT id);
  void OnComboFocus(UINT id);
  void OnComboKillFocus(UINT id);
  void OnSpin(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  static constexpr UINT IDC_SUBMIT = 1044;
  static constexpr UINT IDC_REVERSE = 1045;
  static constexpr UINT IDC_PARK = 1046;
  static void QuoteRefreshed(void* self) { static_cast<CDlgOrder*>(self)->RefreshQuote(); }
  void ResolveContract();
  void PressSubmit(UINT id);
  ST_TradeAccount* CurrentAccount();
  ST_OrderQuote Quote() const;
  void ShowPrice(UINT id, double value);
  void SetText(UINT id, const char* text);
  void Show(UINT id, bool show);
  void SelectPriceTail(UINT id);
  void FillStopDefault();
  void ColourButtons();
  void SetHint(const char* text);
  // The refusal of a field: its message, the focus on it; -1.
  int Refuse(const char* text, UINT focus);

  bool m_bListening = false;
  // What the quote statics show, so that an unchanged quote repaints nothing.
  char m_aQuoteText[6][24] = {};
};
