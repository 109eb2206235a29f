#include "chart/bar_calendar.h"
#include "sim/chart_service.h"
#include "sim/ctp_front.h"
#include "sim/gateway_server.h"
#include "sim/quote_server.h"
#include "sim/quote_service.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <ctime>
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

volatile std::sig_atomic_t g_noticeWanted = 0;
volatile std::sig_atomic_t g_ctpDropWanted = 0;

void OnSignal(int) { g_stop = 1; }
void OnNoticeSignal(int) { g_noticeWanted = 1; }
void OnCtpDropSignal(int) { g_ctpDropWanted = 1; }

// BROKER:USER:PASSWORD[:AUTHCODE:APPID]; false when it does not have that shape.
bool ParseCtpAccount(const std::string& text, sim::CtpAccount* out) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
    parts.push_back(text.substr(start, colon - start));
  parts.push_back(text.substr(start));
  if ((parts.size() != 3 && parts.size() != 5) || parts[0].empty() || parts[1].empty()) return false;
  *out = sim::CtpAccount{};
  out->brokerId = parts[0];
  out->userId = parts[1];
  out->password = parts[2];
  out->name = "模拟" + parts[1].substr(parts[1].size() > 4 ? parts[1].size() - 4 : 0);
  if (parts.size() == 5) {
    out->authCode = parts[3];
    out->appId = parts[4];
  }
  return true;
}

// What SIGUSR1 sends to every logged-in client, for trying the terminal's notice window.
const char kOperatorNotice[] = "主站将于今晚22:00至22:30停机维护, 届时行情暂停, 请提前做好准备。";

void Usage() {
  std::puts("usage: shuohe-sim [--quote-port N [SERVER OPTION]...]... [--quote-account USER:PASSWORD]...\n"
            "       shuohe-sim [--seed S] --write-history DIR\n"
            "         [--gateway-port N]\n"
            "         [--ctp-port N [--ctp-account BROKER:USER:PASSWORD[:AUTHCODE:APPID]]... [--ctp-trading-day D]\n"
            "          [--ctp-drop-every SECONDS] [--ctp-drop-on-insert] [--ctp-withhold] [--ctp-duplicate]\n"
            "          [--ctp-reorder]]\n"
            "         [--seed S] [--version] [--server-day D] [--cur-version V] [--min-version V]\n"
            "         [--push-interval MS] [--withhold-init-data] [--drop-every SECONDS]\n"
            "         [--malformed-every SECONDS] [--push-unsubscribed] [--chart-delay MS]\n"
            "         [--login-timeout MS] [--idle-timeout MS] [--prelogin-frame-cap BYTES]\n"
            "         [--outbox-cap BYTES] [--send-stall MS]\n"
            "         [--news-interval SECONDS] [--news-titles N] [--news-count-past-packet]\n"
            "         [--news-ids-out-of-order] [--news-late-text]\n"
            "  The quote server listens on 127.0.0.1:N (TCP) and N+1 (UDP speed test); N = 0 picks a free port.\n"
            "  Each --quote-port starts one more quote server; the server options after it are its own:\n"
            "    --capacity N (users it takes, 0 unlimited) --users N (users it reports, default those\n"
            "    logged in) --speed-delay MS (the speed test's answer waits) --withhold-udp (no answer)\n"
            "    --black-hole (a client hears nothing after its login: no answers, no pushes).\n"
            "  Without --quote-account it knows one account, guest:guest.\n"
            "  Pushes go out every MS milliseconds (default 1000, 0 none) after a client subscribes\n"
            "  (to every logged-in client with --push-unsubscribed). Chart replies wait MS with --chart-delay.\n"
            "  SIGUSR1 sends a server notice to every logged-in client.\n"
            "  The trading gateway listens on 127.0.0.1:N (0 picks a free port); it knows two accounts,\n"
            "  880001:111111 and 880002:222222.\n"
            "  The CTP front listens on 127.0.0.1:N (0 picks a free port); its accounts replace the two\n"
            "  built-in ones (9999:100001:111111 with an auth code, 9999:100002:222222 without). Its faults:\n"
            "  cut every link every SECONDS (and on SIGUSR2), cut a link right after it sends an order,\n"
            "  answer no query, send every private push twice, send an order's pushes last first.\n"
            "  Client limits of both servers: a client not logged in within the login timeout\n"
            "  (default 30000) or silent after login for the idle timeout (default 180000, gateway\n"
            "  600000) is closed, as is one that claims a larger frame before login (default 1024)\n"
            "  or cannot take what waits for it (quote outbox default 33554432 bytes, gateway\n"
            "  writes stalled for 10000 ms).\n"
            "  --write-history writes the day files of the indices, the first A shares of each market and\n"
            "  the futures contracts, ending 30 days before the trading day, into DIR/data/ (the terminal's\n"
            "  data directory), and exits.");
}

