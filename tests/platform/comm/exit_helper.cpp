// Connects twice to the quote server of the profile given, asks for answers, drops one connection
// and returns from main while the other still receives and the dropped one's thread ends, without
// RvCloseAll: the process must still end cleanly.
#include "platform/comm/comm.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"

namespace {

class LoginWatcher : public CWnd {
 public:
  int loggedIn = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == UM_COMM_EVENT && wParam == 0 && reinterpret_cast<const ST_CommEvent*>(lParam)->nKind == COMM_LOGGED_IN) {
      ++loggedIn;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

// exit_helper PROFILE USER PASSWORD
int main(int argc, char** argv) {
  if (argc != 4 || !RvDllInit(argv[1])) return 2;
  EnsureApplication();
  LoginWatcher watcher;
  if (!watcher.CreateMessageOnly()) return 3;
  int32_t handles[2] = {};
  for (int32_t& handle : handles) {
    ST_RvConnect block{"行情主站", "TCP/IP", argv[2], argv[3], 11, watcher.GetSafeHwnd(), &handle, 421};
    if (RvConnect(&block) == 0) return 4;
  }
  if (!PumpMessagesUntil([&] { return watcher.loggedIn == 2; }, 10000)) return 5;
  const unsigned char request[12] = {0x01, 0x02};
  for (int32_t handle : handles) {
    if (RvSendData(handle, request, sizeof request) != sizeof request) return 6;
  }
  RvDisconnect(handles[0]);
  return 0;
}
