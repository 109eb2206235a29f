// A stock's company information (F10): shown from its local files at once, then asked of the quote
// server, whose reply (0x0B10..0x0B1F, which the quote session's dispatch hands on) rewrites the files
// and refreshes the information window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/market_records.h"

class CInfoDlg;
class CWnd;

// The tag of company-information requests, echoed in their replies.
constexpr int16_t F10_REQUEST_TAG = 29169;
constexpr uint16_t PKT_F10_REQUEST = 0x0B10;

// What the company information needs of the frame: its information window and its window request.
struct ST_F10Host {
  CInfoDlg* (*infoDlg)() = nullptr;
  int32_t (*sendWndRequest)(void* request, int32_t length, CWnd* wnd) = nullptr;
};

// F10 on a stock: shows its company information for the view and asks for newer; nothing for a
// futures key.
void LoadF10AndRequest(const ST_ContractKey& key, CWnd* view);

// Takes one complete reply (it begins with ST_ReqHead), valid only during the call. A reply that is
// shorter than its head, carries another tag or whose counts lie outside it is logged and dropped.
void SaveF10Reply(const uint8_t* packet, size_t length);

// The frame's information window, null before the handler is installed or without one.
CInfoDlg* F10InfoDlg();

// Registers SaveF10Reply with the quote session and the frame's window and request; the frame calls
// it once at start-up.
void InstallF10ReplyHandler(const ST_F10Host& host);
