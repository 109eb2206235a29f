/*
 * Runs the simulator process: reads the command line into one settings object, then either writes
 * sample files and exits or starts the servers and waits for signals. The quote servers come
 * first, and a quote service is built on each; the first service's market supplies the contracts
 * of the optional trading gateway and CTP front. A stepping thread carries that market's quotes to
 * those two peers about once a second. Signal handlers just set flags, and the main loop acts on
 * them. Shutdown joins the stepping thread before it stops what the thread uses.
 */
#include "chart/bar_calendar.h"
#include "sim/block_samples.h"
#include "sim/variety_file.h"
#include "sim/chart_service.h"
#include "sim/ctp_front.h"
#include "sim/gateway_server.h"
#include "sim/market_hours.h"
#include "sim/quote_server.h"
#include "sim/quote_service.h"
#include "sim/redirector.h"
#include "sim/upgrade_server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

// The extern is needed because a const at namespace scope is otherwise private to its source file.
extern const char kSimVersion[];

namespace {

// Handlers may interrupt any code, where printing or taking a lock is not allowed. They therefore
// store into a flag of this type, and the loop at the end of main does the work.
volatile std::sig_atomic_t g_stop = 0;

// A flag holds no count: several signals that arrive before the loop looks at it lead to one
// action.
volatile std::sig_atomic_t g_noticeWanted = 0;
volatile std::sig_atomic_t g_ctpDropWanted = 0;

void OnSignal(int) { g_stop = 1; }
void OnNoticeSignal(int) { g_noticeWanted = 1; }
// Serves both SIGUSR2 and the alarm of --ctp-drop-every, so a manual and a timed drop take the
// same path.
void OnCtpDropSignal(int) { g_ctpDropWanted = 1; }

// BROKER:USER:PASSWORD[:AUTHCODE:APPID]; false when it does not have that shape.
bool ParseCtpAccount(const std::string& text, sim::CtpAccount* out) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Splits at each colon and keeps empty parts, so n colons give n + 1 parts. A password therefore
  // cannot contain a colon here, unlike in --quote-account.
  for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
    parts.push_back(text.substr(start, colon - start));
  parts.push_back(text.substr(start));
  // Three parts leave out the auth code and app id, five give both; four are refused. The broker
  // and user must not be empty, but the password may be.
  if ((parts.size() != 3 && parts.size() != 5) || parts[0].empty() || parts[1].empty()) return false;
  *out = sim::CtpAccount{};
  out->brokerId = parts[0];
  out->userId = parts[1];
  out->password = parts[2];
  // The display name ends in the last four characters of the user id: "100002" gives "0002". An id
  // of four or fewer is used whole.
  out->name = "模拟" + parts[1].substr(parts[1].size() > 4 ? parts[1].size() - 4 : 0);
  if (parts.size() == 5) {
    out->authCode = parts[3];
    out->appId = parts[4];
  }
  return true;
}

// What SIGUSR1 sends to every logged-in client, for trying the terminal's notice window.
const char kOperatorNotice[] = "主站将于今晚22:00至22:30停机维护, 届时行情暂停, 请提前做好准备。";

