// Custom message numbers and action codes by which the session hands deferred work to the frame.
#pragma once

#include "platform/afx/types.h"
#include "core/messages.h"

// Frame commands of the quote connection.
constexpr UINT ID_QUOTE_CONNECT = 32771;     // "连接主站[&C]"
constexpr UINT ID_QUOTE_DISCONNECT = 32772;  // "断开连接[&D]"
