// The number formatters, painting title panes on a full-screen memory DC and on a page view, and a
// report table's refresh and paint.
#include "bench/counting_new.h"
#include "core/code_tables.h"
#include "core/frame_clock.h"
#include "core/quote_columns.h"
#include "core/quote_store.h"
#include "core/sys_control.h"
#include "pages/base_page_view.h"
#include "pages/draw_table.h"
#include "pages/draw_title.h"
#include "pages/formatters.h"
#include "platform/ui/dc.h"
#include "platform/ui/message_pump.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Allocations per iteration, reported beside the time.

// Two decimals of a price scaled by 100 (digits from integers) or by 1000 (through the double).
void BM_FormatPriceMark(benchmark::State& state) {
  char out[FORMAT_TEXT_SIZE];
  int value = 1234567;
  int divisor = static_cast<int>(state.range(0));
  // Made after the locals are set up and destroyed at the end of the function, so its lifetime
  // spans the timed loop and little else.
  AllocationCounter count(state);
  for (auto _ : state) {
    FormatPriceMark(value, 1230000, divisor, 2, out, sizeof out);
    benchmark::DoNotOptimize(out);
    // The step changes the digits from one pass to the next, so the formatter doesn't work on one
    // constant value.
    value += 7;
  }
}
BENCHMARK(BM_FormatPriceMark)->Arg(100)->Arg(1000);

void BM_FormatValueZeroPadded(benchmark::State& state) {
  char out[FORMAT_TEXT_SIZE];
  int value = 1234567;
  AllocationCounter count(state);
  for (auto _ : state) {
    FormatValue(value, 1000, -8, out, sizeof out);
    benchmark::DoNotOptimize(out);
    value += 7;
  }
}
BENCHMARK(BM_FormatValueZeroPadded);

void BM_FormatDouble(benchmark::State& state) {
  char out[FORMAT_TEXT_SIZE];
  double value = 3.14159;
  AllocationCounter count(state);
  for (auto _ : state) {
    FormatDouble(value, 3, out, sizeof out);
    benchmark::DoNotOptimize(out);
    value += 0.001;
  }
}
BENCHMARK(BM_FormatDouble);

void BM_FormatAmount(benchmark::State& state) {
  char out[FORMAT_TEXT_SIZE];
  // Arg 0 starts at 1,234,567 and Arg 1 at 123,456,789, so the two runs format amounts of seven
  // and nine digits.
  double value = state.range(0) ? 123456789.0 : 1234567.0;
  AllocationCounter count(state);
  for (auto _ : state) {
    FormatAmount(value, 2, out, sizeof out, FALSE);
    benchmark::DoNotOptimize(out);
    value += 1.0;
  }
}
BENCHMARK(BM_FormatAmount)->Arg(0)->Arg(1);

struct Screen {
  Screen() {
    // The last argument 0 keeps a platform already set in the environment. The call has to come
    // before the application is made, because Qt reads the variable while constructing it.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureWidgetApplication();
    g_sysControl.SetColor(1, RGB(0, 0, 0), TRUE);
    g_sysControl.SetColor(33, RGB(255, 255, 0), TRUE);
    g_sysControl.SetColor(36, RGB(128, 0, 0), TRUE);
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, 1920, 1080);
    // The bitmap gives the memory DC its 1920 x 1080 surface; a GDI memory DC starts with one of a
    // single pixel.
    dc.SelectObject(&bitmap);
    LOGFONT lf{};
    // A negative height asks for 14 pixels of character height, without the internal leading that
    // a positive, cell-based height would include.
    lf.lfHeight = -14;
    font.CreateFontIndirect(&lf);
  }
  CDC dc;
  CBitmap bitmap;
  CFont font;
};

// Built on the first call and shared from then on, so what one benchmark leaves in the DC is there
// for the next. A benchmark that paints should not count on a blank bitmap.
Screen& GetScreen() {
  static Screen screen;
  return screen;
}

