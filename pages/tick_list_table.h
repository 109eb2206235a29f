// CTickListTable: the latest trades of a chart page's contract in its side column, from the first
// reply's trades and then from each pushed quote; for futures with the open-interest change and
// its reading as opening or closing trades.
#pragma once

#include <cstdint>

#include "pages/draw_table.h"
#include "pages/page_commands.h"

constexpr int TICK_LIST_ROWS = 40;

#pragma pack(push, 1)
// A trade of the server's replies. Stocks: int16 minute index with side flags at 0, the day's
// cumulative volume at 6; futures: side byte at 0, the trade's volume at 6, its time at 10 and its
// open-interest change at 14.
struct ST_ReplyTick {
  uint8_t head[2];
  int32_t price;
  int32_t volume;
  int32_t time;
  int32_t oiChange;
};
static_assert(sizeof(ST_ReplyTick) == 18);
#pragma pack(pop)

constexpr uint16_t TICK_FLAG_SELL = 0x2000;  // stock minute index flags
constexpr uint16_t TICK_FLAG_BUY = 0x4000;

// A trade as the list shows it.
struct ST_ListTick {
  int32_t time;    // stocks: minute index with flags; futures: seconds since 1970
  int32_t price;
  int32_t volume;
  int32_t oiChange;
  char side;       // '+', '-' or ' '
};

// "双开", "多开" ... of a trade (longForm: "双边开仓" ...); "----" when nothing fits.
void FormatOpenCloseLabel(char side, int volume, int oiChange, char* out, size_t size, bool longForm);

class CTickListTable : public CDrawTable {
  DECLARE_DYNAMIC(CTickListTable)

 public:
  explicit CTickListTable(const RECT& position);

  void Build(CBasePageView* view);
  void SetContracts(const ST_ContractKey* keys, int count, CBasePageView* view) override;
  BOOL MoveTo(const RECT* rect, CBasePageView* view) override;
  void OnCommData(const ST_CommEvent* event, CBasePageView* view) override;
  void Refresh(CBasePageView* view) override;
  void AppendTick(const ST_ListTick& tick, CDC* dc);
  // A click: stocks switch the small pane (35004), futures the label and the 开/平 columns.
  int HitTest(int x, int y, CBasePageView* view, int flags) override;

  int m_nLastVolume = 0;
  int32_t m_nPriceDivisor = 1000;
  int16_t m_nDecimals = 2;
  int32_t m_nVolumeUnit = 100;
  BYTE m_bLabelShown = 1;
  int32_t m_tDayStart = 0;

 private:
  bool Futures() const { return m_nKeys > 0 && m_pKeys[0].market >= '0' && m_pKeys[0].market <= '?'; }
  // The trades of a reply body into the list.
  void TakeTicks(const BYTE* ticks, size_t size, CBasePageView* view);
  // Scrolls to the last rows, or repaints.
  void ShowLast(CBasePageView* view);
  void ShowLabelColumns();

  int16_t m_nStamp = 0;
  int32_t m_nLastOI = 0;
};
