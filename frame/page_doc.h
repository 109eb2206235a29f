// The program's one document and the blank page view, the two classes the document template
// creates beside the main frame.
#pragma once

#include <cstdint>

#include "core/market_records.h"
#include "platform/ui/frame.h"
#include "res/resource.h"

// Page types of the page descriptor.
constexpr uint16_t PAGE_NONE = 1;
constexpr uint16_t PAGE_BLANK = 2;
constexpr uint16_t PAGE_QH_COMPARE = 0x8065;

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

// A fresh descriptor: no page yet.
inline ST_PageDesc FreshPageDesc() {
  ST_PageDesc d{};
  d.type = PAGE_NONE;
  d.key.index = -1;
  d.sidePanel = -1;
  return d;
}

// The document: it holds the page views of the frame's panes.
class CPageDoc : public CDocument {
  DECLARE_DYNCREATE(CPageDoc)
};

// The page of a pane that shows nothing yet: the background colour of the scheme.
class CBlankView : public CView {
  DECLARE_DYNCREATE(CBlankView)

 public:
  uint16_t m_nPageType = PAGE_BLANK;
  void OnDraw(CDC* pDC) override;

 protected:
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()
};
