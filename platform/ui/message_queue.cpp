#include "platform/ui/message.h"
#include "platform/afx/kept_blocks.h"
#include "platform/ui/idle_p.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/message_queue_p.h"
#include "platform/ui/window_registry_p.h"
#include "platform/ui/wnd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// Qt's event queue orders a post before its delivery with futexes ThreadSanitizer cannot see. In a
// sanitizer build these say so, so that what a thread wrote before it posted counts as written
// before the main thread handles the message.
void HandOff(const void* token) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(const_cast<void*>(token));
#else
  (void)token;
#endif
}
void TakeOver(const void* token) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(const_cast<void*>(token));
#else
  (void)token;
#endif
}

std::atomic<int> g_pending{0};
std::atomic<int> g_finished{0};

QEvent::Type MessageEventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// A posted message; Qt owns it, so the payload is freed when it is delivered or discarded. Every
// pushed quote is one, made on its connection's thread: freed ones are kept for the next.
class MessageEvent : public QEvent {
 public:
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;
  MessageEvent(HWND h, UINT m, WPARAM w, LPARAM l, MessageDeleter d)
      : QEvent(MessageEventType()), hWnd(h), message(m), wParam(w), lParam(l), deleter(d) {}
  ~MessageEvent() override {
    TakeOver(this);
    if (deleter) deleter(wParam, lParam);
    g_pending.fetch_sub(1);
    g_finished.fetch_add(1);
  }
  HWND hWnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  MessageDeleter deleter;
};

using KeptMessageEvents = KeptBlocks<sizeof(MessageEvent), 256>;
void* MessageEvent::operator new(size_t size) { return KeptMessageEvents::Take(size); }
void MessageEvent::operator delete(void* p, size_t size) noexcept { KeptMessageEvents::Give(p, size); }

// Lives on the main thread: receives posted messages and owns every window timer.
class Dispatcher : public QObject {
 public:
  bool event(QEvent* e) override {
    TakeOver(e);
    if (e->type() != MessageEventType()) return QObject::event(e);
    auto* m = static_cast<MessageEvent*>(e);
    if (CWnd* wnd = LookupWindow(m->hWnd)) wnd->WindowProc(m->message, m->wParam, m->lParam);
    // The last posted message of a burst (this one is counted until Qt frees it) paints what its
    // handlers asked for at once, as a waiting paint follows an emptied queue: a pushed quote is
    // shown without a further turn of the event loop.
    if (g_pending.load() == 1) PaintPendingWindows();
    return true;
  }

  UINT_PTR StartTimer(HWND h, UINT_PTR id, UINT elapse) {
    StopTimer(h, id);
    int qtId = startTimer(static_cast<int>(elapse < 10 ? 10 : elapse > 0x7FFFFFFF ? 0x7FFFFFFF : elapse));
    if (qtId == 0) return 0;
    byKey_[{h, id}] = qtId;
    byQtId_[qtId] = {h, id};
    return id;
  }

  bool StopTimer(HWND h, UINT_PTR id) {
    auto it = byKey_.find({h, id});
    if (it == byKey_.end()) return false;
    killTimer(it->second);
    byQtId_.erase(it->second);
    byKey_.erase(it);
    return true;
  }

  void StopAll(HWND h) {
    for (auto it = byKey_.lower_bound({h, 0}); it != byKey_.end() && it->first.first == h;) {
      killTimer(it->second);
      byQtId_.erase(it->second);
      it = byKey_.erase(it);
    }
  }

 protected:
  void timerEvent(QTimerEvent* e) override {
    auto it = byQtId_.find(e->timerId());
    if (it == byQtId_.end()) return;
    auto [h, id] = it->second;
    if (CWnd* wnd = LookupWindow(h)) {
      wnd->WindowProc(WM_TIMER, id, 0);
    } else {
      StopTimer(h, id);
    }
  }

