// Little-endian scalars and packed records read from and written to byte buffers at any offset.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// Files and peers carry the host's own layout of the packed records, which is little-endian here.
static_assert(std::endian::native == std::endian::little, "records are stored and sent in little-endian layout");

// p needs no alignment; the caller has checked that sizeof(T) bytes are there.
template <typename T>
T LoadLE(const void* p) {
  static_assert(std::is_trivially_copyable_v<T>);
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void StoreLE(void* p, const T& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(p, &v, sizeof v);
}

template <typename T>
void AppendLE(std::string& out, const T& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <typename T>
void AppendLE(std::vector<uint8_t>& out, const T& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

// The bytes of one record, as a packet body.
template <typename T>
std::vector<uint8_t> BytesOfLE(const T& v) {
  std::vector<uint8_t> b;
  AppendLE(b, v);
  return b;
}
