/*
 * Reads block files of fixed-size records into report rows and writes rows back. A read checks the
 * whole file first, then matches the records to today's code tables; entries for a relative month
 * or for all contracts become real contracts but keep their selector, so that they are stored as
 * relative again. A write turns stock indexes into stock numbers, because a table position holds
 * only for the tables now loaded. The write paths look at the old file before they replace it and
 * refuse when it is damaged.
 */
#include "market/block_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/display_names.h"
#include "core/ini_helpers.h"
#include "core/menu_items.h"
#include "market/report_hooks.h"
#include "market/report_lists.h"
#include "platform/afx/atomic_file.h"
#include "platform/ui/answerer.h"

namespace {

constexpr size_t kRecordSize = sizeof(ST_BlkItem);
constexpr int kExpandBefore = 36;  // display positions looked at around a variety's first contract
constexpr int kExpandAfter = 35;
constexpr int kExpandMax = 36;
constexpr int kBlockIdDigits = 9;

bool IsStockRow(const ST_BlkItem& r) { return r.market < MKT_QH_FIRST; }

bool KnownSelector(uint8_t s) { return s <= SEL_NTH_LAST || s == SEL_MAIN || s == SEL_ALL; }

// The row itself serves as the lookup key, so a lookup that fills in the key changes the row in
// place.
ST_ContractKey* AsKey(ST_BlkItem* row) {
  static_assert(sizeof(ST_BlkItem) == sizeof(ST_ContractKey));
  return reinterpret_cast<ST_ContractKey*>(row);
}

// The stock-table index of a stored stock number, -1 when the market's map has none.
int16_t IndexOfStockNumber(const ST_BlkItem& r) {
  const std::vector<int16_t>& map = g_zqNumberMaps[(r.market & 0x10) ? 0 : 1];
  if (r.index < 0 || r.index >= static_cast<int>(map.size())) return -1;
  const int16_t i = map[static_cast<size_t>(r.index)];
  return i >= 0 && i < g_nZqCodes ? i : int16_t{-1};
}

// The stored form of a row: a stock's table index becomes its stock number (-1 when unknown).
ST_BlkItem StoredForm(const ST_BlkItem& row) {
  ST_BlkItem r = row;
  if (!IsStockRow(r)) return r;
  // The lookup takes a pointer it may write through, so it gets a copy and the caller's row stays
  // as it was.
  ST_BlkItem probe = row;
  const ST_CodeRec* rec = FindCodeRec(AsKey(&probe), false);
  r.index = rec != nullptr ? rec->number : int16_t{-1};
  return r;
}

// The contracts an entry for all contracts of a variety stands for today, in display order; the
// first keeps the entry's selector.
int ExpandAllContracts(const ST_BlkItem& entry, ST_BlkItem out[kExpandMax]) {
  const ST_DisplayList list = FuturesDisplayList(entry.market);
  const int pos = FindVarietyPosition(list, entry);
  if (pos < 0) return 0;
  const int threshold = CurrentMonthThreshold(list.items[pos]);
  int n = 0;
  // The window around the variety's position runs from 14 to 85 for pos 50 and from 0 to 45 for
  // pos 10, cut at the end of the list. The bound on n is needed too, as out has room for
  // kExpandMax rows only.
  for (int p = std::max(0, pos - kExpandBefore); p <= pos + kExpandAfter && p < list.count && n < kExpandMax; ++p) {
    const int32_t index = list.items[p];
    if (index < 0 || index >= g_nQhCodes) continue;
    const ST_CodeRec& rec = g_pQhCodes[index];
    // The break counts on the list being in market order: after a larger market byte no later
    // position can match. The first 4 bytes compared below are the market and the letters, so the
    // month plays no part.
    if (rec.market > entry.market) break;
    if (!InDisplayRange(list, index) || std::memcmp(&rec, &entry, 4) != 0) continue;
    if (!QualifiesForMonthList(index, entry.market, threshold)) continue;
    ST_BlkItem& r = out[n++];
    std::memcpy(&r, &rec, 7);
    r.index = static_cast<int16_t>(index);
    r.selector = SEL_REAL;
  }
  // With only the first row marked SEL_ALL, WriteBlockFileMerged can fold the rows into one record
  // again.
  if (n > 0) out[0].selector = SEL_ALL;
  return n;
}

bool ReadRecords(const char* path, std::string* bytes, BlockFileState* state) {
  if (!ReadWholeFile(path, *bytes)) {
    *state = BlockFileState::kMissing;
    return false;
  }
  if (!IsBlockFileSound(bytes->data(), bytes->size())) {
    *state = BlockFileState::kDamaged;
    return false;
  }
  *state = BlockFileState::kRead;
  return true;
}

// Resolves a relative entry to today's contract; the entry keeps its selector, so that it is stored
// again as the same relative entry.
int ResolveKeepingSelector(ST_BlkItem* r) {
  const uint8_t selector = r->selector;
  const int ok = ResolveRelativeContract(AsKey(r));
  r->selector = selector;
  return ok;
}

bool EnsureFolder(const char* path) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return true;
  // create_directories returns false for a folder that is already there, so the error code decides
  // and not the result.
  std::filesystem::create_directories(folder, ec);
  return !ec;
}