// Goes to standard output for --help and for refused options alike; the caller picks the exit
// code.
void Usage() {
  std::puts("usage: shuohe-sim [--quote-port N [SERVER OPTION]...]... [--quote-account USER:PASSWORD]...\n"
            "       shuohe-sim [--seed S] --write-history DIR\n"
            "       shuohe-sim [--seed S] --write-blocks DIR\n"
            "         [--gateway-port N [--gw-report-first] [--gw-drop-on-insert] [--gw-withhold] [--gw-duplicate]\n"
            "          [--gw-exchange-state EXCHANGE:STATE]...] [--state-dir DIR]\n"
            "         [--redirect-port N [--redirect-answer BYTES] [--redirect-split] [--redirect-mute]]\n"
            "         [--download-stop-early] [--download-damage]\n"
            "         [--ctp-port N [--ctp-account BROKER:USER:PASSWORD[:AUTHCODE:APPID]]... [--ctp-trading-day D]\n"
            "          [--ctp-drop-every SECONDS] [--ctp-drop-on-insert] [--ctp-withhold] [--ctp-duplicate]\n"
            "          [--ctp-reorder] [--ctp-withhold-transfer-push]]\n"
            "         [--upgrade-port N [--upgrade-fault none|404|cut|badsign|slow|redirects]]\n"
            "         [--seed S] [--version] [--server-day D] [--market-time HH:MM] [--cur-version V] [--min-version V]\n"
            "         [--push-interval MS] [--price-path CONTRACT:OFFSET,...] [--withhold-init-data] [--drop-every SECONDS]\n"
            "         [--malformed-every SECONDS] [--push-unsubscribed] [--chart-delay MS]\n"
            "         [--info-index-fault withhold|damage]\n"
            "         [--login-timeout MS] [--idle-timeout MS] [--prelogin-frame-cap BYTES]\n"
            "         [--outbox-cap BYTES] [--send-stall MS]\n"
            "         [--news-interval SECONDS] [--news-titles N] [--news-count-past-packet]\n"
            "         [--news-ids-out-of-order] [--news-late-text] [--rank-fault short|empty|past]\n"
            "  The quote server listens on 127.0.0.1:N (TCP) and N+1 (UDP speed test); N = 0 picks a free port.\n"
            "  Each --quote-port starts one more quote server; the server options after it are its own:\n"
            "    --capacity N (users it takes, 0 unlimited) --users N (users it reports, default those\n"
            "    logged in) --speed-delay MS (the speed test's answer waits) --withhold-udp (no answer)\n"
            "    --black-hole (a client hears nothing after its login: no answers, no pushes).\n"
            "  Without --quote-account it knows one account, guest:guest.\n"
            "  Pushes go out every MS milliseconds (default 1000, 0 none) after a client subscribes\n"
            "  (to every logged-in client with --push-unsubscribed). Chart replies wait MS with --chart-delay.\n"
            "  --market-time HH:MM runs the market on exchange time at wall pace from HH:MM of the latest\n"
            "  weekday on which that time has passed; only what is inside its trading hours trades.\n"
            "  --rank-fault makes the ranking pages' windows half as long as asked, empty, or count three\n"
            "  entries more than they carry.\n"
            "  SIGUSR1 sends a server notice to every logged-in client.\n"
            "  The trading gateway listens on 127.0.0.1:N (0 picks a free port); it knows two accounts,\n"
            "  880001:111111 and 880002:222222. Its faults: an order's report before its insert answer,\n"
            "  the link cut right after an insert answer, no insert answer and no reports, every report\n"
            "  and fill twice; each login then hears the exchange (0-4) enter each STATE given.\n"
            "  --state-dir DIR keeps each gateway and CTP account's day (orders, fills, positions, the\n"
            "  CTP flows) across its links and restarts in DIR/gateway-<day>.state and DIR/ctp-<day>.state,\n"
            "  written whole at most once a second; a damaged file is refused and the day starts afresh.\n"
            "  The CTP front listens on 127.0.0.1:N (0 picks a free port); its accounts replace the three\n"
            "  built-in ones (9999:100001:111111 with an auth code, 9999:100002:222222 and 9999:100003:333333\n"
            "  without; 100003 holds SHFE and DCE options). Its faults:\n"
            "  cut every link every SECONDS (and on SIGUSR2), cut a link right after it sends an order,\n"
            "  answer no query, send every private push twice, send an order's pushes last first.\n"
            "  Client limits of both servers: a client not logged in within the login timeout\n"
            "  (default 30000) or silent after login for the idle timeout (default 180000, gateway\n"
            "  600000) is closed, as is one that claims a larger frame before login (default 1024)\n"
            "  or cannot take what waits for it (quote outbox default 33554432 bytes, gateway\n"
            "  writes stalled for 10000 ms).\n"
            "  --write-history writes the day files of the indices, the first A shares of each market and\n"
            "  the futures contracts, ending 30 days before the trading day, into DIR/data/ (the terminal's\n"
            "  data directory), and the ex-rights stores (ZiveSh, ZiveSz) into DIR/Info/, and exits.\n"
            "  --info-index-fault withhold|damage: information-index requests get no answer, or one whose\n"
            "  count runs past the packet.\n"
            "  --write-blocks writes the sample watch lists of the market into DIR/blk/ and its trading\n"
            "  varieties into DIR/FutVarityCli.dat (files that exist stay as they are), and exits.");
}

// What one quote server of the process differs in.
struct QuoteServerFlags {
  // The -1 is not a valid port; main refuses it. For users, -1 stands for reporting those logged
  // in, since 0 is a number one can ask for. A capacity of 0 means no limit.
  int port = -1;
  int32_t capacity = 0;
  int32_t users = -1;
  int speedDelayMs = 0;
  bool withholdUdp = false;
  bool blackHole = false;
};

// Everything the command line sets.
struct SimSettings {
  // main unpacks this struct by position with a structured binding. A field added, removed or
  // moved here needs the same change there, or the names bind to the wrong fields.
  std::vector<QuoteServerFlags> quoteFlags;
  // For the optional servers -1 means not started, while 0 asks the system for a free port.
  int gatewayPort = -1;
  unsigned long seed = 1;
  std::string historyDir;
  std::string blocksDir;
  QuoteServerOptions quote;
  // The lambda changes the push interval alone and leaves the other service defaults as they are
  // declared.
  QuoteServiceOptions service = [] {
    QuoteServiceOptions o;
    o.pushIntervalMs = 1000;
    return o;
  }();
  int marketMinute = -1;  // --market-time: exchange time from this minute of the day, -1 the wall clock
  bool withholdInit = false;
  sim::GatewayOptions gatewayOptions;
  // Holds plain passwords until the quote servers have been given them; main then overwrites and
  // clears the list.
  std::vector<std::pair<std::string, std::string>> quoteAccounts;
  int ctpPort = -1;
  int ctpDropEvery = 0;
  sim::CtpFrontOptions ctpOptions;
  std::vector<sim::CtpAccount> ctpAccounts;
  // The order is a contract between the --ctp-* fault options, which set entries by number, and
  // main, which copies them by number into the front's faults.
  bool ctpFaults[5] = {};  // drop on insert, withhold, duplicate, reorder, withhold the transfers' pushes
  int redirectPort = -1;
  sim::RedirectorOptions redirector;
  int upgradePort = -1;
  sim::UpgradeServerOptions upgrade;
};

