// Restores a DC's drawing state when the drawing code that changed it leaves its scope.
#pragma once

#include "platform/ui/dc.h"

class DCScope {
 public:
  explicit DCScope(CDC* dc) : dc_(dc), level_(dc->SaveDC()) {}
  ~DCScope() { dc_->RestoreDC(level_); }
  DCScope(const DCScope&) = delete;
  DCScope& operator=(const DCScope&) = delete;

 private:
  CDC* dc_;
  int level_;
};
