// The program's own window messages, their action and notification codes, and its timer ids.
#pragma once

#include "platform/afx/types.h"

// The communication library's event message is registered by name; it is UM_COMM_EVENT of
// platform/comm. wParam of that message is COMM_WPARAM_TRAFFIC (168) for a bare time stamp.

// Custom messages, numbered from WM_USER (0x400). "Sent" ones go through SendMessage.
constexpr UINT UM_ACTION = 0x478;             // wParam action word (ACT_*), lParam its argument
constexpr UINT UM_SPEEDTEST_DONE = 0x47B;     // wParam 1 finished or cancelled, 0 failed
constexpr UINT UM_GRID_ENTER = 0x47C;         // Enter in a quote or news grid, to its owner
constexpr UINT UM_CONTRACT_CLEAR = 0x47D;     // the code-search popup's empty-contract click
constexpr UINT UM_BIGORDER_CHANGED = 0x47E;   // sent to every page view
// 0x47F is UM_SPEEDTEST_RESULT, sent by the speed-test object (platform/comm/udp_test_speed.h).
constexpr UINT UM_REFRESH_PANES = 0x480;      // lParam REFRESH_SKIP_FIXED skips panes with style 0x8000
constexpr UINT UM_SWITCH_PAGE_KIND = 0x482;   // sent; lParam the tick or trend command id
constexpr UINT UM_SPLIT_COLLAPSE = 0x488;     // lParam the child splitter left with one pane
constexpr UINT UM_DOWNLOAD_DONE = 0x489;
constexpr UINT UM_DOWNLOAD_PROGRESS = 0x48A;  // sent; wParam content kind, lParam progress record
constexpr UINT UM_UPGRADE_PROGRESS = 0x48B;   // posted by the upgrade download; wParam permille received
constexpr UINT UM_NEWS_GOTO = 0x48C;          // lParam news id or paging command
constexpr UINT UM_BEEP = 0x48D;               // wParam frequency in Hz, lParam duration in ms
constexpr UINT UM_UI_REQUEST = 0x48E;         // wParam request code, lParam per code

// The gateway connection to its owner, the trade panel.
constexpr UINT UM_GW_PACKET = 0x496;          // sent; lParam the incoming packet block
constexpr UINT UM_GW_SENDPUMP = 0x497;        // lParam the connection
constexpr UINT UM_GW_CONNECTED = 0x498;       // lParam the connection
constexpr UINT UM_GW_CLOSED = 0x499;          // lParam the connection

// The trade panel and its order windows.
constexpr UINT UM_TRADE_NOTIFY = 0x4C8;       // wParam TN_* code, lParam per code
constexpr UINT UM_TRADE_KEY = 0x4C9;          // wParam virtual key or character
constexpr UINT UM_POSITION_CHANGED = 0x4CA;   // wParam account << 16 | contract
constexpr UINT UM_QUERY_MAX_VOLUME = 0x4CB;   // wParam slot | account id << 16, lParam quick slot
constexpr UINT UM_ORDER_UPDATE = 0x4CC;
constexpr UINT UM_ACCOUNT_UPDATE = 0x4CD;     // wParam slot | account id << 16
constexpr UINT UM_KEYPAD_KEY = 0x4CE;         // wParam key index, KEYPAD_KEY_RETURN for "back"
constexpr UINT UM_TRADE_REPLAY = 0x4CF;       // wParam account id << 16 | exchange, lParam order number

constexpr LPARAM REFRESH_SKIP_FIXED = 1;
constexpr WPARAM KEYPAD_KEY_RETURN = 0xFFFF;

// UM_BEEP's usual tone.
constexpr WPARAM BEEP_FREQUENCY = 330;
constexpr LPARAM BEEP_DURATION = 100;
constexpr LPARAM BEEP_DURATION_GATEWAY_CLOSED = 200;

// Request codes of UM_UI_REQUEST (wParam); heap blocks in lParam are freed by the frame.
constexpr WPARAM UIR_NONE = 0;             // the code-search popup's Esc: nothing to do
constexpr WPARAM UIR_MESSAGE = 1;          // heap record: window to focus, then its own copy of the text
constexpr WPARAM UIR_TEXT = 2;             // heap record: window to focus, then the text
constexpr WPARAM UIR_TITLED_TEXT = 3;      // heap record: window, caption at 5, text at 86
constexpr WPARAM UIR_MARGIN_TOKEN = 16;    // heap text: the margin-monitoring form body
constexpr WPARAM UIR_OPTION_KEY = 32;      // ' ': lParam '[', '\\' or ']' after an option code
constexpr WPARAM UIR_FUTURES_EQUALS = 40;  // '(': lParam '=' after a futures code

// Action word of UM_ACTION: bits 0-11 the code, ACT_FLAG_OK set by a dialog closed with OK.
constexpr WPARAM ACT_CODE_MASK = 0x0FFF;
constexpr WPARAM ACT_FLAG_OK = 0x1000;

