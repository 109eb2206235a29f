#include "platform/comm/comm.h"

#include "platform/comm/connection_p.h"
#include "platform/comm/server_list.h"
#include "platform/comm/server_list_dlg.h"
#include "platform/comm/wire.h"
#include "platform/ui/message.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

const UINT UM_COMM_EVENT = RegisterWindowMessage("ZA Dovuvov");

namespace {

std::mutex g_mutex;
std::condition_variable g_threadsDone;
std::string g_profileFile;
std::map<int32_t, std::shared_ptr<CommConnection>> g_connections;
int g_liveThreads = 0;
int32_t g_nextHandle = 1;

std::shared_ptr<CommConnection> Find(int32_t handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_connections.find(handle);
  return it == g_connections.end() ? nullptr : it->second;
}

}  // namespace

BOOL RvDllInit(LPCSTR profileFile) {
  if (profileFile == nullptr || *profileFile == '\0' || UM_COMM_EVENT == 0) return FALSE;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_profileFile = profileFile;
  return TRUE;
}

int32_t RvConnect(const ST_RvConnect* connect) {
  if (connect == nullptr || connect->pszSection == nullptr || connect->pHandle == nullptr || !IsWindow(connect->hWnd)) {
    return 0;
  }
  std::string profile;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    profile = g_profileFile;
  }
  CommConnection::Params params;
  if (profile.empty() || !ReadCurrentServer(profile, connect->pszSection, params.server)) return 0;
  params.user = connect->pszUser ? connect->pszUser : "";
  params.password = connect->pszPassword ? connect->pszPassword : "";
  if (params.user.empty() || params.user.size() > kScramMaxUser) return 0;
  params.hWnd = connect->hWnd;
  params.clientVersion = connect->nClientVersion;

  std::shared_ptr<CommConnection> conn;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_nextHandle <= 0) g_nextHandle = 1;
    params.handle = g_nextHandle++;
    conn = std::make_shared<CommConnection>(std::move(params));
    g_connections[conn->Handle()] = conn;
    ++g_liveThreads;
  }
  int32_t handle = conn->Handle();
  *connect->pHandle = handle;
  std::thread([conn]() mutable {
    conn->Run([&conn] {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_connections.erase(conn->Handle());
    });
    // The thread counts as live until its connection is gone, so RvCloseAll returns only once no
    // thread of this library still touches anything of it.
    conn.reset();
    std::lock_guard<std::mutex> lock(g_mutex);
    --g_liveThreads;
    g_threadsDone.notify_all();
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
    std::lock_guard<std::mutex> lock(g_mutex);
    all = g_connections;
  }
  for (auto& [handle, conn] : all) conn->QueueFrame(wire::EncodeFrame(wire::kKeepAlive, nullptr, 0), true);
}

void RvDisconnect(int32_t handle) {
  if (std::shared_ptr<CommConnection> conn = Find(handle)) conn->Stop(false);
}

void RvCloseAll(HWND hWnd) {
  std::unique_lock<std::mutex> lock(g_mutex);
  for (auto& [handle, conn] : g_connections) conn->Stop(true);
  g_threadsDone.wait(lock, [] { return g_liveThreads == 0; });
  lock.unlock();
  auto* ev = new ST_CommEvent{};
  ev->nKind = COMM_CLOSE;
  PostMessage(hWnd, UM_COMM_EVENT, 0, reinterpret_cast<LPARAM>(ev), DeleteLParam<ST_CommEvent>);
}

BOOL RvSetCommOptions(LPCSTR section, HWND parent) {
  std::string profile;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    profile = g_profileFile;
  }
  if (profile.empty() || section == nullptr || *section == '\0') return FALSE;
  CServerListDlg dlg(profile, section, CWnd::FromHandle(parent));
  return dlg.DoModal() == IDOK && dlg.m_bChanged ? TRUE : FALSE;
}
