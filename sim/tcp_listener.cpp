/*
 * Accepts loopback connections on one thread and hands each descriptor to a callback;
 * ClientThreads beside it holds a thread per client. Stop sets m_stopping, wakes both the pause
 * and the blocked accept, and joins before it closes the socket. A server that uses both stops the
 * listener first, since a callback still running could add a client thread.
 */
#include "sim/tcp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "sim/client_limits.h"

namespace sim {

int ListenLoopback(uint16_t port, uint16_t* bound, int flags) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
  if (fd < 0) return -1;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The address is read back after the bind, because with port 0 the system picks the port.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  *bound = ntohs(addr.sin_port);
  return fd;
}

bool TcpListener::Start(uint16_t port, OnAccept onAccept, std::string name, int acceptPauseMs) {
  if (m_listen >= 0) return false;
  m_listen = ListenLoopback(port, &m_port);
  if (m_listen < 0) return false;
  m_onAccept = std::move(onAccept);
  m_name = std::move(name);
  m_acceptPauseMs = acceptPauseMs;
  m_stopping = false;
  m_thread = std::thread([this] { AcceptLoop(); });
  return true;
}

// Must not be called from the callback: that runs on the thread joined here.
bool TcpListener::Stop() {
  if (m_listen < 0) return false;
  {
    // Set under the pause mutex, so the accept loop cannot test the flag, miss the notify and then
    // sleep its full pause.
    std::lock_guard lock(m_pauseMutex);
    m_stopping = true;
  }
  m_pauseWake.notify_all();
  // Wakes the blocked accept.
  ::shutdown(m_listen, SHUT_RDWR);
  // Joined before the close, so the descriptor number cannot be reused while the loop still
  // accepts on it.
  if (m_thread.joinable()) m_thread.join();
  ::close(m_listen);
  m_listen = -1;
  return true;
}

void TcpListener::AcceptLoop() {
  AcceptBackoff backoff(m_name.c_str(), m_acceptPauseMs);
  while (!m_stopping) {
    const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (m_stopping) return;
      // The pending connection stays queued, so a retry at once would fail the same way.
      if (const int pause = backoff.OnError(errno)) {
        std::unique_lock lock(m_pauseMutex);
        m_pauseWake.wait_for(lock, std::chrono::milliseconds(pause), [this] { return m_stopping.load(); });
      }
      continue;
    }
    backoff.OnAccepted();
    m_onAccept(fd);
  }
}

void ClientThreads::Start(std::function<void()> serve) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(m_mutex);
  for (auto it = m_workers.begin(); it != m_workers.end();) {
    if (it->done->load()) {
      // The flag is the thread's last act, so this join hardly waits.
      it->thread.join();
      it = m_workers.erase(it);
    } else {
      ++it;
    }
  }
  m_workers.push_back({std::thread([serve = std::move(serve), done] {
                         serve();
                         *done = true;
                       }),
                       done});
}

void ClientThreads::JoinAll() {
  std::vector<Worker> workers;
  {
    std::lock_guard lock(m_mutex);
    // Taken out under the lock but joined outside it, so Held and Start are not blocked by a slow
    // client.
    workers.swap(m_workers);
  }
  for (Worker& w : workers) w.thread.join();
}

size_t ClientThreads::Held() {
  std::lock_guard lock(m_mutex);
  return m_workers.size();
}

}  // namespace sim
