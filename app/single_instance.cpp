#include "app/single_instance.h"

#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

namespace {

constexpr int kConnectTimeoutMs = 1000;
const char kRaiseRequest[] = "raise\n";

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

bool CSingleInstance::Acquire() {
  auto lock = std::make_unique<QLockFile>(QString::fromLocal8Bit(m_impl->folder.c_str()) + ".shuohe.lock");
  // Only a lock whose process has died is stale, however old it is.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(m_impl->serverName));
    if (socket.waitForConnected(kConnectTimeoutMs)) {
      socket.write(kRaiseRequest);
      socket.waitForBytesWritten(kConnectTimeoutMs);
      socket.disconnectFromServer();
    }
    return false;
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
  return true;
}
