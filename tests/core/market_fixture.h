// The simulated market loaded through the initial-data processing, with a host that records what
// the processing asked of the frame, a temporary application directory and a count of refusals.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/init_data.h"
#include "tests/support/shanghai_time.h"
#include "sim/market_model.h"
#include "sim/market_packets.h"
#include "tests/support/temp_dir.h"

struct RecordingHost : CInitDataHost {
  void PostAction(int action) override { actions.push_back(action); }
  void LayoutCarePz(int stocks) override { layouts.push_back(stocks); }
  void SendPushSubscription(int mask) override { subscriptions.push_back(mask); }
  void SendRequest(const uint8_t* data, size_t length) override { requests.emplace_back(data, data + length); }
  void ShowProgress(const char* text) override { progress.push_back(text); }
  void CloseProgress() override { progress.push_back("closed"); }
  void FatalError(const char* text) override { messages.push_back(text); }

  std::vector<int> actions, layouts, subscriptions;
  std::vector<std::vector<uint8_t>> requests;
  std::vector<std::string> progress, messages;
};

class MarketFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Feeds a packet as the server would send it.
  bool Feed(const SimPacket& p) { return init_.ProcInitData(p.data(), p.size()); }
  void LoadMarket() {
    ASSERT_TRUE(Feed(EncodeZqInit(sim_)));
    ASSERT_TRUE(Feed(EncodeQhInit(sim_)));
  }
  std::string AppFile(const char* name) const { return dir_ + "/" + name; }
  bool AppFileExists(const char* name) const;

  static int badInputs;
  TempDir temp_{"market_test_"};
  std::string dir_ = temp_.Path().string();
  RecordingHost host_;
  CInitData init_{&host_};
  CSimMarket sim_{20261218, 20261218, 0};
};

// Every table the initial data builds, as bytes, so two loads can be compared whole.
std::string SnapshotTables();
