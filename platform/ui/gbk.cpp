/*
 * Converts text between the program's GBK bytes and Qt's UTF-16 with iconv, using GB18030 as the
 * byte encoding. Both public functions take the mutex and run Convert on a shared descriptor,
 * which marks undecodable input and carries on instead of failing.
 */
#include "platform/ui/gbk_p.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// One pair of cached iconv descriptors; a descriptor keeps shift state, so calls are serialised.
struct Converters {
  std::mutex mutex;
  iconv_t toUtf16 = iconv_open("UTF-16LE", "GB18030");
  iconv_t toGbk = iconv_open("GB18030", "UTF-16LE");
};

Converters& Get() {
  // Made on first use; the descriptors then stay open for later calls.
  static Converters c;
  return c;
}

// Runs iconv over in, replacing each undecodable unit of inStep bytes by the replacement bytes.
std::string Convert(iconv_t cd, const char* in, size_t inLen, size_t inStep, const char* replacement,
                    size_t replacementLen) {
  std::string out;
  out.resize(inLen * 2 + 8);
  char* src = const_cast<char*>(in);
  size_t srcLeft = inLen;
  size_t used = 0;
  // Returns the cached descriptor to its initial state, whatever the previous conversion left.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  while (srcLeft > 0) {
    char* dst = out.data() + used;
    size_t dstLeft = out.size() - used;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // Kept as an offset, because a resize may move the buffer.
    used = out.size() - dstLeft;
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // EILSEQ or EINVAL (a truncated character at the end): skip one unit and mark it.
    size_t skip = srcLeft < inStep ? srcLeft : inStep;
    src += skip;
    srcLeft -= skip;
    if (out.size() - used < replacementLen) out.resize(out.size() * 2 + replacementLen);
    std::memcpy(out.data() + used, replacement, replacementLen);
    used += replacementLen;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(used);
  return out;
}

}  // namespace

QString GbkToQString(const char* text, int length) {
  if (text == nullptr) return QString();
  size_t len = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  if (len == 0) return QString();
  bool ascii = true;
  for (size_t i = 0; i < len && ascii; ++i) ascii = static_cast<unsigned char>(text[i]) < 0x80;
  // ASCII bytes mean the same in both encodings, so plain text avoids the lock and iconv.
  if (ascii) return QString::fromLatin1(text, static_cast<qsizetype>(len));
  Converters& c = Get();
  std::lock_guard<std::mutex> lock(c.mutex);
  // U+FFFD, the replacement character, in little-endian byte order.
  static const char kReplacement[] = {'\xFD', '\xFF'};
  std::string utf16 = Convert(c.toUtf16, text, len, 1, kReplacement, 2);
  return QString(reinterpret_cast<const QChar*>(utf16.data()), static_cast<qsizetype>(utf16.size() / 2));
}

CString QStringToGbk(const QString& text) {
  if (text.isEmpty()) return CString();
  Converters& c = Get();
  std::lock_guard<std::mutex> lock(c.mutex);
  // size() counts 16-bit units, hence the doubling; an unpaired surrogate is one such unit and
  // becomes "?".
  std::string gbk = Convert(c.toGbk, reinterpret_cast<const char*>(text.utf16()),
                            static_cast<size_t>(text.size()) * 2, 2, "?", 1);
  return CString(gbk.data(), static_cast<int>(gbk.size()));
}
