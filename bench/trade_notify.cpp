// The trade panel's notification paths: a burst of refresh posts of one kind, and messages added
// to the ring from several threads.
#include <benchmark/benchmark.h>

#include "tests/trade/ui/trade_host_fixture.h"

namespace {

StandInPanel& Panel() {
  static StandInPanel* panel = [] {
    EnsureApplication();
    auto* p = new StandInPanel;
    p->Create();
    p->tab = 1;
    return p;
  }();
  return *panel;
}

// 10,000 posts of one kind, then the queue drained: one Refresh.
void BM_RefreshBurstDrained(benchmark::State& state) {
  StandInPanel& panel = Panel();
  for (auto _ : state) {
    panel.refreshed.clear();
    for (int i = 0; i < 10000; ++i) panel.notify.PostRefresh(1);
    PumpMessages();
    if (panel.refreshed.size() != 1) state.SkipWithError("not one refresh");
  }
  state.counters["refreshes"] = static_cast<double>(panel.refreshed.size());
}
BENCHMARK(BM_RefreshBurstDrained)->Unit(benchmark::kMillisecond);

// AddMessage from four threads; the display request stays one pending post.
void BM_AddMessageFourThreads(benchmark::State& state) {
  StandInPanel& panel = Panel();
  if (state.thread_index() == 0) {
    PumpMessages();
    panel.newMessagePosts = 0;
  }
  for (auto _ : state) panel.ring.AddMessage("委托成功 IF2603 买开 1手", TRADE_MSG_BLUE, 0);
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    state.counters["ring"] = panel.ring.Size();
  }
}
BENCHMARK(BM_AddMessageFourThreads)->Threads(4)->UseRealTime();

void BM_PendingPostsAfterAdds(benchmark::State& state) {
  StandInPanel& panel = Panel();
  for (auto _ : state) {
    PumpMessages();
    panel.newMessagePosts = 0;
    for (int i = 0; i < 1000; ++i) panel.ring.AddMessage("x", 0, 0);
    PumpMessages();
  }
  state.counters["posts_per_1000_adds"] = panel.newMessagePosts;
}
BENCHMARK(BM_PendingPostsAfterAdds);

}  // namespace
