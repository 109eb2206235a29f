// A quote server from sim/ on free loopback ports, a profile naming it, and a window recording events.
#pragma once

#include "platform/comm/comm.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"
#include "sim/quote_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct SeenEvent {
  WPARAM wParam = 0;
  int32_t kind = 0;
  int32_t handle = 0;
  int32_t state = 0;
  int16_t day = 0;
  int32_t curVersion = 0;
  int32_t minVersion = 0;
  int32_t total = 0;
  int32_t received = 0;
  bool hasText = false;
  std::string text;
  std::string data;  // the nReceived bytes at pData
};

class EventRecorder : public CWnd {
 public:
  LRESULT OnCommEvent(WPARAM wParam, LPARAM lParam);
  std::vector<SeenEvent> events;
  DECLARE_MESSAGE_MAP()
};

class CommTest : public ::testing::Test {
 protected:
  static constexpr char kUser[] = "trader01";
  static constexpr char kPassword[] = "Pa55-word!";

  void SetUp() override;
  void TearDown() override;

  // Writes the profile's server list: the given ports, current server `current`.
  void WriteServerList(const std::vector<int>& ports, int current);
  int32_t Connect(const char* user = kUser, const char* password = kPassword);
  // Pumps until an event of the kind arrives (true) or 5 s pass.
  bool WaitForKind(int32_t kind, size_t* index = nullptr);
  std::vector<int32_t> Kinds() const;
  const SeenEvent* Find(int32_t kind) const;

  std::unique_ptr<QuoteServer> server_;
  EventRecorder recorder_;
  TempDir temp_{"shuohe_comm_"};
  std::string profile_ = temp_.File("viDadevi.cfg");
};
