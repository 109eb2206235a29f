// The keyboard wizard: from a key typed into its edit to the popup's grid painted again, over a
// full list of stocks, futures contracts and commands.
#include "core/code_tables.h"
#include "pages/code_search_dlg.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wm.h"
#include "res/resource_table.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kStocks = 10000;
constexpr int kContracts = 5000;
constexpr int kCommands = 500;

// Holds the popup, its owner window and the contract table that the global code pointers refer to.
// The dialog is declared after the owner because it is constructed with the owner's address.
struct Wizard {
  Wizard() {
    EnsureWidgetApplication();
    LoadResources();
    const char* varieties[] = {"ag", "au", "cu", "rb", "IF", "m", "a", "SR", "TA", "i"};
    for (int i = 0; i < kContracts; ++i) {
      ST_CodeRec rec{};
      rec.market = static_cast<uint8_t>('0' + i % 6);
      char id[16];
      // Index 1234 gives "IF2111": variety 1234 % 10 = 4, year 20 + 1234 / 1200 = 21, month 1 +
      // 1234 % 12 = 11.
      std::snprintf(id, sizeof id, "%s%02d%02d", varieties[i % 10], 20 + i / 1200, 1 + i % 12);
      // Copies no terminator; the rest of the code stays zero from the record's initialisation.
      std::memcpy(rec.code, id, std::min(std::strlen(id), sizeof rec.code));
      codes.push_back(rec);
      ids.push_back(id);
    }
    // Taken only after the last push_back, as a growing vector moves its records and would leave
    // this pointer dangling.
    g_pQhCodes = codes.data();
    g_nQhCodes = kContracts;
    owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400), nullptr, 0);
    dlg.Create(262, &owner);
    CGridCtrl& grid = dlg.m_grid;
    char code[8], abbr[8], name[16];
    for (int i = 0; i < kStocks; ++i) {
      // The first half runs from 600000 to 604999, the second from 005000 to 009999, so the typed
      // word "600001" is the code of row 1.
      std::snprintf(code, sizeof code, "%06d", i < kStocks / 2 ? 600000 + i : i);
      // The index in base 26, lowest digit first, then a fixed Y: 27 gives "BBAY".
      std::snprintf(abbr, sizeof abbr, "%c%c%c%c", 'A' + i % 26, 'A' + i / 26 % 26, 'A' + i / 676 % 26, 'Y');
      std::snprintf(name, sizeof name, "股票%04d", i);
      const char* t[] = {code, abbr, name};
      grid.AppendRow(GRID_KEY_STOCK + static_cast<uint32_t>(i), t, 0, 0);
    }
    for (int i = 0; i < kContracts; ++i) {
      const char* t[] = {ids[static_cast<size_t>(i)].c_str(), "", "合约"};
      grid.AppendRow(GRID_KEY_FUTURES + static_cast<uint32_t>(i), t, 1, 0);
    }
    for (int i = 0; i < kCommands; ++i) {
      std::snprintf(code, sizeof code, ".%03d", i);
      const char* t[] = {code, "", "命令"};
      grid.AppendRow(0x10000000u + static_cast<uint32_t>(i), t, 5, 0);
    }
    dlg.ShowPopup(SW_SHOW);
    // Handles the messages the set-up queued, so that they do not fall into the first measured
    // keystroke.
    PumpMessages();
  }
  // The popup goes before its owner, and the globals are cleared before the vector they point into
  // is freed.
  ~Wizard() {
    dlg.DestroyWindow();
    owner.DestroyWindow();
    g_pQhCodes = nullptr;
    g_nQhCodes = 0;
  }
  std::vector<ST_CodeRec> codes;
  std::vector<std::string> ids;
  CWnd owner;
  CCodeSearchDlg dlg{&owner};
};

// One typed character of "600001" (the list narrows), then the grid paints; the text is emptied
// after each word, outside the measured time.
void BM_KeystrokeToPaintedPopup(benchmark::State& state) {
  Wizard w;
  const char word[] = "600001";
  int at = 0;
  for (auto _ : state) {
    // SendMessage returns only once the edit has handled the character, so the UpdateWindow after
    // it paints the grid as that character left it.
    w.dlg.m_edit.SendMessage(WM_CHAR, static_cast<BYTE>(word[at]), 1);
    w.dlg.m_grid.UpdateWindow();
    if (++at == 6) {
      state.PauseTiming();
      w.dlg.m_edit.SetWindowText("");
      w.dlg.m_grid.UpdateWindow();
      at = 0;
      state.ResumeTiming();
    }
  }
  // Read once, after the last iteration: the text is then empty if the iterations are a multiple
  // of six, otherwise a beginning of the word.
  state.counters["rows"] = w.dlg.m_grid.GetRowCount();
}
BENCHMARK(BM_KeystrokeToPaintedPopup)->Unit(benchmark::kMicrosecond);

}  // namespace
