// The DC a table measures with outside painting: the page's client DC with the table's font.
#pragma once

#include <optional>

#include "pages/base_page_view.h"
#include "platform/ui/dc.h"

class MeasureDC {
 public:
  MeasureDC(CBasePageView* view, CFont* font) {
    if (view != nullptr) {
      client_.emplace(view);
    } else {
      memory_.CreateCompatibleDC(nullptr);
    }
    if (font != nullptr) Get()->SelectObject(font);
  }
  CDC* Get() { return client_ ? static_cast<CDC*>(&*client_) : &memory_; }

 private:
  std::optional<CClientDC> client_;
  CDC memory_;
};
