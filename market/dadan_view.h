// 主力大单成交明细 (page 64): the whole stock market's big orders at the chosen threshold, as the
// server reports them (0x0010) and pushes them (0x0011); a double click opens the stock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "market/big_order_packet.h"
#include "pages/base_page_view.h"
#include "pages/grid_ctrl.h"

constexpr UINT IDC_DADAN_GRID = 4999;
// The rows the list keeps: the oldest go first.
constexpr int BIG_ORDER_MAX_ROWS = 10000;

// The 0x0010 request of the threshold (0-5).
std::vector<uint8_t> BuildBigOrderListRequest(int16_t tag, uint8_t level);

class CDadanView : public CBasePageView {
  DECLARE_DYNCREATE(CDadanView)

 public:
  void OnInitialUpdate() override;
  void RequestData() override;
  BOOL LayoutPanes() override;
  void RedrawPage() override;
  // A 0x0010 or 0x0011 packet's orders appended, newest first among them; the rows added.
  int TakeBigOrders(const uint8_t* packet, size_t size);

  CGridCtrl m_grid;

 protected:
  void OnSize(UINT nType, int cx, int cy);
  LRESULT OnBigOrderCommData(WPARAM wParam, LPARAM lParam);
  LRESULT OnBigOrderChanged(WPARAM wParam, LPARAM lParam);
  void OnGridDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  void OnGridRClick(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  void SetColours();
};
