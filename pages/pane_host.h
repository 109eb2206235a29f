// CPaneHost: what a pane needs of the view it lies in, marking part of itself for painting and
// mapping between its logical units and the window's device units.
#pragma once

#include "platform/afx/geometry.h"

class CPaneHost {
 public:
  // Marks a logical rectangle for painting, without erasing.
  virtual void InvalidateLogical(const RECT& logical) = 0;
  virtual void DeviceToLogicalPoint(POINT* point) = 0;
  virtual void LogicalToDevicePoint(POINT* point) = 0;

 protected:
  ~CPaneHost() = default;
};
