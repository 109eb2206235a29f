#include "platform/ui/start_warmup_p.h"

#include <fontconfig/fontconfig.h>

#include <chrono>

#include <QDBusConnection>
#include <QFontDatabase>
#include <QImageReader>

namespace {

// Far beyond any start; a thread told nothing in this time ends without the Qt part.
constexpr auto kReadyDeadline = std::chrono::seconds(30);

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
    if (m_step == Step::kWaiting) m_step = Step::kEnded;
  }
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void StartWarmup::Run() {
  FcInit();
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, kReadyDeadline, [this] { return m_step != Step::kWaiting; }) ||
        m_step != Step::kReady) {
      return;
    }
  }
  QFontDatabase::families();
  QImageReader::supportedImageFormats();
  QDBusConnection::sessionBus();
}