// Codes handled by the main frame.
constexpr WPARAM ACT_STARTUP = 0;
constexpr WPARAM ACT_ZQ_INIT_DONE = 1;
constexpr WPARAM ACT_QH_INIT_DONE = 2;
constexpr WPARAM ACT_LOGGED_IN = 110;
constexpr WPARAM ACT_TRADEBAR = 120;             // lParam 0 hide, other show, ACT_TRADEBAR_FOCUS
constexpr WPARAM ACT_STATUS_CLICK = 200;         // left double-click on a status pane
constexpr WPARAM ACT_STATUS_RCLICK = 201;        // right-button press on a status pane
constexpr WPARAM ACT_UPGRADE_DONE = 260;
constexpr WPARAM ACT_UPGRADE_FAILED = 261;
constexpr WPARAM ACT_RESUBSCRIBE = 265;          // rebuild the subscription list, then send it
constexpr WPARAM ACT_RESUBSCRIBE_SEND = 266;     // send the push subscription only
constexpr WPARAM ACT_COMPOSITE_DLG = 270;
constexpr WPARAM ACT_BLOCK_CHANGED = 273;        // lParam the block key
constexpr WPARAM ACT_MODELESS_CLOSED = 0x800;    // + the frame's modeless-dialog slot

constexpr LPARAM ACT_TRADEBAR_FOCUS = 3;
constexpr int MODELESS_SLOTS = 5;
constexpr int MODELESS_BLOCK = 0;       // block settings dialog
constexpr int MODELESS_MULTI = 1;       // multi-contract analysis dialog
constexpr int MODELESS_CARE_PZ = 2;     // followed-varieties dialog
constexpr int MODELESS_COMPOSITE = 3;   // composite-field dialog
constexpr int MODELESS_ALERT = 4;       // price-alert settings dialog

// Codes that other owners of UM_ACTION receive; the frame ignores them.
constexpr WPARAM ACT_GRID_SORTED = 300;          // a header click ended the grid's sorting
constexpr WPARAM ACT_GRID_LBUTTON = 301;         // the left button went down in the grid
constexpr WPARAM ACT_ORDER_DLG = 0x8F0;          // the order dialogs' contract-input mode word
constexpr WPARAM ACT_ORDER_SUBMIT = 2288;        // an order dialog to the trade panel

inline WPARAM ActionCode(WPARAM word) { return (word & ACT_FLAG_OK) ? (word & ACT_CODE_MASK) : word; }
inline bool ActionIsOk(WPARAM word) { return (word & ACT_FLAG_OK) != 0; }
inline WPARAM ModelessCloseCode(int slot) { return ACT_MODELESS_CLOSED + static_cast<WPARAM>(slot); }

// Codes of UM_TRADE_NOTIFY (wParam); where lParam is a heap block the panel frees it.
constexpr WPARAM TN_REFRESH_LIST = 0;            // 0-7: the list kind to refresh
constexpr WPARAM TN_REFRESH_LIST_LAST = 7;
constexpr WPARAM TN_NEW_MESSAGE = 0xFE01;
constexpr WPARAM TN_BANK_COMMAND = 0xFE03;       // lParam the button id
constexpr WPARAM TN_BANK_RESULT = 0xFE04;        // 0xFE04-0xFE07, heap text
constexpr WPARAM TN_BANK_RESULT_LAST = 0xFE07;
constexpr WPARAM TN_SETTLEMENT = 0xFF01;
constexpr WPARAM TN_CANCEL_LOGIN = 0xFF02;
constexpr WPARAM TN_DISCONNECTED = 0xFF03;       // lParam account id
constexpr WPARAM TN_POSITIONS_DONE = 0xFF04;
constexpr WPARAM TN_MARGIN_DONE = 0xFF05;
constexpr WPARAM TN_PWD_CHANGED = 0xFF06;        // the trading password
constexpr WPARAM TN_NOTICE = 0xFF07;             // broker notice
constexpr WPARAM TN_LOGIN_FAILED = 0xFF08;       // lParam account id
constexpr WPARAM TN_LOGIN_POSITIONS_DONE = 0xFF09;  // positions complete, first time after login
constexpr WPARAM TN_GW_SETTLEMENT = 0xFF0A;
constexpr WPARAM TN_RELAYOUT = 0xFF0B;
constexpr WPARAM TN_REPAINT = 0xFF0C;
constexpr WPARAM TN_TRADING_NOTICE = 0xFFA0;
constexpr WPARAM TN_FUND_PWD_CHANGED = 0xFFA1;
constexpr WPARAM TN_SELFCLOSE_LIST = 0xFFA3;
constexpr WPARAM TN_SELFCLOSE_CANCEL = 0xFFA4;

// Timer ids.
constexpr UINT TIMER_FRAME = 737;          // the main frame, every TIMER_FRAME_MS
constexpr UINT TIMER_FRAME_MS = 1000;
constexpr UINT TIMER_CLOCK = 100;          // the information status bar's clock pane
constexpr UINT TIMER_CLOCK_MS = 1000;
constexpr UINT TIMER_TRADE_PANEL = 200;    // the trade panel; its periodic work runs on every tick
constexpr UINT TIMER_TRADE_PANEL_MS = 200;
constexpr UINT TIMER_BUTTON_HOVER = 1;     // a colour button tracking the cursor
constexpr UINT TIMER_BUTTON_HOVER_MS = 10;
constexpr UINT TIMER_NOTICE = 738;         // the server-notice window: one new text per period at most
constexpr UINT TIMER_NOTICE_MS = 250;