// What one quote server of the process differs in.
struct QuoteServerFlags {
  int port = -1;
  int32_t capacity = 0;
  int32_t users = -1;
  int speedDelayMs = 0;
  bool withholdUdp = false;
  bool blackHole = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<QuoteServerFlags> quoteFlags;
  int gatewayPort = -1;
  unsigned long seed = 1;
  std::string historyDir;
  QuoteServerOptions quote;
  QuoteServiceOptions service;
  service.pushIntervalMs = 1000;
  bool withholdInit = false;
  sim::GatewayOptions gatewayOptions;
  // Applies a client-limit flag to both servers; false for a value out of range.
  auto setLimit = [&](const std::string& flag, const char* text) {
    const long long v = std::atoll(text);
    if (v <= 0 || v > INT32_MAX) return false;
    for (sim::ClientLimits* l : {&quote.limits, &gatewayOptions.limits}) {
      if (flag == "--login-timeout") l->loginTimeoutMs = static_cast<int>(v);
      if (flag == "--idle-timeout") l->idleTimeoutMs = static_cast<int>(v);
      if (flag == "--prelogin-frame-cap") l->preLoginFrameCap = static_cast<uint32_t>(v);
      if (flag == "--outbox-cap") l->outboxCap = static_cast<size_t>(v);
      if (flag == "--send-stall") l->sendStallMs = static_cast<int>(v);
    }
    return true;
  };
  std::vector<std::pair<std::string, std::string>> quoteAccounts;
  int ctpPort = -1;
  int ctpDropEvery = 0;
  sim::CtpFrontOptions ctpOptions;
  std::vector<sim::CtpAccount> ctpAccounts;
  bool ctpFaults[4] = {};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--version") {
      std::puts(kSimVersion);
      return 0;
    } else if (arg == "--quote-port" && hasValue) {
      quoteFlags.push_back({});
      quoteFlags.back().port = std::atoi(argv[++i]);
    } else if ((arg == "--capacity" || arg == "--users" || arg == "--speed-delay") && hasValue && !quoteFlags.empty()) {
      const long long v = std::atoll(argv[++i]);
      if (v < 0 || v > INT32_MAX) {
        Usage();
        return 2;
      }
      if (arg == "--capacity") quoteFlags.back().capacity = static_cast<int32_t>(v);
      if (arg == "--users") quoteFlags.back().users = static_cast<int32_t>(v);
      if (arg == "--speed-delay") quoteFlags.back().speedDelayMs = static_cast<int>(v);
    } else if (arg == "--withhold-udp" && !quoteFlags.empty()) {
      quoteFlags.back().withholdUdp = true;
    } else if (arg == "--black-hole" && !quoteFlags.empty()) {
      quoteFlags.back().blackHole = true;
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
    } else if (arg == "--ctp-port" && hasValue) {
      ctpPort = std::atoi(argv[++i]);
    } else if (arg == "--ctp-account" && hasValue) {
      ctpAccounts.emplace_back();
      if (!ParseCtpAccount(argv[++i], &ctpAccounts.back())) {
        Usage();
        return 2;
      }
    } else if (arg == "--ctp-trading-day" && hasValue) {
      ctpOptions.tradingDay = std::atoi(argv[++i]);
    } else if (arg == "--ctp-drop-every" && hasValue) {
      ctpDropEvery = std::max(0, std::atoi(argv[++i]));
    } else if (arg == "--ctp-drop-on-insert" || arg == "--ctp-withhold" || arg == "--ctp-duplicate" ||
               arg == "--ctp-reorder") {
      const int k = arg == "--ctp-drop-on-insert" ? 0 : arg == "--ctp-withhold" ? 1 : arg == "--ctp-duplicate" ? 2 : 3;
      ctpFaults[k] = true;
    } else if (arg == "--write-history" && hasValue) {
      historyDir = argv[++i];
    } else if (arg == "--seed" && hasValue) {
      seed = std::strtoul(argv[++i], nullptr, 10);
    } else if (arg == "--server-day" && hasValue) {
      quote.serverDay = static_cast<int16_t>(std::atoi(argv[++i]));
    } else if (arg == "--cur-version" && hasValue) {
      quote.curVersion = std::atoi(argv[++i]);
    } else if (arg == "--min-version" && hasValue) {
      quote.minVersion = std::atoi(argv[++i]);
    } else if (arg == "--push-interval" && hasValue) {
      service.pushIntervalMs = std::max(0, std::atoi(argv[++i]));
    } else if (arg == "--news-interval" && hasValue) {
      service.newsIntervalMs = std::max(0, std::atoi(argv[++i])) * 1000;
    } else if (arg == "--news-titles" && hasValue) {
      service.news.titles = std::clamp(std::atoi(argv[++i]), 0, 100000);
    } else if (arg == "--news-count-past-packet") {
      service.news.countPastPacket = true;
    } else if (arg == "--news-ids-out-of-order") {
      service.news.idsOutOfOrder = true;
    } else if (arg == "--news-late-text") {
      service.news.lateText = true;
    } else if (arg == "--chart-delay" && hasValue) {
      service.chartDelayMs = std::max(0, std::atoi(argv[++i]));
    } else if (arg == "--push-unsubscribed") {
      service.pushUnsubscribed = true;
    } else if (arg == "--withhold-init-data") {
      withholdInit = true;
    } else if (arg == "--drop-every" && hasValue) {
      service.dropEverySeconds = std::max(0, std::atoi(argv[++i]));
    } else if (arg == "--malformed-every" && hasValue) {
      service.malformedEverySeconds = std::max(0, std::atoi(argv[++i]));
    } else if ((arg == "--login-timeout" || arg == "--idle-timeout" || arg == "--prelogin-frame-cap" ||
                arg == "--outbox-cap" || arg == "--send-stall") &&
               hasValue) {
      if (!setLimit(arg, argv[++i])) {
        Usage();
        return 2;
      }
    } else {
      Usage();
      return arg == "--help" ? 0 : 2;
    }
  }
  if (!historyDir.empty()) {
    const CSimMarket market(static_cast<uint32_t>(seed), service.tradingDate, service.dataTime);
    const int32_t d = service.tradingDate;
    const int32_t lastDay = DayFromCivil(d / 10000, d / 100 % 100, d % 100) - 30;
    const CivilDate c = CivilFromDay(lastDay);
    const int files = WriteSimHistoryFiles(market, static_cast<uint32_t>(seed), historyDir,
                                           c.year * 10000 + c.month * 100 + c.mday);
    std::printf("shuohe-sim: %d day files in %s/data\n", files, historyDir.c_str());
    return files > 0 ? 0 : 1;
  }
  if (quoteFlags.empty()) {
    Usage();
    return 2;
  }
  for (const QuoteServerFlags& f : quoteFlags) {
    if (f.port < 0 || f.port > 65534) {
      Usage();
      return 2;
    }
  }
  if (quoteAccounts.empty()) quoteAccounts.emplace_back("guest", "guest");
  std::vector<std::unique_ptr<QuoteServer>> quoteServers;
  for (const QuoteServerFlags& f : quoteFlags) {
    QuoteServerOptions options = quote;
    options.port = static_cast<uint16_t>(f.port);
    options.capacity = f.capacity;
    options.reportedUsers = f.users;
    options.speedTestDelayMs = f.speedDelayMs;
    options.withholdSpeedTest = f.withholdUdp;
    auto server = std::make_unique<QuoteServer>(options);
    server->SetBlackHoleAfterLogin(f.blackHole);
    for (const auto& [user, password] : quoteAccounts) {
      if (!server->AddAccount(user, password)) {
        std::fprintf(stderr, "shuohe-sim: no random bytes for the account's salt\n");
        return 1;
      }
    }
    if (!server->Start()) {
      std::fprintf(stderr, "shuohe-sim: cannot listen on quote port %d\n", f.port);
      return 1;
    }
    quoteServers.push_back(std::move(server));
  }
  // The servers keep only the verifiers; the passwords go at once.
  for (auto& [user, password] : quoteAccounts) std::fill(password.begin(), password.end(), '\0');
  quoteAccounts.clear();
  // The market of today, the same on every server.
  time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  service.seed = static_cast<uint32_t>(seed);
  service.tradingDate = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
  service.dataTime = static_cast<int32_t>(now);
  std::vector<std::unique_ptr<QuoteService>> quoteServices;
  for (size_t i = 0; i < quoteServers.size(); ++i) {
    quoteServices.push_back(std::make_unique<QuoteService>(*quoteServers[i], service));
    quoteServices.back()->SetWithholdInitData(withholdInit);
    quoteServices.back()->StartTimers();
    if (i == 0)
      std::printf("shuohe-sim: seed %lu, quote server on 127.0.0.1:%u\n", seed, quoteServers[i]->Port());
    else
      std::printf("shuohe-sim: quote server on 127.0.0.1:%u\n", quoteServers[i]->Port());
  }
  std::fflush(stdout);
  std::unique_ptr<sim::SimGateway> gateway;
  if (gatewayPort >= 0) {
    if (gatewayPort > 65535) {
      Usage();
      return 2;
    }
    gateway = std::make_unique<sim::SimGateway>(gatewayOptions);
    if (!gateway->Start(static_cast<uint16_t>(gatewayPort))) {
      std::fprintf(stderr, "shuohe-sim: cannot listen on gateway port %d\n", gatewayPort);
      return 1;
    }
    std::printf("shuohe-sim: trading gateway on 127.0.0.1:%u\n", gateway->Port());
    std::fflush(stdout);
  }
  std::unique_ptr<sim::SimCtpFront> ctpFront;
  if (ctpPort >= 0) {
    if (ctpPort > 65535) {
      Usage();
      return 2;
    }
    if (!ctpAccounts.empty()) ctpOptions.accounts = ctpAccounts;
    ctpFront = std::make_unique<sim::SimCtpFront>(ctpOptions);
    for (auto& a : ctpAccounts) std::fill(a.password.begin(), a.password.end(), '\0');
    ctpFront->Faults().dropOnInsert = ctpFaults[0];
    ctpFront->Faults().withhold = ctpFaults[1];
    ctpFront->Faults().duplicate = ctpFaults[2];
    ctpFront->Faults().reorder = ctpFaults[3];
    if (!ctpFront->Start(static_cast<uint16_t>(ctpPort))) {
      std::fprintf(stderr, "shuohe-sim: cannot listen on ctp port %d\n", ctpPort);
      return 1;
    }
    std::printf("shuohe-sim: ctp front on 127.0.0.1:%u\n", ctpFront->Port());
    std::fflush(stdout);
    std::signal(SIGUSR2, OnCtpDropSignal);
    std::signal(SIGALRM, OnCtpDropSignal);
    if (ctpDropEvery > 0) ::alarm(static_cast<unsigned>(ctpDropEvery));
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGUSR1, OnNoticeSignal);
  while (!g_stop) {
    ::pause();
    if (g_noticeWanted) {
      g_noticeWanted = 0;
      int sent = 0;
      for (auto& q : quoteServices) sent += q->SendNotice(kOperatorNotice);
      std::printf("shuohe-sim: notice sent to %d clients\n", sent);
      std::fflush(stdout);
    }
    if (g_ctpDropWanted) {
      g_ctpDropWanted = 0;
      if (ctpFront) ctpFront->DropClients();
      if (ctpDropEvery > 0) ::alarm(static_cast<unsigned>(ctpDropEvery));
    }
  }
  if (ctpFront) ctpFront->Stop();
  for (auto& q : quoteServices) q->StopTimers();
  if (gateway) gateway->Stop();
  for (auto& q : quoteServers) q->Stop();
  return 0;
}
