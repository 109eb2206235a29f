#include "sim/quote_server.h"

#include <csignal>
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
  std::puts("usage: shuohe-sim [--quote-port N] [--quote-account USER:PASSWORD]... [--seed S] [--version]\n"
            "  The quote server listens on 127.0.0.1:N (TCP) and N+1 (UDP speed test).\n"
            "  Without --quote-account it knows one account, guest:guest.");
}

}  // namespace

int main(int argc, char** argv) {
  int quotePort = -1;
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
  if (!quoteServer->Start()) {
    std::fprintf(stderr, "shuohe-sim: cannot listen on quote port %d\n", quotePort);
    return 1;
  }
  std::printf("shuohe-sim: seed %lu, quote server on 127.0.0.1:%u\n", seed, quoteServer->Port());
  std::fflush(stdout);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!g_stop) ::pause();
  quoteServer->Stop();
  return 0;
}
