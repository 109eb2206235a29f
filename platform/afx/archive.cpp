/*
 * Converts values to and from a little-endian byte stream that is buffered over a CFile. The typed
 * operators << go through Put to Write, which gathers bytes in m_buffer until Flush hands them to
 * the file; the operators >> go through Get to Read, which takes bytes from m_buffer and has
 * FillBuffer refill it. Strings and counts add variable-width lengths on top. Once m_bFailed is
 * set, nothing here clears it, so one check after a run of loads covers them all.
 */
#include "platform/afx/archive.h"

#include <bit>

#include <algorithm>
#include <cstring>

// Any mode but load means store. The size is compared as an int, so a negative nBufSize also
// becomes 128 before the cast to size_t.
CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize)
    : m_pFile(pFile), m_nMode(nMode == load ? load : store), m_nBufSize(nBufSize < 128 ? 128 : static_cast<size_t>(nBufSize)) {
  if (m_pFile == nullptr) m_bFailed = TRUE;
}

// Flush still uses m_pFile here, so the CFile must outlive the archive.
CArchive::~CArchive() { Flush(); }

// The CFile itself stays open; the destructor's later Flush then finds an empty buffer.
void CArchive::Close() { Flush(); }

void CArchive::Flush() {
  if (m_pFile == nullptr) return;
  if (IsStoring()) {
    // The buffer is cleared after a refused write too, so a later Flush does not retry those bytes
    // and only m_bFailed records the loss.
    if (!m_buffer.empty() && !m_pFile->Write(m_buffer.data(), static_cast<UINT>(m_buffer.size()))) m_bFailed = TRUE;
    m_buffer.clear();
    return;
  }
  // Bytes read ahead go back to the file, so that it stands right after what was loaded.
  size_t ahead = m_buffer.size() - m_nBufferPos;
  // With 4096 bytes read ahead and 100 of them consumed, the file moves back by 3996.
  if (ahead > 0) m_pFile->Seek(-static_cast<int64_t>(ahead), CFile::current);
  m_buffer.clear();
  m_nBufferPos = 0;
}

// Drops the consumed front, then appends up to m_nBufSize bytes. At the end of the file nothing is
// appended, and Read takes the empty buffer as its signal to stop.
void CArchive::FillBuffer() {
  m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_nBufferPos));
  m_nBufferPos = 0;
  size_t old = m_buffer.size();
  m_buffer.resize(old + m_nBufSize);
  UINT got = m_pFile->Read(m_buffer.data() + old, static_cast<UINT>(m_nBufSize));
  m_buffer.resize(old + got);
}

UINT CArchive::Read(void* lpBuf, UINT nMax) {
  if (!IsLoading() || m_pFile == nullptr || lpBuf == nullptr) {
    m_bFailed = TRUE;
    return 0;
  }
  auto* out = static_cast<BYTE*>(lpBuf);
  UINT done = 0;
  while (done < nMax) {
    if (m_nBufferPos == m_buffer.size()) {
      FillBuffer();
      if (m_buffer.empty()) break;
    }
    size_t n = std::min<size_t>(nMax - done, m_buffer.size() - m_nBufferPos);
    std::memcpy(out + done, m_buffer.data() + m_nBufferPos, n);
    m_nBufferPos += n;
    done += static_cast<UINT>(n);
  }
  if (done < nMax) {
    // The missing tail is zeroed, so the caller never sees uninitialised bytes.
    std::memset(out + done, 0, nMax - done);
    m_bFailed = TRUE;
  }
  return done;
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
  // A null pointer is accepted with a zero length, which stores nothing.
  if (!IsStoring() || m_pFile == nullptr || (lpBuf == nullptr && nMax > 0)) {
    m_bFailed = TRUE;
    return;
  }
  const auto* in = static_cast<const BYTE*>(lpBuf);
  m_buffer.insert(m_buffer.end(), in, in + nMax);
  // The size is tested after the insert, so a block larger than the buffer is held whole and then
  // written in one go.
  if (m_buffer.size() >= m_nBufSize) Flush();
}

namespace {

template <class T>
void Put(CArchive& ar, T value) {
  BYTE bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  ar.Write(bytes, sizeof(T));
}

template <class T>
T Get(CArchive& ar) {
  // Read zero-fills what is missing, so without the length check a DWORD with two bytes left would
  // load as its low half.
  T value{};
  // A value cut by the end of the file is no value: it loads as zero.
  if (ar.Read(&value, sizeof(T)) != sizeof(T)) value = T{};
  return value;
}

}  // namespace

// The program runs on little-endian machines only, where memory order is the archive's order.
static_assert(std::endian::native == std::endian::little);

