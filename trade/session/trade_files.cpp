/*
 * Keeps the seven record lists of a CTradeStore in one raw file per list and day, and margin
 * ratios in a file per account. Records are written as their memory image, so a changed record
 * layout changes the file format. WithArray picks a list and holds its lock while a callback works
 * on it; Write compares the list's Digest with onDisk_ and touches the disk only when they differ.
 * LoadTradeFiles has to come first, because without a day the saves write nothing.
 */
#include "trade/session/trade_files.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/afx/atomic_file.h"

int32_t g_nBatchSeq = 1;

namespace {

// Indexed by the TradeFile value, as is the table in ArrayOf; a new kind needs its entry at the
// same position in both.
constexpr const char* kSuffix[TRADE_FILE_KINDS] = {"Wt", "Cc", "Cj", "Cf", "Ymd", "Taoli", "Exec"};
constexpr int64_t kFlushSeconds = 60;
constexpr size_t kMarginHead = 4;

// A 64-bit digest of the bytes; 0 only for none. Change detection, not protection.
uint64_t Digest(const void* data, size_t size) {
  // 0 is kept for an empty list and matches the onDisk_ value of a missing file, so an empty list
  // without a file needs no write. Real bytes that hash to 0 return 1 instead.
  if (size == 0) return 0;
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t h = 0x9E3779B97F4A7C15ull ^ size;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, p + i, size - i);
  h = (h ^ tail ^ size) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 32;
  return h == 0 ? 1 : h;
}

// The array of a kind and the lock that guards it.
template <typename F>
auto WithArray(CTradeStore& s, TradeFile kind, F&& f) {
  switch (kind) {
    case TradeFile::Wt: {
      CSingleLock lock(&s.m_mutexOrder, TRUE);
      return f(s.m_arrOrder);
    }
    case TradeFile::Cc: {
      CSingleLock lock(&s.m_mutexPosition, TRUE);
      return f(s.m_arrPosition);
    }
    case TradeFile::Cj: {
      CSingleLock lock(&s.m_mutexTrade, TRUE);
      return f(s.m_arrTrade);
    }
    case TradeFile::Cf: {
      CSingleLock lock(&s.m_mutexOrder, TRUE);
      return f(s.m_arrTrigger);
    }
    case TradeFile::Ymd: {
      CSingleLock lock(&s.m_mutexOrder, TRUE);
      return f(s.m_arrParked);
    }
    case TradeFile::Taoli: {
      CSingleLock lock(&s.m_mutexOrder, TRUE);
      return f(s.m_arrArbitrage);
    }
    case TradeFile::Exec:
      break;
  }
  CSingleLock lock(&s.m_mutexExec, TRUE);
  return f(s.m_arrExecOrder);
}

TradeArray ArrayOf(TradeFile kind) {
  constexpr TradeArray arrays[TRADE_FILE_KINDS] = {TradeArray::Order,  TradeArray::Position, TradeArray::Trade,
                                                   TradeArray::Trigger, TradeArray::Parked,  TradeArray::Arbitrage,
                                                   TradeArray::ExecOrder};
  return arrays[static_cast<int>(kind)];
}

template <typename A>
size_t BytesOf(const A& a) {
  return static_cast<size_t>(a.GetSize()) * sizeof(a[0]);
}

}  // namespace

std::string CTradeFiles::PathOf(TradeFile kind) const {
  return folder_ + std::to_string(m_nFileDate) + kSuffix[static_cast<int>(kind)];
}

uint64_t CTradeFiles::StampOf(TradeFile kind) const {
  return WithArray(*store_, kind, [](const auto& a) { return Digest(a.GetData(), BytesOf(a)); });
}

bool CTradeFiles::Changed(TradeFile kind) const { return StampOf(kind) != onDisk_[static_cast<int>(kind)]; }

