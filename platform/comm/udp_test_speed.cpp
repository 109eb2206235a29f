/*
 * Measures answer times over one non-blocking UDP socket. SendTo stamps each datagram by server
 * index and pass in a map, and a Qt socket notifier reads the answers, looks up the stamp and
 * updates the running mean in the caller's result array. The map is shared between sending threads
 * and the reader, so a mutex guards it. After each update the notify window gets a message.
 */
#include "platform/comm/udp_test_speed.h"

#include "platform/afx/bytes.h"
#include "platform/ui/message.h"
#include "platform/ui/wnd.h"

#include <QSocketNotifier>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

// Answer datagram: the 64 bytes sent, with int32 capacity at offset 14 and int32 users at 18.
namespace {

// Byte positions inside the datagram. The index, pass and time are put there by whoever fills the
// buffer given to SendTo, and must come back unchanged in the answer.
constexpr size_t kIndexOffset = 4;
constexpr size_t kPassOffset = 8;
constexpr size_t kTimeOffset = 10;
constexpr size_t kCapacityOffset = 14;
constexpr size_t kUsersOffset = 18;

using Clock = std::chrono::steady_clock;

}  // namespace

struct CSpeedTestSocket::Impl {
  int fd = -1;
  std::mutex mutex;
  // Send times by (server index, pass), stamped here so the answer time does not depend on the
  // sender's clock.
  std::map<std::pair<int32_t, int16_t>, Clock::time_point> sent;
};

CSpeedTestSocket::CSpeedTestSocket() : impl_(std::make_unique<Impl>()) {
  // The socket must not block, because the reader loops on recv until it fails for lack of data.
  impl_->fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

CSpeedTestSocket::~CSpeedTestSocket() {
  if (impl_->fd >= 0) ::close(impl_->fd);
}

// Refuses any length but the fixed datagram size, since the index and pass are read out of the
// buffer. The port is used exactly as passed.
int CSpeedTestSocket::SendTo(const void* buf, int len, UINT port, LPCSTR host, int flags) {
  if (impl_->fd < 0 || buf == nullptr || len != static_cast<int>(kSpeedTestDatagramSize) || host == nullptr ||
      port == 0 || port > 65535) {
    return -1;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  // Name lookup can take long, so it runs before the lock is taken and does not hold up the
  // reader.
  if (::getaddrinfo(host, std::to_string(port).c_str(), &hints, &list) != 0 || list == nullptr) return -1;
  const auto* d = static_cast<const uint8_t*>(buf);
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // The stamp is stored before the send, so even an immediate answer finds it. Sending the same
    // index and pass again replaces the older stamp.
    impl_->sent[{LoadLE<int32_t>(d + kIndexOffset), LoadLE<int16_t>(d + kPassOffset)}] = Clock::now();
  }
  // The first IPv4 address found is used.
  ssize_t n = ::sendto(impl_->fd, buf, static_cast<size_t>(len), flags | MSG_NOSIGNAL, list->ai_addr, list->ai_addrlen);
  ::freeaddrinfo(list);
  return n < 0 ? -1 : static_cast<int>(n);
}

// The state behind the notifier's callback. ppResults points at the owner's pointer, so a
// reallocated array is picked up at the next answer.
struct CUdpTestSpeed::Reader {
  ST_TestSpeedResult** ppResults;
  int count;
  HWND notify;
  std::unique_ptr<QSocketNotifier> notifier;
};

CUdpTestSpeed::CUdpTestSpeed(ST_TestSpeedResult** ppResults, int nCount, CWnd* pNotify)
    : reader_(std::make_unique<Reader>()) {
  reader_->ppResults = ppResults;
  reader_->count = nCount < 0 ? 0 : nCount;
  reader_->notify = pNotify ? pNotify->GetSafeHwnd() : 0;
  int fd = m_socket.impl_->fd;
  // Without a socket no notifier is made, and the results are never filled.
  if (fd < 0) return;
  reader_->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  Reader* r = reader_.get();
  CSpeedTestSocket::Impl* s = m_socket.impl_.get();
  // The callback keeps raw pointers to the reader and the socket state. Members are destroyed in
  // reverse order, so reader_ and its notifier go before m_socket closes the descriptor.
  QObject::connect(r->notifier.get(), &QSocketNotifier::activated, [r, s, fd] {
    // The one spare byte exposes oversized datagrams: a longer one reads as 65 bytes instead of
    // being cut to a valid-looking 64.
    uint8_t d[kSpeedTestDatagramSize + 1];
    ssize_t n;
    while ((n = ::recv(fd, d, sizeof d, 0)) >= 0) {
      // An answer is exactly one datagram of ours: the time and its complement must agree.
      if (n != static_cast<ssize_t>(kSpeedTestDatagramSize) ||
          LoadLE<uint32_t>(d) != ~LoadLE<uint32_t>(d + kTimeOffset)) {
        continue;
      }
      int32_t index = LoadLE<int32_t>(d + kIndexOffset);
      int16_t pass = LoadLE<int16_t>(d + kPassOffset);
      Clock::time_point at;
      {
        std::lock_guard<std::mutex> lock(s->mutex);
        auto it = s->sent.find({index, pass});
        // The stamp is taken out with the first answer, so a duplicate or an unknown pair is
        // dropped and each send counts at most once.
        if (it == s->sent.end()) continue;
        at = it->second;
        s->sent.erase(it);
      }
      if (r->ppResults == nullptr || *r->ppResults == nullptr || index < 0 || index >= r->count) continue;
      ST_TestSpeedResult& res = (*r->ppResults)[index];
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - at).count();
      // The reply count stops at 32767 instead of overflowing; later answers are then weighted by
      // 1/32767.
      int16_t k = res.nReplies < INT16_MAX ? static_cast<int16_t>(res.nReplies + 1) : res.nReplies;
      // Running mean without a stored sum: a mean of 10 ms after one reply and a new time of 20 ms
      // give 10 + (20 - 10) / 2 = 15. The first reply overwrites whatever the field held.
      res.dMeanMs = res.nReplies <= 0 ? ms : res.dMeanMs + (ms - res.dMeanMs) / k;
      res.nReplies = k;
      res.nCapacity = LoadLE<int32_t>(d + kCapacityOffset);
      res.nUsers = LoadLE<int32_t>(d + kUsersOffset);
      ::SendMessage(r->notify, UM_SPEEDTEST_RESULT, 0, 0);
    }
  });
}

// Defined here because unique_ptr needs the complete Reader type to delete it.
CUdpTestSpeed::~CUdpTestSpeed() = default;

// No lock guards the count, so call this on the thread that reads the answers, together with the
// change of the array.
void CUdpTestSpeed::SetServerCount(int nCount) { reader_->count = nCount < 0 ? 0 : nCount; }
