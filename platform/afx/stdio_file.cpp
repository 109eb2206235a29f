/*
 * Layers a C stream over the descriptor that CFile opens: reads, writes and seeks go through the
 * stream's buffer, while the length calls and Flush empty that buffer first and then use CFile on
 * the same descriptor. After a successful Open the stream owns the descriptor, so Close goes
 * through fclose. Without a stream the I/O calls return failure or zero.
 */
#include "platform/afx/stdio_file.h"

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

CStdioFile::~CStdioFile() { CStdioFile::Close(); }

BOOL CStdioFile::Open(LPCTSTR path, UINT flags) {
  Close();
  if (!CFile::Open(path, flags)) return FALSE;
  const char* mode = (flags & modeReadWrite) ? "r+" : (flags & modeWrite) ? "w" : "r";
  file_ = ::fdopen(fd_, mode);
  if (!file_) {
    // No stream took the descriptor over, so CFile still has to close it.
    CFile::Close();
    return FALSE;
  }
  text_ = !(flags & typeBinary);
  return TRUE;
}

UINT CStdioFile::Read(void* buffer, UINT count) {
  if (!file_ || !buffer) return 0;
  return static_cast<UINT>(std::fread(buffer, 1, count, file_));
}

BOOL CStdioFile::Write(const void* buffer, UINT count) {
  if (!file_ || (!buffer && count)) return FALSE;
  return std::fwrite(buffer, 1, count, file_) == count;
}

int64_t CStdioFile::Seek(int64_t offset, UINT from) {
  if (!file_ || from > end) return -1;
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (::fseeko(file_, static_cast<off_t>(offset), kWhence[from]) != 0) return -1;
  return static_cast<int64_t>(::ftello(file_));
}

uint64_t CStdioFile::GetLength() const {
  if (!file_) return 0;
  // Bytes still in the stream's buffer are not yet part of the file's length.
  std::fflush(file_);
  return CFile::GetLength();
}

uint64_t CStdioFile::GetPosition() const {
  if (!file_) return 0;
  off_t pos = ::ftello(file_);
  return pos < 0 ? 0 : static_cast<uint64_t>(pos);
}

BOOL CStdioFile::SetLength(uint64_t length) {
  if (!file_ || std::fflush(file_) != 0) return FALSE;
  return CFile::SetLength(length);
}

BOOL CStdioFile::Flush() {
  if (!file_ || std::fflush(file_) != 0) return FALSE;
  return CFile::Flush();
}

BOOL CStdioFile::Close() {
  if (!file_) return CFile::Close();
  int rc = std::fclose(file_);  // closes fd_ too
  file_ = nullptr;
  // CFile::Close must not see the old number: another open may already have reused it.
  fd_ = -1;
  CFile::Close();
  return rc == 0;
}

BOOL CStdioFile::ReadString(CString& line) {
  line.Empty();
  if (!file_) return FALSE;
  char* buf = nullptr;
  size_t cap = 0;
  ssize_t n = ::getline(&buf, &cap, file_);
  if (n <= 0) {
    std::free(buf);
    return FALSE;
  }
  // "ab\r\n" arrives as 4 bytes and gives "ab"; a last line without "\n" is returned whole, even
  // if it ends in "\r".
  if (buf[n - 1] == '\n') {
    --n;
    if (n > 0 && buf[n - 1] == '\r') --n;
  }
  line = CString(buf, static_cast<int>(n));
  std::free(buf);
  return TRUE;
}

BOOL CStdioFile::WriteString(LPCTSTR text) {
  if (!file_ || !text) return FALSE;
  if (!text_) return Write(text, static_cast<UINT>(std::strlen(text)));
  // "a\nb" goes out as "a", "\r\n", "b"; text ending in "\n" stops at the NUL after it.
  for (const char* p = text; *p;) {
    const char* nl = std::strchr(p, '\n');
    size_t len = nl ? static_cast<size_t>(nl - p) : std::strlen(p);
    if (std::fwrite(p, 1, len, file_) != len) return FALSE;
    if (!nl) break;
    if (std::fwrite("\r\n", 1, 2, file_) != 2) return FALSE;
    p = nl + 1;
  }
  return TRUE;
}
