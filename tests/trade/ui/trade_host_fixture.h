// A stand-in trade panel and main frame for the notification tests: message-only windows that
// record what the ring and the notifications ask of them.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/messages.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"
#include "trade/ui/trade_notify.h"

// One call of ShowMessageLine. The text is copied, so a test can compare it after the caller's
// buffer is gone.
struct ShownLine {
  std::string text;
  COLORREF color;
};

// One message the frame received. For a UM_UI_REQUEST lParam is kept only as a number: it pointed
// to the sender's block, which need not outlive the call, so tests read the copied hwnd, title and
// text instead.
struct FrameRequest {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  uint32_t hwnd;
  std::string title;
  std::string text;
};

class StandInFrame : public CWnd {
 public:
  std::vector<FrameRequest> requests;
  // Records beeps and UI requests and answers them with 0; other messages keep the CWnd handling.
  // For a request, wParam decides which block type lParam points to, so each cast must stay paired
  // with its own UIR_ value.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != UM_BEEP && message != UM_UI_REQUEST) return CWnd::WindowProc(message, wParam, lParam);
    // A beep, or a request kind without a branch below, is still recorded, with hwnd 0 and empty
    // strings.
    FrameRequest r{message, wParam, lParam, 0, {}, {}};
    if (message == UM_UI_REQUEST && wParam == UIR_MESSAGE) {
      const auto* b = reinterpret_cast<const ST_UiMessageBlock*>(lParam);
      r.hwnd = b->hwnd;
      r.text = b->text;
    } else if (message == UM_UI_REQUEST && wParam == UIR_TEXT) {
      const auto* b = reinterpret_cast<const ST_UiTextBlock*>(lParam);
      r.hwnd = b->hwnd;
      r.text = b->text;
    } else if (message == UM_UI_REQUEST && wParam == UIR_TITLED_TEXT) {
      const auto* b = reinterpret_cast<const ST_UiTitledTextBlock*>(lParam);
      r.hwnd = b->hwnd;
      r.title = b->title;
      r.text = b->text;
    } else if (message == UM_UI_REQUEST && wParam == UIR_MARGIN_TOKEN) {
      r.text = *reinterpret_cast<const CString*>(lParam);
    }
    requests.push_back(r);
    return 0;
  }
  // The result is a copy in order of arrival, so requests that come in while a test walks through
  // it do not disturb the loop.
  std::vector<FrameRequest> Of(UINT message) const {
    std::vector<FrameRequest> out;
    for (const FrameRequest& r : requests)
      if (r.message == message) out.push_back(r);
    return out;
  }
};

class StandInPanel : public CWnd, public TradeNotifyHost {
 public:
  // Members are built in declaration order, so ring must stay declared before notify, which takes
  // its address. Both receive this while frame and the vectors below are still unbuilt, so neither
  // constructor can call back into the host.
  StandInPanel() : ring(this), notify(this, &ring) {}

  CTradeMsgRing ring;
  CTradeNotify notify;
  StandInFrame frame;
  bool visible = true;
  int tab = 0;
  std::vector<ST_TradeAccount> accounts;
  std::vector<ShownLine> lines;
  std::vector<int> refreshed;
  std::vector<std::string> popups;  // "title|mode|text"
  std::vector<std::string> html;    // "title|text"
  int newMessagePosts = 0;
  // Statement answers and state.
  bool confirmAnswer = true;
  int asked = 0;
  ST_CtpStatementState ctp{true, false, true, 20260310};
  int ctpConfirmsSent = 0;
  int statementsHandled = 0;
  ST_LoginWaitInfo wait{false, 0, 0, ""};
  int waitDestroyed = 0;
  std::vector<std::pair<uint16_t, int>> failed;  // account id, cancelled
  std::vector<std::vector<uint8_t>> gwPackets;    // UM_GW_PACKET bodies, in order
  // Called inside UM_GW_PACKET, as the gateway dispatch may keep another packet meanwhile.
  std::function<void()> onGwPacket;

  // The frame gets its window only once the panel has one. They are two separate windows, so each
  // has to be destroyed on its own.
  bool Create() {
    return CreateMessageOnly() && frame.CreateMessageOnly();
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == UM_TRADE_NOTIFY) {
      if (wParam == TN_NEW_MESSAGE) ++newMessagePosts;
      return notify.OnTradeNotify(wParam, lParam);
    }
    if (message == UM_TRADE_REPLAY) return notify.OnTradeReplay(wParam, lParam);
    if (message == UM_GW_PACKET) {
      const auto* in = reinterpret_cast<const ST_GwIncoming*>(lParam);
      // The bytes are copied before onGwPacket runs, so nothing the callback does to the buffer
      // can change the record.
      gwPackets.emplace_back(in->pBuffer, in->pBuffer + in->nLength);
      if (onGwPacket) onGwPacket();
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

  HWND PanelWindow() const override { return m_hWnd; }
  HWND FrameWindow() const override { return frame.m_hWnd; }
  bool PanelVisible() const override { return visible; }
  void ShowMessageLine(const char* text, COLORREF color) override { lines.push_back({text, color}); }
  int CurrentTab() const override { return tab; }
  void RefreshList(int kind) override { refreshed.push_back(kind); }
  void ShowPopup(const char* text, const char* title, int mode) override {
    // For example, title "A", mode 2 and text "b" are kept as "A|2|b".
    popups.push_back(std::string(title) + "|" + std::to_string(mode) + "|" + text);
  }
  void ShowHtml(const char* title, const char* text) override { html.push_back(std::string(title) + "|" + text); }
  int AccountCount() const override { return static_cast<int>(accounts.size()); }
  // The index must lie in 0 to AccountCount() - 1, as nothing checks it here. The pointer leads
  // into the vector and is good only until accounts grows or is cleared.
  ST_TradeAccount* AccountAt(int index) override { return &accounts[static_cast<size_t>(index)]; }
  bool AskStatementConfirm(ST_TradeAccount&, const char*) override {
    ++asked;
    return confirmAnswer;
  }
  ST_CtpStatementState CtpStatement(const ST_TradeAccount&) override { return ctp; }
  void SendCtpStatementConfirm(ST_TradeAccount&) override { ++ctpConfirmsSent; }
  void OnStatementHandled(ST_TradeAccount&) override { ++statementsHandled; }
  ST_LoginWaitInfo LoginWait() const override { return wait; }
  void DestroyLoginWait() override { ++waitDestroyed; }
  void OnAccountLoginFailed(ST_TradeAccount& a, int cancelled) override {
    const uint16_t id = a.accountId;  // a packed field: copied, never bound by reference
    failed.push_back({id, cancelled});
  }
  void OnAccountLoggedIn(ST_TradeAccount&) override {}
  void OnPositionsChanged(ST_TradeAccount&) override {}
  ST_TradeAccount* AccountOfSession(LPARAM) override { return nullptr; }
  void Relayout() override {}
  void RepaintFrame() override {}
  void RecomputeClosable() override {}

  // The slot is the size before the insertion, so it equals the account's index: 0 for the first,
  // 1 for the second. The returned reference points into the vector, and a further AddAccount may
  // move the records and leave it dangling.
  ST_TradeAccount& AddAccount(uint16_t id, const char* user, uint8_t broker, int16_t group = 0) {
    ST_TradeAccount a;
    a.accountId = id;
    a.slot = static_cast<uint16_t>(accounts.size());
    a.broker = broker;
    a.group = group;
    // A user longer than the field is cut to fit, and the terminating zero is kept.
    std::snprintf(a.userId, sizeof a.userId, "%s", user);
    accounts.push_back(a);
    return accounts.back();
  }
};
