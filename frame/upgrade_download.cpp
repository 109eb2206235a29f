/*
 * Downloads a program and its detached signature, and puts them in place only after the signature
 * holds. FetchUpgrade writes the program to a temporary file, fetches the signature into memory
 * while a second thread syncs that file, verifies the bytes read back, and renames last. Get runs
 * each transfer, with Write and Progress as curl's callbacks on a shared Sink. The state passed in
 * lets another thread end a transfer under way. UpgradeIsSigned repeats the check on files already
 * in place.
 */
#include "frame/upgrade_download.h"

#include <fcntl.h>
#include <nettle/eddsa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "core/common_utils.h"
#include "frame/curl_library.h"
#include "platform/afx/atomic_file.h"

std::atomic<uint8_t> g_nUpgradeState{UPGRADE_IDLE};

namespace {

constexpr long kMaxRedirects = 5;
// Only bounds the memory used: Verify takes a signature of exactly ED25519_SIGNATURE_SIZE bytes.
constexpr size_t kSignatureCap = 1024;
constexpr long kStallBytesPerSecond = 1024;
// Large receive pieces spare write calls; written-back pieces leave the final sync little to do.
constexpr long kReceiveBuffer = 512 * 1024;
constexpr int64_t kWriteBackPiece = int64_t{8} << 20;

bool ParseKey(const std::string& hex, uint8_t* key) {
  if (hex.size() != 2 * ED25519_KEY_SIZE) return false;
  for (size_t i = 0; i < ED25519_KEY_SIZE; ++i) {
    unsigned v = 0;
    // The digit tests are needed because sscanf's %2x also accepts a leading space or sign, so "
    // 5" or "+5" would pass for a byte.
    if (std::sscanf(hex.c_str() + 2 * i, "%2x", &v) != 1 || !std::isxdigit(static_cast<unsigned char>(hex[2 * i])) ||
        !std::isxdigit(static_cast<unsigned char>(hex[2 * i + 1])))
      return false;
    key[i] = static_cast<uint8_t>(v);
  }
  return true;
}

bool IsWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// What one transfer writes: a file descriptor or a memory buffer, both under a cap.
struct Sink {
  int fd = -1;
  std::string* memory = nullptr;
  int64_t cap = 0;
  int64_t received = 0;
  int64_t writtenBack = 0;  // the file's bytes already handed to the disk
  // Set when the file cannot be written, not when the cap is passed; curl's own result reports
  // that.
  bool failed = false;
  const std::function<void(int64_t, int64_t)>* progress = nullptr;
  const std::atomic<uint8_t>* state = nullptr;
};

size_t Write(char* data, size_t size, size_t count, void* user) {
  auto* s = static_cast<Sink*>(user);
  const size_t n = size * count;
  // Returning less than n makes curl end the transfer with a write error. The check is needed
  // besides CURLOPT_MAXFILESIZE_LARGE, because a server may not announce the length.
  if (s->received + static_cast<int64_t>(n) > s->cap) return 0;
  if (s->memory != nullptr) {
    s->memory->append(data, n);
  } else {
    for (size_t done = 0; done < n;) {
      // write may take only part of the piece, so the loop goes on from where it stopped.
      const ssize_t w = ::write(s->fd, data + done, n - done);
      if (w <= 0) {
        s->failed = true;
        return 0;
      }
      done += static_cast<size_t>(w);
    }
  }
  s->received += static_cast<int64_t>(n);
  // Starts write-out once 8 MiB have gathered, without waiting for it to finish. It gives no
  // promise that the data is on the disk, so the fsync in FetchUpgrade is still needed. A memory
  // sink has fd -1 and skips this.
  if (s->fd >= 0 && s->received - s->writtenBack >= kWriteBackPiece) {
    ::sync_file_range(s->fd, s->writtenBack, s->received - s->writtenBack, SYNC_FILE_RANGE_WRITE);
    s->writtenBack = s->received;
  }
  return n;
}

int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* s = static_cast<Sink*>(user);
  // A nonzero return makes curl stop with CURLE_ABORTED_BY_CALLBACK, which Get leaves out of the
  // log because the end was asked for.
  if (s->state != nullptr && s->state->load() != UPGRADE_RUNNING) return 1;
  if (s->progress != nullptr && *s->progress) (*s->progress)(now, total);
  return 0;
}

// One GET into the sink: true when the whole body came with a 2xx status.
bool Get(const ST_UpgradeFetch& f, const std::string& url, Sink* sink) {
  const CurlLibrary* lib = Curl();
  CURL* curl = lib != nullptr ? lib->easyInit() : nullptr;
  if (curl == nullptr) return false;
  lib->easySetopt(curl, CURLOPT_URL, url.c_str());
  lib->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  lib->easySetopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  lib->easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, f.connectTimeoutMs);
  lib->easySetopt(curl, CURLOPT_TIMEOUT_MS, f.totalTimeoutMs);
  lib->easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond);
  lib->easySetopt(curl, CURLOPT_LOW_SPEED_TIME, f.stallSeconds);
  lib->easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink->cap));
  // Keeps curl from using signals for its timeouts, which would not suit a process with several
  // threads.
  lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib->easySetopt(curl, CURLOPT_BUFFERSIZE, kReceiveBuffer);
  lib->easySetopt(curl, CURLOPT_WRITEFUNCTION, Write);
  lib->easySetopt(curl, CURLOPT_WRITEDATA, sink);
  lib->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
  lib->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  lib->easySetopt(curl, CURLOPT_XFERINFODATA, sink);
  const CURLcode result = lib->easyPerform(curl);
  long status = 0;
  lib->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  lib->easyCleanup(curl);
  if (result != CURLE_OK) {
    if (result != CURLE_ABORTED_BY_CALLBACK) WriteLog(CString("Upgrade download: ") + lib->easyStrerror(result) + " " + url.c_str());
    return false;
  }
  // The status must be looked at: without CURLOPT_FAILONERROR curl reports CURLE_OK for a 404 page
  // too.
  return status >= 200 && status <= 299 && !sink->failed;
}

