#include "platform/ui/start_warmup_p.h"

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include <QDBusConnection>
#include <QFontDatabase>
#include <QImageReader>

namespace {

// Far beyond any start; a thread told nothing in this time ends without the Qt part.
constexpr auto kReadyDeadline = std::chrono::seconds(30);
// The X platform plug-in's own library; it brings the X libraries the plug-in needs.
constexpr char kXcbLibrary[] = "libQt6XcbQpa.so.6";

// The application will open the X platform plug-in: none is named, or that one, and there is a display.
bool OpensXcb() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool xcb = platform == nullptr || *platform == '\0' || std::strncmp(platform, "xcb", 3) == 0;
  return xcb && std::getenv("DISPLAY") != nullptr;
}

}  // namespace

StartWarmup::StartWarmup() : m_thread([this] { Run(); }) {}

StartWarmup::~StartWarmup() { Join(); }

void StartWarmup::ApplicationReady() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_step == Step::kWaiting) m_step = Step::kReady;
  }
  m_changed.notify_all();
}

void StartWarmup::Join() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_step = Step::kEnded;
  }
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void StartWarmup::Run() {
  // Mapped and linked here while the main thread reaches the plug-in, which then finds it loaded;
  // the plug-in keeps using it, so it stays open.
  if (OpensXcb()) dlopen(kXcbLibrary, RTLD_NOW | RTLD_LOCAL);
  FcInit();
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, kReadyDeadline, [this] { return m_step != Step::kWaiting; }) ||
        m_step != Step::kReady) {
      return;
    }
  }
  // An application that ends early (a start refused) waits only for the step under way.
  QFontDatabase::families();
  if (Ended()) return;
  QImageReader::supportedImageFormats();
  if (Ended()) return;
  QDBusConnection::sessionBus();
}

bool StartWarmup::Ended() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_step == Step::kEnded;
}
