// Memory blocks of one size kept for reuse after they are freed: objects made on one thread for
// every message and freed on another, so that a steady stream of them allocates nothing.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

// At most kKept blocks of kSize bytes wait for reuse; more are freed. Any thread may take and give.
template <size_t kSize, size_t kKept>
class KeptBlocks {
 public:
  static void* Take(size_t size) {
    if (size == kSize) {
      State& s = Get();
      std::lock_guard<std::mutex> lock(s.mutex);
      if (!s.blocks.empty()) {
        void* p = s.blocks.back();
        s.blocks.pop_back();
        return p;
      }
    }
    return ::operator new(size);
  }
  static void Give(void* p, size_t size) noexcept {
    if (p == nullptr) return;
    if (size == kSize) {
      State& s = Get();
      std::lock_guard<std::mutex> lock(s.mutex);
      if (s.blocks.size() < kKept) {
        s.blocks.push_back(p);
        return;
      }
    }
    ::operator delete(p);
  }

 private:
  struct State {
    State() { blocks.reserve(kKept); }
    std::mutex mutex;
    std::vector<void*> blocks;
  };
  // Never destroyed: blocks are given back during the program's exit too.
  static State& Get() {
    static State* state = new State;
    return *state;
  }
};
