// CQuickOrderBar: the quick-order bar (闪电手), six order buttons with their quantities that hand the
// active page's contract to the order entry, and the bar's choices that the order entry reads.
#pragma once

#include "platform/ui/dialog_bar.h"

// A quantity stepped by an up-down control: delta < 0 (the up arrow) adds step, delta > 0 takes it
// away, never below 0; a negative value counts as 0.
int StepQuickQuantity(int value, int step, int delta);

class CQuickOrderBar : public CDialogBar {
 public:
  // The order entry's reading of the bar: "最高/低价抢单", the last button's open or close kind and
  // "保值".
  void Choices(bool* extremePrice, int* offset, bool* hedge) const;

  int m_nSide = 0;           // of the last button: 0 buy, 1 sell
  int m_nOffset = 0;         // 0 open, 1 close, 2 close today
  bool m_bSpeculation = true;
  bool m_bGrab = false;
  int m_nQuantity = 0;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  void QuickOrder(int k);
  // Up-down control id moved by delta; the quantity it steps and the focus as the bar's rule says.
  void Step(UINT spin, int delta);
  void CenterSpin(UINT spin);

  int m_nFocusedQty = -1;  // the quantity edit (0-5) that last had the focus, -1 none
};
