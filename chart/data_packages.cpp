/*
 * Walks binary packages block by block and merges their contents into stored files.
 * ImportDataPackages feeds each file's bytes to ImportPackage, which picks one of three importers
 * from the type word; each keeps an offset that moves on only after the block has been measured
 * against the bytes left. Merged day bars trigger a rebuild of the week and month files, while
 * ex-rights data gathers in memory and is written after the last block. An importer returns its
 * block count, or -1 once the pump hook says stop, and that -1 ends the whole folder run.
 */
#include "chart/data_packages.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "chart/bar_records.h"
#include "chart/day_fold.h"
#include "chart/hist_files.h"
#include "chart/zive_store.h"
#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/input_log.h"
#include "core/period_codes.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"
#include "platform/afx/path.h"

namespace {

bool IsStock(uint8_t market) { return market < '0'; }

size_t RecordSize(uint8_t market) { return IsStock(market) ? sizeof(ST_StkKLine) : sizeof(ST_KLine); }

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Bytes 1 to 6 of a block hold the contract code, padded with blanks or zeros. As byte 0 is the
// market, len is both the character count and the index of the last character: IF12 plus two
// blanks starts at 6 and stops at 4.
CString CodeText(const uint8_t* block) {
  size_t len = 6;
  while (len > 0 && (block[len] == ' ' || block[len] == '\0')) --len;
  return CString(reinterpret_cast<const char*>(block + 1), static_cast<int>(len));
}

bool DirectoryExists(const CString& path) {
  std::error_code ec;
  return std::filesystem::is_directory(ResolvePath(static_cast<const char*>(path)), ec);
}

CString FolderOf(const CString& path) {
  const int slash = path.ReverseFind('/');
  return slash < 0 ? CString() : path.Left(slash + 1);
}

// Reads the whole day file back instead of using the block alone, so the folded bars also cover
// days stored earlier. The day records must therefore be merged before this runs.
void RollUp(const uint8_t* block, int32_t exchOffset) {
  CString dayPath;
  if (MakePackagePath(dayPath, block, PERIOD_DAY, false) != 0) return;
  std::string day;
  if (!ReadWholeFile(ResolvePath(static_cast<const char*>(dayPath)), day)) return;
  const uint8_t market = block[0];
  const size_t size = RecordSize(market);
  const auto* p = reinterpret_cast<const uint8_t*>(day.data());
  const std::vector<ST_KLine> days = DecodeHistRecords(p, day.size() / size, market, exchOffset);
  for (const auto& [period, kind] : {std::pair{PERIOD_WEEK, PERIOD_REQ_WEEK}, std::pair{PERIOD_MONTH, PERIOD_REQ_MONTH}}) {
    CString path;
    if (MakePackagePath(path, block, period, false) != 0) continue;
    std::vector<ST_KLine> folded = FoldDayBars(days.data(), static_cast<int>(days.size()), kind);
    if (IsStock(market)) {
      // A stock's week or month keeps the amount of its first day.
      size_t j = 0;
      for (ST_KLine& f : folded) {
        // Here j stands on the first day of f's period; the loop below then moves it past the
        // period's last day, whose time f carries. With five days in the first week, j goes from 0
        // to 5.
        f.extra = LoadLE<int32_t>(p + j * size + offsetof(ST_StkKLine, amount));
        while (j < days.size() && days[j].time <= f.time) ++j;
      }
    }
    std::string bytes;
    EncodeHistRecords(folded.data(), folded.size(), market, exchOffset, bytes);
    WriteFileAtomic(ResolvePath(static_cast<const char*>(path)), bytes.data(), bytes.size());
  }
}

bool Pump(const ST_ImportHooks& hooks) { return !hooks.pump || hooks.pump(); }

void Progress(const ST_ImportHooks& hooks, const char* text, uint16_t kind, size_t done) {
  if (hooks.progress) hooks.progress(text, kind, static_cast<int32_t>(std::min<size_t>(done, INT32_MAX)));
}

// The count is a signed 16-bit value at byte 8; a negative one makes the importers' loops run no
// block, as does a package shorter than its head.
int16_t BlockCount(const uint8_t* p, size_t size) { return size < PACKAGE_HEAD ? 0 : LoadLE<int16_t>(p + 8); }

void LogShortBlock(const char* what, size_t left) { LogBadInput(what, "a block longer than the bytes left", left); }

}  // namespace

int PackagePeriod(uint8_t code) {
  switch (code) {
    case 0x10:
    case 0x20:
      return PERIOD_DAY;
    case 0x30:
    case 0x40:
    case 0x50:
    case 0x60:
    case 0x70:
      return PERIOD_MIN5;
    case 0x80:
      return PERIOD_WEEK;
    case 0x90:
      return PERIOD_MONTH;
    default:
      return -1;
  }
}