bool CTradeFiles::Write(TradeFile kind) {
  const std::string path = PathOf(kind);
  uint64_t& onDisk = onDisk_[static_cast<int>(kind)];
  // The lock covers stamp and disk write together, so the stored stamp describes the very bytes
  // written. A failing path returns before onDisk changes, which keeps the list due for another
  // try.
  return WithArray(*store_, kind, [&](const auto& a) {
    const size_t bytes = BytesOf(a);
    const uint64_t stamp = Digest(a.GetData(), bytes);
    if (stamp == onDisk) return true;
    if (bytes == 0) {
      std::error_code ec;
      std::filesystem::remove(path, ec);
      if (ec) return false;
    } else if (!WriteFileAtomic(path, a.GetData(), bytes)) {
      return false;
    }
    onDisk = stamp;
    return true;
  });
}

bool CTradeFiles::SaveTradeFiles() {
  if (m_nFileDate == 0) return true;
  bool ok = true;
  // Write stands left of && so that the remaining lists are written even after one has failed.
  for (int k = 0; k < TRADE_FILE_KINDS; ++k) ok = Write(static_cast<TradeFile>(k)) && ok;
  m_nFileDateSaved = m_nFileDate;
  return ok;
}

bool CTradeFiles::PersistRecord(TradeFile kind, int index) {
  if (m_nFileDate == 0) return false;
  const std::string path = PathOf(kind);
  const bool inPlace = WithArray(*store_, kind, [&](const auto& a) {
    if (index < 0 || index >= a.GetSize()) return true;
    const size_t record = sizeof(a[0]);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The file must already reach the record's end: index 2 of 100-byte records needs 300 bytes.
    if (ec || size < (static_cast<size_t>(index) + 1) * record) return false;
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (f == nullptr) return false;
    const bool ok = std::fseek(f, static_cast<long>(static_cast<size_t>(index) * record), SEEK_SET) == 0 &&
                    std::fwrite(&a[index], record, 1, f) == 1;
    // fclose runs first whatever ok says, because a buffered write may fail only there.
    return std::fclose(f) == 0 && ok;
  });
  // Runs after the list's lock has been released, as Write takes it itself. An in-place write
  // leaves onDisk_ as it was, so a list that differs from that stamp is still written whole by the
  // next Write.
  return inPlace || Write(kind);
}

bool CTradeFiles::Flush(int64_t now) {
  // With the last flush at 1000, 1059 waits, 1060 writes, and 990 writes too: after the clock is
  // set back, waiting could take far longer than a minute.
  if (m_nFileDate == 0 || (now - lastFlush_ < kFlushSeconds && now >= lastFlush_)) return true;
  lastFlush_ = now;
  bool ok = true;
  for (TradeFile kind : {TradeFile::Wt, TradeFile::Cf, TradeFile::Taoli}) ok = Write(kind) && ok;
  m_nFileDateSaved = m_nFileDate;
  return ok;
}

void CTradeFiles::LoadTradeFiles(int32_t day) {
  if (day == 0) return;
  // Set before the reset, which copies it to m_nFileDateSaved, and before PathOf, which builds the
  // file names from it.
  m_nFileDate = day;
  ResetTradeLists();
  for (int k = 0; k < TRADE_FILE_KINDS; ++k) {
    const auto kind = static_cast<TradeFile>(k);
    std::string bytes;
    const bool read = ReadWholeFile(PathOf(kind), bytes);
    WithArray(*store_, kind, [&](auto& a) {
      const size_t record = sizeof(a[0]);
      // A 250-byte file of 100-byte records gives 2; the odd 50 bytes are left out of list and
      // stamp alike.
      const size_t n = read ? bytes.size() / record : 0;
      if (n > 0 || read) {
        a.SetSize(static_cast<int>(n), TradeArrayGrowBy(ArrayOf(kind)));
        if (n > 0) std::memcpy(static_cast<void*>(a.GetData()), bytes.data(), n * record);
      }
      onDisk_[k] = read ? Digest(bytes.data(), n * record) : 0;
      return 0;
    });
  }
  {
    CSingleLock lock(&store_->m_mutexOrder, TRUE);
    for (int i = 0; i < store_->m_arrArbitrage.GetSize(); ++i) ClearLegPlaceholders(store_->m_arrArbitrage[i]);
    // The placeholders are never told apart from what the file holds: cleared, it is unchanged.
    const int taoli = static_cast<int>(TradeFile::Taoli);
    // StampOf locks m_mutexOrder again while it is held here, so the lock has to allow re-entry by
    // its owner.
    if (onDisk_[taoli] != 0) onDisk_[taoli] = StampOf(TradeFile::Taoli);
    // Three orders numbered 2, 7 and 5 start the counter at 4 and raise it to 8. A counter that
    // has already moved on is not lowered, and INT32_MAX is passed over because adding 1 would
    // overflow.
    if (g_nBatchSeq == 1) g_nBatchSeq = store_->m_arrOrder.GetSize() + 1;
    for (int i = 0; i < store_->m_arrOrder.GetSize(); ++i)
      if (store_->m_arrOrder[i].batchNo >= g_nBatchSeq && store_->m_arrOrder[i].batchNo < INT32_MAX)
        g_nBatchSeq = store_->m_arrOrder[i].batchNo + 1;
  }
  {
    CSingleLock lock(&store_->m_mutexPosition, TRUE);
    store_->m_nPositionCount = store_->m_arrPosition.GetSize();
  }
  // The reset rebuilt the lookups over emptied lists; they need rebuilding now that the records
  // are in.
  store_->RebuildCtpIndexes();
}