// A number in [min, INT32_MAX]; false otherwise.
bool ParseBounded(const char* text, long long min, long long* out) {
  *out = std::atoll(text);
  // Text that is no number reads as 0, so it is refused when min is 1 but taken as 0 when min is
  // 0. The upper bound lets callers cast to int32_t without loss. *out is written even when the
  // result is false.
  return *out >= min && *out <= INT32_MAX;
}

// Each value has a case in SetLimit. A new one without a case there would be accepted on the
// command line and change nothing.
enum class Limit { kLoginTimeout, kIdleTimeout, kPreLoginFrameCap, kOutboxCap, kSendStall };

// Applies a client limit to both servers; false for a value out of range.
bool SetLimit(SimSettings& s, Limit limit, const char* text) {
  long long v;
  // The minimum of 1 means a limit cannot be set to 0.
  if (!ParseBounded(text, 1, &v)) return false;
  // Both servers get the same value, so --idle-timeout 5000 also replaces the gateway's own longer
  // default of 600000. The CTP front's options are not touched.
  for (sim::ClientLimits* l : {&s.quote.limits, &s.gatewayOptions.limits}) {
    switch (limit) {
      case Limit::kLoginTimeout: l->loginTimeoutMs = static_cast<int>(v); break;
      case Limit::kIdleTimeout: l->idleTimeoutMs = static_cast<int>(v); break;
      case Limit::kPreLoginFrameCap: l->preLoginFrameCap = static_cast<uint32_t>(v); break;
      case Limit::kOutboxCap: l->outboxCap = static_cast<size_t>(v); break;
      case Limit::kSendStall: l->sendStallMs = static_cast<int>(v); break;
    }
  }
  return true;
}

// A server option of the last --quote-port; false before the first one.
QuoteServerFlags* LastQuoteServer(SimSettings& s) { return s.quoteFlags.empty() ? nullptr : &s.quoteFlags.back(); }

// The table rows use lambdas without captures, which convert to plain function pointers. An option
// must therefore reach its state through the settings argument.
struct SimOption {
  const char* name;
  // Tells the parser whether to consume the next argument. When false, apply is called with a null
  // value and must not read it.
  bool takesValue;
  // False when the option is refused (usage error).
  bool (*apply)(SimSettings& s, const char* value);
};

