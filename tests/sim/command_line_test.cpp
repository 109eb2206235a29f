/*
 * Runs the built simulator once for each row of a table and compares its exit code with the row's.
 * The shell splits each argument string, so a row is written as it would be typed. Each row must
 * make the program end by itself, because std::system waits for it and sets no time limit.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

// The exit code of the program run with the arguments, its output thrown away.
int ExitCode(const std::string& args) {
  // The shell turns the '' of the --state-dir row into an empty argument. Standard output is
  // redirected first, so 2>&1 sends errors to the same place.
  const std::string command = SHUOHE_BINARY_DIR "/sim/shuohe-sim " + args + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  // A status without an exit code becomes -1, which no row expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Command lines the program ends on before it listens anywhere.
TEST(SimCommandLine, RefusedAndFinishedCommandLines) {
  const struct {
    const char* args;
    int code;
  } cases[] = {
      {"--version", 0},
      {"--help", 0},
      {"--quote-port 0 --version", 0},
      {"", 2},
      {"--no-such-option", 2},
      {"--quote-port", 2},
      {"--capacity 3 --quote-port 0", 2},
      {"--withhold-udp --quote-port 0", 2},
      {"--quote-port 0 --users -1", 2},
      {"--quote-port 0 --speed-delay 3000000000", 2},
      {"--quote-port 0 --quote-account guest", 2},
      {"--quote-port 0 --quote-account :guest", 2},
      {"--quote-port 0 --ctp-account 9999:100001", 2},
      {"--quote-port 0 --login-timeout 0", 2},
      {"--quote-port 0 --send-stall", 2},
      {"--quote-port 0 --rank-fault late", 2},
      {"--quote-port 0 --rank-fault", 2},
      {"--quote-port 65535", 2},
      {"--gateway-port 0", 2},
      {"--quote-port 0 --gw-exchange-state 5:8", 2},
      {"--quote-port 0 --gw-exchange-state 1", 2},
      {"--quote-port 0 --gw-exchange-state 1:8x", 2},
      {"--quote-port 0 --gw-exchange-state 1:256", 2},
      {"--quote-port 0 --state-dir ''", 2},
      {"--quote-port 0 --gw-report-first --gw-drop-on-insert --gw-withhold --gw-duplicate --version", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ExitCode(c.args), c.code) << c.args;
}