BlockWriteResult WriteRecords(const std::vector<ST_BlkItem>& records, const char* path) {
  std::string old;
  BlockFileState state;
  ReadRecords(path, &old, &state);
  if (state == BlockFileState::kDamaged) return BlockWriteResult::kDamaged;
  if (!EnsureFolder(path) || !WriteFileAtomic(path, records.data(), records.size() * kRecordSize)) {
    // Logging may change errno, and callers put it into the message for the user, so it is carried
    // across the call.
    const int err = errno;
    WriteErrorLog(200, 3300, 100, "Open file error!");
    errno = err;
    return BlockWriteResult::kFailed;
  }
  return BlockWriteResult::kWritten;
}

}  // namespace

CString BlockFilePath(int id) {
  CString path;
  // No separator is put in, so g_strAppDir has to end with one.
  path.Format("%sblk/%d.blk", static_cast<LPCSTR>(g_strAppDir), id);
  return path;
}

bool ParseBlockId(const char* text, int* id) {
  if (text == nullptr) return false;
  const size_t n = std::strlen(text);
  // Nine digits reach at most 999999999, which fits an int, so the conversion below cannot
  // overflow.
  if (n == 0 || n > kBlockIdDigits) return false;
  for (size_t i = 0; i < n; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  *id = static_cast<int>(std::strtol(text, nullptr, 10));
  return true;
}

bool IsBlockFileSound(const void* data, size_t size) {
  // The selector is a record's last byte: 20 bytes are two records, checked at offsets 9 and 19,
  // while 25 bytes are refused. An empty file is sound, which is how a cleared block is stored.
  if (size % kRecordSize != 0) return false;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t off = 0; off < size; off += kRecordSize)
    if (!KnownSelector(p[off + kRecordSize - 1])) return false;
  return true;
}

CString BlockFileDamagedText(const char* path) {
  CString text;
  text.Format("板块文件 %s 已损坏, 未能读入。\n文件保持原样, 本板块只读。", path);
  return text;
}

bool IsAcceptableIniName(const char* name) {
  if (name == nullptr || name[0] == ';') return false;
  bool blank = true;
  for (const char* p = name; *p != 0; ++p) {
    if (*p == '=' || *p == '[' || *p == ']') return false;
    if (*p != ' ' && *p != '\t') blank = false;
  }
  return !blank;
}

bool IsReservedBlkAttrSection(const char* name) {
  static const char* const kReserved[] = {"System", "HotKey", "UserBlock", "VqTab", "BlkTitle", "Scr"};
  CString trimmed(name);
  trimmed.Trim();
  for (const char* r : kReserved)
    if (trimmed.CompareNoCase(r) == 0) return true;
  return false;
}

