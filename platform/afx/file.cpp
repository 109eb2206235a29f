/*
 * Wraps one POSIX descriptor as a binary file and turns system failures into return values. Open
 * stores the descriptor, flags and path together once its checks pass. Reads, writes, seeks and
 * size queries then act on that descriptor, whose kernel offset is the only file position, and
 * Close resets all three members. A negative descriptor marks a closed file. The path-based
 * statics touch no object state.
 */
#include "platform/afx/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/afx/path.h"

// Virtual dispatch no longer reaches a derived override here, so a derived class must finish its
// own work in its own destructor.
CFile::~CFile() { CFile::Close(); }

BOOL CFile::Open(LPCTSTR path, UINT flags) {
  Close();
  if (!path || !*path) return FALSE;
  int oflags = O_CLOEXEC;
  if (flags & modeReadWrite)
    oflags |= O_RDWR;
  else if (flags & modeWrite)
    oflags |= O_WRONLY;
  else
    oflags |= O_RDONLY;
  if (flags & modeCreate) {
    oflags |= O_CREAT;
    if (!(flags & modeNoTruncate)) oflags |= O_TRUNC;
  }
  std::string resolved = ResolvePath(path);
  int fd;
  do {
    fd = ::open(resolved.c_str(), oflags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FALSE;
  struct stat st;
  // A folder can be opened read-only, so a successful open is not enough; this check rejects it
  // before any member is set.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return FALSE;
  }
  fd_ = fd;
  flags_ = flags;
  path_ = path;
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (fd_ < 0 || !buffer) return 0;
  char* p = static_cast<char*>(buffer);
  UINT done = 0;
  while (done < count) {
    // One call may return fewer bytes than asked, so reading resumes at done; an error midway
    // still reports the bytes already read.
    ssize_t n = ::read(fd_, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

BOOL CFile::Write(const void* buffer, UINT count) {
  if (fd_ < 0 || (!buffer && count)) return FALSE;
  const char* p = static_cast<const char*>(buffer);
  UINT done = 0;
  while (done < count) {
    ssize_t n = ::write(fd_, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return FALSE;
    done += static_cast<UINT>(n);
  }
  return TRUE;
}

int64_t CFile::Seek(int64_t offset, UINT from) {
  if (fd_ < 0 || from > end) return -1;
  // Indexed by SeekPosition, so the order must stay begin, current, end; the check above keeps
  // from inside the table.
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t pos = ::lseek(fd_, static_cast<off_t>(offset), kWhence[from]);
  return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

uint64_t CFile::SeekToEnd() {
  int64_t pos = Seek(0, end);
  return pos < 0 ? 0 : static_cast<uint64_t>(pos);
}

uint64_t CFile::GetLength() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

uint64_t CFile::GetPosition() const {
  if (fd_ < 0) return 0;
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  return pos < 0 ? 0 : static_cast<uint64_t>(pos);
}

BOOL CFile::SetLength(uint64_t length) {
  if (fd_ < 0) return FALSE;
  return ::ftruncate(fd_, static_cast<off_t>(length)) == 0;
}

BOOL CFile::Flush() { return fd_ >= 0 && ::fsync(fd_) == 0; }

BOOL CFile::Close() {
  if (fd_ < 0) return TRUE;
  int rc = ::close(fd_);
  // Forgotten whatever close returned, because a second close could hit a number already reused by
  // another open.
  fd_ = -1;
  flags_ = 0;
  path_.Empty();
  return rc == 0 || errno == EINTR;
}

BOOL CFile::Remove(LPCTSTR path) {
  if (!path || !*path) return FALSE;
  return ::unlink(ResolvePath(path).c_str()) == 0;
}

BOOL CFile::Rename(LPCTSTR oldPath, LPCTSTR newPath) {
  if (!oldPath || !*oldPath || !newPath || !*newPath) return FALSE;
  std::string to = ResolvePath(newPath);
  struct stat st;
  // lstat does not follow links, so even a dangling link at the target blocks the rename.
  if (::lstat(to.c_str(), &st) == 0) return FALSE;  // as on Windows, never replaces a file
  return std::rename(ResolvePath(oldPath).c_str(), to.c_str()) == 0;
}

BOOL CFile::GetStatus(LPCTSTR path, CFileStatus& status) {
  struct stat st;
  if (!path || !*path || ::stat(ResolvePath(path).c_str(), &st) != 0) return FALSE;
  status.m_mtime = CTime(static_cast<int64_t>(st.st_mtime));
  status.m_size = static_cast<uint64_t>(st.st_size);
  return TRUE;
}
