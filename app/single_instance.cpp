#include "app/single_instance.h"

#include <unistd.h>

#include <cerrno>

#include <QApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

#include "platform/afx/atomic_file.h"

namespace {

constexpr int kConnectTimeoutMs = 1000;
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

}  // namespace

struct CSingleInstance::Impl {
  std::string folder;
  std::string serverName;
  std::string folderError;
  std::unique_ptr<QLockFile> lock;
  std::unique_ptr<QLocalServer> server;
};

CSingleInstance::CSingleInstance(const std::string& folder) : m_impl(std::make_unique<Impl>()) {
  m_impl->folder = folder;
  QByteArray key = QByteArray::fromStdString(folder) + ':' + QByteArray::number(static_cast<qulonglong>(getuid()));
  m_impl->serverName =
      "shuohe-" + QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16).toStdString();
}

CSingleInstance::~CSingleInstance() {
  if (m_impl->server) m_impl->server->close();
}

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
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(m_impl->serverName));
    if (socket.waitForConnected(kConnectTimeoutMs)) {
      socket.write(kRaiseRequest);
      socket.waitForBytesWritten(kConnectTimeoutMs);
      socket.disconnectFromServer();
    }
    return Result::kRunning;
  }
  m_impl->lock = std::move(lock);
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  QString name = QString::fromStdString(m_impl->serverName);
  // We hold the lock, so a socket file of that name is left over from a crash.
  QLocalServer::removeServer(name);
  if (server->listen(name)) {
    QLocalServer* s = server.get();
    QObject::connect(s, &QLocalServer::newConnection, s, [s] {
      while (QLocalSocket* c = s->nextPendingConnection()) {
        QObject::connect(c, &QLocalSocket::readyRead, c, [c] {
          if (c->readAll().startsWith("raise")) RaiseWindows();
          c->disconnectFromServer();
        });
        QObject::connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
      }
    });
    m_impl->server = std::move(server);
  }
  return Result::kAcquired;
}