// The whole file in one piece of its own size: a program is tens of megabytes, and growing the
// buffer as it is read copies it again and again.
bool ReadAll(int fd, std::string* out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 0) return false;
  out->resize(static_cast<size_t>(st.st_size));
  for (size_t done = 0; done < out->size();) {
    // pread names its own offset, so the descriptor's position, at the end after a download, does
    // not matter. A file that turns out shorter than fstat said counts as a failure.
    const ssize_t r = ::pread(fd, out->data() + done, out->size() - done, static_cast<off_t>(done));
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

bool ReadAll(const std::string& path, std::string* out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ReadAll(fd, out);
  ::close(fd);
  return ok;
}

bool Verify(const std::string& program, const std::string& signature, const uint8_t* key) {
  // The length is tested first because the nettle call reads a fixed number of signature bytes
  // whatever the string holds.
  return signature.size() == ED25519_SIGNATURE_SIZE &&
         ed25519_sha512_verify(key, program.size(), reinterpret_cast<const uint8_t*>(program.data()),
                               reinterpret_cast<const uint8_t*>(signature.data())) == 1;
}

}  // namespace

bool UpgradeIsSigned(const std::string& program, const std::string& keyHex) {
  uint8_t key[ED25519_KEY_SIZE];
  std::string bytes, signature;
  return ParseKey(keyHex, key) && ReadAll(program, &bytes) && ReadAll(program + ".sig", &signature) &&
         Verify(bytes, signature, key);
}

void RemoveUpgrade(const std::string& program) {
  std::remove(program.c_str());
  std::remove((program + ".sig").c_str());
}

// The caller must have set state to UPGRADE_RUNNING beforehand, or Progress ends the first
// transfer. The key is parsed before anything is fetched, so a missing or malformed key costs no
// download.
UpgradeOutcome FetchUpgrade(const ST_UpgradeFetch& f, const std::function<void(int64_t, int64_t)>& progress,
                            const std::atomic<uint8_t>& state) {
  uint8_t key[ED25519_KEY_SIZE];
  if (!ParseKey(f.keyHex, key)) {
    WriteLog("Upgrade download: no valid upgrade key is set; nothing is installed");
    return UpgradeOutcome::kFailed;
  }
  if (!IsWebAddress(f.url)) return UpgradeOutcome::kFailed;
  // Made beside the target so that the rename stays within one file system and replaces the old
  // program in one step.
  std::string temp = f.target + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return UpgradeOutcome::kFailed;
  Sink body;
  body.fd = fd;
  body.cap = f.maxBytes;
  body.progress = &progress;
  body.state = &state;
  bool ok = Get(f, f.url, &body);
  // The program reaches the disk while its signature is fetched and checked; it takes its place
  // only when both are done.
  bool synced = false;
  std::thread sync;
  if (ok) {
    try {
      // synced belongs to this thread until the join below; reading it earlier would be a data
      // race.
      sync = std::thread([fd, &synced] { synced = ::fsync(fd) == 0; });
    } catch (const std::system_error&) {
      synced = ::fsync(fd) == 0;  // no thread to be had: the sync waits its turn
    }
  }
  std::string signature;
  if (ok) {
    Sink sig;
    sig.memory = &signature;
    sig.cap = kSignatureCap;
    sig.state = &state;
    // No progress callback is set for this transfer, so the caller's figures follow the program
    // alone.
    ok = Get(f, f.url + ".sig", &sig);
  }
  std::string bytes;
  ok = ok && ReadAll(fd, &bytes) && Verify(bytes, signature, key);
  // Joined on failure as well: destroying a joinable thread ends the process, and fd must stay
  // open until the fsync returns.
  if (sync.joinable()) sync.join();
  ok = ok && synced;
  ::close(fd);
  // The signature goes first, so the new program does not appear under its name before its
  // signature is there.
  if (ok) ok = WriteFileAtomic(f.target + ".sig", signature.data(), signature.size());
  // mkstemp makes the file readable and writable by its owner only; the mode is set before the
  // rename so the program is executable from the moment it is in place.
  if (ok) ok = ::chmod(temp.c_str(), 0755) == 0 && std::rename(temp.c_str(), f.target.c_str()) == 0;
  if (!ok) {
    std::remove(temp.c_str());
    // Any failure after an end was requested counts as kEnded and is not logged here.
    if (state.load() != UPGRADE_RUNNING) return UpgradeOutcome::kEnded;
    WriteLog(CString("Upgrade download failed or its signature does not hold: ") + f.url.c_str());
    return UpgradeOutcome::kFailed;
  }
  return UpgradeOutcome::kDone;
}
