// Greying a popup of the running frame: 300 commands, settings switches with their checks, help
// pages, the download and upgrade and commands nothing handles, run through the frame's update
// handlers as one popup opens.
#include <benchmark/benchmark.h>

#include "bench/terminal.h"
#include "core/code_tables.h"
#include "platform/ui/menu.h"
#include "platform/ui/menu_p.h"
#include "res/help_ids.h"

namespace {

Terminal& GetTerminal() {
  static Terminal terminal("bench_menus", "[Setup]\r\n", [] { return g_nZqCodes > 0; });
  return terminal;
}

void BM_GreyAPopupOf300Items(benchmark::State& state) {
  Terminal& t = GetTerminal();
  // The frame's 帮助 and 系统 entries in turn, and ids past any handler.
  const UINT ids[] = {ID_HELP_PAGE_FIRST, ID_HELP_PAGE_FIRST + 1, ID_FEEDBACK, ID_IMPORT_GROUP_ACCOUNTS,
                      ID_UPGRADE_DOWNLOAD, ID_BUILD_TEXT, 32771, 32772, 33131, 33132, 33138, 40000};
  CMenu popup;
  popup.CreatePopupMenu();
  for (int i = 0; i < 300; ++i) popup.AppendMenu(MF_STRING, ids[i % (sizeof ids / sizeof ids[0])], "item");
  for (auto _ : state) UpdateMenuItems(popup.GetSafeHmenu(), t.Frame());
}
BENCHMARK(BM_GreyAPopupOf300Items)->Unit(benchmark::kMicrosecond);

}  // namespace
