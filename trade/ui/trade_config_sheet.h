// CTradeConfigSheet "下单设置": the trade options (TaBaseCfg.dat), the order keys of DiDerav.ini
// [System] and the hot keys on "基本", the order defaults of each trading variety on "期货合约".
#pragma once

#include <cstdint>

#include "platform/ui/controls.h"
#include "platform/ui/property_sheet.h"
#include "trade/ui/hotkey_combo_box.h"
#include "trade/ui/ta_base_cfg.h"

constexpr int TRADE_OPTION_RISK = 15;
constexpr int TRADE_OPTION_LIST_FONT = 21;
constexpr int TRADE_OPTION_SIMPLEST = 26;
constexpr int TRADE_FOCUS_CHOICES = 8;

extern uint8_t g_keyKeypadVariety[4];  // the keypad's default variety: market byte and prefix
extern char g_szKeypadVariety[3];      // its two-character code, empty when none is set

// [System] VaritySmlKbdDefault of the file: "%x %s %s", taken only with a futures market byte.
void ReadKeypadVariety(const char* tradeIni);
// A 1- or 2-character variety code typed for the keypad: the first variety of the table with that
// code becomes the default and is written to the file; false (nothing changed) for an unknown code.
bool SetKeypadVariety(const char* code, const char* tradeIni);

// The check box of option n; 0 for 15 and 21, which have none.
UINT TradeOptionControl(int option);

class CTradeCfgBasePage : public CPropertyPage {
  DECLARE_DYNAMIC(CTradeCfgBasePage)

 public:
  CTradeCfgBasePage();
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nMaskDigits;
  int m_nAutoDelSecs;
  int m_nPriceMoreDots;
  int m_nGuajiaMoreDots;
  int m_nListFont = 0;
  CHotKeyComboBox m_comboFocus;
  int m_anOption[TA_BASE_CFG_SIZE] = {};
  // Whether OnOK found the options changed and rewrote TaBaseCfg.dat.
  bool m_bOptionsWritten = false;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnHotKeyChange(UINT nID);
  DECLARE_MESSAGE_MAP()
};

class CTradePzCfgPage : public CPropertyPage {
  DECLARE_DYNAMIC(CTradePzCfgPage)

 public:
  CTradePzCfgPage();
  BOOL OnInitDialog() override;

  CListCtrl m_list;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Edits the row's four defaults; a changed one is kept in the table and FutVarityCli.dat.
  void OnDblclkList(NMHDR* pNMHDR, LRESULT* pResult);
  void ShowRow(int row);
  DECLARE_MESSAGE_MAP()
};

class CTradeConfigSheet : public CPropertySheet {
  DECLARE_DYNAMIC(CTradeConfigSheet)

 public:
  CTradeConfigSheet(const char* caption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CTradeConfigSheet() override = default;

  CTradeCfgBasePage m_pageBase;
  CTradePzCfgPage m_pagePz;
};