int MakePackagePath(CString& out, const uint8_t* block, int period, bool folderOnly) {
  ST_ContractKey key{};
  key.market = block[0];
  std::memcpy(key.code, block + 1, sizeof key.code);
  MakeHistFilePath(out, key, period, 0, 0);
  if (out.IsEmpty()) return 1;
  const CString folder = FolderOf(out);
  if (!DirectoryExists(folder)) {
    out.Empty();
    return 1;
  }
  if (folderOnly) out = folder;
  return 0;
}

void MakeTextPackagePath(CString& out, const uint8_t* block, uint8_t textKind) {
  out.Empty();
  switch (textKind) {
    case 0x01:
      out = g_strDataDir + "dat/shnews.txt";
      return;
    case 0x02:
      out = g_strDataDir + "dat/sznews.txt";
      return;
    case 0x03:
      out = g_strDataDir + "data/qsinfo/qsxx2.txt";
      return;
    case 0x04:
      out = g_strDataDir + "data/qsinfo/qsxx.txt";
      return;
    case 0x05: {
      const uint8_t market = block[0];
      const int nibble = market >> 4;
      if (!IsStock(market) || (nibble != 1 && nibble != 2)) return;
      const CString code = CodeText(block);
      if (code.IsEmpty()) return;
      // The code becomes part of a file name, so one character other than an ASCII letter or
      // digit, such as a slash or a dot, leaves the path empty.
      for (int i = 0; i < code.GetLength(); ++i)
        if (!IsAsciiAlnum(code[i])) return;
      out = g_strDataDir + (nibble == 1 ? "data/shase/base/" : "data/sznse/base/") + code + ".txt";
      return;
    }
    default:
      return;
  }
}

bool WriteWholeFile(const void* data, size_t length, const char* path) {
  if (path == nullptr || *path == '\0') return false;
  return WriteFileAtomic(ResolvePath(path), data, length);
}

void RollUpStockWeekMonth(const uint8_t* block) { RollUp(block, 0); }

void RollUpFuturesWeekMonth(const uint8_t* block, int32_t exchOffset) { RollUp(block, exchOffset); }

int ImportPackageBars(const uint8_t* p, size_t size, const ST_ImportHooks& hooks, uint8_t code) {
  const int period = PackagePeriod(code);
  const int16_t blocks = BlockCount(p, size);
  const uint16_t kind = size >= 4 ? LoadLE<uint16_t>(p + 2) : 0;
  int done = 0;
  size_t at = PACKAGE_HEAD;
  for (int b = 0; b < blocks; ++b) {
    // Each step was checked against the bytes left, so at never passes size and this unsigned
    // subtraction cannot wrap.
    const size_t left = size - at;
    if (left < PACKAGE_BAR_BLOCK_HEAD) {
      LogShortBlock("K-line package", left);
      break;
    }
    const uint8_t* block = p + at;
    const int16_t n = LoadLE<int16_t>(block + 7);
    const size_t recordSize = RecordSize(block[0]);
    // The room is counted in whole records, so a partial one does not count. If 100 bytes followed
    // the block head and a record took 32, 100 / 32 = 3: a count of 3 passes and 4 ends the
    // package.
    if (n < 0 || static_cast<size_t>(n) > (left - PACKAGE_BAR_BLOCK_HEAD) / recordSize) {
      LogShortBlock("K-line package", left);
      break;
    }
    CString path;
    // A block without a period or a path is stepped over and not counted; its size is known either
    // way, so the blocks after it still import.
    if (period >= 0 && MakePackagePath(path, block, period, false) == 0 &&
        MergeHistRecords(ResolvePath(static_cast<const char*>(path)), block + PACKAGE_BAR_BLOCK_HEAD,
                         static_cast<size_t>(n), recordSize, true)) {
      if (period == PERIOD_DAY) {
        if (IsStock(block[0])) RollUpStockWeekMonth(block);
        else RollUpFuturesWeekMonth(block, QhMarketOffset(block[0]));
      }
      ++done;
    }
    at += PACKAGE_BAR_BLOCK_HEAD + static_cast<size_t>(n) * recordSize;
    Progress(hooks, CodeText(block), kind, at);
    // Blocks already merged stay in their files. The -1 keeps a stop apart from a package that
    // imported nothing, which gives 0.
    if (!Pump(hooks)) return -1;
  }
  return done;
}