// With noExpand, relative-month entries are not resolved either. The result counts the rows after
// expanding and dropping, not the records in the file.
int ReadBlockFile(std::vector<ST_BlkItem>* rows, const char* path, BOOL noExpand, BlockFileState* state) {
  rows->clear();
  std::string bytes;
  BlockFileState ignored;
  BlockFileState& st = state != nullptr ? *state : ignored;
  if (!ReadRecords(path, &bytes, &st)) return 0;
  const size_t count = bytes.size() / kRecordSize;
  rows->resize(count);
  if (count > 0) std::memcpy(rows->data(), bytes.data(), count * kRecordSize);
  ST_BlkItem expanded[kExpandMax];
  // Going from the last row to the first keeps i right while rows are inserted or erased, since
  // only rows already handled move. With three records whose second expands to four contracts, i
  // goes 2, 1, 0 and the list ends at six rows if all are known.
  for (size_t i = count; i-- > 0;) {
    ST_BlkItem& r = (*rows)[i];
    bool keep = true;
    if (IsStockRow(r)) {
      if (r.index >= 0) r.index = IndexOfStockNumber(r);
    } else if (r.selector == SEL_REAL) {
      keep = FindCodeRec(AsKey(&r), true) != nullptr;
    } else if (!noExpand) {
      if (r.selector == SEL_ALL) {
        const int n = ExpandAllContracts(r, expanded);
        if (n > 0) {
          (*rows)[i] = expanded[0];
          // The insert may move the vector's storage and leave r dangling, so nothing may use r
          // after it; the continue sees to that.
          rows->insert(rows->begin() + static_cast<std::ptrdiff_t>(i) + 1, expanded + 1, expanded + n);
          continue;
        }
      } else {
        keep = ResolveKeepingSelector(&r) != 0;
      }
    }
    if (keep) keep = FindCodeRec(AsKey(&(*rows)[i]), false) != nullptr;
    if (!keep) rows->erase(rows->begin() + static_cast<std::ptrdiff_t>(i));
  }
  return static_cast<int>(rows->size());
}

// Rows go out one for one. Rows that hold an expanded entry belong in WriteBlockFileMerged, or the
// SEL_REAL contracts of the expansion would be stored as entries of their own.
BlockWriteResult WriteBlockFile(const ST_BlkItem* rows, int count, const char* path) {
  std::vector<ST_BlkItem> records;
  records.reserve(static_cast<size_t>(std::max(0, count)));
  for (int i = 0; i < count; ++i) records.push_back(StoredForm(rows[i]));
  return WriteRecords(records, path);
}

// Two passes are needed because a SEL_ALL row covers its variety wherever it stands. One SEL_ALL
// row and 11 SEL_REAL rows with the same market and letters become one record; a relative-month
// row of that variety is dropped too. Stock rows cannot match, since their market byte lies below
// MKT_QH_FIRST.
BlockWriteResult WriteBlockFileMerged(const ST_BlkItem* rows, int count, const char* path) {
  std::vector<uint32_t> varieties;  // market byte and letters of every entry for all contracts
  for (int i = 0; i < count; ++i) {
    if (rows[i].selector != SEL_ALL || IsStockRow(rows[i])) continue;
    uint32_t v;
    std::memcpy(&v, &rows[i], sizeof v);
    varieties.push_back(v);
  }
  std::vector<ST_BlkItem> records;
  records.reserve(static_cast<size_t>(std::max(0, count)));
  for (int i = 0; i < count; ++i) {
    const ST_BlkItem& r = rows[i];
    uint32_t v;
    std::memcpy(&v, &r, sizeof v);
    if (r.selector != SEL_ALL && std::find(varieties.begin(), varieties.end(), v) != varieties.end()) continue;
    records.push_back(StoredForm(r));
  }
  return WriteRecords(records, path);
}

