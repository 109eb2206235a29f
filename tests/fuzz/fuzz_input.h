// Cuts a fuzzer input into the pieces a target feeds one after another, and stops a run on a broken
// property so the fuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Each piece is a little-endian uint16 length and that many bytes; a length past the end takes the
// rest, so every input cuts into pieces and a single packet is a 2-byte length and the packet.
class FuzzPieces {
 public:
  FuzzPieces(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Next(const uint8_t** piece, size_t* length) {
    if (size_ < 2) return false;
    size_t n = static_cast<size_t>(data_[0]) | static_cast<size_t>(data_[1]) << 8;
    data_ += 2;
    size_ -= 2;
    if (n > size_) n = size_;
    *piece = data_;
    *length = n;
    data_ += n;
    size_ -= n;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

// A folder of this process under $TMPDIR (else /tmp), made on the first call and removed at exit.
inline const std::string& FuzzTempDir() {
  // Never destroyed, so the exit handler that removes the folder still has its name.
  static const std::string* dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    auto* d = new std::string(std::string(tmp && *tmp ? tmp : "/tmp") + "/shuohe_fuzz_XXXXXX");
    if (!mkdtemp(d->data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(FuzzTempDir(), ec);
    });
    return d;
  }();
  return *dir;
}

#define FUZZ_CHECK(cond)                                                           \
  do {                                                                             \
    if (!(cond)) {                                                                 \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                \
    }                                                                              \
  } while (0)
