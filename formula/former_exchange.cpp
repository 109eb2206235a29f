/*
 * Imports formulas from a text of "#Former{" to "#Former}" blocks. ParseFormerExchange cuts out
 * the blocks, and a BlockReader turns each into a FormerEdit by reading its sections in a fixed
 * order along one moving position. ImportFormerExchange then saves the edits in a single batch and
 * collects the messages for the user. Parsing stops at the first malformed block but keeps the
 * ones before it, so these are still stored.
 */
#include "formula/former_exchange.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/afx/cstring.h"

namespace {

constexpr std::string_view kCrLf = "\r\n";

// The bytes are compared directly because those of GBK text above 0x7F are negative where char is
// signed, and isspace is undefined for such values.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The white-space separated tokens of a line.
std::vector<std::string_view> Tokens(std::string_view line) {
  // The tokens are views into the line and hold good only as long as the text behind it.
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The token as a finite number read as C reads it; false when it is none or not finite.
bool Number(std::string_view token, float* out) {
  const std::string s(token);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  // The whole token has to be a number: "1.5x" fails at the x. "1e39" fits a double but exceeds
  // FLT_MAX, so it is refused before the conversion to float could overflow.
  if (end == s.c_str() || *end != 0 || !std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
  *out = float(v);
  return true;
}

bool Integer(std::string_view token, int base, long* out) {
  const std::string s(token);
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make a
  // good number fail.
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, base);
  if (end == s.c_str() || *end != 0 || errno == ERANGE) return false;
  *out = v;
  return true;
}

// Copies text into a fixed field of width bytes (its last one the NUL), cut on a whole character.
void CopyField(char* field, size_t width, std::string_view text) {
  std::memset(field, 0, width);
  const std::string s(text.substr(0, width));
  std::memcpy(field, s.data(), GbkSafeLength(s.c_str(), width - 1));
}

std::string Cut(std::string_view text, size_t bytes) {
  // A GBK character may take two bytes, so a limit of 8 can give 7 when the eighth byte is the
  // first half of a character.
  const std::string s(text.substr(0, bytes + 1));
  return s.substr(0, GbkSafeLength(s.c_str(), bytes));
}

// The block between its opening marker and its closing one, read section by section.
class BlockReader {
 public:
  explicit BlockReader(std::string_view block) : b_(block) {}

  bool Read(FormerExchangeBlock* out) {
    FormerEdit& e = out->edit;
    // The header is reset first because parameters and attributes are optional, and what a block
    // omits keeps the reset values. The source is required.
    ResetFormerBody(&e.header);
    if (!Header(&e)) return false;
    if (!Params(out)) return false;
    if (!Attributes(&e.header)) return false;
    if (!Source(&e.source)) return false;
    return Notes(&e.notes);
  }

 private:
  // The line from pos to its CR LF, pos moved past it; false when no CR LF follows.
  bool Line(size_t* pos, std::string_view* line) {
    const size_t end = b_.find(kCrLf, *pos);
    if (end == std::string_view::npos) return false;
    *line = b_.substr(*pos, end - *pos);
    *pos = end + kCrLf.size();
    return true;
  }
  // A marker searched from pos_ that must end its line; npos when absent, false when malformed.
  bool Marker(std::string_view marker, size_t* at) {
    *at = b_.find(marker, pos_);
    if (*at == std::string_view::npos) return true;
    return b_.substr(*at + marker.size(), kCrLf.size()) == kCrLf;
  }

  bool Header(FormerEdit* e) {
    std::string_view line;
    // The block begins right behind "#Former{", so name and kind stand on the marker's own line,
    // as in "#Former{ MA 30 average 1".
    if (!Line(&pos_, &line)) return false;
    const std::vector<std::string_view> t = Tokens(line);
    long kind = 0;
    if (t.size() < 2 || !Integer(t[1], 10, &kind) || kind < 0 || kind > 255) return false;
    e->name = Cut(t[0], 8);
    e->kind = uint8_t(kind);
    // The description is a single token. With a blank inside it, its second word would be read as
    // the hexadecimal flags and normally fail the block.
    if (t.size() >= 3) e->description = Cut(t[2], 20);
    long flags = 0;
    if (t.size() >= 4 && !Integer(t[3], 16, &flags)) return false;
    e->protect = (flags & FORMER_FLAG_PROTECTED) != 0;
    return true;
  }

  bool Params(FormerExchangeBlock* out) {
    const size_t at = b_.find("#Param", pos_);
    if (at == std::string_view::npos) return true;
    size_t pos = at + 6;
    std::string_view line;
    if (!Line(&pos, &line)) return false;
    const std::vector<std::string_view> t = Tokens(line);
    long n = 0;
    // A larger count would write past the end of aParams.
    if (t.size() != 1 || !Integer(t[0], 10, &n) || n > FORMER_MAX_PARAMS) return false;
    for (long k = 0; k < n; ++k) {
      if (!Line(&pos, &line)) return false;
      const std::vector<std::string_view> f = Tokens(line);
      float min = 0, max = 0, def = 0;
      if (f.size() < 4 || !Number(f[1], &min) || !Number(f[2], &max) || !Number(f[3], &def) || min > max) {
        // A bad row ends the parameters but not the block: the rows before it are kept, and the
        // importer reports the flag. Rows left unread do no harm, as the next section is found by
        // searching for its marker.
        out->badParam = true;
        break;
      }
      ST_FormerParam& p = out->edit.header.aParams[k];
      CopyField(p.szName, sizeof p.szName, f[0]);
      CopyField(p.szNote, sizeof p.szNote, f.size() >= 5 ? f[4] : std::string_view());
      p.fMin = min;
      p.fMax = max;
      p.fDefault = p.fValue = def;
    }
    pos_ = pos;
    return true;
  }

  bool Attributes(ST_FormerBody* h) {
    size_t at = 0;
    if (!Marker("#Attr{", &at)) return false;
    if (at == std::string_view::npos) return true;
    const size_t from = at + 6 + kCrLf.size();
    const size_t end = b_.find("#Attr}", from);
    if (end == std::string_view::npos) return false;
    std::string_view body = b_.substr(from, end - from);
    while (!body.empty()) {
      // The last line may lack its CR LF; eol is then npos, the rest is taken as one line and the
      // loop ends.
      const size_t eol = body.find(kCrLf);
      if (!Attribute(Tokens(body.substr(0, eol)), h)) return false;
      body = eol == std::string_view::npos ? std::string_view() : body.substr(eol + kCrLf.size());
    }
    pos_ = end + 6;
    return true;
  }

  // Up to max (at most 7) numbers after the first token into the packed floats at out; false when one
  // is no finite number.
  static bool Numbers(const std::vector<std::string_view>& t, size_t first, size_t max, float* out, uint8_t* count) {
    // The floats in the header are packed, so the numbers are gathered in an aligned array and
    // copied as bytes. When a token is no number, neither the output nor the count has been
    // touched.
    float read[7];
    uint8_t n = 0;
    for (size_t i = first; i < t.size() && n < max && n < 7; ++i) {
      if (!Number(t[i], &read[n])) return false;
      ++n;
    }
    std::memcpy(out, read, sizeof(float) * n);
    *count = n;
    return true;
  }

  static bool Attribute(const std::vector<std::string_view>& t, ST_FormerBody* h) {
    if (t.empty()) return true;
    const std::string_view first = t[0];
    // The first letter selects the attribute. Unknown letters are accepted and ignored, so they do
    // not fail the block.
    switch (first[0]) {
      case 'C':
        h->cShownLines = ' ';
        return true;
      case 'D':
        if (t.size() >= 2) h->cDecimals = t[1][0];
        return true;
      case 'R':
        h->bReversed = 1;
        return true;
      case 'T':
        h->nOverlay = first.size() >= 2 && (first[1] == 'K' || first[1] == 'k') ? 1 : 2;
        return true;
      case 'S': {
        // "SE" and "S#" must be tested before the plain S below, which would otherwise take their
        // numbers as reference lines.
        if (first.substr(0, 2) == "SE") return Numbers(t, 1, 4, h->afDiv, &h->nDivCount);
        if (first.substr(0, 2) == "S#") {
          const char d = first.size() >= 3 ? first[2] : 0;
          // "S#4 0 100" gives an axis count of 4 and the limits 0 and 100. "S#12" has more than
          // one digit and counts as 0, in which case no limits are read.
          h->nAxisCount = d >= '0' && d <= '7' && first.size() == 3 ? uint8_t(d - '0') : 0;
          h->nRefLineCount = 0;
          if (h->nAxisCount == 0) return true;
          uint8_t read = 0;
          if (!Numbers(t, 1, 2, h->afAxis, &read)) return false;
          return true;
        }
        // Reference lines and axis limits share afAxis, so setting one of them clears the other's
        // count.
        h->nAxisCount = 0;
        return Numbers(t, 1, 7, h->afAxis, &h->nRefLineCount);
      }
      default:
        return true;
    }
  }

  bool Source(std::string* source) {
    size_t at = 0;
    if (!Marker("#Sr{", &at) || at == std::string_view::npos) return false;
    const size_t from = at + 4 + kCrLf.size();
    // The first "#Sr}" ends the source, wherever it stands in a line. The text before it is kept
    // whole, including its last CR LF.
    const size_t end = b_.find("#Sr}", from);
    if (end == std::string_view::npos) return false;
    *source = std::string(b_.substr(from, end - from));
    pos_ = end + 4;
    return true;
  }

  bool Notes(std::string* notes) {
    size_t at = 0;
    if (!Marker("#Explain{", &at)) return false;
    if (at == std::string_view::npos) return true;
    const size_t from = at + 9 + kCrLf.size();
    const size_t end = b_.find("#Explain}", from);
    if (end == std::string_view::npos) return false;
    const std::string_view text = b_.substr(from, end - from);
    // Drops the CR LF that precedes the closing marker; a text of two bytes or fewer leaves the
    // notes empty.
    if (text.size() > 2) *notes = std::string(text.substr(0, text.size() - 2));
    return true;
  }

  std::string_view b_;
  size_t pos_ = 0;
};

}  // namespace

FormerExchangeText ParseFormerExchange(std::string_view text) {
  FormerExchangeText out;
  size_t pos = 0;
  for (;;) {
    const size_t open = text.find("#Former{", pos);
    if (open == std::string_view::npos) return out;
    const size_t from = open + 8;
    const size_t close = text.find("#Former}", from);
    // An opening marker without its closing one ends the parsing without setting formatError.
    if (close == std::string_view::npos) return out;
    FormerExchangeBlock block;
    if (!BlockReader(text.substr(from, close - from)).Read(&block)) {
      out.formatError = true;
      return out;
    }
    out.blocks.push_back(std::move(block));
    pos = close + 8;
  }
}

FormerImportResult ImportFormerExchange(CFormerStore& store, std::string_view text) {
  FormerImportResult r;
  FormerExchangeText parsed;
  if (text.size() > FORMER_EXCHANGE_MAX) parsed.formatError = true;
  else parsed = ParseFormerExchange(text);
  // One write of the store for every block stored before any failure.
  store.BeginBatch();
  for (FormerExchangeBlock& block : parsed.blocks) {
    // The block is still saved, with the parameters read before the bad row.
    if (block.badParam) r.messages.emplace_back("Error!");
    const int result = store.SaveFormer(block.edit, FORMER_FROM_IMPORT);
    if (result != FORMER_SAVE_COMPILED && result != FORMER_SAVE_HEADER_ONLY) {
      r.failed = true;
      r.messages.emplace_back("Translate Error!");
      break;
    }
    ++r.stored;
  }
  // Runs after a failed block too, since the batch has to be closed for the earlier blocks to be
  // written. If that write fails, none of them counts as stored, and the failure message is added
  // only when the loop has not given it already.
  if (!store.EndBatch()) {
    r.stored = 0;
    if (!r.failed) r.messages.emplace_back("Translate Error!");
    r.failed = true;
  }
  if (!r.failed && parsed.formatError) r.messages.emplace_back("Error!");
  // Listeners are told once, after the batch is closed, and not for each formula.
  if (r.stored > 0 && store.onFormulaChanged) store.onFormulaChanged("");
  char summary[64];
  // Err is 0 or 1, not a number of blocks, as the loop ends at the first failure. A format error
  // alone leaves it at 0 and shows as the separate message above.
  std::snprintf(summary, sizeof summary, "Translate Finish, Ok:%d Err:%d", r.stored, r.failed ? 1 : 0);
  r.messages.emplace_back(summary);
  return r;
}
