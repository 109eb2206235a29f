// The comparison page (32869): the analysis of the multi-contract record drawn as contract C, its
// two legs asked for under their own sequences, A even and B odd.
#pragma once

#include <cstdint>

#include "chart/chart_request.h"
#include "pages/base_page_view.h"
#include "pages/compare_block_page.h"
#include "pages/multi_contracts.h"

class CQhTechCompTu;

#pragma pack(push, 1)
// Leg A's first request names both legs; the server answers it for leg A.
struct ST_CompFirstReq {
  uint16_t type;
  int16_t windowId;
  uint32_t requester;
  int16_t seq;
  int16_t count;
  uint8_t keyA[7];
  uint8_t keyB[7];
};
static_assert(sizeof(ST_CompFirstReq) == 26);
#pragma pack(pop)

// Request bases of the legs: bit 14 and bit 3 mark a leg, the period code goes into bits 4..7.
constexpr uint16_t COMP_REQ_STOCK = 0x4908;
constexpr uint16_t COMP_REQ_FUTURES = 0xC908;

class CQhTechCompView : public CBasePageView, public CCompareBlockPage {
  DECLARE_DYNCREATE(CQhTechCompView)

 public:
  CQhTechCompView();

  void OnInitialUpdate() override;
  const ST_ContractKey* GetCurrentContract() override { return &m_block.head.keyA; }
  void OnFormulaChanged(const char* name) override;
  BOOL PreTranslateKey(UINT vk, UINT repeat, UINT flags) override;
  void OnPeriodChanged(int period) override;
  void RequestData() override;
  BOOL LayoutPanes() override;
  BOOL HasRelativeContracts() override { return TRUE; }
  void GetScreenBlock(ST_CompScreenBlock* out) const override;
  void SetScreenBlock(const ST_CompScreenBlock& block) override;

  // Asks each leg for what C still needs of n bars; remember makes n the bars wanted.
  void ReRequest(int n, BOOL remember);
  // The legs' type words for the period: first, changed, plain.
  void SetRequestTypes(int period);

  CQhTechCompTu* m_pChart = nullptr;
  BYTE m_bPending[2] = {};
  uint16_t m_nTypes[2][3] = {};
  ST_ChartReq m_req[2] = {};
  ST_MultiContracts m_block{};
  BYTE m_bFromScreen = 0;
  int m_nRequestsSent = 0;

 private:
  void Send(void* request, int32_t length);
  void SendLeg(int leg, uint16_t type);
};
