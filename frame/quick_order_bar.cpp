/*
 * Turns a click on one of six order buttons into a side, an open or close kind and a quantity for
 * the order entry, with the active page's contract. The quantities live only as text in the edits:
 * arrows and step texts rewrite them through Step, and QuickOrder reads them back at the click.
 * The members keep the last button's choices, while Choices takes its two check boxes live from
 * the window.
 */
#include "frame/quick_order_bar.h"

#include <cstdlib>

#include "frame/main_frame.h"
#include "market/quote_order.h"
#include "pages/base_page_view.h"
#include "platform/ui/controls.h"
#include "res/quick_order_ids.h"

namespace {

constexpr int kQuantityChars = 19;
constexpr int kSpinMiddle = 50;
constexpr int kSteps[QO_STEPS] = {5, 20, 50};
// Per button: the side (0 buy, 1 sell) and the kind (0 open, 1 close, 2 close today).
constexpr struct {
  int side, offset;
} kButtons[QO_BUTTONS] = {{0, 0}, {1, 0}, {0, 2}, {1, 2}, {0, 1}, {1, 1}};

// An empty text gives 0, and "12a" gives 12, since strtol stops at the first character it can't
// use; negative values become 0 and larger ones end at 2147483647.
int ReadQuantity(const CWnd& bar, UINT id) {
  char text[kQuantityChars + 1] = {};
  bar.GetDlgItemText(static_cast<int>(id), text, sizeof text);
  const long value = std::strtol(text, nullptr, 10);
  return value < 0 ? 0 : value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(value);
}

}  // namespace

// The limits are tested before the arithmetic, so nothing overflows: 2147483640 plus 20 gives
// 2147483647, and 3 minus 5 gives 0. Only the sign of delta counts, not its size.
int StepQuickQuantity(int value, int step, int delta) {
  if (value < 0) value = 0;
  if (delta < 0) return value > 0x7FFFFFFF - step ? 0x7FFFFFFF : value + step;
  if (delta > 0) return value > step ? value - step : 0;
  return value;
}

void CQuickOrderBar::Choices(bool* extremePrice, int* offset, bool* hedge) const {
  const bool open = IsWindow(GetSafeHwnd()) != FALSE;
  *extremePrice = open && IsDlgButtonChecked(IDC_QO_GRAB) != 0;
  *hedge = open && IsDlgButtonChecked(IDC_QO_HEDGE) != 0;
  *offset = m_nOffset;
}

BOOL CQuickOrderBar::OnInitDialog() {
  for (int k = 0; k < QO_BUTTONS; ++k) {
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(static_cast<int>(IDC_QO_QTY_FIRST + k)))) edit->SetLimitText(kQuantityChars);
    CenterSpin(IDC_QO_SPIN_FIRST + k);
  }
  for (int s = 0; s < QO_STEPS; ++s) CenterSpin(IDC_QO_STEP_SPIN_FIRST + s);
  return TRUE;
}

// The controls run from the middle of a Windows-ordered range so that either arrow always moves.
void CQuickOrderBar::CenterSpin(UINT spin) {
  auto* ctrl = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(spin)));
  if (ctrl == nullptr) return;
  // The lower bound is 100 and the upper 0, so the up arrow counts down and reports a negative
  // delta, which StepQuickQuantity reads as adding.
  ctrl->SetRange32(2 * kSpinMiddle, 0);
  ctrl->SetPos(kSpinMiddle);
}

BOOL CQuickOrderBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id >= IDC_QO_QTY_FIRST && id < IDC_QO_QTY_FIRST + QO_BUTTONS) {
    if (code == EN_SETFOCUS) m_nFocusedQty = static_cast<int>(id - IDC_QO_QTY_FIRST);
    return TRUE;
  }
  if (code == BN_CLICKED && id >= IDC_QO_BUTTON_FIRST && id <= IDC_QO_BUTTON_LAST) {
    QuickOrder(static_cast<int>(id - IDC_QO_BUTTON_FIRST));
    return TRUE;
  }
  if (code == STN_CLICKED && id >= IDC_QO_STEP_TEXT_FIRST && id < IDC_QO_STEP_TEXT_FIRST + QO_STEPS) {
    // A click on a step's text adds that step: -1 has the sign the up arrow reports.
    Step(IDC_QO_STEP_SPIN_FIRST + (id - IDC_QO_STEP_TEXT_FIRST), -1);
    return TRUE;
  }
  return CDialogBar::OnCommand(wParam, lParam);
}

BOOL CQuickOrderBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr == nullptr || hdr->code != UDN_DELTAPOS || hdr->idFrom < IDC_QO_SPIN_FIRST ||
      hdr->idFrom >= IDC_QO_STEP_SPIN_FIRST + QO_STEPS)
    return CDialogBar::OnNotify(wParam, lParam, pResult);
  const auto* ud = reinterpret_cast<const NMUPDOWN*>(lParam);
  Step(static_cast<UINT>(hdr->idFrom), ud->iDelta);
  // Without this, repeated presses one way would reach the end of the range.
  CenterSpin(static_cast<UINT>(hdr->idFrom));
  *pResult = 0;
  return TRUE;
}

void CQuickOrderBar::Step(UINT spin, int delta) {
  if (delta == 0) return;
  int target = -1, step = 1;
  if (spin >= IDC_QO_SPIN_FIRST && spin < IDC_QO_SPIN_FIRST + QO_BUTTONS) {
    target = static_cast<int>(spin - IDC_QO_SPIN_FIRST);
  } else if (spin >= IDC_QO_STEP_SPIN_FIRST && spin < IDC_QO_STEP_SPIN_FIRST + QO_STEPS) {
    // The shared step arrows act on the edit last focused; while that is still -1, nothing
    // happens.
    target = m_nFocusedQty;
    step = kSteps[spin - IDC_QO_STEP_SPIN_FIRST];
  }
  if (target < 0) return;
  const UINT id = IDC_QO_QTY_FIRST + static_cast<UINT>(target);
  auto* edit = static_cast<CEdit*>(GetDlgItem(static_cast<int>(id)));
  if (edit == nullptr) return;
  edit->SetFocus();
  m_nFocusedQty = target;
  SetDlgItemInt(static_cast<int>(id), static_cast<UINT>(StepQuickQuantity(ReadQuantity(*this, id), step, delta)), FALSE);
  const int end = edit->GetWindowTextLength();
  edit->SetSel(end, end);
}

void CQuickOrderBar::QuickOrder(int k) {
  const int quantity = ReadQuantity(*this, IDC_QO_QTY_FIRST + static_cast<UINT>(k));
  CWnd* frame = GetParent();
  if (quantity <= 0) {
    if (frame != nullptr) frame->MessageBox("请先输入下单手数!", nullptr, MB_OK);
    return;
  }
  CBasePageView* view = nullptr;
  if (g_pMainFrame != nullptr) g_pMainFrame->GetActivePageAndView(&view);
  const ST_ContractKey* key = view != nullptr ? view->GetCurrentContract() : nullptr;
  // Without a current contract the click ends silently, before any member changes.
  if (key == nullptr) return;
  // Stored before the send, so an order entry that asks Choices during the call gets this button's
  // kind.
  m_nSide = kButtons[k].side;
  m_nOffset = kButtons[k].offset;
  m_bSpeculation = IsDlgButtonChecked(IDC_QO_HEDGE) == 0;
  m_bGrab = IsDlgButtonChecked(IDC_QO_GRAB) != 0;
  m_nQuantity = quantity;
  const ST_ContractKey chosen = *key;
  SendQuoteToOrderEntry(m_nSide, &chosen, quantity);
}