// Every option but --version and --help. A value option without its value is refused.
const SimOption kOptions[] = {
    {"--quote-port", true,
     [](SimSettings& s, const char* v) {
       // Opens a new server entry that the server options after it will fill. The port's range is
       // checked in main, once the whole command line is read; text that is no number becomes 0, a
       // free port.
       s.quoteFlags.push_back({});
       s.quoteFlags.back().port = std::atoi(v);
       return true;
     }},
    {"--capacity", true,
     [](SimSettings& s, const char* v) {
       long long n;
       QuoteServerFlags* f = LastQuoteServer(s);
       // The null test comes first, so a server option ahead of any --quote-port is refused before
       // f is used.
       if (f == nullptr || !ParseBounded(v, 0, &n)) return false;
       f->capacity = static_cast<int32_t>(n);
       return true;
     }},
    {"--users", true,
     [](SimSettings& s, const char* v) {
       long long n;
       QuoteServerFlags* f = LastQuoteServer(s);
       if (f == nullptr || !ParseBounded(v, 0, &n)) return false;
       // A 0 given here is reported as 0 users; leaving the option out keeps -1.
       f->users = static_cast<int32_t>(n);
       return true;
     }},
    {"--speed-delay", true,
     [](SimSettings& s, const char* v) {
       long long n;
       QuoteServerFlags* f = LastQuoteServer(s);
       if (f == nullptr || !ParseBounded(v, 0, &n)) return false;
       f->speedDelayMs = static_cast<int>(n);
       return true;
     }},
    {"--withhold-udp", false,
     [](SimSettings& s, const char*) {
       QuoteServerFlags* f = LastQuoteServer(s);
       if (f != nullptr) f->withholdUdp = true;
       // The result is the position check itself: without an earlier --quote-port there is nothing
       // to set, and the option is a usage error.
       return f != nullptr;
     }},
    {"--black-hole", false,
     [](SimSettings& s, const char*) {
       QuoteServerFlags* f = LastQuoteServer(s);
       if (f != nullptr) f->blackHole = true;
       return f != nullptr;
     }},
    {"--quote-account", true,
     [](SimSettings& s, const char* v) {
       const std::string a = v;
       const size_t colon = a.find(':');
       // Only the first colon splits, so "a:b:c" is user "a" with password "b:c". An empty user is
       // refused; an empty password passes this check.
       if (colon == std::string::npos || colon == 0) return false;
       s.quoteAccounts.emplace_back(a.substr(0, colon), a.substr(colon + 1));
       return true;
     }},
    {"--redirect-port", true,
     [](SimSettings& s, const char* v) {
       s.redirectPort = std::atoi(v);
       // Checked here, so a negative redirector port is an error. A negative gateway or CTP port,
       // by contrast, passes and leaves that server off.
       return s.redirectPort >= 0 && s.redirectPort <= 65535;
     }},
    {"--redirect-answer", true,
     [](SimSettings& s, const char* v) {
       s.redirector.answerSize = std::atoi(v);
       return s.redirector.answerSize >= 0 && s.redirector.answerSize <= 64;
     }},
    {"--redirect-split", false,
     [](SimSettings& s, const char*) {
       s.redirector.split = true;
       return true;
     }},
    {"--redirect-mute", false,
     [](SimSettings& s, const char*) {
       s.redirector.mute = true;
       return true;
     }},
    {"--download-stop-early", false,
     [](SimSettings& s, const char*) {
       s.service.download.stopEarly = true;
       return true;
     }},
    {"--download-damage", false,
     [](SimSettings& s, const char*) {
       s.service.download.damage = true;
       return true;
     }},
    {"--upgrade-port", true,
     [](SimSettings& s, const char* v) {
       s.upgradePort = std::atoi(v);
       return s.upgradePort >= 0 && s.upgradePort <= 65535;
     }},
    {"--upgrade-fault", true,
     [](SimSettings& s, const char* v) {
       const std::string f = v;
       using F = sim::UpgradeFault;
       // An unknown word falls through to kNone, the same value as a typed "none". The return line
       // therefore looks at the text again to tell the two apart.
       s.upgrade.fault = f == "404" ? F::kNotFound : f == "cut" ? F::kCut : f == "badsign" ? F::kBadSign
                       : f == "slow" ? F::kSlow : f == "redirects" ? F::kRedirects : F::kNone;
       return f == "none" || s.upgrade.fault != F::kNone;
     }},
    {"--gateway-port", true,
     [](SimSettings& s, const char* v) {
       // Stored as read; main refuses values above 65535 before it narrows the port to 16 bits.
       s.gatewayPort = std::atoi(v);
       return true;
     }},
    {"--gw-report-first", false,
     [](SimSettings& s, const char*) {
       s.gatewayOptions.reportBeforeAnswer = true;
       return true;
     }},
    {"--gw-drop-on-insert", false,
     [](SimSettings& s, const char*) {
       s.gatewayOptions.dropAfterInsert = true;
       return true;
     }},
    {"--gw-withhold", false,
     [](SimSettings& s, const char*) {
       s.gatewayOptions.withholdReports = true;
       return true;
     }},
    {"--gw-duplicate", false,
     [](SimSettings& s, const char*) {
       s.gatewayOptions.duplicateReports = true;
       return true;
     }},
    {"--state-dir", true,
     [](SimSettings& s, const char* v) {
       // One folder serves both trading servers. An empty value is refused because an empty
       // stateDir is the setting for keeping no state.
       s.gatewayOptions.stateDir = s.ctpOptions.stateDir = v;
       return *v != 0;
     }},
    {"--gw-exchange-state", true,
     [](SimSettings& s, const char* v) {
       int exchange = -1, state = -1;
       char tail = 0;
       // The trailing %c catches leftovers: "1:2" converts two fields and passes, "1:2x" converts
       // three and is refused. The ranges make the casts to uint8_t below lossless.
       if (std::sscanf(v, "%d:%d%c", &exchange, &state, &tail) != 2 || exchange < 0 || exchange > 4 || state < 0 ||
           state > 255)
         return false;
       // The option may be repeated; the changes are kept in command-line order.
       s.gatewayOptions.exchangeStates.emplace_back(static_cast<uint8_t>(exchange), static_cast<uint8_t>(state));
       return true;
     }},
    {"--ctp-port", true,
     [](SimSettings& s, const char* v) {
       s.ctpPort = std::atoi(v);
       return true;
     }},
    {"--ctp-account", true,
     [](SimSettings& s, const char* v) {
       // The entry is added before it is parsed. A malformed account leaves a partial entry
       // behind, which does no harm because the refusal ends the process.
       s.ctpAccounts.emplace_back();
       return ParseCtpAccount(v, &s.ctpAccounts.back());
     }},
    {"--ctp-trading-day", true,
     [](SimSettings& s, const char* v) {
       s.ctpOptions.tradingDay = std::atoi(v);
       return true;
     }},
    {"--ctp-drop-every", true,
     [](SimSettings& s, const char* v) {
       // Negative values become 0, which means no timed drops: main sets the alarm only for a
       // value above 0.
       s.ctpDropEvery = std::max(0, std::atoi(v));
       return true;
     }},
    {"--ctp-drop-on-insert", false,
     [](SimSettings& s, const char*) {
       s.ctpFaults[0] = true;
       return true;
     }},
    {"--ctp-withhold", false,
     [](SimSettings& s, const char*) {
       s.ctpFaults[1] = true;
       return true;
     }},
    {"--ctp-duplicate", false,
     [](SimSettings& s, const char*) {
       s.ctpFaults[2] = true;
       return true;
     }},
    {"--ctp-reorder", false,
     [](SimSettings& s, const char*) {
       s.ctpFaults[3] = true;
       return true;
     }},
    {"--ctp-withhold-transfer-push", false,
     [](SimSettings& s, const char*) {
       s.ctpFaults[4] = true;
       return true;
     }},
    {"--write-history", true,
     [](SimSettings& s, const char* v) {
       s.historyDir = v;
       return true;
     }},
    {"--info-index-fault", true,
     [](SimSettings& s, const char* v) {
       const std::string f = v;
       // Tested before the assignment, so the choice below needs to tell only two words apart.
       if (f != "withhold" && f != "damage") return false;
       s.service.infoIndexFault = f == "withhold" ? SimInfoIndexFault::kWithhold : SimInfoIndexFault::kDamage;
       return true;
     }},
    {"--write-blocks", true,
     [](SimSettings& s, const char* v) {
       s.blocksDir = v;
       return true;
     }},
    {"--seed", true,
     [](SimSettings& s, const char* v) {
       s.seed = std::strtoul(v, nullptr, 10);
       return true;
     }},
    {"--market-time", true, [](SimSettings& s, const char* v) { return ParseMarketTime(v, &s.marketMinute); }},
    {"--news-interval", true,
     [](SimSettings& s, const char* v) {
       // Given in seconds and kept in milliseconds: 5 becomes 5000, and a negative value becomes
       // 0.
       s.service.newsIntervalMs = std::max(0, std::atoi(v)) * 1000;
       return true;
     }},
    {"--news-titles", true,
     [](SimSettings& s, const char* v) {
       // Out-of-range counts are pulled to the nearest bound instead of being refused: -3 gives 0.
       s.service.news.titles = std::clamp(std::atoi(v), 0, 100000);
       return true;
     }},
    {"--news-count-past-packet", false,
     [](SimSettings& s, const char*) {
       s.service.news.countPastPacket = true;
       return true;
     }},
    {"--news-ids-out-of-order", false,
     [](SimSettings& s, const char*) {
       s.service.news.idsOutOfOrder = true;
       return true;
     }},
    {"--news-late-text", false,
     [](SimSettings& s, const char*) {
       s.service.news.lateText = true;
       return true;
     }},
    {"--rank-fault", true,
     [](SimSettings& s, const char* v) {
       const std::string kind = v;
       s.service.rankFault = kind == "short"   ? SimRankFault::kShortWindow
                             : kind == "empty" ? SimRankFault::kEmptyWindow
                             : kind == "past"  ? SimRankFault::kCountPastPacket
                                               : SimRankFault::kNone;
       // Unlike --upgrade-fault, there is no word for "no fault" here; any other text is a usage
       // error.
       return kind == "short" || kind == "empty" || kind == "past";
     }},
    {"--server-day", true,
     [](SimSettings& s, const char* v) {
       s.quote.serverDay = static_cast<int16_t>(std::atoi(v));
       return true;
     }},
    {"--cur-version", true,
     [](SimSettings& s, const char* v) {
       s.quote.curVersion = std::atoi(v);
       return true;
     }},
    {"--min-version", true,
     [](SimSettings& s, const char* v) {
       s.quote.minVersion = std::atoi(v);
       return true;
     }},
    {"--push-interval", true,
     [](SimSettings& s, const char* v) {
       // Negative values count as 0, which turns the timed pushes off.
       s.service.pushIntervalMs = std::max(0, std::atoi(v));
       return true;
     }},
    {"--chart-delay", true,
     [](SimSettings& s, const char* v) {
       s.service.chartDelayMs = std::max(0, std::atoi(v));
       return true;
     }},
    {"--price-path", true,
     [](SimSettings& s, const char* v) {
       // CONTRACT:OFFSET,OFFSET,... in the contract's price units.
       char* end = nullptr;
       const long c = std::strtol(v, &end, 10);
       // Requires at least one digit followed directly by the colon, and a contract number that
       // fits an int.
       if (end == v || *end != ':' || c < 0 || c > INT32_MAX) return false;
       s.service.pathContract = static_cast<int>(c);
       // A repeated --price-path replaces the earlier path instead of extending it.
       s.service.pricePath.clear();
       // Walks the list one step at a time. For "12:5,-3" the contract is 12 and the path becomes
       // 5, -3.
       for (const char* p = end + 1; *p != 0;) {
         const long long step = std::strtoll(p, &end, 10);
         // When no number could be read, strtoll leaves end at p; that refuses an empty step such
         // as the one in "12:,5". The bounds keep the step within int32_t.
         if (end == p || step < -1000000000LL || step > 1000000000LL) return false;
         s.service.pricePath.push_back(static_cast<int32_t>(step));
         // Skips the comma, or stays on the terminating zero so that the loop ends. A trailing
         // comma, as in "12:5,", is therefore accepted.
         p = *end == ',' ? end + 1 : end;
         if (*end != ',' && *end != 0) return false;
       }
       // Refuses "12:", which names a contract but gives no steps.
       return !s.service.pricePath.empty();
     }},
    {"--push-unsubscribed", false,
     [](SimSettings& s, const char*) {
       s.service.pushUnsubscribed = true;
       return true;
     }},
    {"--withhold-init-data", false,
     [](SimSettings& s, const char*) {
       s.withholdInit = true;
       return true;
     }},
    {"--drop-every", true,
     [](SimSettings& s, const char* v) {
       s.service.dropEverySeconds = std::max(0, std::atoi(v));
       return true;
     }},
    {"--malformed-every", true,
     [](SimSettings& s, const char* v) {
       s.service.malformedEverySeconds = std::max(0, std::atoi(v));
       return true;
     }},
    {"--login-timeout", true, [](SimSettings& s, const char* v) { return SetLimit(s, Limit::kLoginTimeout, v); }},
    {"--idle-timeout", true, [](SimSettings& s, const char* v) { return SetLimit(s, Limit::kIdleTimeout, v); }},
    {"--prelogin-frame-cap", true,
     [](SimSettings& s, const char* v) { return SetLimit(s, Limit::kPreLoginFrameCap, v); }},
    {"--outbox-cap", true, [](SimSettings& s, const char* v) { return SetLimit(s, Limit::kOutboxCap, v); }},
    {"--send-stall", true, [](SimSettings& s, const char* v) { return SetLimit(s, Limit::kSendStall, v); }},
};