void BM_PaintOneTitle(benchmark::State& state) {
  Screen& s = GetScreen();
  CDrawTitle title(CRect(40, 40, 440, 70), "上证指数 3287.45 +12.30", &s.font, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  CRect clip(0, 0, 1920, 1080);
  for (auto _ : state) title.Draw(&s.dc, &clip);
}
BENCHMARK(BM_PaintOneTitle)->Unit(benchmark::kMicrosecond);

// A page of 40 panes, every other one a framed strip, over the page's background.
void BM_PaintPageOf40Titles(benchmark::State& state) {
  Screen& s = GetScreen();
  CBasePageView page;
  for (int i = 0; i < 40; ++i) {
    // Four columns 480 wide and ten rows 108 high cover 1920 x 1080. Pane 13 is in column 1, row
    // 3, at (480, 324)-(950, 354), which leaves 10 pixels free to the next column.
    CRect r((i % 4) * 480, (i / 4) * 108, (i % 4) * 480 + 470, (i / 4) * 108 + 30);
    char text[64];
    std::snprintf(text, sizeof text, "标题 %d 成交 12345.67", i);
    if (i % 2) {
      auto* strip = new CTitleStrip(r, text, &s.font, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      strip->SetVisible(1, nullptr);
      page.AddPane(strip);
    } else {
      page.AddPane(new CDrawTitle(r, text, &s.font, DT_LEFT | DT_VCENTER | DT_SINGLELINE));
    }
  }
  CRect clip(0, 0, 1920, 1080);
  for (auto _ : state) {
    // Filled on each pass as a page's background would be, so the reported time covers the fill as
    // well as the panes.
    s.dc.FillSolidRect(&clip, GetSchemeColor(SCHEME_BACKGROUND_KEY));
    page.DrawPanes(&s.dc, &clip);
  }
}
BENCHMARK(BM_PaintPageOf40Titles)->Unit(benchmark::kMicrosecond);

// The same 40 panes on a page view in a 1920 x 1080 window, painted by its WM_PAINT through the
// memory bitmap of the clip box: the whole client, or one pane's rectangle.
class CBenchPage : public CBasePageView {};

struct ScreenPage {
  ScreenPage() {
    Screen& s = GetScreen();
    page = new CBenchPage;
    page->CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0);
    page->OnInitialUpdate();
    for (int i = 0; i < 40; ++i) {
      CRect r((i % 4) * 480, (i / 4) * 108, (i % 4) * 480 + 470, (i / 4) * 108 + 30);
      char text[64];
      std::snprintf(text, sizeof text, "标题 %d 成交 12345.67", i);
      if (i % 2) {
        auto* strip = new CTitleStrip(r, text, &s.font, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        strip->SetVisible(1, nullptr);
        page->AddPane(strip);
      } else {
        page->AddPane(new CDrawTitle(r, text, &s.font, DT_LEFT | DT_VCENTER | DT_SINGLELINE));
      }
    }
    // Handles what creating and showing the window queued, so that this work doesn't fall into the
    // first timed paint.
    PumpMessages();
  }
  CBenchPage* page;  // lives as long as the program
};

ScreenPage& GetScreenPage() {
  static ScreenPage screenPage;
  return screenPage;
}

void BM_PagePaintWholeClient(benchmark::State& state) {
  CBasePageView* page = GetScreenPage().page;
  CRect client;
  page->GetClientRect(&client);
  // The client size is reported because the time depends on it: a window that didn't get its 1920
  // x 1080 shows up in the counters.
  state.counters["width"] = client.Width();
  state.counters["height"] = client.Height();
  for (auto _ : state) {
    page->Invalidate(FALSE);
    // Sends WM_PAINT at once for the invalid region instead of leaving it to the message queue, so
    // the painting happens inside the timed pass.
    page->UpdateWindow();
  }
}
BENCHMARK(BM_PagePaintWholeClient)->Unit(benchmark::kMicrosecond);

void BM_PagePaintOnePane(benchmark::State& state) {
  CBasePageView* page = GetScreenPage().page;
  // An odd number, so this is one of the framed strips. The index relies on the panes being kept
  // in the order they were added.
  CDrawObj* pane = page->m_panes[13];
  for (auto _ : state) {
    pane->Invalidate(page);
    page->UpdateWindow();
  }
}
BENCHMARK(BM_PagePaintOnePane)->Unit(benchmark::kMicrosecond);

// A report of 5,000 Shanghai stocks with 60 rows of 20 columns shown.
constexpr int kReportStocks = 5000;
constexpr int kShownRows = 60;
// Read in parallel with kReportScales: entry c of both describes column c. A field added here
// needs its scale at the same place, since the column count is taken from this array alone.
constexpr int16_t kReportFields[] = {255, 8, 254, 253, 9, 4, 10, 5, 6, 7, 11, 12, 17, 18, 2, 3, 32, 242, 246, 248};
constexpr uint8_t kReportScales[] = {0, 0x11, 0x10, 0x20, 0x40, 0x40, 0, 0x11, 0x11, 0x11,
                                     0x11, 0x40, 0x11, 0x40, 0x40, 0x40, 0x10, 0x20, 0x11, 0};
constexpr int kReportCols = sizeof kReportFields / sizeof kReportFields[0];

// The code table global points into codes, and Push writes into quotes in place, so both vectors
// get their full size first and must not be resized afterwards.
struct Report {
  Report() {
    Screen& s = GetScreen();
    codes.resize(kReportStocks);
    quotes.resize(kReportStocks);
    for (int i = 0; i < kReportStocks; ++i) {
      ST_CodeRec& r = codes[i];
      r.market = 0x11;
      std::snprintf(r.code, sizeof r.code + 1, "%06d", 600000 + i);
      std::memcpy(r.name, "股票名称", 8);
      r.attr = 100;
      r.priceBase = 1000 + i % 500;
      r.number = static_cast<int16_t>(i);
      r.extra = 50000;
      ST_ZqHq& q = quotes[i];
      q.stamp = 1;
      // Gives words 1 to 30 values from 1000 to 1096 that differ between neighbouring stocks;
      // words 9 and 10 are then overwritten with much larger numbers.
      for (int w = 1; w <= 30; ++w) q.SetWord(w, 1000 + (i + w) % 97);
      q.SetWord(9, 1000000 + i);
      q.SetWord(10, 100000000 + i);
    }
    g_shMarketHead.cat[1].count = kReportStocks;
    g_shMarketHead.cat[1].first = 0;
    g_shMarketHead.cat[1].priceDivisor = 100;
    g_pZqCodes = codes.data();
    g_nZqCodes = kReportStocks;
    SetZqHqArrays(quotes.data(), kReportStocks, 0);
    g_colDefs.SetSize(kReportCols);
    for (int c = 0; c < kReportCols; ++c) g_colDefs[c] = {kReportFields[c], kReportScales[c], 0, 1, 0, -1};
    for (uint32_t key : {5u, 16u, 17u, 18u, 40u, 87u, 97u}) g_sysControl.SetColor(key, RGB(key, 200, 100), TRUE);

    // A header and 60 rows of 20 pixels make 1220, more than the 1080 of the bitmap, so the clip
    // of the whole paint ends before the table does.
    table = new CDrawTable(CRect(0, 0, 1900, 20 * (kShownRows + 1)));
    table->m_bHighlight = 1;
    table->m_bListTable = 1;
    CTableLineArray cols, rows;
    for (int c = 0; c < kReportCols; ++c) {
      auto* line = new ST_TableLine;
      line->InitField(c, 5, 0, c == 0 ? "名称" : "最新价格", TLF_SHOWN | TLF_UNDERLINE, static_cast<int16_t>(DT_RIGHT), -1);
      cols.Add(line);
    }
    auto* row = new ST_TableLine;
    row->InitTitled(20, "", 0, 0, -1, 5);
    rows.Add(row);
    ST_TableSetup setup{DOS_HEADER_ROW | DOS_CELL_CURSOR | 0x0F00, kReportCols, kShownRows, 1, &s.font, PS_SOLID, 1, 1,
                        97, &cols, &rows, nullptr};
    table->Setup(&setup, &s.dc);
    std::vector<ST_ContractKey> keys(kShownRows);
    for (int i = 0; i < kShownRows; ++i) {
      // The first 7 bytes of a code record, its market and six code characters, are also the start
      // of a contract key. Taking every 80th stock spreads the rows over the table: row 59 is
      // stock 4720, still below 5,000.
      std::memcpy(&keys[i], &codes[i * 80], 7);
      keys[i].index = static_cast<int16_t>(i * 80);
    }
    table->SetContractKeys(keys.data(), kShownRows, &s.dc);
    // Fills the cells once here, so the first timed refresh already starts from a complete table.
    table->Refresh(nullptr, &s.dc);
  }
  // 200 quotes change as one push would stamp them: 10 of the shown rows and 190 others.
  void Push() {
    ++generation;
    // The 16-bit counter wraps in a long run; zero is stepped over, so no push stamps a quote with
    // 0.
    if (generation == 0) generation = 1;
    for (int k = 0; k < 200; ++k) {
      // The first ten are shown rows 0, 6, ... 54, that is stocks 0, 480, ... 4320. The others lie
      // 23 apart, from 231 for k = 10 to 4578 for k = 199.
      int i = k < 10 ? k * 6 * 80 : (k * 23 + 1) % kReportStocks;
      // Multiples of 80 are shown rows, so a hit moves to the next stock: k = 73 gives 1680 and
      // becomes 1681. Without this more than ten shown rows would change.
      if (k >= 10 && i % 80 == 0) ++i;
      ST_ZqHq& q = quotes[i];
      q.stamp = generation;
      // Up on an odd generation and down on an even one: the value differs after each push but
      // doesn't drift away in a long run.
      q.SetWord(8, q.Word(8) + (generation % 2 ? 1 : -1));
      q.SetWord(9, q.Word(9) + 100);
      q.SetWord(4, 100 + generation % 7);
    }
  }
  std::vector<ST_CodeRec> codes;
  std::vector<ST_ZqHq> quotes;
  CDrawTable* table = nullptr;
  // Equal to the stamp the constructor gives the quotes, so the first push writes 2 and can be
  // told from the initial data.
  int16_t generation = 1;
};

Report& GetReport() {
  static Report report;
  return report;
}

void BM_ReportRefreshAfterPush(benchmark::State& state) {
  Report& r = GetReport();
  Screen& s = GetScreen();
  AllocationCounter count(state);
  for (auto _ : state) {
    // Inside the timed loop, so the result includes writing the 200 quotes as well as the refresh
    // that picks them up.
    r.Push();
    r.table->Refresh(nullptr, &s.dc);
  }
}
BENCHMARK(BM_ReportRefreshAfterPush)->Unit(benchmark::kMicrosecond);

void BM_ReportRefreshNothingChanged(benchmark::State& state) {
  Report& r = GetReport();
  Screen& s = GetScreen();
  AllocationCounter count(state);
  // Whatever was pushed before has been taken up by an earlier refresh, in the constructor or in
  // the push benchmark, so this times a refresh that finds no new quote.
  for (auto _ : state) r.table->Refresh(nullptr, &s.dc);
}
BENCHMARK(BM_ReportRefreshNothingChanged)->Unit(benchmark::kMicrosecond);

void BM_ReportPaintWhole(benchmark::State& state) {
  Report& r = GetReport();
  Screen& s = GetScreen();
  // Set here and in the one-row paint, so neither depends on the other having run first.
  r.table->m_rcLayout = r.table->m_position;
  CRect clip(0, 0, 1920, 1080);
  AllocationCounter count(state);
  for (auto _ : state) {
    s.dc.FillSolidRect(&r.table->m_position, RGB(0, 0, 0));
    r.table->Draw(&s.dc, &clip);
  }
}
BENCHMARK(BM_ReportPaintWhole)->Unit(benchmark::kMicrosecond);

void BM_ReportPaintOneRow(benchmark::State& state) {
  Report& r = GetReport();
  Screen& s = GetScreen();
  r.table->m_rcLayout = r.table->m_position;
  CRect row;
  r.table->GetCellRect(0, 30, &row);
  // The cell supplies just the top and bottom; left and right come from the table, so the clip
  // covers row 30 across its columns.
  CRect clip(r.table->m_position.left, row.top, r.table->m_position.right, row.bottom);
  AllocationCounter count(state);
  for (auto _ : state) {
    s.dc.FillSolidRect(&clip, RGB(0, 0, 0));
    r.table->Draw(&s.dc, &clip);
  }
}
BENCHMARK(BM_ReportPaintOneRow)->Unit(benchmark::kMicrosecond);

}  // namespace
