/*
 * Maps page descriptors to the view classes that show them and answers tests on the page type.
 * SetPageViewClass fills a list private to this code, with one entry per pair of type and
 * parameter, and GetPageViewClass searches it, so a page's class has to be registered before it is
 * asked for. The page tests read only the descriptor they are given.
 */
#include "pages/page_desc.h"

#include <cstring>
#include <vector>

#include "pages/blank_view.h"

namespace {

struct ViewClassEntry {
  uint16_t type;
  int32_t param;
  CRuntimeClass* viewClass;
};

// The list is built on the first call, so a registration made during static initialisation finds
// it ready.
std::vector<ViewClassEntry>& Registry() {
  static std::vector<ViewClassEntry> entries;
  return entries;
}

}  // namespace

void SetPageViewClass(uint16_t type, CRuntimeClass* viewClass, int32_t param) {
  for (ViewClassEntry& e : Registry()) {
    if (e.type == type && e.param == param) {
      e.viewClass = viewClass;
      return;
    }
  }
  Registry().push_back({type, param, viewClass});
}

CRuntimeClass* GetPageViewClass(const ST_PageDesc* page) {
  if (page->type == PAGE_BLANK) return RUNTIME_CLASS(CBlankView);
  CRuntimeClass* general = nullptr;
  for (const ViewClassEntry& e : Registry()) {
    if (e.type != page->type) continue;
    if (e.param == page->param) return e.viewClass;
    // The general class is only remembered here, because an entry with the exact parameter may
    // still follow.
    if (e.param == ANY_PAGE_PARAM) general = e.viewClass;
  }
  return general;
}

int IsContractPage(const ST_PageDesc* page) {
  const uint16_t t = page->type;
  return (t >= 16 && t <= 23) || (t >= 29 && t <= 36) || t == 39 || t == PAGE_SHSZ_TREND || t == PAGE_TREND ||
         t == PAGE_KLINE || t == PAGE_INDEX_KLINE || t == PAGE_QH_TICK || t == PAGE_QH_KLINE;
}

int IsListPage(const ST_PageDesc* page) { return page->type == PAGE_DADAN || page->type == PAGE_REPORT; }

int IsNotListPage(const ST_PageDesc* page) {
  if (page->type == PAGE_REPORT) return 0;
  if (page->type == PAGE_RANKING && page->param != RANKING_NINE_PANELS) return 0;
  return 1;
}

int IsNotMainIndex(const ST_ContractKey& key) {
  const char* main = (key.market >= 0x10 && key.market <= 0x1F) ? "0A0001" : "399001";
  return std::memcmp(key.code, main, 6) != 0;
}
