// CArchive: values stored to or loaded from a CFile in MFC's little-endian archive form.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/file.h"
#include "platform/afx/geometry.h"
#include "platform/afx/types.h"

#include <vector>

class CDocument;

// Buffered over the file. Loading past the end of the file gives zeros and marks the archive
// failed; so does a write the file refused. The caller looks at IsFailed before trusting what it
// loaded (MFC throws instead; nothing here throws).
class CArchive {
 public:
  enum Mode : UINT { store = 0, load = 1 };

  CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096);
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;
  // Flushes what a storing archive still holds.
  ~CArchive();

  BOOL IsLoading() const { return m_nMode == load; }
  BOOL IsStoring() const { return m_nMode == store; }
  BOOL IsFailed() const { return m_bFailed; }
  CFile* GetFile() const { return m_pFile; }

  // Returns how many bytes it read; a short read also marks the archive failed.
  UINT Read(void* lpBuf, UINT nMax);
  void Write(const void* lpBuf, UINT nMax);
  // Hands buffered bytes to the file (storing) or drops the read-ahead (loading).
  void Flush();
  void Close();

  // MFC's element counts: a 16-bit count, or 0xFFFF followed by a 32-bit one.
  void WriteCount(DWORD dwCount);
  DWORD ReadCount();

  CArchive& operator<<(BYTE by);
  CArchive& operator<<(char ch) { return *this << static_cast<BYTE>(ch); }
  CArchive& operator<<(WORD w);
  CArchive& operator<<(SHORT n) { return *this << static_cast<WORD>(n); }
  CArchive& operator<<(INT n) { return *this << static_cast<DWORD>(n); }
  CArchive& operator<<(DWORD dw);
  CArchive& operator<<(int64_t n) { return *this << static_cast<uint64_t>(n); }
  CArchive& operator<<(uint64_t n);
  CArchive& operator<<(float f);
  CArchive& operator<<(double d);
  // A length prefix (one byte, or 0xFF then two bytes, or 0xFFFF then four) and the GBK bytes.
  CArchive& operator<<(const CString& str);
  CArchive& operator<<(const RECT& rect);
  CArchive& operator<<(const POINT& point);
  CArchive& operator<<(const SIZE& size);

  CArchive& operator>>(BYTE& by);
  CArchive& operator>>(char& ch);
  CArchive& operator>>(WORD& w);
  CArchive& operator>>(SHORT& n);
  CArchive& operator>>(INT& n);
  CArchive& operator>>(DWORD& dw);
  CArchive& operator>>(int64_t& n);
  CArchive& operator>>(uint64_t& n);
  CArchive& operator>>(float& f);
  CArchive& operator>>(double& d);
  // A string longer than what is left of the file fails the archive and loads empty.
  CArchive& operator>>(CString& str);
  CArchive& operator>>(RECT& rect);
  CArchive& operator>>(POINT& point);
  CArchive& operator>>(SIZE& size);

  // The document being stored or loaded, for objects that belong to it.
  CDocument* m_pDocument = nullptr;

 private:
  void FillBuffer();

  CFile* m_pFile;
  UINT m_nMode;
  BOOL m_bFailed = FALSE;
  std::vector<BYTE> m_buffer;  // storing: bytes not yet written; loading: bytes read ahead
  size_t m_nBufferPos = 0;     // loading: the next byte of m_buffer
  size_t m_nBufSize;
};
