/*
 * Builds the name a table shows for one security and formats an error-log line. The name goes into
 * a global buffer beside the matching contract, so the next call overwrites both and callers must
 * use or copy them before asking again.
 */
#include "core/display_names.h"

#include <cstring>

#include "core/code_tables.h"
#include "core/common_utils.h"

char g_szSecName[SEC_NAME_MAX + 1];
const ST_QhContract* g_pCurContractInfo = nullptr;

namespace {

// A text of at most n bytes, cut before a double-byte character that would not fit whole.
void CopyWholeChars(char* dst, const char* src, size_t n) {
  size_t i = 0;
  while (i < n && src[i] != '\0') {
    if (static_cast<uint8_t>(src[i]) < 0x81) {
      ++i;
    } else if (i + 1 < n && src[i + 1] != '\0') {
      // A pair counts only when both bytes fit: with n = 2, an "A" followed by a two-byte
      // character stops at i = 1 and keeps just "A". dst needs n + 1 bytes.
      i += 2;
    } else {
      break;
    }
  }
  memcpy(dst, src, i);
  dst[i] = '\0';
}

}  // namespace

void GetSecurityDisplayName(const ST_CodeRec* rec) {
  // Both results are reset first, so a null record leaves an empty name and no contract.
  g_pCurContractInfo = nullptr;
  g_szSecName[0] = '\0';
  if (rec == nullptr) return;
  if (rec->market >= MKT_QH_FIRST && rec->market <= MKT_EXCHANGE_LAST && g_pQhContracts != nullptr &&
      rec->number >= 0 && rec->number < g_nQhCodes) {
    const ST_QhContract* c = &g_pQhContracts[rec->number];
    // Set before the kind test, so plain futures keep their contract although they take the short
    // name below.
    g_pCurContractInfo = c;
    if (!(c->kindFlags & QH_KIND_FUTURES) || (c->kindFlags & QH_KIND_OPTION_LIKE)) {
      char id[QH_INSTRUMENT_LEN + 1];
      memcpy(id, c->instrumentId, QH_INSTRUMENT_LEN);
      id[QH_INSTRUMENT_LEN] = '\0';
      CopyWholeChars(g_szSecName, id, SEC_NAME_MAX);
      return;
    }
  }
  char name[sizeof rec->name + 1];
  memcpy(name, rec->name, sizeof rec->name);
  name[sizeof rec->name] = '\0';
  CopyWholeChars(g_szSecName, name, sizeof rec->name);
}

void WriteErrorLog(int level, int position, int maxPosition, const char* text) {
  CString line;
  line.Format("程度:%d, 位置:%d/%d", level, position, maxPosition);
  if (text != nullptr) line.AppendFormat(", %s", text);
  WriteLog(line);
}
