/*
 * Reads a starter text line by line: a line beginning with "//@" sets one field of the edit, the
 * others are gathered as source. The first such line that does not fit ends the parse with false,
 * leaving the edit partly filled. Utf8ToGbk is a separate step that converts a whole text, to be
 * run before the parse when the text is UTF-8.
 */
#include "formula/starter_file.h"

#include <iconv.h>

#include <cfloat>
#include <cstring>
#include <locale>
#include <sstream>

bool Utf8ToGbk(std::string_view utf8, std::string* gbk) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == iconv_t(-1)) return false;
  // A UTF-8 character of one byte stays one byte and a longer one takes two in GBK, so this buffer
  // is large enough.
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  bool ok = iconv(cd, &in, &inLeft, &dst, &outLeft) != size_t(-1) && inLeft == 0;
  iconv_close(cd);
  if (!ok) return false;
  out.resize(out.size() - outLeft);
  *gbk = std::move(out);
  return true;
}

namespace {

bool CopyField(const std::string& value, char* field, size_t width) {
  if (value.size() >= width) return false;
  std::memset(field, 0, width);
  std::memcpy(field, value.data(), value.size());
  return true;
}

}  // namespace

bool ParseStarterFormula(std::string_view text, FormerEdit* edit, std::string* error) {
  ResetFormerBody(&edit->header);
  edit->record = -1;
  edit->source.clear();
  edit->notes.clear();
  int params = 0, refs = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    // The line keeps its newline, so source lines are copied byte for byte.
    std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol + 1 - pos);
    pos += line.size();
    if (line.substr(0, 3) != "//@") {
      edit->source.append(line);
      continue;
    }
    std::istringstream in{std::string(line.substr(3))};
    // The classic locale reads "0.5" with a point whatever the program's locale is.
    in.imbue(std::locale::classic());
    std::string key;
    in >> key;
    std::string rest;
    std::getline(in >> std::ws, rest);
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.pop_back();
    std::istringstream values(rest);
    values.imbue(std::locale::classic());
    bool ok = true;
    if (key == "name") {
      ok = !rest.empty() && rest.size() <= 8;
      edit->name = rest;
    } else if (key == "kind") {
      int kind = -1;
      ok = bool(values >> kind) && kind >= 0 && kind <= 255;
      edit->kind = uint8_t(kind);
    } else if (key == "desc") {
      ok = rest.size() <= 20;
      edit->description = rest;
    } else if (key == "param") {
      // Beyond the table p borrows slot 0 just to refer to a real element; ok is then false and
      // the parse fails.
      ST_FormerParam& p = edit->header.aParams[params < FORMER_MAX_PARAMS ? params : 0];
      std::string name, note;
      float low = 0, high = 0, value = 0;
      ok = params < FORMER_MAX_PARAMS && bool(values >> name >> low >> high >> value);
      // Read after ok is settled, so a missing note leaves an empty string and no error.
      values >> note;
      ok = ok && CopyField(name, p.szName, sizeof p.szName) && CopyField(note, p.szNote, sizeof p.szNote);
      p.fMin = low;
      p.fMax = high;
      p.fDefault = p.fValue = value;
      ++params;
    } else if (key == "overlay") {
      int mode = -1;
      ok = bool(values >> mode) && mode >= 0 && mode <= 2;
      edit->header.nOverlay = uint8_t(mode);
    } else if (key == "decimals") {
      ok = rest.size() == 1;
      edit->header.cDecimals = ok ? rest[0] : ' ';
    } else if (key == "refs") {
      float v;
      while (ok && values >> v) {
        // refs runs on across lines: a second "//@refs" adds to the first, and an eighth value
        // fails.
        ok = refs < 7;
        if (ok) edit->header.afAxis[refs++] = v;
      }
      edit->header.nRefLineCount = uint8_t(refs);
    } else if (key == "notes") {
      edit->notes += rest + "\r\n";
    } else {
      ok = false;
    }
    if (!ok) {
      *error = "bad line: " + std::string(line);
      return false;
    }
  }
  if (edit->name.empty()) {
    *error = "no name";
    return false;
  }
  return true;
}
