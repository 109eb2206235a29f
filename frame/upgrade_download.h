// The upgrade download: the program fetched over http(s) into a temporary file next to its place,
// taken only when complete and signed (Ed25519) under the key the profile names, and the check run
// again before the program is started.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// g_nUpgradeState: written by the frame (starting, end requested) and the download thread (running, idle).
constexpr uint8_t UPGRADE_IDLE = 0;
constexpr uint8_t UPGRADE_STARTING = 1;
constexpr uint8_t UPGRADE_RUNNING = 2;
constexpr uint8_t UPGRADE_END = 4;
extern std::atomic<uint8_t> g_nUpgradeState;

struct ST_UpgradeFetch {
  std::string url;     // http:// or https://; its signature is url + ".sig"
  std::string target;  // the program's place; the signature goes to target + ".sig"
  std::string keyHex;  // the Ed25519 public key, 64 hex digits; empty: nothing is ever taken
  int64_t maxBytes = int64_t{256} << 20;
  long connectTimeoutMs = 10000;
  long totalTimeoutMs = 30 * 60 * 1000;
  long stallSeconds = 30;  // less than a kilobyte a second for this long ends the transfer
};

enum class UpgradeOutcome { kDone, kFailed, kEnded };

// Runs on the calling thread. progress(received, total) is called as bytes come (total 0 while the
// length is unknown); the transfer ends early, as kEnded, once state is no longer UPGRADE_RUNNING.
// Only kDone leaves files: the program and its signature, both complete and checked.
UpgradeOutcome FetchUpgrade(const ST_UpgradeFetch& fetch, const std::function<void(int64_t, int64_t)>& progress,
                            const std::atomic<uint8_t>& state);
// The program and program + ".sig" hold under the key.
bool UpgradeIsSigned(const std::string& program, const std::string& keyHex);
// The program and its signature removed.
void RemoveUpgrade(const std::string& program);
