// Resource ids of the order windows and the trade lists: the confirmation, the order window, the
// list window and the list view, and the lists' menus.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_ORDER_LIST = 148;
constexpr UINT IDD_ORDER = 259;
constexpr UINT IDD_LIST_VIEW = 348;
constexpr UINT IDD_CONFIRM = 1104;
constexpr UINT IDD_ORDER_QTY_FIRST = 1110;  // the order window with the quantity above the price

constexpr UINT IDR_MENU_ARB_LIST = 335;
constexpr UINT IDR_MENU_ORDER_LIST = 341;
// The number is also used by an icon, IDI_FORMULA_ICON3. That is no conflict, since menus and
// icons are looked up as different resource types.
constexpr UINT IDR_MENU_TRIGGER_LIST = 342;
constexpr UINT IDR_MENU_LIST_HEADER = 343;
constexpr UINT IDR_MENU_POSITION_LIST = 344;

// The confirmation.
constexpr UINT IDC_CONFIRM_SECOND = 3;
// Ids 1 and 2 belong to IDOK and IDCANCEL in the same dialog, so the extra confirming buttons take
// 3 and 4. These equal the standard IDABORT and IDRETRY, which must not be given to other controls
// there.
constexpr UINT IDC_CONFIRM_THIRD = 4;
constexpr UINT IDC_CONFIRM_TEXT = 1397;

// The list window and the list view.
constexpr UINT IDC_LIST_GRID = 1027;
constexpr UINT IDC_LIST_VIEW = 1006;

// The order window.
constexpr UINT IDC_ORD_ADD5 = 1010;
// The ids of the three add buttons have gaps (1010, 1012, 1015), so a button cannot be found by
// adding an index to the first.
constexpr UINT IDC_ORD_ADD20 = 1012;
constexpr UINT IDC_ORD_ADD50 = 1015;
// The same number as IDC_LIST_GRID. Control ids need to be unique within one dialog only, and
// these two are in different ones.
constexpr UINT IDC_ORD_ACCOUNT = 1027;
constexpr UINT IDC_ORD_DIRECTION = 1028;
constexpr UINT IDC_ORD_OFFSET = 1029;
constexpr UINT IDC_ORD_TRIG_COMPARE = 1030;
constexpr UINT IDC_ORD_LINKAGE = 1032;
constexpr UINT IDC_ORD_TYPE = 1033;
constexpr UINT IDC_ORD_CONTRACT = 1036;
constexpr UINT IDC_ORD_QTY = 1037;
constexpr UINT IDC_ORD_PRICE = 1038;
constexpr UINT IDC_ORD_TRIG_PRICE = 1039;
constexpr UINT IDC_ORD_STOP = 1040;
constexpr UINT IDC_ORD_PROFIT = 1041;
constexpr UINT IDC_ORD_TRAIL = 1042;
constexpr UINT IDC_ORD_SUBMIT = 1044;
constexpr UINT IDC_ORD_REVERSE = 1045;
constexpr UINT IDC_ORD_PARK = 1046;
// The four check boxes are numbered trigger, stop, profit, trail, while the window shows the trail
// row second, so id order is not screen order.
constexpr UINT IDC_ORD_TRIG_CHECK = 1132;
constexpr UINT IDC_ORD_STOP_CHECK = 1133;
constexpr UINT IDC_ORD_PROFIT_CHECK = 1134;
constexpr UINT IDC_ORD_TRAIL_CHECK = 1135;
constexpr UINT IDC_ORD_HEDGE = 1348;
// The four quantity spins are consecutive, in the order of the steps 1, 5, 20 and 50. The
// quick-order bar uses the same numbers for its own spins in another window.
constexpr UINT IDC_ORD_QTY_SPIN1 = 1370;
constexpr UINT IDC_ORD_QTY_SPIN5 = 1371;
constexpr UINT IDC_ORD_QTY_SPIN20 = 1372;
constexpr UINT IDC_ORD_QTY_SPIN50 = 1373;
constexpr UINT IDC_ORD_PRICE_SPIN = 1374;
constexpr UINT IDC_ORD_TRIG_SPIN = 1375;
constexpr UINT IDC_ORD_STOP_SPIN = 1376;
constexpr UINT IDC_ORD_PROFIT_SPIN = 1377;
constexpr UINT IDC_ORD_TRAIL_SPIN = 1378;
constexpr UINT IDC_ORD_TRAIL_LABEL = 1385;
constexpr UINT IDC_ORD_TRIG_LABEL = 1388;
constexpr UINT IDC_ORD_HINT = 1390;
constexpr UINT IDC_ORD_OPENABLE = 1391;
constexpr UINT IDC_ORD_CLOSABLE = 1392;
constexpr UINT IDC_ORD_ASK = 1401;
constexpr UINT IDC_ORD_BID = 1402;
constexpr UINT IDC_ORD_LIMIT_UP = 1404;
constexpr UINT IDC_ORD_LIMIT_DOWN = 1405;
constexpr UINT IDC_ORD_ASK_VOL = 1406;
constexpr UINT IDC_ORD_BID_VOL = 1407;
constexpr UINT IDC_ORD_QUOTE_LABEL_FIRST = 1437;  // 1437-1440 the quote labels
// Must stay FIRST + 3: the template gives the offsets 0 to 3 to the ask, bid, upper limit and
// lower limit labels.
constexpr UINT IDC_ORD_QUOTE_LABEL_LAST = 1440;

// Commands of the lists' menus.
constexpr UINT ID_LIST_CANCEL = 35364;
constexpr UINT ID_LIST_MODIFY = 35365;
constexpr UINT ID_LIST_MANUAL_CLOSE = 35387;
constexpr UINT ID_LIST_MARKET_CLOSE = 35388;
constexpr UINT ID_LIST_CANCEL_ALL = 35390;
constexpr UINT ID_LIST_CANCEL_BATCH = 35391;
constexpr UINT ID_LIST_CANCEL_GROUP = 35392;
constexpr UINT ID_LIST_REPRICE_BATCH = 35393;
constexpr UINT ID_LIST_SHOW_ACCOUNTS = 35394;
constexpr UINT ID_LIST_FILTER_FIRST = 35395;  // 35395-35397 the orders filter 0-2
// Subtracting ID_LIST_FILTER_FIRST gives the filter: 35396 - 35395 = 1, the cancellable orders.
// ID_LIST_ROLL takes the very next number, so a fourth filter would collide with it.
constexpr UINT ID_LIST_FILTER_LAST = 35397;
constexpr UINT ID_LIST_ROLL = 35398;
constexpr UINT ID_LIST_HIDE_COLUMN = 35399;
constexpr UINT ID_LIST_SHOW_COLUMNS = 35400;
constexpr UINT ID_LIST_SELF_HEDGE = 35401;
constexpr UINT ID_LIST_SELF_HEDGE_QUICK = 35402;
constexpr UINT ID_LIST_SELF_HEDGE_QUERY = 35403;
constexpr UINT ID_LIST_GROUP_SUMMARY = 35404;
