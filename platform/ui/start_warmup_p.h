// The first use of caches Qt and fontconfig share among threads, begun on a thread of its own while
// the main thread starts the application and builds its frame: the X platform plug-in's libraries,
// fontconfig's configuration, Qt's font list, the image format plug-ins and the session bus
// connection (the accessibility bridge waits for it at the first button's text). Whichever thread
// asks first fills a cache and the other reads it, so the start does what it did, only not all on
// the main thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class StartWarmup {
 public:
  // Begins with what needs no application: the platform libraries and fontconfig.
  StartWarmup();
  ~StartWarmup();
  StartWarmup(const StartWarmup&) = delete;
  StartWarmup& operator=(const StartWarmup&) = delete;

  // The QGuiApplication exists: the font list and the plug-ins follow.
  void ApplicationReady();
  // Ends the thread after the step under way and waits for it; called before the application is
  // destroyed.
  void Join();

 private:
  void Run();
  bool Ended();

  enum class Step { kWaiting, kReady, kEnded };
  std::mutex m_mutex;
  std::condition_variable m_changed;
  Step m_step = Step::kWaiting;
  std::thread m_thread;
};
