// The after-market download: a 10-year day file taking a package of 250 days with its week and
// month files rebuilt, an open chart's write-back merged into such a file, an ex-rights package of
// 2,000 stocks into the store, a 1 MB package to its file, a key of the download dialog's search in a list of 5,000 stocks,
// and the download dialog itself over 5,000 stocks: opened, its list turned to codes, a key typed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chart/bar_records.h"
#include "chart/data_packages.h"
#include "chart/hist_files.h"
#include "chart/zive_store.h"
#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "frame/data_download_dlg.h"
#include "frame/download_request.h"
#include "platform/ui/answerer.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_pump.h"
#include "res/download_ids.h"
#include "res/resource_table.h"

namespace {

namespace fs = std::filesystem;

// A bar that opens and closes at the same price with a range of 10 either way; the value
// initialisation leaves the fields not set here at zero.
ST_StkKLine Day(int32_t date, int32_t close) {
  ST_StkKLine r{};
  r.date = date;
  r.open = close;
  r.high = close + 10;
  r.low = close - 10;
  r.close = close;
  r.amount = 100;
  r.volume = 1000;
  return r;
}

// Gives count dates as yyyymmdd numbers, five days on and two off. It is not the real calendar: 1
// January of the first year counts as weekday 0 and February has 28 days in all years. From 2016
// the list starts 20160101 to 20160105, then 20160108; 2,600 dates are 520 weeks and end at
// 20251219.
std::vector<int32_t> Weekdays(int32_t year, int count) {
  std::vector<int32_t> out;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int weekday = 0;
  for (int y = year; static_cast<int>(out.size()) < count; ++y)
    for (int m = 1; m <= 12 && static_cast<int>(out.size()) < count; ++m)
      for (int d = 1; d <= kDays[m - 1] && static_cast<int>(out.size()) < count; ++d, weekday = (weekday + 1) % 7)
        if (weekday < 5) out.push_back(y * 10000 + m * 100 + d);
  return out;
}

void BM_ImportDayPackageIntoTenYears(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / "shuohe_bench_downloads";
  for (const char* f : {"data/shase/day", "data/shase/week", "data/shase/month"}) fs::create_directories(root / f);
  // The package names a stock but no path, so the data directory has to point at the temporary
  // tree before the import. The trailing slash is part of the value.
  g_strDataDir = (root.string() + "/").c_str();
  const std::vector<int32_t> dates = Weekdays(2016, 2600);
  std::string file;
  // The file on disk stops 250 days short of the list: it takes dates 0 to 2349 and the package
  // the remaining 250, so the two don't overlap.
  for (size_t i = 0; i + 250 < dates.size(); ++i) {
    const ST_StkKLine r = Day(dates[i], 1000 + static_cast<int32_t>(i % 50));
    file.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  // A package starts with ten header bytes, of which the type at offset 2 and the block count at
  // offset 8 are set here. A block follows: market byte, six code characters, a 16-bit record
  // count, then the records themselves.
  std::string package(10, '\0');
  const uint16_t type = 0x8110;
  std::memcpy(package.data() + 2, &type, 2);
  const int16_t blocks = 1;
  std::memcpy(package.data() + 8, &blocks, 2);
  package += '\x11';
  package += "600000";
  const int16_t n = 250;
  package.append(reinterpret_cast<const char*>(&n), 2);
  for (size_t i = dates.size() - 250; i < dates.size(); ++i) {
    const ST_StkKLine r = Day(dates[i], 2000);
    package.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  for (auto _ : state) {
    state.PauseTiming();
    // The previous pass has already merged the package into this file, so the short file is put
    // back before timing resumes. The stream is a temporary and closes at the end of the
    // statement, so the import finds the bytes written out.
    std::ofstream(root / "data/shase/day/600000.day", std::ios::binary) << file;
    state.ResumeTiming();
    benchmark::DoNotOptimize(ImportPackage(reinterpret_cast<const uint8_t*>(package.data()), package.size(), {}));
  }
  fs::remove_all(root);
}
BENCHMARK(BM_ImportDayPackageIntoTenYears)->Unit(benchmark::kMillisecond);

// The chart read the file, the server brought its last 10 days anew; the flush merges them by time.
void BM_ChartFlushIntoTenYears(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / "shuohe_bench_flush";
  fs::create_directories(root);
  const std::vector<int32_t> dates = Weekdays(2016, 2600);
  std::string file;
  for (size_t i = 0; i < dates.size(); ++i) {
    const ST_StkKLine r = Day(dates[i], 1000 + static_cast<int32_t>(i % 50));
    file.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  const std::string path = (root / "600000.day").string();
  ST_LongHistory h;
  h.path = path.c_str();
  h.flags = HIST_LOADED;
  h.market = 0x11;
  // The bars in memory are decoded from the same bytes that go to disk, so the two agree until the
  // closes are changed below.
  h.bars = DecodeHistRecords(reinterpret_cast<const uint8_t*>(file.data()), dates.size(), 0x11, 0);
  // With all 2,600 records decoded this is 2590; the bars from there on are the ones to write
  // back.
  h.writeFrom = h.Count() - 10;
  // Raises the last closes by 5, so that the flush has bars that differ from the file's for the
  // same dates.
  for (int i = h.writeFrom; i < h.Count(); ++i) h.bars[static_cast<size_t>(i)].close += 5;
  for (auto _ : state) {
    state.PauseTiming();
    // Puts the old closes back on disk, as the flush of the pass before has changed the file.
    std::ofstream(path, std::ios::binary) << file;
    state.ResumeTiming();
    benchmark::DoNotOptimize(FlushLongHis(h, 0));
  }
  fs::remove_all(root);
}
BENCHMARK(BM_ChartFlushIntoTenYears)->Unit(benchmark::kMillisecond);

// 2,000 Shanghai stocks with a dividend each into a store that holds last year's events of them.
void BM_ImportExRightsOf2000Stocks(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / "shuohe_bench_exrights";
  fs::create_directories(root / "Info");
  g_strDataDir = (root.string() + "/").c_str();
  // Builds a package with one event per stock. A block takes 1 + 6 + 2 + 4 + 4 + 2 + 4 + 4 + 12 =
  // 39 bytes, so the whole is 10 + 2000 * 39 = 78,010 bytes. The fields are appended one by one,
  // so their order and widths are the format; a changed width would shift all the blocks behind
  // it.
  auto package = [](int32_t date) {
    std::string p(10, '\0');
    const uint16_t type = 0x8201;
    std::memcpy(p.data() + 2, &type, 2);
    const int16_t blocks = 2000;
    std::memcpy(p.data() + 8, &blocks, 2);
    for (int i = 0; i < 2000; ++i) {
      // Six digits and the terminator; the append below copies just the six digits.
      char code[7];
      std::snprintf(code, sizeof code, "%06d", 600000 + i);
      p += '\x11';
      p.append(code, 6);
      const int16_t n = 1, k = 1;
      p.append(reinterpret_cast<const char*>(&n), 2);
      p.append(reinterpret_cast<const char*>(&date), 4);
      p.append(4, '\0');
      p.append(reinterpret_cast<const char*>(&k), 2);
      const float value = 2.0f;
      p.append(4, '\0');
      p.append(reinterpret_cast<const char*>(&value), 4);
      p.append(12, '\0');
    }
    return p;
  };
  // The dates lie a year apart, so the timed import brings an event that the store doesn't hold
  // yet.
  const std::string last = package(20250610), now = package(20260610);
  std::string data, index;
  ZiveStorePaths(0x11, data, index);
  for (auto _ : state) {
    state.PauseTiming();
    // Both store files go before each pass and last year's package is imported anew, untimed.
    // Without this, later passes would import events that are already there.
    fs::remove(data);
    fs::remove(index);
    ImportPackage(reinterpret_cast<const uint8_t*>(last.data()), last.size(), {});
    state.ResumeTiming();
    benchmark::DoNotOptimize(ImportPackage(reinterpret_cast<const uint8_t*>(now.data()), now.size(), {}));
  }
  fs::remove_all(root);
}
BENCHMARK(BM_ImportExRightsOf2000Stocks)->Unit(benchmark::kMillisecond);

// A received package of 1 MB written whole to its temporary file.
void BM_PackageToFile1MB(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / "shuohe_bench_package";
  fs::create_directories(root);
  // The package is 2^20 = 1,048,576 bytes; each pass writes it to the same path.
  const std::string package(size_t{1} << 20, '\x5a'), path = (root / "ph1.tmp").string();
  for (auto _ : state) benchmark::DoNotOptimize(WriteWholeFile(package.data(), package.size(), path.c_str()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * package.size()));
  fs::remove_all(root);
}
BENCHMARK(BM_PackageToFile1MB)->Unit(benchmark::kMillisecond);

void BM_SearchKeyIn5000Stocks(benchmark::State& state) {
  std::vector<CString> entries;
  for (int i = 0; i < 5000; ++i) {
    CString s;
    // Codes run in steps of 3 from 600000 to 614997, each followed by a tab and a name.
    s.Format("%06d\tname", 600000 + i * 3);
    entries.push_back(s);
  }
  auto at = [&entries](int i) { return entries[static_cast<size_t>(i)]; };
  int k = 0;
  for (auto _ : state) {
    CString typed;
    // Walks through the codes in list order and wraps after 5,000 passes, so the typed code is one
    // the list holds and the hits are spread from its front to its end.
    typed.Format("%d", 600000 + (k++ % 5000) * 3);
    benchmark::DoNotOptimize(FindDownloadSearchEntry(5000, at, typed, true));
  }
}
BENCHMARK(BM_SearchKeyIn5000Stocks)->Unit(benchmark::kMicrosecond);

// The dialog over 5,000 stocks of two markets, as the initial data leaves them.
struct DialogStocks {
  DialogStocks() {
    // Must come before the application is created, since Qt reads the platform at that point. The
    // last argument 0 leaves a platform already set in the environment alone.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureWidgetApplication();
    LoadResources();
    savedDir = g_strAppDir;
    fs::create_directories(root);
    std::ofstream(root / "viDadevi.cfg", std::ios::binary) << "[Setup]\r\n";
    g_strAppDir = (root.string() + "/").c_str();
    for (int i = 0; i < kStocks; ++i) {
      ST_CodeRec r{};
      // The first half gets market 0x11 and codes 600000 to 602499, the second 0x13 and 002500 to
      // 004999, so no code occurs twice.
      r.market = i < kStocks / 2 ? 0x11 : 0x13;
      char text[16];
      std::snprintf(text, sizeof text, "%06d", i < kStocks / 2 ? 600000 + i : i);
      std::memcpy(r.code, text, 6);
      std::snprintf(text, sizeof text, "股%05d", i);
      // Copies at most the size of the field and no terminator; a name that fills the field would
      // end without one.
      std::memcpy(r.name, text, std::min(std::strlen(text), sizeof r.name));
      // Writes i as four base-26 digits, the last letter first, so the abbreviations are distinct:
      // stock 27 gets AABB and stock 4999 gets AHKH.
      for (int k = 0, v = i; k < 4; ++k, v /= 26) r.abbr[3 - k] = static_cast<char>('A' + v % 26);
      codes.push_back(r);
    }
    markets[0].data[0] = 0x11;
    std::memcpy(markets[0].data + 1, "上海A股", std::strlen("上海A股"));
    markets[1].data[0] = 0x13;
    std::memcpy(markets[1].data + 1, "深圳A股", std::strlen("深圳A股"));
    // The globals borrow this object's memory. The vector must not grow from here on, and the
    // object has to outlive the dialogs that read the list.
    g_pZqCodes = codes.data();
    g_nZqCodes = kStocks;
    g_pQhMarkets = markets;
    g_nQhMarkets = 2;
  }
  ~DialogStocks() {
    // The answerer captures locals of the benchmark by reference, so it is removed here, and the
    // globals are cleared before the members they point to are destroyed.
    SetAnswerer(nullptr);
    g_pZqCodes = nullptr;
    g_nZqCodes = 0;
    g_pQhMarkets = nullptr;
    g_nQhMarkets = 0;
    g_strAppDir = savedDir;
    fs::remove_all(root);
  }
  static constexpr int kStocks = 5000;
  const fs::path root = fs::temp_directory_path() / "shuohe_bench_download_dialog";
  CString savedDir;
  std::vector<ST_CodeRec> codes;
  ST_QhMarket markets[2]{};
};

CListBox* StockList(CDialog& dlg) { return static_cast<CListBox*>(dlg.GetDlgItem(IDC_DL_STOCKS)); }

// 盘后数据下载's dialog opened over the stocks until it is shown, then cancelled.
void BM_DownloadDialogOpen5000Stocks(benchmark::State& state) {
  DialogStocks stocks;
  int listed = 0;
  // Runs while DoModal is showing the dialog: it notes the length of the list, and its IDCANCEL
  // lets DoModal return.
  SetAnswerer([&](const AnswerRequest& r) {
    if (auto* dlg = dynamic_cast<CDataDownloadDlg*>(r.dialog)) listed = StockList(*dlg)->GetCount();
    return IDCANCEL;
  });
  for (auto _ : state) {
    CDataDownloadDlg dlg;
    dlg.DoModal();
  }
  // Stays 0 if the answerer was never given this dialog, so an unopened dialog is reported as well
  // as a short list.
  if (listed != DialogStocks::kStocks) state.SkipWithError("the list does not hold every stock");
  state.SetItemsProcessed(state.iterations() * DialogStocks::kStocks);
}
BENCHMARK(BM_DownloadDialogOpen5000Stocks)->Unit(benchmark::kMillisecond);

// In the open dialog: the list turned from abbreviations to codes and back (each a refill of
// 5,000 entries), and a code typed into the search, which selects its entry.
void BM_DownloadDialogInUse(benchmark::State& state) {
  DialogStocks stocks;
  const bool typing = state.range(0) != 0;
  bool found = true;
  // The timing loop sits inside the answerer because DoModal doesn't return while the dialog is
  // open. Thus all passes share one dialog, and opening and closing it stay outside the loop.
  SetAnswerer([&](const AnswerRequest& r) {
    auto* dlg = dynamic_cast<CDataDownloadDlg*>(r.dialog);
    if (dlg == nullptr) return IDCANCEL;
    CListBox* list = StockList(*dlg);
    if (typing) {
      // Checks the button and then sends its click as a command, the two effects of a real click.
      // The list must show codes before the loop, because the loop compares the first six
      // characters of an entry with a code.
      dlg->CheckRadioButton(IDC_DL_BY_ABBR, IDC_DL_BY_CODE, IDC_DL_BY_CODE);
      dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DL_BY_CODE, BN_CLICKED), 0);
    }
    int k = 0;
    for (auto _ : state) {
      if (typing) {
        // Jumps through the list rather than walking it: pass 0 types stock 0, pass 1 stock 2919,
        // pass 2 stock 838.
        const int at = (k++ * 7919) % DialogStocks::kStocks;
        CString code(stocks.codes[static_cast<size_t>(at)].code, 6);
        dlg->SetDlgItemText(IDC_DL_SEARCH, code);
        CString selected;
        list->GetText(list->GetCurSel(), selected);
        found = found && selected.Left(6) == code;
      } else {
        // Alternates the two modes, so consecutive passes ask for different lists.
        const UINT mode = (k++ % 2) == 0 ? IDC_DL_BY_CODE : IDC_DL_BY_ABBR;
        dlg->CheckRadioButton(IDC_DL_BY_ABBR, IDC_DL_BY_CODE, mode);
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(mode, BN_CLICKED), 0);
        found = found && list->GetCount() == DialogStocks::kStocks;
      }
    }
    return IDCANCEL;
  });
  CDataDownloadDlg dlg;
  dlg.DoModal();
  // One failed pass is enough, as found can't become true again.
  if (!found) state.SkipWithError(typing ? "a typed code selects another entry" : "a refill lost stocks");
}
BENCHMARK(BM_DownloadDialogInUse)->ArgName("typing")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
