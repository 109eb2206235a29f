#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "sim/gateway_server.h"

int main(int argc, char** argv) {
  int gatewayPort = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gateway-port") == 0 && i + 1 < argc) gatewayPort = std::atoi(argv[++i]);
  }

  std::unique_ptr<sim::SimGateway> gateway;
  if (gatewayPort > 0 && gatewayPort < 65536) {
    gateway = std::make_unique<sim::SimGateway>();
    if (!gateway->Start(static_cast<uint16_t>(gatewayPort))) {
      std::fprintf(stderr, "shuohe-sim: cannot listen on gateway port %d\n", gatewayPort);
      return 1;
    }
    std::printf("shuohe-sim: trading gateway on 127.0.0.1:%u\n", gateway->Port());
  }

  if (!gateway) {
    std::puts("shuohe-sim: no peer is built yet.");
    return 0;
  }
  std::fflush(stdout);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  int sig = 0;
  sigwait(&stop, &sig);
  return 0;
}
