/*
 * Seals and opens short byte strings with a random key kept in a per-user folder. ProtectData and
 * UnprotectData both fetch the key through LoadKey on each call, but only sealing may create it.
 * The mutex guards the folder setting and the whole load-or-create step, so threads of one process
 * cannot each make a different key.
 */
#include "platform/comm/protected_store.h"

#include "platform/afx/atomic_file.h"
#include "platform/afx/random.h"

#include <nettle/gcm.h>
#include <nettle/memops.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr uint8_t kFormat = 1;
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = GCM_IV_SIZE;
constexpr size_t kTagSize = GCM_DIGEST_SIZE;
constexpr size_t kOverhead = 1 + kNonceSize + kTagSize;
constexpr char kKeyFileName[] = "user.key";

std::mutex g_mutex;
std::string g_folder;

// The caller holds g_mutex. An empty result means no folder is set and neither variable gives one;
// LoadKey then fails.
std::string FolderLocked() {
  if (!g_folder.empty()) return g_folder;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/shuohe";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/shuohe";
  return {};
}

bool MakeFolder(const std::string& folder) {
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 skips a leading slash: "/home/u/.config" tries "/home", "/home/u",
    // then the whole path, when find returns npos and ends the loop.
    pos = folder.find('/', pos + 1);
    partial = folder.substr(0, pos);
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also reported for a plain file, so the final path is checked to be a directory.
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Loads the user's key; with create, makes one when there is none.
bool LoadKey(bool create, uint8_t* key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string folder = FolderLocked();
  if (folder.empty()) return false;
  std::string path = folder + "/" + kKeyFileName;
  std::string bytes;
  if (ReadWholeFile(path, bytes)) {
    // A key file of the wrong size is an error and is left in place; a new key could not open
    // values sealed earlier.
    if (bytes.size() != kKeySize) return false;
    std::memcpy(key, bytes.data(), kKeySize);
    return true;
  }
  if (!create || !MakeFolder(folder) || !FillRandom(key, kKeySize)) return false;
  // Fails when the key cannot be stored, so nothing gets sealed under a key that would be lost.
  return WriteSecretFileAtomic(path, key, kKeySize);
}

}  // namespace

void SetProtectedStoreFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The key is not cached, so the next seal or open already uses this folder's key.
  g_folder = folder;
}

std::string ProtectedStoreFolder() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return FolderLocked();
}

// Sealed form: format byte, 12-byte nonce, cipher text, 16-byte tag.
bool ProtectData(std::string_view plain, std::string_view purpose, std::string& sealed) {
  // Cleared before plain is read, so plain must not view sealed's own storage. A failure leaves
  // sealed empty.
  sealed.clear();
  uint8_t key[kKeySize];
  uint8_t nonce[kNonceSize];
  // Each seal needs a fresh nonce: GCM loses its protection when one repeats under the same key.
  if (!LoadKey(true, key) || !FillRandom(nonce, kNonceSize)) return false;
  gcm_aes256_ctx ctx;
  gcm_aes256_set_key(&ctx, key);
  gcm_aes256_set_iv(&ctx, kNonceSize, nonce);
  // GCM takes the authenticated data before any text and gives the tag last, so this order must
  // stay, and UnprotectData must follow it too.
  gcm_aes256_update(&ctx, purpose.size(), reinterpret_cast<const uint8_t*>(purpose.data()));
  // The overhead is 1 + 12 + 16 = 29 bytes, so a 19-byte password seals to 48.
  std::string out(kOverhead + plain.size(), '\0');
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  o[0] = kFormat;
  std::memcpy(o + 1, nonce, kNonceSize);
  gcm_aes256_encrypt(&ctx, plain.size(), o + 1 + kNonceSize, reinterpret_cast<const uint8_t*>(plain.data()));
  gcm_aes256_digest(&ctx, kTagSize, o + 1 + kNonceSize + plain.size());
  std::memset(key, 0, sizeof key);
  sealed = std::move(out);
  return true;
}

bool UnprotectData(std::string_view sealed, std::string_view purpose, std::string& plain) {
  plain.clear();
  if (sealed.size() < kOverhead || static_cast<uint8_t>(sealed[0]) != kFormat) return false;
  uint8_t key[kKeySize];
  if (!LoadKey(false, key)) return false;
  const auto* s = reinterpret_cast<const uint8_t*>(sealed.data());
  // Cannot wrap after the size check above; exactly 29 bytes means an empty text.
  size_t n = sealed.size() - kOverhead;
  gcm_aes256_ctx ctx;
  gcm_aes256_set_key(&ctx, key);
  gcm_aes256_set_iv(&ctx, kNonceSize, s + 1);
  gcm_aes256_update(&ctx, purpose.size(), reinterpret_cast<const uint8_t*>(purpose.data()));
  std::string out(n, '\0');
  gcm_aes256_decrypt(&ctx, n, reinterpret_cast<uint8_t*>(out.data()), s + 1 + kNonceSize);
  uint8_t tag[kTagSize];
  gcm_aes256_digest(&ctx, kTagSize, tag);
  std::memset(key, 0, sizeof key);
  // The tag is known only after decryption, so the text stays in out and reaches plain only once
  // the tag matches.
  if (!memeql_sec(tag, s + 1 + kNonceSize + n, kTagSize)) return false;
  plain = std::move(out);
  return true;
}
