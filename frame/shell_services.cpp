/*
 * Hands addresses and files to the shell, loads the exchange lists and prepares frame state that
 * other code relies on. InitRegistrySeed keeps an eight-digit seed in the protected store, derives
 * m_teamFileKey from it and records the shell folders.
 */
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/app_paths.h"
#include "core/exchange_items.h"
#include "frame/main_frame.h"
#include "platform/afx/atomic_file.h"
#include "platform/comm/protected_store.h"
#include "platform/ui/shell.h"
#include "trade/session/gateway_cipher.h"

namespace {

constexpr const char kSeedFile[] = "machine.seed";

// Exactly eight ASCII digits: "01234567" passes, while the same digits with a line end are nine
// characters and fail.
bool IsSeed(const std::string& s) {
  if (s.size() != 8) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool FolderExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void OpenUrlOrFile(const char* target, BOOL inBrowser) {
  if (target == nullptr) return;
  // The browser is asked only for web addresses; anything else would hand a path to it.
  if (inBrowser && std::strncmp(target, "http://", 7) != 0 && std::strncmp(target, "https://", 8) != 0) return;
  ShellExecute(0, "open", target, nullptr, nullptr, SW_SHOWNORMAL);
}

BOOL CMainFrame::LoadMarketLists() { return LoadExchangeItems(g_strMenuCfg) ? TRUE : FALSE; }

// The result speaks only for the three folders. Without a valid seed, m_teamFileKey is left as it
// was.
BOOL CMainFrame::InitRegistrySeed() {
  const std::string path = ProtectedStoreFolder() + "/" + kSeedFile;
  std::string seed;
  if (!ReadWholeFile(path, seed) || !IsSeed(seed)) {
    char fresh[9] = {};
    seed.clear();
    if (MakeSessionKey(fresh)) {
      seed.assign(fresh, 8);
      ::mkdir(ProtectedStoreFolder().c_str(), 0700);
      WriteSecretFileAtomic(path, seed.data(), seed.size());
    }
  }
  if (IsSeed(seed)) {
    uint8_t fixed[8];
    GetGwFixedKey(fixed);
    uint8_t key[8];
    std::memcpy(key, seed.data(), 8);
    // The seed's eight bytes are the DES key and the fixed bytes the single block encrypted. The
    // same seed gives the same result, which is why it is stored and replaced only when unreadable
    // or malformed.
    DesEncryptEcb(fixed, sizeof fixed, key, m_teamFileKey);
  }
  m_strProgramsFolder = UserProgramsFolder().c_str();
  m_strDesktopFolder = DesktopFolder().c_str();
  m_strCommonProgramsFolder = CommonProgramsFolder().c_str();
  return FolderExists(UserProgramsFolder()) && FolderExists(DesktopFolder()) && FolderExists(CommonProgramsFolder());
}
