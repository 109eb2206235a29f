/*
 * Replaces files by writing a temporary in the target's folder and renaming it over the target.
 * WriteWhole syncs and renames one file at once, while CAtomicFileBatch collects temporaries in
 * Add and syncs and renames them together in Commit. Both rely on WriteTemporary, whose naming
 * pattern is also what RemoveIn looks for when it clears leftovers. Failures are reported through
 * errno, so cleanup calls are wrapped in a save and restore of it.
 */
#include "platform/afx/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Set with fchmod, which the umask does not narrow.
constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kSecretFileMode = 0600;
// A temporary is the final name, this mark and mkstemp's six letters.
constexpr char kTempMark[] = ".tmp~";
// sizeof counts the terminating NUL, hence the minus one.
constexpr size_t kTempMarkLength = sizeof kTempMark - 1;
constexpr size_t kTempLetters = 6;

// In "a.cfg.tmp~Ab3xYz" the tail "Ab3xYz" starts at offset 10 and the mark at 5. A name made of
// the mark and letters alone is refused, as there is no final name before them.
bool IsTemporaryName(const char* name) {
  size_t n = std::strlen(name);
  if (n <= kTempMarkLength + kTempLetters) return false;
  const char* tail = name + n - kTempLetters;
  if (std::memcmp(tail - kTempMarkLength, kTempMark, kTempMarkLength) != 0) return false;
  for (size_t i = 0; i < kTempLetters; ++i) {
    char c = tail[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// With depth 0 only the folder itself is searched. A folder that cannot be opened counts as
// nothing removed.
int RemoveIn(const std::string& folder, int depth, time_t before) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (struct dirent* e = ::readdir(dir)) {
    // Following these entries would search the same folder again or climb out of it.
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::string path = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + e->d_name;
    struct stat st;
    // lstat describes a link itself, so a link to a folder is not taken for a directory and the
    // recursion stays inside the tree.
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (depth > 0) removed += RemoveIn(path, depth - 1, before);
      continue;
    }
    // unlink comes last in the chain, so it runs only on a file that passed every test, and only a
    // successful removal is counted.
    if (S_ISREG(st.st_mode) && st.st_uid == ::getuid() && st.st_mtime <= before && IsTemporaryName(e->d_name) &&
        ::unlink(path.c_str()) == 0)
      ++removed;
  }
  ::closedir(dir);
  return removed;
}

// Writes data to a new temporary beside path, 0600 (mkstemp) until it takes mode; flushed to disk
// when flush is set, else its writing to disk only started. Returns the temporary's name, or "" with errno set (and nothing left).
std::string WriteTemporary(const std::string& path, const void* data, size_t size, mode_t mode, bool flush) {
  // The temporary shares the target's folder because rename cannot cross file systems. mkstemp
  // replaces the X letters in place, so tmp then holds the real name.
  std::string tmp = path + kTempMark + std::string(kTempLetters, 'X');
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return {};
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped. Size 0 skips
  // it and gives an empty file.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The chain stops at its first failure, leaving that step's errno. The mode is set before the
  // sync, and the zero length given to sync_file_range means up to the end of the file.
  ok = ok && ::fchmod(fd, mode) == 0 && (flush ? ::fsync(fd) == 0 : ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0);
  // Saved before close, which may change errno.
  int err = ok ? 0 : errno;
  ok = (::close(fd) == 0) && ok;
  if (ok) return tmp;
  // err is still 0 only when close itself failed.
  if (err == 0) err = errno;
  ::unlink(tmp.c_str());
  errno = err;
  return {};
}

bool WriteWhole(const std::string& path, const void* data, size_t size, mode_t mode) {
  const std::string tmp = WriteTemporary(path, data, size, mode, true);
  if (tmp.empty()) return false;
  if (::rename(tmp.c_str(), path.c_str()) == 0) return true;
  const int err = errno;
  ::unlink(tmp.c_str());
  errno = err;
  return false;
}

// "a.cfg" gives ".", "/a.cfg" gives "/" and "/x/a.cfg" gives "/x".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// fsync of each folder once; false with errno at the first failure.
bool SyncFolders(const std::vector<std::string>& folders) {
  for (size_t i = 0; i < folders.size(); ++i) {
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j) seen = folders[j] == folders[i];
    if (seen) continue;
    // Syncing the folder puts the renames themselves on disk; syncing a file covers only its
    // contents.
    const int fd = ::open(folders[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) {
      errno = err;
      return false;
    }
  }
  return true;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  struct stat st;
  // The mask keeps the permission bits and drops the file type and the setuid, setgid and sticky
  // bits.
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : kNewFileMode;
  return WriteWhole(path, data, size, mode);
}

bool WriteSecretFileAtomic(const std::string& path, const void* data, size_t size) {
  // The old file's mode is not consulted, so replacing a file with wider permissions narrows them.
  return WriteWhole(path, data, size, kSecretFileMode);
}

// The data is written out before this returns, so the caller may release it. For a path added
// twice, Commit renames in order and the later content stays.
bool CAtomicFileBatch::Add(const std::string& path, const void* data, size_t size) {
  struct stat st;
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : kNewFileMode;
  std::string tmp = WriteTemporary(path, data, size, mode, false);
  if (tmp.empty()) return false;
  pending_.push_back({std::move(tmp), path});
  return true;
}

bool CAtomicFileBatch::Commit() {
  std::vector<std::string> folders;
  for (const Pending& p : pending_) folders.push_back(FolderOf(p.path));
  // Each temporary's writing was started when it was added: the first fsync waits for most of them
  // and commits their blocks together, the later ones find little left to do.
  bool ok = true;
  for (size_t i = 0; ok && i < pending_.size(); ++i) {
    const int fd = ::open(pending_[i].temp.c_str(), O_RDONLY | O_CLOEXEC);
    ok = fd >= 0 && ::fsync(fd) == 0;
    const int err = errno;
    if (fd >= 0) ::close(fd);
    errno = err;
  }
  // No rename starts until every temporary is synced, so a failed sync leaves all the old files in
  // place.
  size_t renamed = 0;
  while (ok && renamed < pending_.size()) {
    ok = ::rename(pending_[renamed].temp.c_str(), pending_[renamed].path.c_str()) == 0;
    if (ok) ++renamed;
  }
  ok = ok && SyncFolders(folders);
  const int err = errno;
  // Renamed entries leave the list before Discard unlinks the rest: if the second of three renames
  // fails, one entry is dropped here and two temporaries are removed.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(renamed));
  Discard();
  if (!ok) errno = err;
  return ok;
}

void CAtomicFileBatch::Discard() {
  for (const Pending& p : pending_) ::unlink(p.temp.c_str());
  pending_.clear();
}

int RemoveStaleTemporaries(const std::string& folder, int depth, int minAgeSeconds) {
  return RemoveIn(folder, depth, std::time(nullptr) - minAgeSeconds);
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // Cleared only after a successful open, so a file that cannot be opened leaves out as it was; a
  // read error leaves the part read so far.
  out.clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  // fread returns 0 both at the end and on an error; ferror tells them apart.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

const char* WriteFailureReason(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT: return "磁盘已满";
    case EACCES:
    case EPERM: return "没有写入权限";
    case EROFS: return "磁盘只读";
    // strerror's text may be overwritten by a later call, so use it before then.
    default: return std::strerror(err);
  }
}

std::string WriteFailureText(const std::string& path, int err) {
  return "保存文件 " + path + " 失败: " + WriteFailureReason(err);
}