 private:
  std::map<std::pair<HWND, UINT_PTR>, int> byKey_;
  std::map<int, std::pair<HWND, UINT_PTR>> byQtId_;
};

std::mutex g_dispatcherMutex;
QPointer<Dispatcher> g_dispatcher;

// Made on the main thread when the application object is built, and deleted with it.
void CreateDispatcher() {
  std::lock_guard<std::mutex> lock(g_dispatcherMutex);
  if (g_dispatcher) return;
  auto* d = new Dispatcher;
  d->setParent(QCoreApplication::instance());
  g_dispatcher = d;
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(CreateDispatcher)

namespace {

bool OnMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

Dispatcher* GetDispatcher() {
  {
    std::lock_guard<std::mutex> lock(g_dispatcherMutex);
    if (g_dispatcher || !OnMainThread()) return g_dispatcher.data();
  }
  CreateDispatcher();
  std::lock_guard<std::mutex> lock(g_dispatcherMutex);
  return g_dispatcher.data();
}

// Runs fn on the main thread, waiting for it when called from elsewhere.
template <typename Fn>
void RunOnMainThread(Dispatcher* d, Fn&& fn) {
  if (OnMainThread()) {
    fn();
  } else {
    // The call's own storage is written after the hand-off, so the token is one for every caller.
    static const char token = 0;
    HandOff(&token);
    QMetaObject::invokeMethod(
        d,
        [&fn] {
          TakeOver(&token);
          fn();
          HandOff(&token);
        },
        Qt::BlockingQueuedConnection);
    TakeOver(&token);
  }
}

}  // namespace

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, MessageDeleter deleter) {
  Dispatcher* d = GetDispatcher();
  if (d == nullptr || LookupWindow(hWnd) == nullptr) {
    if (deleter) deleter(wParam, lParam);
    return FALSE;
  }
  g_pending.fetch_add(1);
  auto* e = new MessageEvent(hWnd, message, wParam, lParam, deleter);
  HandOff(e);
  QCoreApplication::postEvent(d, e);
  return TRUE;
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Dispatcher* d = GetDispatcher();
  if (d == nullptr) return 0;
  LRESULT result = 0;
  RunOnMainThread(d, [&] {
    if (CWnd* wnd = LookupWindow(hWnd)) result = wnd->WindowProc(message, wParam, lParam);
  });
  return result;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, std::nullptr_t) {
  Dispatcher* d = GetDispatcher();
  if (d == nullptr || nIDEvent == 0) return 0;
  UINT_PTR result = 0;
  RunOnMainThread(d, [&] {
    if (LookupWindow(hWnd)) result = d->StartTimer(hWnd, nIDEvent, uElapse);
  });
  return result;
}

BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent) {
  Dispatcher* d = GetDispatcher();
  if (d == nullptr) return FALSE;
  bool killed = false;
  RunOnMainThread(d, [&] { killed = d->StopTimer(hWnd, nIDEvent); });
  return killed ? TRUE : FALSE;
}

void KillWindowTimers(HWND hWnd) {
  Dispatcher* d = GetDispatcher();
  if (d == nullptr) return;
  RunOnMainThread(d, [&] { d->StopAll(hWnd); });
}

void EnsureApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "shuohe";
  static char* argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);
}

int PumpMessages() {
  int before = g_finished.load();
  // Events posted by a handler during one pass wait for the next pass, so loop until the queue is
  // empty; the cap keeps a handler that re-posts itself forever from hanging the caller.
  for (int pass = 0; pass < 10000; ++pass) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    // Widgets of destroyed windows are deleted later; without a running loop that is here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (g_pending.load() == 0) break;
  }
  return g_finished.load() - before;
}

bool PumpMessagesUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  // Wakes the blocking wait below regularly, so the condition and the deadline are rechecked.
  QTimer tick;
  tick.start(5);
  while (true) {
    QCoreApplication::sendPostedEvents();
    if (done()) return true;
    if (clock.elapsed() >= timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}