int ImportPackageTexts(const uint8_t* p, size_t size, const ST_ImportHooks& hooks, uint8_t textKind) {
  const int16_t blocks = BlockCount(p, size);
  const uint16_t kind = size >= 4 ? LoadLE<uint16_t>(p + 2) : 0;
  int done = 0;
  size_t at = PACKAGE_HEAD;
  for (int b = 0; b < blocks; ++b) {
    const size_t left = size - at;
    if (left < PACKAGE_TEXT_BLOCK_HEAD) {
      LogShortBlock("text package", left);
      break;
    }
    const uint8_t* block = p + at;
    // The length fills the last four bytes of the 17-byte head. It is tested for a negative value
    // before the cast, which would turn -1 into a huge size.
    const int32_t length = LoadLE<int32_t>(block + 13);
    if (length < 0 || static_cast<size_t>(length) > left - PACKAGE_TEXT_BLOCK_HEAD) {
      LogShortBlock("text package", left);
      break;
    }
    CString path;
    MakeTextPackagePath(path, block, textKind);
    // Each block replaces its whole file, so for the kinds with one fixed file the last block
    // written is what remains.
    if (!path.IsEmpty() && DirectoryExists(FolderOf(path)) &&
        WriteWholeFile(block + PACKAGE_TEXT_BLOCK_HEAD, static_cast<size_t>(length), path))
      ++done;
    at += PACKAGE_TEXT_BLOCK_HEAD + static_cast<size_t>(length);
    Progress(hooks, CodeText(block), kind, at);
    if (!Pump(hooks)) return -1;
  }
  return done;
}

int ImportPackageExRights(const uint8_t* p, size_t size, const ST_ImportHooks& hooks) {
  const int16_t blocks = BlockCount(p, size);
  const uint16_t kind = size >= 4 ? LoadLE<uint16_t>(p + 2) : 0;
  // Shanghai and Shenzhen: each store is read once, merged block by block and written at the end.
  struct Market {
    std::string data, index;
    ST_ZiveStore store;
    bool read = false;
  } markets[2];
  int done = 0;
  bool stopped = false;
  size_t at = PACKAGE_HEAD;
  for (int b = 0; b < blocks && !stopped; ++b) {
    const uint8_t* block = p + at;
    // The block's size depends on its contents; with 0 the start of the next block is unknown, so
    // the walk has to end.
    const size_t used = PackageExRightsBlockSize(block, size - at);
    if (used == 0) {
      LogShortBlock("ex-rights package", size - at);
      break;
    }
    const int nibble = block[0] >> 4;
    if (nibble == 1 || nibble == 2) {
      Market& m = markets[nibble - 1];
      // Read at the market's first block only. A market without blocks keeps read false, and its
      // files are neither read nor written.
      if (!m.read) {
        ZiveStorePaths(block[0], m.data, m.index);
        m.store = ReadZiveStore(m.data, m.index);
        m.read = true;
      }
      MergeExRightsBlock(m.store, block, used);
      ++done;
    }
    at += used;
    Progress(hooks, CodeText(block), kind, at);
    stopped = !Pump(hooks);
  }
  // Runs after a stop or a short block too, because the blocks merged so far exist only in memory
  // until now.
  for (Market& m : markets)
    if (m.read && !WriteZiveStore(m.store, m.data, m.index)) LogBadInput("ex-rights package", "the store was not written", size);
  return stopped ? -1 : done;
}

int ImportPackage(const uint8_t* p, size_t size, const ST_ImportHooks& hooks) {
  if (p == nullptr || size < PACKAGE_HEAD) return 0;
  const uint16_t type = LoadLE<uint16_t>(p + 2);
  if (!(type & PACKAGE_FLAG)) return 0;
  Progress(hooks, "", type, 0);
  int done = 0;
  // The type word holds the flag in bit 15, the kind in bits 8 to 14 and a content code in the low
  // byte: 0x8110 is kind 1, bars, with code 0x10, day.
  switch ((type >> 8) & 0x7F) {
    case PACKAGE_KIND_BARS:
      done = ImportPackageBars(p, size, hooks, static_cast<uint8_t>(type));
      break;
    case PACKAGE_KIND_EX_RIGHTS:
      done = ImportPackageExRights(p, size, hooks);
      break;
    case PACKAGE_KIND_TEXTS:
      done = ImportPackageTexts(p, size, hooks, static_cast<uint8_t>(type));
      break;
    default:
      return 0;
  }
  if (done >= 0) Progress(hooks, "", type, size);
  return done;
}

bool ImportDataPackages(const char* folder, const ST_ImportHooks& hooks) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Paths are gathered first and the files removed later, so the folder does not change under the
  // iterator.
  std::vector<fs::path> files;
  for (fs::directory_iterator it(ResolvePath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".tmp") files.push_back(it->path());
  }
  // ph2.tmp before ph10.tmp: the order they arrived in.
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    const std::string x = a.filename().string(), y = b.filename().string();
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  for (const fs::path& f : files) {
    std::string bytes;
    if (!ReadWholeFile(f.string(), bytes)) continue;
    const int done = bytes.empty() ? 0 : ImportPackage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), hooks);
    fs::remove(f, ec);
    if (done < 0) return false;
  }
  return true;
}
