// Resource ids of the trade panel's dialog bar: its tabs, its buttons, the one-click strip and the
// message line.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_TRADE_BAR = 326;

constexpr UINT IDC_TB_MESSAGE = 1316;
constexpr UINT IDC_TB_BUY_SPIN = 1370;
constexpr UINT IDC_TB_SELL_SPIN = 1371;
constexpr UINT IDC_TB_TABS = 1381;
constexpr UINT IDC_TB_FIRST_BUTTON = 1390;   // "多帐户" and its captions by tab
constexpr UINT IDC_TB_REFRESH = 1391;        // "刷新", "撤销" on tabs 5-7
constexpr UINT IDC_TB_SETTINGS = 1392;
constexpr UINT IDC_TB_THIRD_BUTTON = 1393;
constexpr UINT IDC_TB_FOURTH_BUTTON = 1394;
constexpr UINT IDC_TB_ONECLICK_BUY = 1395;
constexpr UINT IDC_TB_ONECLICK_SELL = 1396;
constexpr UINT IDC_TB_PRICE_MODE = 1397;
constexpr UINT IDC_TB_ONECLICK = 1398;
constexpr UINT IDC_TB_OVER_PRICE = 1399;
constexpr UINT IDC_TB_ONECLICK_NAME = 1400;
constexpr UINT IDC_TB_LOTS = 1402;
constexpr UINT IDC_TB_ACCOUNT = 1403;
constexpr UINT IDC_TB_FILTER_FIRST = 1404;   // 1404 "全部", 1405 "可撤", 1406 "不可撤"
constexpr UINT IDC_TB_FILTER_LAST = 1406;

constexpr UINT ID_TRADE_PANEL = 35339;  // the trading entry of the trade menu
constexpr UINT ID_IGNORE_ORDER_REFRESH = 35336;  // 忽略委托、成交刷新
constexpr UINT ID_EXTERNAL_PROGRAM_SETUP = 35338;  // 外挂下单程序设置
// The account menu (menu 336) of the funds list, on the current account.
constexpr UINT IDR_MENU_ACCOUNT = 336;
constexpr UINT ID_ACCOUNT_LOGOUT = 35367;        // 帐户退出
constexpr UINT ID_GROUP_LOGOUT = 35368;          // 组退出
constexpr UINT ID_TRADE_LOGOUT = 35369;          // every account logs out
constexpr UINT ID_VIEW_STATEMENT = 35370;        // 查阅结算单
constexpr UINT ID_STATEMENT_BY_DATE = 35371;     // 按日期查阅结算单
constexpr UINT ID_CFMMC_STATEMENT = 35372;       // CFMMC结算单
constexpr UINT ID_USD_FUND_PASSWORD = 35373;     // 修改美元资金密码
constexpr UINT ID_FUND_PASSWORD = 35374;         // 修改资金密码
constexpr UINT ID_TRADING_PASSWORD = 35375;      // 修改交易密码
constexpr UINT ID_SAVE_ACCOUNTS = 35376;         // 帐户保存
constexpr UINT ID_ACCOUNT_WEIGHT = 35377;        // 修改权数
constexpr UINT ID_BANK_TRANSFER = 35378;         // 银期转帐
constexpr UINT ID_USD_ACCOUNT = 35379;           // 美元帐户(双击鼠标)
constexpr UINT ID_TRADE_SETTINGS = 33182;  // the trade settings sheet 朔禾vez设置
constexpr UINT ID_QUICK_ORDER_FIRST = 33179;     // 33179-33181: what a double click on a quote opens
constexpr UINT ID_QUICK_ORDER_LAST = 33181;
