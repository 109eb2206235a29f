// The number formatters, and painting title panes on a full-screen memory DC.
#include "core/sys_control.h"
#include "pages/base_page_view.h"
#include "pages/draw_title.h"
#include "pages/formatters.h"
#include "platform/ui/dc.h"
#include "platform/ui/message_pump.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

// Every allocation of the program is counted, so a formatter that allocates shows it.
namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Allocations per iteration, reported beside the time.
class AllocationCounter {
 public:
  explicit AllocationCounter(benchmark::State& state) : state_(state), start_(g_allocations.load()) {}
  ~AllocationCounter() {
    state_.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocations.load() - start_),
                                                   benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& state_;
  long start_;
};

// Two decimals of a price scaled by 100 (digits from integers) or by 1000 (through the double).
void BM_FormatPriceMark(benchmark::State& state) {
  char out[FORMAT_TEXT_SIZE];
  int value = 1234567;
  int divisor = static_cast<int>(state.range(0));
  AllocationCounter count(state);
  for (auto _ : state) {
    FormatPriceMark(value, 1230000, divisor, 2, out, sizeof out);
    benchmark::DoNotOptimize(out);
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
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureWidgetApplication();
    g_sysControl.SetColor(1, RGB(0, 0, 0), TRUE);
    g_sysControl.SetColor(33, RGB(255, 255, 0), TRUE);
    g_sysControl.SetColor(36, RGB(128, 0, 0), TRUE);
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, 1920, 1080);
    dc.SelectObject(&bitmap);
    LOGFONT lf{};
    lf.lfHeight = -14;
    font.CreateFontIndirect(&lf);
  }
  CDC dc;
  CBitmap bitmap;
  CFont font;
};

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
    s.dc.FillSolidRect(&clip, GetSchemeColor(1));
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
  state.counters["width"] = client.Width();
  state.counters["height"] = client.Height();
  for (auto _ : state) {
    page->Invalidate(FALSE);
    page->UpdateWindow();
  }
}
BENCHMARK(BM_PagePaintWholeClient)->Unit(benchmark::kMicrosecond);

void BM_PagePaintOnePane(benchmark::State& state) {
  CBasePageView* page = GetScreenPage().page;
  CDrawObj* pane = page->m_panes[13];
  for (auto _ : state) {
    pane->Invalidate(page);
    page->UpdateWindow();
  }
}
BENCHMARK(BM_PagePaintOnePane)->Unit(benchmark::kMicrosecond);

}  // namespace
