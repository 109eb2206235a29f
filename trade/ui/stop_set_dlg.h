// CDlgStopSet "止盈止损设置": the trailing stop, stop-loss and take-profit of a filled opening order
// or of a position; SetOrderStops turns the answer into a protective conditional order.
#pragma once

#include <cstdint>

#include "core/market_records.h"
#include "platform/ui/dialog.h"
#include "trade/session/trade_records.h"

class CTradeBar;

constexpr uint8_t STOP_SET_ORDER = 0;
constexpr uint8_t STOP_SET_POSITION = 1;
constexpr int STOP_SET_REMOVE = 16;  // the result code of "撤 消"
constexpr int STOP_SET_DEFAULT_TICKS = 20;  // a variety without default points

// The exits confirmed last, the boxes a new setting starts with.
extern uint8_t g_nStopSetFlags;

class CDlgStopSet : public CDialog {
 public:
  CDlgStopSet(const ST_WtOrder* image, uint8_t mode, CTradeBar* panel);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  CString m_strInfo;
  double m_dTrailing = 0;
  double m_dStopLoss = 0;
  double m_dTakeProfit = 0;
  double m_dTrigger = 0;
  const ST_FutVarity* m_pVarity = nullptr;
  double m_dTick = 1;
  uint8_t m_nDecimals = 0;
  int32_t m_nDivisor = 1;
  ST_ContractKey m_key{};
  const ST_CodeRec* m_pCodeRec = nullptr;
  double m_dBase = 0;  // the image's fill price
  int32_t m_nQuantity = 0;
  uint8_t m_nFlags = 0;    // TRIG_COND of the exits chosen
  uint8_t m_nCompare = 0;  // 0 "<=", 1 ">="
  ST_WtOrder m_image;
  uint8_t m_nMode;
  int32_t m_nResult = 0;
  HWND m_hOk = 0;
  HWND m_hCancel = 0;
  HWND m_hRemove = 0;
  CTradeBar* m_pPanel;

 protected:
  void OnBox(UINT nID);
  void OnRemove();
  void OnSpin(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
  // Checks or clears a box, shows its edit and spin, and fills the default when checked.
  void SetBox(UINT box, bool checked, bool fillDefault);
  void Step(UINT edit, int direction);
  void ShowPrice(UINT edit, double value);
  double ReadPrice(UINT edit) const;
  DECLARE_MESSAGE_MAP()
};
