// The page descriptor: what a pane shows, which view class shows it, and the page-type tests.
#pragma once

#include <cstdint>

#include "core/market_records.h"
#include "core/page_types.h"
#include "platform/afx/object.h"

#pragma pack(push, 1)
// What a pane shows; stored inside screen files, so its layout is a file format.
struct ST_PageDesc {
  uint16_t type;
  uint8_t flags;  // bit 0: the page does not follow window linkage
  uint8_t reserved;
  int32_t param;
  ST_ContractKey key;
  int16_t sidePanel;  // -1 or -2 side panel shown, -3 hidden
};
static_assert(sizeof(ST_PageDesc) == 20);
#pragma pack(pop)

constexpr uint8_t PAGE_FLAG_NO_LINK = 0x01;

// A fresh descriptor: no page yet.
inline ST_PageDesc FreshPageDesc() {
  ST_PageDesc d{};
  d.type = PAGE_NONE;
  d.key.index = -1;
  d.sidePanel = -1;
  return d;
}

// The view class of a page type, NULL for a type nothing shows. The blank page is known from the
// start; the libraries of the other pages register theirs at start-up. A class registered with a
// parameter serves only descriptors carrying that parameter and wins over the type's general one.
CRuntimeClass* GetPageViewClass(const ST_PageDesc* page);
constexpr int32_t ANY_PAGE_PARAM = INT32_MIN;
void SetPageViewClass(uint16_t type, CRuntimeClass* viewClass, int32_t param = ANY_PAGE_PARAM);

// Pages that show one contract.
int IsContractPage(const ST_PageDesc* page);
// The big-order list and the report.
int IsListPage(const ST_PageDesc* page);
// 0 for the report and the single rankings, 1 otherwise.
int IsNotListPage(const ST_PageDesc* page);
// Whether the key's code is not the main index of its market ("0A0001" Shanghai, "399001" else).
int IsNotMainIndex(const ST_ContractKey& key);
