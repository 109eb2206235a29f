// The settings the main frame reads while its window is created, each with its accepted range, and
// the write-back of those that changed when the frame goes away.
#pragma once

#include <cstdint>

#include "platform/afx/cstring.h"

// In use; the frame keeps the loaded copies and writes a key back only when its value differs.
extern int g_nExtraRowSpacing;     // [Setup] 行间隔
extern int g_nColSpacing;          // [Setup] ColSpace
extern int g_nMaxRowsPerPage;      // [Setup] 最大行数
extern int g_bAxisWithMa;          // [Setup] 坐标考虑均线
extern int g_bPredictAlertOn;      // [Setup] PredictAlertOn
extern int g_bSoundOff;            // [Setup] SoundOff
extern int g_bWtCjRefreshOff;      // [Setup] WtCjRefreshOff
extern int g_bOptT;                // [Setup] Opt_T
extern int g_nPositionDays;        // [Setup] 持仓剩余天数
extern int g_byQuickOrderMode;     // [Setup] SelTradeWay
extern int g_nOnekeyAutoDelSecs;   // DiDerav.ini [System] OnekeyWtAutoDelSecs: an unfilled one-click order's seconds
extern int g_nZhenzhouContrYyMm;   // profile [System] ZhenzhouContrYyMm
extern int g_nBidAsk2WtPrice;      // [Setup] TaBidAsk2WtPrice
extern int g_nShfeMarketTicks;     // DiDerav.ini [System] ShfeShijiaCaojiaDots
extern int g_nPriceMaskDigits;     // DiDerav.ini [System] PriceMaskDigtals: price digits selected
extern int g_nPriceMoreDots;       // DiDerav.ini [System] PriceMoreDots: ticks beyond the opposite price
extern int g_nGuajiaMoreDots;      // DiDerav.ini [System] GuajiaMoreDots: ticks beyond the own-side price
extern int g_nWtFocus;             // DiDerav.ini [System] WtFocus: the order window's first field
extern int g_nNewsFont;            // [Setup] NewsFont
extern uint32_t g_dwNewsNum;       // profile [System] NewsNum
extern int g_nSysTechObjCnt;       // profile [System] SysTechObjCnt
extern int g_bDrawToolBar;         // profile [System] 工具画线
extern int g_bFenShiTuMa;          // profile [System] FenShiTuMa
extern int g_bySidePanelMode;      // [Setup] 技分右栏行情
extern int g_bOncePassword;        // [Setup] OncePassword
extern int g_nKsxdBar;             // [Setup] KsxdBar
extern int g_nUpdatePending;       // [Setup] Update: 1 = a downloaded upgrade waits
extern CString g_strOnekeyHot;     // DiDerav.ini [System] OnekeyHot, at most 6 characters
extern uint16_t g_wPeriodFlex[3];  // [Setup] PeriodFlex: custom minutes, days, seconds
extern CString g_strColorFile;     // profile [System] 颜色文件

// Advertising head and tail of the information window (profile [AdQhgs]).
extern int g_nAdCount;
extern CString g_strAdHead;
extern CString g_strAdTail;

// The display switches of viDadevi.cfg [Setup] read at start-up, before the frame exists.
extern int g_bDecimalUnderline;  // 小数划线
extern int g_bLinkPages;         // 窗口联动
extern int g_bIndexBar;          // 指数条
extern float g_fChartSpacing;    // 图表间隔
extern int g_bF10HardNewLine;    // F10HardNewLine
void ReadStartupSwitches();

// The groups in the order the frame's window creation reads them.
void ReadDisplaySettings();   // 行间隔 .. 持仓剩余天数
void ReadTradeSettings();     // SelTradeWay, ZhenzhouContrYyMm, TaBidAsk2WtPrice, OnekeyHot, ShfeShijiaCaojiaDots,
                              // PriceMaskDigtals, PriceMoreDots, GuajiaMoreDots, WtFocus
void ReadNewsSettings();      // NewsFont, PeriodFlex, NewsNum, SysTechObjCnt
void ReadToolSettings();      // 工具画线, FenShiTuMa, 技分右栏行情, OncePassword, KsxdBar
void ReadColorFileSetting();  // 颜色文件
void ReadUpdateSetting();     // Update
// [AdQhgs].
void ReadAdvertising();

// The destructor's two write-backs: PredictAlertOn, SoundOff, WtCjRefreshOff, KsxdBar, Opt_T first;
// the others after the data files. Only keys whose value changed, only into files that exist.
void WriteBackFirstSettings();
void WriteBackLastSettings();
