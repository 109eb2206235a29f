#include "app/single_instance.h"

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "platform/afx/atomic_file.h"

namespace {

constexpr int kConnectTimeoutMs = 1000;
// A caller that has not asked within this time is dropped; at most this many wait at once.
constexpr int kRequestWaitMs = 1000;
constexpr int kMaxWaitingCallers = 8;
const char kRaiseRequest[] = "raise\n";
const char kLockName[] = ".shuohe.lock";

// The frame window (and whatever else is top-level and shown) back on the screen, in front.
void RaiseWindows() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isHidden() && !w->isMinimized()) continue;
    if (w->isMinimized()) w->showNormal();
    w->raise();
    w->activateWindow();
  }
}

// The local socket's file: the one a QLocalServer of that name listens on, so terminals of every
// version find each other.
bool SocketAddress(const std::string& name, sockaddr_un* address) {
  const QByteArray path = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + QString::fromStdString(name));
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (static_cast<size_t>(path.size()) >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.constData(), static_cast<size_t>(path.size()));
  return true;
}

// Asks the terminal listening on name to come to the front; gives up after the deadline.
void AskToRaise(const std::string& name) {
  sockaddr_un address;
  if (!SocketAddress(name, &address)) return;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const bool started = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
                       errno == EINPROGRESS || errno == EAGAIN;
  pollfd writable = {fd, POLLOUT, 0};
  if (started && ::poll(&writable, 1, kConnectTimeoutMs) > 0 && (writable.revents & POLLOUT) != 0)
    (void)!::send(fd, kRaiseRequest, sizeof kRaiseRequest - 1, MSG_NOSIGNAL);
  ::close(fd);
}

// Listens on name for the requests of later starts. The socket is made in a folder only the user
// can enter and given the user's access alone before it takes its name, so no one else can ask.
int ListenOn(const sockaddr_un& address) {
  std::string folder = QFile::encodeName(QDir::tempPath()).toStdString() + "/shuohe-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return -1;
  const std::string madePath = folder + "/s";
  sockaddr_un made = {};
  made.sun_family = AF_UNIX;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  bool ok = fd >= 0 && madePath.size() < sizeof made.sun_path;
  if (ok) {
    std::memcpy(made.sun_path, madePath.data(), madePath.size());
    ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&made), sizeof made) == 0 &&
         ::chmod(madePath.c_str(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, kMaxWaitingCallers) == 0 &&
         std::rename(madePath.c_str(), address.sun_path) == 0;
  }
  ::unlink(madePath.c_str());
  ::rmdir(folder.c_str());
  if (!ok && fd >= 0) ::close(fd);
  return ok ? fd : -1;
}

// One caller's request: read once when it arrives, or dropped at the deadline.
void TakeRequest(int fd, QObject* owner) {
  auto* notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, owner);
  QPointer<QSocketNotifier> alive(notifier);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, fd] {
    char request[sizeof kRaiseRequest] = {};
    const ssize_t n = ::recv(fd, request, sizeof request - 1, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n > 0 && std::strncmp(request, "raise", 5) == 0) RaiseWindows();
    notifier->deleteLater();
  });
  QObject::connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
  QTimer::singleShot(kRequestWaitMs, owner, [alive] {
    if (alive) alive->deleteLater();
  });
}

}  // namespace

// The listening socket of the running terminal and the callers it is hearing.
class CSingleInstance::Listener {
 public:
  Listener(int fd, std::string path) : m_fd(fd), m_path(std::move(path)), m_notifier(fd, QSocketNotifier::Read) {
    QObject::connect(&m_notifier, &QSocketNotifier::activated, &m_callers, [this] { Accept(); });
  }
  ~Listener() {
    m_notifier.setEnabled(false);
    ::close(m_fd);
    ::unlink(m_path.c_str());
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

 private:
  void Accept() {
    for (int fd; (fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
      if (m_callers.findChildren<QSocketNotifier*>().size() >= kMaxWaitingCallers) {
        ::close(fd);
        continue;
      }
      TakeRequest(fd, &m_callers);
    }
  }

  int m_fd;
  std::string m_path;
  QObject m_callers;
  QSocketNotifier m_notifier;
};

struct CSingleInstance::Impl {
  std::string folder;
  std::string serverName;
  std::string folderError;
  std::unique_ptr<QLockFile> lock;
  std::unique_ptr<Listener> server;
};

CSingleInstance::CSingleInstance(const std::string& folder) : m_impl(std::make_unique<Impl>()) {
  m_impl->folder = folder;
  QByteArray key = QByteArray::fromStdString(folder) + ':' + QByteArray::number(static_cast<qulonglong>(getuid()));
  m_impl->serverName =
      "shuohe-" + QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16).toStdString();
}

CSingleInstance::~CSingleInstance() = default;

const std::string& CSingleInstance::ServerName() const { return m_impl->serverName; }

const std::string& CSingleInstance::FolderError() const { return m_impl->folderError; }

CSingleInstance::Result CSingleInstance::Acquire() {
  auto lock = std::make_unique<QLockFile>(QString::fromLocal8Bit((m_impl->folder + kLockName).c_str()));
  // Only a lock whose process has died is stale, however old it is.
  lock->setStaleLockTime(0);
  errno = 0;
  if (!lock->tryLock(0)) {
    const std::string refused = "无法在工作目录 " + m_impl->folder + " 建立锁文件: ";
    if (lock->error() != QLockFile::LockFailedError) {
      // QLockFile keeps no errno; the folder's own state says why it refused the file.
      int err = errno != 0 ? errno : EIO;
      if (::access(m_impl->folder.c_str(), W_OK) != 0) err = errno;
      m_impl->folderError = refused + WriteFailureReason(err);
      return Result::kFolderFailed;
    }
    // Only a lock file that names its holder is another terminal's.
    qint64 pid = 0;
    QString host, app;
    if (!lock->getLockInfo(&pid, &host, &app)) {
      m_impl->folderError = refused + "已有一个无法读取的 " + kLockName;
      return Result::kFolderFailed;
    }
    AskToRaise(m_impl->serverName);
    return Result::kRunning;
  }
  m_impl->lock = std::move(lock);
  // We hold the lock, so a socket file of that name is left over from a crash.
  sockaddr_un address;
  if (SocketAddress(m_impl->serverName, &address)) {
    ::unlink(address.sun_path);
    const int fd = ListenOn(address);
    if (fd >= 0) m_impl->server = std::make_unique<Listener>(fd, address.sun_path);
  }
  return Result::kAcquired;
}
