// A peer's day state file: plain values appended little-endian, read back with every count and
// length checked against what is left, and the file written whole at most once a second.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace sim {

class StateWriter {
 public:
  template <typename T>
  void Put(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* b = reinterpret_cast<const uint8_t*>(&v);
    bytes.insert(bytes.end(), b, b + sizeof v);
  }
  void PutString(const std::string& s) {
    Put(static_cast<uint32_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  template <typename T>
  void PutRecords(const std::vector<T>& records) {
    Put(static_cast<uint32_t>(records.size()));
    for (const T& r : records) Put(r);
  }
  std::vector<uint8_t> bytes;
};

class StateReader {
 public:
  StateReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  template <typename T>
  bool Get(T* v) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (!ok_ || static_cast<size_t>(end_ - p_) < sizeof *v) return ok_ = false;
    std::memcpy(v, p_, sizeof *v);
    p_ += sizeof *v;
    return true;
  }
  bool GetString(std::string* s, uint32_t max) {
    uint32_t n = 0;
    if (!Get(&n) || n > max || static_cast<size_t>(end_ - p_) < n) return ok_ = false;
    s->assign(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }
  // A count of records of size `each` that the rest of the bytes can hold, at most max.
  bool GetCount(uint32_t* n, size_t each, uint32_t max) {
    if (!Get(n) || *n > max || static_cast<size_t>(end_ - p_) / each < *n) return ok_ = false;
    return true;
  }
  template <typename T>
  bool GetRecords(std::vector<T>* records, uint32_t max) {
    uint32_t n = 0;
    if (!GetCount(&n, sizeof(T), max)) return false;
    records->resize(n);
    for (T& r : *records) Get(&r);
    return ok_;
  }
  bool Ok() const { return ok_; }
  bool AtEnd() const { return ok_ && p_ == end_; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  bool ok_ = true;
};

// The file of one trading day: read whole once at the start; after a change its bytes are made
// and written whole (a temporary renamed over the old file) by a thread at most once a second, and
// once more when the peer stops. A write that fails is tried again at the next second.
class DayStateFile {
 public:
  // `image` makes the file's bytes; it runs on the writer's thread or in Flush.
  DayStateFile(std::string folder, std::string name, std::function<std::vector<uint8_t>()> image);
  ~DayStateFile();
  DayStateFile(const DayStateFile&) = delete;
  DayStateFile& operator=(const DayStateFile&) = delete;

  std::string Path() const { return folder_ + "/" + name_; }
  // The file's bytes; empty when there is none.
  std::vector<uint8_t> Read() const;
  void StartWriter();
  void StopWriter();
  void MarkChanged() { changed_ = true; }
  // Writes now when anything changed since the last write.
  void Flush();

 private:
  std::string folder_, name_;
  std::function<std::vector<uint8_t>()> image_;
  std::atomic<bool> changed_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread writer_;
};

}  // namespace sim