// Reads the command line into s; returns the exit code when the process ends here, else -1.
int ParseCommandLine(int argc, char** argv, SimSettings& s) {
  // Options take effect from left to right, which is why server options belong to the --quote-port
  // before them. Reading stops at the first refused option.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--version") {
      std::puts(kSimVersion);
      return 0;
    }
    const SimOption* o = std::find_if(std::begin(kOptions), std::end(kOptions),
                                      [&](const SimOption& k) { return arg == k.name; });
    // Known also means complete: an option that needs a value but is the last argument is treated
    // like an unknown one.
    const bool known = o != std::end(kOptions) && (!o->takesValue || i + 1 < argc);
    // The index moves on only for an option with a value. That next argument is taken whatever it
    // looks like, so "--seed --version" uses "--version" as the seed text.
    if (!known || !o->apply(s, o->takesValue ? argv[++i] : nullptr)) {
      Usage();
      // --help is not in the table, so it arrives here as an unknown option; only the exit code
      // separates it from a mistake.
      return arg == "--help" ? 0 : 2;
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  // The exchanges' clock, as the terminal keeps it: the fronts stamp orders, trades and transfers in it.
  setenv("TZ", "Asia/Shanghai", 1);
  // localtime_r is not required to read TZ itself, so the new zone is loaded here. It happens
  // before any server starts, while no server thread could be reading the environment.
  tzset();
  SimSettings settings;
  // -1 means carry on; 0 and 2 are exit codes.
  if (const int code = ParseCommandLine(argc, argv, settings); code >= 0) return code;
  // These names refer to the fields of settings, not to copies, so the changes made below land in
  // settings. They match by position, not by name: redirectorOptions is the field redirector.
  auto& [quoteFlags, gatewayPort, seed, historyDir, blocksDir, quote, service, marketMinute, withholdInit,
         gatewayOptions, quoteAccounts, ctpPort, ctpDropEvery, ctpOptions, ctpAccounts, ctpFaults, redirectPort,
         redirectorOptions, upgradePort, upgradeOptions] = settings;
  // The file-writing modes come before the --quote-port check because they need no server. With
  // both given, the history is written and the blocks are not.
  if (!historyDir.empty()) {
    const CSimMarket market(static_cast<uint32_t>(seed), service.tradingDate, service.dataTime);
    const int32_t d = service.tradingDate;
    // The yyyymmdd date is split into year, month and day and turned into a day number, so that
    // subtracting 30 crosses months correctly. 20260105 splits into 2026, 1 and 5, and the last
    // day written becomes 20251206.
    const int32_t lastDay = DayFromCivil(d / 10000, d / 100 % 100, d % 100) - 30;
    const CivilDate c = CivilFromDay(lastDay);
    const int files = WriteSimHistoryFiles(market, static_cast<uint32_t>(seed), historyDir,
                                           c.year * 10000 + c.month * 100 + c.mday);
    std::printf("shuohe-sim: %d day files in %s/data\n", files, historyDir.c_str());
    // Writing no file at all counts as failure.
    return files > 0 ? 0 : 1;
  }
  if (!blocksDir.empty()) {
    const CSimMarket market(static_cast<uint32_t>(seed), service.tradingDate, service.dataTime);
    const int files = WriteSimBlockFiles(market, blocksDir);
    std::printf("shuohe-sim: %d block files in %s/blk\n", files, blocksDir.c_str());
    const int varieties = WriteSimVarietyFile(market, blocksDir);
    std::printf("shuohe-sim: %d trading varieties in %s/FutVarityCli.dat\n", varieties, blocksDir.c_str());
    // Success does not depend on the counts, because files that already exist stay as they are and
    // a second run may have nothing to write.
    return 0;
  }
  // A quote server is mandatory: the trading servers and the stepping thread take their contracts
  // from the first quote service, and front() on an empty list would be undefined.
  if (quoteFlags.empty()) {
    Usage();
    return 2;
  }
  // All ports are checked before the first server is opened, so a bad later port is reported
  // without starting the earlier ones.
  for (const QuoteServerFlags& f : quoteFlags) {
    // The top is 65534, not 65535, because each server also uses the next port up for the UDP
    // speed test.
    if (f.port < 0 || f.port > 65534) {
      Usage();
      return 2;
    }
  }
  if (quoteAccounts.empty()) quoteAccounts.emplace_back("guest", "guest");
  std::vector<std::unique_ptr<QuoteServer>> quoteServers;
  for (const QuoteServerFlags& f : quoteFlags) {
    // Each server starts from a copy of the common options, so its own values do not leak into the
    // next one.
    QuoteServerOptions options = quote;
    options.port = static_cast<uint16_t>(f.port);
    options.capacity = f.capacity;
    options.reportedUsers = f.users;
    options.speedTestDelayMs = f.speedDelayMs;
    options.withholdSpeedTest = f.withholdUdp;
    auto server = std::make_unique<QuoteServer>(options);
    server->SetBlackHoleAfterLogin(f.blackHole);
    // Accounts are added before Start, so that a client connecting at once finds them. Each server
    // gets the full list.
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
  // tm_year counts from 1900 and tm_mon from 0: 126, 0 and 5 give 20260105.
  service.tradingDate = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
  service.dataTime = static_cast<int32_t>(now);
  if (marketMinute >= 0) {
    // The simulated clock starts at the asked minute of a day that may lie before today, so the
    // trading date and the data time are taken again from that start.
    const int64_t start = MarketClockStart(marketMinute, now);
    service.marketClock = true;
    // The offset is what to add to wall time to get market time. With now at 1000 and start at 400
    // it is -600, and both clocks then run at the same pace.
    service.marketClockOffset = start - now;
    service.tradingDate = TradingDateAt(start);
    service.dataTime = static_cast<int32_t>(start);
  }
  // Declared after quoteServers, so on any return the services are destroyed before the servers
  // they were built on.
  std::vector<std::unique_ptr<QuoteService>> quoteServices;
  for (size_t i = 0; i < quoteServers.size(); ++i) {
    quoteServices.push_back(std::make_unique<QuoteService>(*quoteServers[i], service));
    // Set before the timers start, so that timed work does not run with the other setting.
    quoteServices.back()->SetWithholdInitData(withholdInit);
    quoteServices.back()->StartTimers();
    if (i == 0)
      std::printf("shuohe-sim: seed %lu, quote server on 127.0.0.1:%u\n", seed, quoteServers[i]->Port());
    else
      std::printf("shuohe-sim: quote server on 127.0.0.1:%u\n", quoteServers[i]->Port());
  }
  // Output to a pipe or file is held back in a buffer. Flushing lets a program that started this
  // one read the port numbers while the servers run.
  std::fflush(stdout);
  // The trading peers trade every futures contract of the market, on its trading day.
  const std::vector<sim::GatewayQuote> live = sim::MarketQuotes(quoteServices.front()->Market());
  // Must come before the gateway and the front are constructed, as both are built from these
  // options. Later movements reach them through SetQuotes.
  gatewayOptions.quotes = ctpOptions.quotes = live;
  // The demo account without an auth code holds SHFE options (older and today's hands) and DCE ones.
  ctpOptions.options = sim::MarketOptionQuotes(quoteServices.front()->Market());
  // This changes the accounts the options start with. When --ctp-account is given, the list is
  // replaced further down and these positions go with it.
  for (sim::CtpAccount& a : ctpOptions.accounts) {
    if (a.userId != "100003") continue;
    a.positions.clear();
    // The flags limit the account to the first option contract of each of the two exchanges,
    // however many the market lists.
    bool shfe = false, dce = false;
    for (const sim::GatewayQuote& q : ctpOptions.options) {
      if (q.exchange == '0' && !shfe) a.positions.push_back({q.instrument, '2', 3, 2, q.bid});
      if (q.exchange == '1' && !dce) a.positions.push_back({q.instrument, '2', 4, 0, q.bid});
      // Updated after the tests above, so that the first contract of an exchange still finds its
      // flag false.
      shfe = shfe || q.exchange == '0';
      dce = dce || q.exchange == '1';
    }
  }
  gatewayOptions.tradingDay = ctpOptions.tradingDay = service.tradingDate;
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
    // Port() is printed instead of the requested number, which may have been 0 for a free port.
    std::printf("shuohe-sim: trading gateway on 127.0.0.1:%u\n", gateway->Port());
    std::fflush(stdout);
  }
  std::unique_ptr<sim::SimRedirector> redirector;
  if (redirectPort >= 0) {
    redirector = std::make_unique<sim::SimRedirector>(redirectorOptions);
    if (!redirector->Start(static_cast<uint16_t>(redirectPort))) {
      std::fprintf(stderr, "shuohe-sim: cannot listen on redirector port %d\n", redirectPort);
      return 1;
    }
    std::printf("shuohe-sim: address redirector on 127.0.0.1:%u\n", redirector->Port());
    std::fflush(stdout);
  }
  std::unique_ptr<sim::SimCtpFront> ctpFront;
  if (ctpPort >= 0) {
    if (ctpPort > 65535) {
      Usage();
      return 2;
    }
    // Accounts from the command line replace the built-in ones; they are not added to them.
    if (!ctpAccounts.empty()) ctpOptions.accounts = ctpAccounts;
    ctpFront = std::make_unique<sim::SimCtpFront>(ctpOptions);
    // Has to follow the assignment above, which copies the list; wiping first would give the front
    // passwords made of zeros.
    for (auto& a : ctpAccounts) std::fill(a.password.begin(), a.password.end(), '\0');
    // Set before Start, so that the first client already meets the faults.
    ctpFront->Faults().dropOnInsert = ctpFaults[0];
    ctpFront->Faults().withhold = ctpFaults[1];
    ctpFront->Faults().duplicate = ctpFaults[2];
    ctpFront->Faults().reorder = ctpFaults[3];
    ctpFront->Faults().withholdTransferPush = ctpFaults[4];
    if (!ctpFront->Start(static_cast<uint16_t>(ctpPort))) {
      std::fprintf(stderr, "shuohe-sim: cannot listen on ctp port %d\n", ctpPort);
      return 1;
    }
    std::printf("shuohe-sim: ctp front on 127.0.0.1:%u\n", ctpFront->Port());
    std::fflush(stdout);
    std::signal(SIGUSR2, OnCtpDropSignal);
    // The default action of SIGALRM ends the process, so its handler is in place before the first
    // alarm is set.
    std::signal(SIGALRM, OnCtpDropSignal);
    // An alarm fires once; the main loop sets the next one after each drop.
    if (ctpDropEvery > 0) ::alarm(static_cast<unsigned>(ctpDropEvery));
  }
  std::unique_ptr<sim::SimUpgradeServer> upgradeServer;
  if (upgradePort >= 0) {
    upgradeServer = std::make_unique<sim::SimUpgradeServer>(upgradeOptions);
    if (!upgradeServer->Start(static_cast<uint16_t>(upgradePort))) {
      std::fprintf(stderr, "shuohe-sim: cannot listen on upgrade port %d\n", upgradePort);
      return 1;
    }
    std::printf("shuohe-sim: upgrade server on 127.0.0.1:%u key %s\n", upgradeServer->Port(), sim::UpgradeTestKeyHex().c_str());
    std::fflush(stdout);
  }
  // Installed once the requested servers are up. Until then these signals keep their default
  // action, so an interrupt during startup simply ends the process.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGUSR1, OnNoticeSignal);
  // Each second the books meet the market as it moved: working orders fill when it reaches them.
  std::atomic<bool> stepping{true};
  std::thread steps([&] {
    while (stepping) {
      // One second is slept in ten pieces of 100 ms, so that shutdown waits for about one piece
      // and not for the whole second.
      for (int i = 0; i < 10 && stepping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // With neither trading server there is nothing to feed, and the thread just idles until
      // stepping turns false, which the outer loop then sees.
      if (!stepping || (!gateway && !ctpFront)) continue;
      // The quotes are read once per step and given to both servers, so their books are matched
      // against the same prices.
      const std::vector<sim::GatewayQuote> now = sim::MarketQuotes(quoteServices.front()->Market());
      if (gateway) gateway->SetQuotes(now);
      if (ctpFront) ctpFront->SetQuotes(now);
    }
  });
  while (!g_stop) {
    ::pause();
    if (g_noticeWanted) {
      // Cleared before the work, so that a signal arriving while the notice goes out is kept for
      // another round.
      g_noticeWanted = 0;
      int sent = 0;
      for (auto& q : quoteServices) sent += q->SendNotice(kOperatorNotice);
      std::printf("shuohe-sim: notice sent to %d clients\n", sent);
      std::fflush(stdout);
    }
    if (g_ctpDropWanted) {
      g_ctpDropWanted = 0;
      if (ctpFront) ctpFront->DropClients();
      // Runs after a SIGUSR2 drop too. A new alarm replaces the pending one, so a manual drop
      // restarts the interval.
      if (ctpDropEvery > 0) ::alarm(static_cast<unsigned>(ctpDropEvery));
    }
  }
  // The thread uses the gateway, the front and the first quote service, so it is ended and joined
  // before any of them is stopped.
  stepping = false;
  steps.join();
  if (ctpFront) ctpFront->Stop();
  if (redirector) redirector->Stop();
  // The services' timers end before the quote servers stop, so that no timed work is started on a
  // server that is already down.
  for (auto& q : quoteServices) q->StopTimers();
  if (gateway) gateway->Stop();
  for (auto& q : quoteServers) q->Stop();
  return 0;
}