BlockWriteResult AppendToBlock(UINT commandId, const ST_BlkItem* row, int blockId) {
  if (row == nullptr) return BlockWriteResult::kUnchanged;
  ST_BlkItem entry = StoredForm(*row);
  entry.selector = SEL_REAL;
  if (commandId != 0 && commandId > ID_ADD_TO_BLOCK && commandId <= ID_ADD_ALL_CONTRACTS && !IsStockRow(entry) &&
      g_pQhContracts != nullptr && row->index >= 0 && row->index < g_nQhCodes &&
      (g_pQhContracts[row->index].varietyFlags & QH_VF_LISTED) != 0) {
    // 34937 gives selector 3 and 34946 gives 12; the two commands above them have selectors of
    // their own.
    entry.selector = commandId == ID_ADD_MAIN_CONTRACT  ? SEL_MAIN
                     : commandId == ID_ADD_ALL_CONTRACTS ? SEL_ALL
                                                         : static_cast<uint8_t>(commandId - ID_ADD_TO_BLOCK);
    ResolveKeepingSelector(&entry);
  }
  const CString path = BlockFilePath(blockId);
  std::string bytes;
  BlockFileState state;
  ReadRecords(path, &bytes, &state);
  if (state == BlockFileState::kDamaged) return BlockWriteResult::kDamaged;
  const size_t n = bytes.size() / kRecordSize;
  for (size_t i = 0; i < n; ++i) {
    ST_BlkItem r;
    std::memcpy(&r, bytes.data() + i * kRecordSize, kRecordSize);
    if (r.selector != entry.selector) continue;
    // A fixed entry is a duplicate when market and full code match, a relative one when market and
    // letters do, since the month in its code changes with time. The index is left out, as it can
    // differ between code tables.
    if (std::memcmp(&r, &entry, entry.selector == SEL_REAL ? 7 : 4) == 0) return BlockWriteResult::kUnchanged;
  }
  bytes.append(reinterpret_cast<const char*>(&entry), kRecordSize);
  if (!EnsureFolder(path) || !WriteFileAtomic(static_cast<LPCSTR>(path), bytes.data(), bytes.size())) {
    const int err = errno;
    WriteErrorLog(200, 3300, 1222, "Open file error!");
    errno = err;
    return BlockWriteResult::kFailed;
  }
  if (g_reportHooks.blockChanged != nullptr) g_reportHooks.blockChanged(blockId);
  return BlockWriteResult::kWritten;
}

void AddRowToBlockCommand(UINT commandId, const ST_BlkItem* row) {
  int blockId = 0;
  UINT appendId = 0;
  if (commandId >= ID_ADD_TO_BLOCK && commandId <= ID_ADD_ALL_CONTRACTS) {
    blockId = MAIN_BLOCK_ID;
    appendId = commandId;
  } else if (commandId >= ID_ADD_TO_USER_BLOCK_FIRST && commandId <= ID_ADD_TO_USER_BLOCK_LAST) {
    CStringArray names;
    std::vector<int> ids;
    ReadUserBlocks(&names, &ids);
    const size_t n = commandId - (ID_ADD_TO_USER_BLOCK_FIRST - 1);
    if (n >= ids.size()) return;
    blockId = ids[n];
  } else {
    return;
  }
  const CString path = BlockFilePath(blockId);
  switch (AppendToBlock(appendId, row, blockId)) {
    case BlockWriteResult::kDamaged: AfxMessageBox(BlockFileDamagedText(path)); break;
    case BlockWriteResult::kFailed: AfxMessageBox(WriteFailureText(static_cast<LPCSTR>(path), errno).c_str()); break;
    default: break;
  }
}

void ReadUserBlocks(CStringArray* names, std::vector<int>* ids) {
  CStringArray keys, values;
  ReadIniSectionKeys(kUserBlockSection, &keys, g_strBlkAttrCfg);
  ReadIniSectionValues(kUserBlockSection, &values, g_strBlkAttrCfg);
  // Keys and values are paired by position. Entries are added behind what the caller's lists
  // already hold, and a value that does not start with a number gives id 0.
  for (int i = 0; i < keys.GetSize() && i < values.GetSize(); ++i) {
    if (names != nullptr) names->Add(keys[i]);
    if (ids != nullptr) ids->push_back(static_cast<int>(std::strtol(values[i], nullptr, 10)));
  }
}

int TakeNewBlockId() {
  std::vector<int> used;
  ReadUserBlocks(nullptr, &used);
  int id = std::max(g_nNewBlkId, USER_BLOCK_ID_FIRST);
  std::error_code ec;
  // If the search starts at 5010, with 5010 in [UserBlock] and 5011.blk on disk, it gives 5012 and
  // sets the counter to 5013. Counting files as taken keeps a new block from picking up the rows
  // of a deleted one.
  while (id <= USER_BLOCK_ID_LAST &&
         (std::find(used.begin(), used.end(), id) != used.end() || std::filesystem::exists(static_cast<LPCSTR>(BlockFilePath(id)), ec)))
    ++id;
  if (id > USER_BLOCK_ID_LAST) return 0;
  g_nNewBlkId = id + 1;
  CString value;
  value.Format("%d", g_nNewBlkId);
  if (WriteIniString("System", "NewBlkId", value, g_strBlkAttrCfg)) g_nNewBlkIdAtLoad = g_nNewBlkId;
  return id;
}
