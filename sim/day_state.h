// The bytes of a peer's day state file: plain values appended little-endian, and read back with
// every count and length checked against what is left.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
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

}  // namespace sim
