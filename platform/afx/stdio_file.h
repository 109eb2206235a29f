// CStdioFile: a buffered CFile that reads and writes lines with Windows line ends in text mode.
#pragma once

#include <cstdio>

#include "platform/afx/cstring.h"
#include "platform/afx/file.h"

// Text mode (the default, or typeText) writes each "\n" of WriteString as "\r\n", so files stay
// byte-identical with those the program writes on Windows; typeBinary writes text as given.
// Read and Write move bytes as they are in both modes.
class CStdioFile : public CFile {
 public:
  CStdioFile() = default;
  ~CStdioFile() override;

  BOOL Open(LPCTSTR path, UINT flags) override;
  UINT Read(void* buffer, UINT count) override;
  BOOL Write(const void* buffer, UINT count) override;
  int64_t Seek(int64_t offset, UINT from) override;
  uint64_t GetLength() const override;
  uint64_t GetPosition() const override;
  BOOL SetLength(uint64_t length) override;
  BOOL Flush() override;
  BOOL Close() override;

  // The next line without its "\n" or "\r\n"; FALSE at the end of the file.
  BOOL ReadString(CString& line);
  BOOL WriteString(LPCTSTR text);

 private:
  FILE* file_ = nullptr;
  bool text_ = true;
};