void CTradeFiles::ResetTradeLists() {
  ::ResetTradeLists(*store_);
  m_nFileDateSaved = m_nFileDate;
}

bool CTradeFiles::CheckTradingDay() {
  // A load or reset leaves both dates equal, so they differ only after one was set from outside
  // the class.
  if (m_nFileDate == m_nFileDateSaved) return false;
  ResetTradeLists();
  return true;
}

void ResetTradeLists(CTradeStore& store) {
  {
    CSingleLock lock(&store.m_mutexOrder, TRUE);
    store.m_arrOrder.RemoveAll();
    store.m_arrTrigger.RemoveAll();
    store.m_arrArbitrage.RemoveAll();
    store.m_arrParked.RemoveAll();
  }
  {
    CSingleLock lock(&store.m_mutexTrade, TRUE);
    store.m_arrTrade.RemoveAll();
  }
  store.RebuildCtpIndexes();
}

std::string MarginRatioPath(const std::string& folder, const ST_TradeAccountRec& account) {
  const size_t n = strnlen(account.userId, sizeof account.userId);
  if (n == 0) return std::string();
  // The user id becomes part of a file name, so separators and dots must not get in. User A12 with
  // broker 3 gives VqRatioA12_3.dat.
  for (size_t i = 0; i < n; ++i)
    if (!std::isalnum(static_cast<unsigned char>(account.userId[i]))) return std::string();
  return folder + "VqRatio" + std::string(account.userId, n) + "_" + std::to_string(account.broker) + ".dat";
}

bool WriteMarginRatios(const std::string& folder, const ST_TradeAccount& account) {
  const CMarginRatioArray* ratios = account.marginRatios;
  const std::string path = MarginRatioPath(folder, account);
  if (ratios == nullptr || ratios->IsEmpty() || account.tradingDay == 0 || path.empty()) return false;
  std::string bytes(kMarginHead, '\0');
  std::memcpy(bytes.data(), &account.tradingDay, kMarginHead);
  bytes.append(reinterpret_cast<const char*>(ratios->GetData()), BytesOf(*ratios));
  return WriteFileAtomic(path, bytes.data(), bytes.size());
}

bool ReadMarginRatios(const std::string& folder, ST_TradeAccount& account) {
  const std::string path = MarginRatioPath(folder, account);
  std::string bytes;
  if (path.empty() || account.tradingDay == 0 || !ReadWholeFile(path, bytes) ||
      bytes.size() < kMarginHead + sizeof(ST_MarginRatio))
    return false;
  int32_t day = 0;
  std::memcpy(&day, bytes.data(), kMarginHead);
  // Another day's ratios are refused before the account is touched, so on false its table is as
  // before.
  if (day != account.tradingDay) return false;
  const size_t n = (bytes.size() - kMarginHead) / sizeof(ST_MarginRatio);
  if (account.marginRatios == nullptr) account.marginRatios = new CMarginRatioArray;
  account.marginRatios->SetSize(static_cast<int>(n));
  std::memcpy(static_cast<void*>(account.marginRatios->GetData()), bytes.data() + kMarginHead, n * sizeof(ST_MarginRatio));
  return true;
}
