/*
 * Reads the column definitions of an ini section into two parallel lists: g_colDefs holds the raw
 * attributes and g_quoteColumns the table line built from them, at the same position.
 * LoadQuoteColumns empties the lists, parses each value with ParseColumnLine and stops at the
 * first bad line. The big-order columns are read only after a full pass, because they are checked
 * against the finished list. ColumnTakesContract then decides from a restriction byte whether a
 * column applies to a contract.
 */
#include "core/quote_columns.h"

#include <cerrno>
#include <cstdlib>

#include "core/common_utils.h"
#include "core/ini_helpers.h"
#include "core/market_records.h"
#include "core/table_line.h"

CArray<ST_ColumnDef> g_colDefs;
CPtrArray g_quoteColumns;
CWordArray g_dadanColumns;

const char kQuoteColumnSection[] = "报价表列";
const char kQuoteColumnsBad[] = "行情字段配置文件有误!";

namespace {

constexpr int kTitleColour = 5;
constexpr uint8_t kFlagArrow = 0x08;  // the flag byte's bit that asks for the trend arrow

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// number -> blanks [sign] digits, of either base; a value outside 32 bits is refused, and a
// hexadecimal one wraps as scanf's %x does.
bool ReadNumber(const char*& p, int base, uint32_t* out) {
  while (IsBlank(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // strtoull would itself skip blanks and take a sign here, so "+-5" or "- 5" would pass without
  // this test.
  if (*p == '-' || *p == '+' || IsBlank(*p)) return false;
  // strtoull reports overflow through errno and does not reset it on success, so an old ERANGE
  // would refuse a good number.
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(p, &end, base);
  if (end == p || errno == ERANGE) return false;
  if (base == 10) {
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
    if (v > (negative ? 0x80000000ULL : 0x7FFFFFFFULL)) return false;
  } else if (v > 0xFFFFFFFFULL) {
    return false;
  }
  // Negating as unsigned avoids signed overflow: -1 becomes 0xFFFFFFFF, which the caller's cast to
  // int32_t turns back into -1.
  uint32_t u = static_cast<uint32_t>(v);
  *out = negative ? 0u - u : u;
  p = end;
  return true;
}

void ReadDadanColumns(const char* settingsFile) {
  CString text;
  ReadIniString("Setup", "大单抬头", &text, settingsFile);
  const char* p = text;
  while (*p) {
    while (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n') ++p;
    if (*p == '\0') break;
    const char* token = p;
    while (*p && *p != ' ' && *p != ',' && *p != '\t' && *p != '\n') ++p;
    auto column = static_cast<uint16_t>(std::atoi(CString(token, static_cast<int>(p - token))));
    // Drops a number that has no loaded column.
    if (column < g_quoteColumns.GetSize()) g_dadanColumns.Add(column);
  }
}

}  // namespace

uint16_t ColumnTypeFlags(uint8_t displayType) {
  switch (displayType) {
    case 1: return 0x4000;
    case 2: return 0x6000;
    case 3: return 0x8000;
    case 4: return 0x5000;
    default: return 0;
  }
}

const char* ParseColumnLine(const char* value, ST_ColumnLine* out) {
  static constexpr int kBase[QUOTE_COLUMN_NUMBERS] = {10, 10, 16, 16, 16, 10, 16};
  uint32_t v[QUOTE_COLUMN_NUMBERS];
  const char* p = value;
  // All seven numbers are read before out is touched, so a short line leaves it unchanged.
  for (int i = 0; i < QUOTE_COLUMN_NUMBERS; ++i)
    if (!ReadNumber(p, kBase[i], &v[i])) return "fewer than seven numbers";
  out->number = static_cast<int32_t>(v[0]);
  out->field = static_cast<int32_t>(v[1]);
  out->scale = v[2];
  out->market = v[3];
  out->typeAndFlags = v[4];
  out->alignment = static_cast<int32_t>(v[5]);
  out->colour = v[6];
  return nullptr;
}

void FreeQuoteColumns() {
  // A CPtrArray does not delete what its pointers refer to, so the lines are freed here and not by
  // a plain RemoveAll.
  DeleteTableLines(&g_quoteColumns);
  g_colDefs.RemoveAll();
  g_dadanColumns.RemoveAll();
}

int LoadQuoteColumns(const char* tblColFile, const char* settingsFile) {
  FreeQuoteColumns();
  CStringArray titles, values;
  ReadIniSectionKeys(kQuoteColumnSection, &titles, tblColFile);
  ReadIniSectionValues(kQuoteColumnSection, &values, tblColFile);
  g_colDefs.SetSize(titles.GetSize());
  for (int i = 0; i < titles.GetSize(); ++i) {
    ST_ColumnLine line{};
    const char* why = i < values.GetSize() ? ParseColumnLine(values[i], &line) : "no value";
    // Columns are referred to by position, so a gap or swap in the numbering would shift the
    // meaning of the later ones.
    if (why == nullptr && line.number != i) why = "numbered other than its position";
    if (why != nullptr) {
      CString text;
      text.Format("TblCol.cfg line %d (%s): %s", i, static_cast<const char*>(titles[i]), why);
      WriteLog(text);
      // The array was sized for all titles; cutting it to i matches g_quoteColumns, which has
      // grown by one per good line.
      g_colDefs.SetSize(i);
      return i;
    }
    ST_ColumnDef& def = g_colDefs[i];
    def.nField = static_cast<int16_t>(line.field);
    def.byScale = static_cast<uint8_t>(line.scale);
    def.byMarket = static_cast<uint8_t>(line.market);
    // The fifth number packs two bytes: 0x0802 gives type 2 and flags 0x08, hence the format
    // 0x6000 | 0x0A80 | TLF_ARROW.
    def.byType = static_cast<uint8_t>(line.typeAndFlags);
    def.byFlags = static_cast<uint8_t>(line.typeAndFlags >> 8);
    def.crValue = line.colour == 0 ? -1 : static_cast<int32_t>(line.colour);

    auto* column = new ST_TableLine;
    uint16_t format = ColumnTypeFlags(def.byType) | QUOTE_COLUMN_FORMAT;
    if (def.byFlags & kFlagArrow) format |= TLF_ARROW;
    column->InitField(i, kTitleColour, 0, titles[i], format, static_cast<int16_t>(line.alignment), def.crValue);
    column->colFlags = def.byFlags;
    g_quoteColumns.Add(column);
  }
  ReadDadanColumns(settingsFile);
  return -1;
}

bool ColumnTakesContract(uint8_t restriction, uint8_t market, uint8_t kindFlags) {
  if (restriction == 0) return true;
  // Dropping the top bit makes 0x81 act as group 1, while 0x80 alone becomes group 0 and matches
  // neither test below.
  const uint8_t group = restriction & 0x7F;
  return (group == 1 && market < 0x40) || (group == 2 && (kindFlags & QH_KIND_OPTION));
}
