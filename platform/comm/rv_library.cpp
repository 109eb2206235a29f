#include "platform/comm/comm.h"

#include "platform/comm/connection_p.h"
#include "platform/comm/server_list.h"
#include "platform/comm/server_list_dlg.h"
#include "platform/comm/wire.h"
#include "platform/ui/message.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

const UINT UM_COMM_EVENT = RegisterWindowMessage("ZA Dovuvov");

namespace {

// How long closing, or the end of the process, waits for the I/O threads. A thread ends within
// moments of its stop unless a name lookup holds it.
constexpr auto kStopWait = std::chrono::seconds(5);

struct Library {
  std::mutex mutex;
  std::condition_variable threadsDone;
  std::string profileFile;
  std::map<int32_t, std::shared_ptr<CommConnection>> connections;
  int liveThreads = 0;
  int32_t nextHandle = 1;
  int32_t loginMs = kCommDefaultLoginMs;
  int32_t aliveAnswerMs = kCommDefaultAliveAnswerMs;
  int32_t connectMs = kCommDefaultConnectMs;

  // Ends every connection without further events and waits for their threads, at most kStopWait.
  void StopAll() {
    std::unique_lock<std::mutex> lock(mutex);
    for (auto& [handle, conn] : connections) conn->Stop(true);
    threadsDone.wait_for(lock, kStopWait, [this] { return liveThreads == 0; });
  }
};

// The process may end without RvCloseAll: the holder's destructor then stops the threads before
// the statics they use go. Each thread holds the library too, so one that outlives the wait still
// touches live memory only.
struct LibraryHolder {
  // The window registry is touched first, so it is built before this holder and outlives it: the
  // threads look windows up until the holder has stopped them.
  LibraryHolder() { IsWindow(1); }
  ~LibraryHolder() { library->StopAll(); }
  std::shared_ptr<Library> library = std::make_shared<Library>();
};

// Built at the first call, after the statics of the layers below, so it is destroyed before them.
const std::shared_ptr<Library>& Lib() {
  static LibraryHolder holder;
  return holder.library;
}

std::shared_ptr<CommConnection> Find(int32_t handle) {
  Library& lib = *Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  auto it = lib.connections.find(handle);
  return it == lib.connections.end() ? nullptr : it->second;
}

}  // namespace

BOOL RvDllInit(LPCSTR profileFile) {
  if (profileFile == nullptr || *profileFile == '\0' || UM_COMM_EVENT == 0) return FALSE;
  Library& lib = *Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.profileFile = profileFile;
  return TRUE;
}

int32_t RvConnect(const ST_RvConnect* connect) {
  if (connect == nullptr || connect->pszSection == nullptr || connect->pHandle == nullptr || !IsWindow(connect->hWnd)) {
    return 0;
  }
  std::shared_ptr<Library> lib = Lib();
  CommConnection::Params params;
  std::string profile;
  {
    std::lock_guard<std::mutex> lock(lib->mutex);
    profile = lib->profileFile;
    params.loginMs = lib->loginMs;
    params.aliveAnswerMs = lib->aliveAnswerMs;
    params.connectMs = lib->connectMs;
  }
  if (profile.empty() || !ReadCurrentServer(profile, connect->pszSection, params.server)) return 0;
  params.user = connect->pszUser ? connect->pszUser : "";
  params.password = connect->pszPassword ? connect->pszPassword : "";
  if (params.user.empty() || params.user.size() > kScramMaxUser) return 0;
  params.hWnd = connect->hWnd;
  params.clientVersion = connect->nClientVersion;

  std::shared_ptr<CommConnection> conn;
  {
    std::lock_guard<std::mutex> lock(lib->mutex);
    if (lib->nextHandle <= 0) lib->nextHandle = 1;
    params.handle = lib->nextHandle++;
    conn = std::make_shared<CommConnection>(std::move(params));
    lib->connections[conn->Handle()] = conn;
    ++lib->liveThreads;
  }
  int32_t handle = conn->Handle();
  *connect->pHandle = handle;
  std::thread([lib, conn]() mutable {
    conn->Run([&] {
      std::lock_guard<std::mutex> lock(lib->mutex);
      lib->connections.erase(conn->Handle());
    });
    // The thread counts as live until its connection is gone, so RvCloseAll returns only once no
    // thread of this library still touches anything of it.
    conn.reset();
    std::lock_guard<std::mutex> lock(lib->mutex);
    --lib->liveThreads;
    lib->threadsDone.notify_all();
  }).detach();
  return handle;
}

int32_t RvSendData(int32_t handle, const void* data, int32_t len) {
  if (data == nullptr || len < static_cast<int32_t>(wire::kReqHeadSize) ||
      static_cast<uint32_t>(len) >= wire::kMaxFrameBody) {
    return 0;
  }
  std::shared_ptr<CommConnection> conn = Find(handle);
  if (!conn || !conn->QueueFrame(wire::EncodeFrame(wire::kPacket, data, static_cast<size_t>(len)), true)) return 0;
  return len;
}

void RvSendAliveSign() {
  std::map<int32_t, std::shared_ptr<CommConnection>> all;
  {
    Library& lib = *Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    all = lib.connections;
  }
  for (auto& [handle, conn] : all) conn->QueueKeepAlive();
}

void RvDisconnect(int32_t handle) {
  if (std::shared_ptr<CommConnection> conn = Find(handle)) conn->Stop(false);
}

void RvCloseAll(HWND hWnd) {
  Lib()->StopAll();
  auto* ev = new ST_CommEvent{};
  ev->nKind = COMM_CLOSE;
  PostMessage(hWnd, UM_COMM_EVENT, 0, reinterpret_cast<LPARAM>(ev), DeleteLParam<ST_CommEvent>);
}

BOOL RvSetCommOptions(LPCSTR section, HWND parent) {
  std::string profile;
  {
    std::shared_ptr<Library> lib = Lib();
    std::lock_guard<std::mutex> lock(lib->mutex);
    profile = lib->profileFile;
  }
  if (profile.empty() || section == nullptr || *section == '\0') return FALSE;
  CServerListDlg dlg(profile, section, CWnd::FromHandle(parent));
  return dlg.DoModal() == IDOK && dlg.m_bChanged ? TRUE : FALSE;
}

void RvSetDeadlines(int32_t loginMs, int32_t aliveAnswerMs, int32_t connectMs) {
  Library& lib = *Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.loginMs = loginMs > 0 ? loginMs : kCommDefaultLoginMs;
  lib.aliveAnswerMs = aliveAnswerMs > 0 ? aliveAnswerMs : kCommDefaultAliveAnswerMs;
  lib.connectMs = connectMs > 0 ? connectMs : kCommDefaultConnectMs;
}

int64_t RvQueuedBytes() { return g_commQueuedBytes.load(); }
