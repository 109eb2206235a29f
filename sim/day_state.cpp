/*
 * Keeps a state file up to date from a background thread that wakes each second and writes only
 * after MarkChanged. StopWriter ends and joins that thread but writes nothing itself, so a last
 * change needs a call to Flush.
 */
#include "sim/day_state.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/afx/atomic_file.h"
#include "sim/client_limits.h"

namespace sim {

DayStateFile::DayStateFile(std::string folder, std::string name, std::function<std::vector<uint8_t>()> image)
    : folder_(std::move(folder)), name_(std::move(name)), image_(std::move(image)) {}

DayStateFile::~DayStateFile() { StopWriter(); }

std::vector<uint8_t> DayStateFile::Read() const {
  std::ifstream file(Path(), std::ios::binary);
  if (!file) return {};
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void DayStateFile::StartWriter() {
  if (writer_.joinable()) return;
  stopping_ = false;
  writer_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; })) {
      // Flush runs unlocked, so a slow write does not hold up StopWriter when it sets stopping_.
      lock.unlock();
      Flush();
      lock.lock();
    }
  });
}

void DayStateFile::StopWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void DayStateFile::Flush() {
  // The flag is cleared before the image is made: a change arriving meanwhile sets it again and is
  // written next time.
  if (!changed_.exchange(false)) return;
  const std::vector<uint8_t> bytes = image_();
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (!WriteFileAtomic(Path(), bytes.data(), bytes.size())) {
    LogDrop("day state", ("the day state file " + Path() + " could not be written").c_str());
    changed_ = true;
  }
}

}  // namespace sim
