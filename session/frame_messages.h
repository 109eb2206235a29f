// Custom message numbers and action codes by which the session hands deferred work to the frame.
#pragma once

#include "platform/afx/types.h"

// wParam the action code, lParam its argument.
constexpr UINT UM_ACTION = 0x478;

// Actions the session posts (ACT_ZQ_INIT_DONE and ACT_QH_INIT_DONE come with the initial data).
constexpr int ACT_LOGGED_IN = 110;

// Frame commands of the quote connection.
constexpr UINT ID_QUOTE_CONNECT = 32771;     // "连接主站[&C]"
constexpr UINT ID_QUOTE_DISCONNECT = 32772;  // "断开连接[&D]"

// The frame's one-second timer.
constexpr UINT TIMER_FRAME = 737;
