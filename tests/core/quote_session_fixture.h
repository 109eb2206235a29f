// A quote session on a message-only window against simulated quote servers on free loopback ports,
// with a clock the test drives and hooks that record what the session asked of the frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/message_pump.h"
#include "core/quote_session.h"
#include "sim/quote_server.h"
#include "sim/quote_service.h"
#include "tests/support/temp_dir.h"

// A window that records the communication events sent to it.
class EventSink : public CWnd {
 public:
  LRESULT OnCommEvent(WPARAM wParam, LPARAM lParam);
  std::vector<std::string> packets;
  DECLARE_MESSAGE_MAP()
};

class TestSession : public CQuoteSession {
 public:
  LRESULT OnAction(WPARAM wParam, LPARAM lParam);

  std::vector<int> actions;
  std::vector<std::string> messages;   // "title|text"
  std::vector<std::string> questions;
  bool answerYes = false;
  int loginDialogs = 0;
  bool loginOk = false;
  ST_QuoteLogin login;
  std::vector<std::string> progress;   // "open:text", "text:text", "close"
  int fractions = 0;
  std::vector<std::string> notices;
  int upgrades = 0;
  std::vector<CWnd*> views;
  HWND infoWindow = 0;
  bool subscribe = true;
  int closes = 0;
  int trafficStamps = 0;  // keep-alive answers: UM_COMM_EVENT with COMM_WPARAM_TRAFFIC

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == UM_COMM_EVENT && wParam == COMM_WPARAM_TRAFFIC) ++trafficStamps;
    return CQuoteSession::WindowProc(message, wParam, lParam);
  }

 protected:
  void ShowMessageBox(const char* text, const char* title) override;
  bool AskYesNo(const char* text, const char* title) override;
  bool RunQuoteLogin(ST_QuoteLogin& login) override;
  void ProgressOpen(int32_t handle, const char* text, bool showBar) override;
  void ProgressSetText(const char* text) override;
  void ProgressSetFraction(double fraction) override;
  void ProgressClose() override;
  CWnd* GetPageView(int index) const override;
  int16_t GetPaneNumber(CWnd* view) const override;
  HWND GetInfoWindow() const override { return infoWindow; }
  void StartUpgradeDownload() override { ++upgrades; }
  void ShowServerNotice(const CString& text) override { notices.emplace_back(text); }
  void CloseFrame() override { ++closes; }
  void SendPushSubscription(int mask) override;

  DECLARE_MESSAGE_MAP()
};

class QuoteSessionTest : public ::testing::Test {
 protected:
  static constexpr char kUser[] = "trader01";
  static constexpr char kPassword[] = "Pa55-word!";

  void SetUp() override;
  void TearDown() override;

  // Starts another simulated server; its index in the profile's server list is its position.
  int AddServer();
  void WriteServerList(int current);
  void SetNow(int64_t t);
  // Sets the clock and runs the frame timer once.
  void Tick(int64_t t);
  bool Pump(const std::function<bool()>& done, int timeoutMs = 10000) { return PumpMessagesUntil(done, timeoutMs); }
  // Connects with the fixture's account and waits for the initial data and the pushed snapshot.
  void ConnectAndLoad();
  bool Loaded() const { return !session_.m_init.m_bNoZqData && !session_.m_init.m_bQhInitPending; }
  int SnapshotPackets() const;
  static std::string Quotes();
  std::string ProfileValue(const char* key) const;

  struct Server {
    std::unique_ptr<QuoteServer> server;
    std::unique_ptr<QuoteService> service;
  };
  std::vector<Server> servers_;
  QuoteServer& server(int i = 0) { return *servers_[static_cast<size_t>(i)].server; }
  QuoteService& service(int i = 0) { return *servers_[static_cast<size_t>(i)].service; }

  TempDir temp_{"quote_session_"};
  std::string dir_ = temp_.Path().string();
  std::string profile_;
  int64_t start_ = 0;
  int refreshes_ = 0;
  TestSession session_;
};
