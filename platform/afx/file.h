// CFile: an unbuffered binary file over a POSIX descriptor, with MFC's interface and no exceptions.
#pragma once

#include <cstdint>

#include "platform/afx/cstring.h"
#include "platform/afx/ctime.h"
#include "platform/afx/types.h"

struct CFileStatus {
  CTime m_mtime;
  uint64_t m_size = 0;
};

// Every failure is a return value: Open and the statics return FALSE, Read returns the bytes it
// got, Seek returns -1. Paths go through ResolvePath. The share flags are accepted and not
// enforced (POSIX has no share modes). Data files the program owns are written with
// WriteFileAtomic, not through CFile.
class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0001,
    modeWrite = 0x0002,
    modeReadWrite = 0x0004,
    shareDenyNone = 0x0010,
    shareDenyWrite = 0x0020,
    shareExclusive = 0x0040,
    modeCreate = 0x0100,     // create, and truncate unless modeNoTruncate
    modeNoTruncate = 0x0200,
    typeText = 0x1000,       // CStdioFile only
    typeBinary = 0x2000,
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

  CFile() = default;
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Without modeCreate the file must exist. A folder never opens. An open file is closed first.
  virtual BOOL Open(LPCTSTR path, UINT flags);
  // Reads until count bytes, the end or an error; returns how many it read.
  virtual UINT Read(void* buffer, UINT count);
  // TRUE when all count bytes were written.
  virtual BOOL Write(const void* buffer, UINT count);
  // The new position, or -1 when the file is not open or the position would be negative.
  virtual int64_t Seek(int64_t offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  uint64_t SeekToEnd();
  virtual uint64_t GetLength() const;
  virtual uint64_t GetPosition() const;
  virtual BOOL SetLength(uint64_t length);
  // Pushes written data to the disk.
  virtual BOOL Flush();
  // FALSE when the system reports that written data was lost.
  virtual BOOL Close();
  // Closes without reporting anything.
  void Abort() { Close(); }

  const CString& GetFilePath() const { return path_; }

  static BOOL Remove(LPCTSTR path);
  // FALSE when newPath exists already.
  static BOOL Rename(LPCTSTR oldPath, LPCTSTR newPath);
  // FALSE when the path names nothing.
  static BOOL GetStatus(LPCTSTR path, CFileStatus& status);

 protected:
  int fd_ = -1;
  UINT flags_ = 0;
  CString path_;
};
