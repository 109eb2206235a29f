#include "sim/gateway_server.h"
#include "sim/market_packets.h"
#include "sim/market_service.h"
#include "sim/quote_server.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

extern const char kSimVersion[];

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

void Usage() {
  std::puts("usage: shuohe-sim [--quote-port N] [--quote-account USER:PASSWORD]... [--gateway-port N]\n"
            "                  [--seed S] [--version]\n"
            "  The quote server listens on 127.0.0.1:N (TCP) and N+1 (UDP speed test).\n"
            "  Without --quote-account it knows one account, guest:guest.\n"
            "  The trading gateway listens on 127.0.0.1:N (0 = off).");
}

}  // namespace

int main(int argc, char** argv) {
  int quotePort = -1;
  int gatewayPort = 0;
  unsigned long seed = 1;
  QuoteServerOptions quote;
  std::unique_ptr<QuoteServer> quoteServer;
  std::vector<std::pair<std::string, std::string>> quoteAccounts;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--version") {
      std::puts(kSimVersion);
      return 0;
    } else if (arg == "--quote-port" && hasValue) {
      quotePort = std::atoi(argv[++i]);
    } else if (arg == "--quote-account" && hasValue) {
      std::string a = argv[++i];
      size_t colon = a.find(':');
      if (colon == std::string::npos || colon == 0) {
        Usage();
        return 2;
      }
      quoteAccounts.emplace_back(a.substr(0, colon), a.substr(colon + 1));
    } else if (arg == "--gateway-port" && hasValue) {
      gatewayPort = std::atoi(argv[++i]);
    } else if (arg == "--seed" && hasValue) {
      seed = std::strtoul(argv[++i], nullptr, 10);
    } else {
      Usage();
      return arg == "--help" ? 0 : 2;
    }
  }
  if (quotePort < 0 || quotePort > 65534) {
    Usage();
    return 2;
  }
  quote.port = static_cast<uint16_t>(quotePort);
  quoteServer = std::make_unique<QuoteServer>(quote);
  if (quoteAccounts.empty()) quoteAccounts.emplace_back("guest", "guest");
  for (const auto& [user, password] : quoteAccounts) quoteServer->AddAccount(user, password);
  // The market of today, served to every client; pushes go to the clients that took the futures data.
  time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  CSimMarket market(static_cast<uint32_t>(seed),
                    (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday,
                    static_cast<int32_t>(now));
  std::mutex marketMutex;
  std::set<int> pushClients;
  QuoteServer* server = quoteServer.get();
  quoteServer->SetPacketHandler([&](int client, const uint8_t* packet, size_t size) {
    std::lock_guard<std::mutex> lock(marketMutex);
    for (const SimPacket& reply : AnswerMarketRequest(market, packet, size)) {
      server->Push(client, reply.data(), reply.size());
      if (reply[0] == 0x01 && reply[1] == 0x81) pushClients.insert(client);
    }
  });
  if (!quoteServer->Start()) {
    std::fprintf(stderr, "shuohe-sim: cannot listen on quote port %d\n", quotePort);
    return 1;
  }
  std::printf("shuohe-sim: seed %lu, quote server on 127.0.0.1:%u\n", seed, quoteServer->Port());
  std::fflush(stdout);
  std::unique_ptr<sim::SimGateway> gateway;
  if (gatewayPort > 0 && gatewayPort < 65536) {
    gateway = std::make_unique<sim::SimGateway>();
    if (!gateway->Start(static_cast<uint16_t>(gatewayPort))) {
      std::fprintf(stderr, "shuohe-sim: cannot listen on gateway port %d\n", gatewayPort);
      return 1;
    }
    std::printf("shuohe-sim: trading gateway on 127.0.0.1:%u\n", gateway->Port());
    std::fflush(stdout);
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!g_stop) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::lock_guard<std::mutex> lock(marketMutex);
    SimPacket push = EncodeRandomPush(market, 120, 80, 10);
    for (int client : quoteServer->LoggedInClients())
      if (pushClients.count(client)) quoteServer->Push(client, push.data(), push.size());
  }
  if (gateway) gateway->Stop();
  quoteServer->Stop();
  return 0;
}