CArchive& CArchive::operator<<(BYTE by) { Put(*this, by); return *this; }
CArchive& CArchive::operator<<(WORD w) { Put(*this, w); return *this; }
CArchive& CArchive::operator<<(DWORD dw) { Put(*this, dw); return *this; }
CArchive& CArchive::operator<<(uint64_t n) { Put(*this, n); return *this; }
CArchive& CArchive::operator<<(float f) { Put(*this, f); return *this; }
CArchive& CArchive::operator<<(double d) { Put(*this, d); return *this; }
// The members go out as 32-bit values in the order left, top, right, bottom, which the loading
// operator must match.
CArchive& CArchive::operator<<(const RECT& rect) {
  return *this << static_cast<INT>(rect.left) << static_cast<INT>(rect.top) << static_cast<INT>(rect.right)
               << static_cast<INT>(rect.bottom);
}
CArchive& CArchive::operator<<(const POINT& point) { return *this << static_cast<INT>(point.x) << static_cast<INT>(point.y); }
CArchive& CArchive::operator<<(const SIZE& size) { return *this << static_cast<INT>(size.cx) << static_cast<INT>(size.cy); }

CArchive& CArchive::operator<<(const CString& str) {
  auto n = static_cast<DWORD>(str.GetLength());
  // 0xFF and 0xFFFF are escapes, so a length equal to one moves to the next wider form: 254 is
  // stored as FE, 255 as FF FF 00, and 65535 as FF FF FF followed by FF FF 00 00.
  if (n < 0xFF) {
    *this << static_cast<BYTE>(n);
  } else if (n < 0xFFFF) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
  } else {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << n;
  }
  // No terminator is stored; the length alone ends the string.
  Write(static_cast<LPCSTR>(str), n);
  return *this;
}

CArchive& CArchive::operator>>(BYTE& by) { by = Get<BYTE>(*this); return *this; }
CArchive& CArchive::operator>>(char& ch) { ch = static_cast<char>(Get<BYTE>(*this)); return *this; }
CArchive& CArchive::operator>>(WORD& w) { w = Get<WORD>(*this); return *this; }
CArchive& CArchive::operator>>(SHORT& n) { n = static_cast<SHORT>(Get<WORD>(*this)); return *this; }
CArchive& CArchive::operator>>(INT& n) { n = static_cast<INT>(Get<DWORD>(*this)); return *this; }
CArchive& CArchive::operator>>(DWORD& dw) { dw = Get<DWORD>(*this); return *this; }
CArchive& CArchive::operator>>(int64_t& n) { n = static_cast<int64_t>(Get<uint64_t>(*this)); return *this; }
CArchive& CArchive::operator>>(uint64_t& n) { n = Get<uint64_t>(*this); return *this; }
CArchive& CArchive::operator>>(float& f) { f = Get<float>(*this); return *this; }
CArchive& CArchive::operator>>(double& d) { d = Get<double>(*this); return *this; }

CArchive& CArchive::operator>>(RECT& rect) {
  INT v[4];
  for (INT& x : v) *this >> x;
  rect = RECT{v[0], v[1], v[2], v[3]};
  return *this;
}

CArchive& CArchive::operator>>(POINT& point) {
  INT x = 0, y = 0;
  *this >> x >> y;
  point = POINT{x, y};
  return *this;
}

CArchive& CArchive::operator>>(SIZE& size) {
  INT cx = 0, cy = 0;
  *this >> cx >> cy;
  size = SIZE{cx, cy};
  return *this;
}

CArchive& CArchive::operator>>(CString& str) {
  // Emptied first, so each early return below leaves an empty string.
  str.Empty();
  BYTE b = 0;
  *this >> b;
  DWORD n = b;
  if (b == 0xFF) {
    WORD w = 0;
    *this >> w;
    n = w;
    if (w == 0xFFFF) *this >> n;
  }
  // An earlier failure of the archive counts as well: from then on every string loads empty.
  if (m_bFailed) return *this;
  // A length from the file is believed only as far as the file has bytes left.
  uint64_t left = m_pFile->GetLength() - m_pFile->GetPosition() + (m_buffer.size() - m_nBufferPos);
  // The file position is already past the read-ahead, so the unread buffer is added back: in a
  // file of 10000 bytes with 4096 read and 96 consumed, 5904 + 4000 = 9904 are left. The second
  // limit keeps n positive when it is cast to int.
  if (n > left || n > 0x7FFFFFFE) {
    m_bFailed = TRUE;
    return *this;
  }
  char* buf = str.GetBufferSetLength(static_cast<int>(n));
  Read(buf, n);
  str.ReleaseBuffer(static_cast<int>(n));
  return *this;
}

// 65534 takes two bytes; 65535 equals the marker and so takes six.
void CArchive::WriteCount(DWORD dwCount) {
  if (dwCount < 0xFFFF) {
    *this << static_cast<WORD>(dwCount);
  } else {
    *this << static_cast<WORD>(0xFFFF) << dwCount;
  }
}

DWORD CArchive::ReadCount() {
  WORD w = 0;
  *this >> w;
  if (w != 0xFFFF) return w;
  DWORD n = 0;
  *this >> n;
  return n;
}
