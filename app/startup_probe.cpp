/*
 * Reports the stages of a start from inside the event loop, without the measured code calling it.
 * An application-wide event filter catches the first paint and then removes itself, while a timer
 * polls the frame's session and the code-table counts. The timer stops once the tables are in and,
 * if a path was given, hands over to a single delayed screenshot.
 */
#include "app/startup_probe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "frame/main_frame.h"
#include "core/code_tables.h"

namespace {

constexpr int kPollMs = 5;
constexpr int kScreenshotDelayMs = 2000;

// Wall-clock time rather than a steady clock, so the stamps can be compared with a time taken
// outside the process, such as when it was launched.
long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

class FirstPaintFilter : public QObject {
 public:
  explicit FirstPaintFilter(bool print) : m_print(print) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint && !m_seen) {
      m_seen = true;
      if (m_print) std::fprintf(stderr, "probe first-paint %lld\n", NowMs());
      watched->removeEventFilter(this);
      qApp->removeEventFilter(this);
    }
    // The event is passed on, so the observed paint still reaches its widget.
    return false;
  }

 private:
  bool m_print;
  bool m_seen = false;
};

}  // namespace

void InstallStartupProbe() {
  const char* probe = std::getenv("SHUOHE_STARTUP_PROBE");
  const char* shot = std::getenv("SHUOHE_SCREENSHOT");
  bool print = probe != nullptr && probe[0] == '1';
  QString shotPath = shot != nullptr ? QString::fromLocal8Bit(shot) : QString();
  if (!print && shotPath.isEmpty()) return;
  if (print) {
    std::fprintf(stderr, "probe start %lld\n", NowMs());
    qApp->installEventFilter(new FirstPaintFilter(true));
  }
  auto* timer = new QTimer(qApp);
  // The timer's lambda outlives this function and holds its captures as const copies; the shared
  // flag is what lets one tick tell later ones that the login has been printed.
  auto loggedIn = std::make_shared<bool>(false);
  QObject::connect(timer, &QTimer::timeout, qApp, [=] {
    // InitInstance installs the probe before it opens the frame, so early ticks may find none.
    if (g_pMainFrame == nullptr) return;
    if (!*loggedIn && g_pMainFrame->Session().m_bConnected) {
      *loggedIn = true;
      if (print) std::fprintf(stderr, "probe logged-in %lld\n", NowMs());
    }
    // Stock codes are required, futures codes only while their initial data is pending: with 5,000
    // stock codes and no futures codes the poll goes on until m_bQhInitPending clears. The login
    // test stands above so that a tick finding both prints them in order.
    if (g_nZqCodes > 0 && (g_nQhCodes > 0 || !g_pMainFrame->Session().m_init.m_bQhInitPending)) {
      if (print) std::fprintf(stderr, "probe code-tables %lld zq %d qh %d\n", NowMs(), g_nZqCodes, g_nQhCodes);
      timer->stop();
      if (!shotPath.isEmpty()) {
        QTimer::singleShot(kScreenshotDelayMs, qApp, [shotPath] {
          QScreen* screen = QGuiApplication::primaryScreen();
          bool saved = screen != nullptr && screen->grabWindow(0).save(shotPath, "PNG");
          std::fprintf(stderr, "probe screenshot %s %s\n", saved ? "saved" : "failed", qPrintable(shotPath));
        });
      }
    }
  });
  timer->start(kPollMs);
}
