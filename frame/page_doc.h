// CPageDoc: the program's one document; it holds the page views of the frame's panes.
#pragma once

#include "pages/blank_view.h"
#include "pages/page_desc.h"
#include "platform/ui/frame.h"
#include "res/resource.h"

class CPageDoc : public CDocument {
  DECLARE_DYNCREATE(CPageDoc)
};
