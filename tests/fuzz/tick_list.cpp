// Replies to a chart page as its list of trades takes them: each piece is a packet given to a
// stock's and a futures contract's list under the page's tag. The list never holds more than its 40
// rows, every row it shows has its time, and a packet without a whole trade takes nothing.
#include <QGuiApplication>

#include <cstring>
#include <vector>

#include "core/code_tables.h"
#include "core/init_data.h"
#include "core/quote_session.h"
#include "fuzz_input.h"
#include "market_state.h"
#include "pages/base_page_view.h"
#include "pages/tick_list_table.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "sim/market_packets.h"

namespace {

constexpr int16_t kPageTag = 6;

CBasePageView* g_view;
CTickListTable* g_lists[2];

ST_ContractKey g_keys[2];

ST_ContractKey KeyOf(const ST_CodeRec* codes, int index) {
  ST_ContractKey k{};
  std::memcpy(&k, &codes[index], 7);
  k.index = static_cast<int16_t>(index);
  return k;
}

void Give(CTickListTable* list, std::vector<uint8_t>& packet) {
  const int before = list->m_nRowsUsed;
  if (packet.size() >= 10) StoreLE<int16_t>(packet.data() + 8, kPageTag);
  ST_CommEvent e{};
  e.nKind = COMM_DATA;
  e.nState = COMM_STATE_COMPLETE;
  e.nTotal = static_cast<int32_t>(packet.size());
  e.pData = packet.data();
  list->OnCommData(&e, g_view);
  FUZZ_CHECK(list->m_nRowsUsed >= 0 && list->m_nRowsUsed <= TICK_LIST_ROWS);
  FUZZ_CHECK(list->m_nRowsUsed * list->m_nCols <= list->m_cells.GetSize());
  // A packet without a whole trade after its head takes nothing.
  if (packet.size() < 12 + sizeof(ST_ReplyTick)) FUZZ_CHECK(list->m_nRowsUsed == before);
  for (int row = 0; row < list->m_nRowsUsed; ++row) {
    CString time;
    list->GetCellText(0, row, &time);
    FUZZ_CHECK(time.GetLength() == 5);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static int argc = 1;
  static char name[] = "fuzz_tick_list";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
  InitMarketState();
  CSimMarket market(20261218, 20261218, 1797553800);
  CInitDataHost host;
  CInitData init(&host);
  SimPacket zq = EncodeZqInit(market), qh = EncodeQhInit(market);
  if (!init.ProcInitData(zq.data(), zq.size()) || !init.ProcInitData(qh.data(), qh.size())) abort();
  g_pQhHq[0].SetWord(HQ_WORD_TIME, 1797553800);
  g_view = new CBasePageView;
  g_view->m_nReqTag = kPageTag;
  g_keys[0] = KeyOf(g_pZqCodes, 1);
  g_keys[1] = KeyOf(g_pQhCodes, 0);
  for (CTickListTable*& list : g_lists) {
    list = new CTickListTable(CRect(0, 0, 240, 300));
    list->Build(nullptr);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every input starts from empty lists.
  for (int i = 0; i < 2; ++i) g_lists[i]->SetContracts(&g_keys[i], 1, nullptr);
  FuzzPieces pieces(data, size);
  const uint8_t* piece = nullptr;
  size_t length = 0;
  while (pieces.Next(&piece, &length)) {
    for (CTickListTable* list : g_lists) {
      std::vector<uint8_t> packet(piece, piece + length);
      Give(list, packet);
    }
  }
  return 0;
}
