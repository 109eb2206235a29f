/*
 * Lets the user set a trailing stop, a stop-loss and a take-profit for an order image. The
 * constructor works out decimals and tick from the contract, OnInitDialog ticks the boxes, and
 * SetBox shows each box's edit and spin and can propose a price. OnOK turns the boxes and edits
 * into m_nFlags and the price members, which the caller reads after the dialog ends.
 * g_nStopSetFlags carries the confirmed choice over to the next new setting.
 */
#include "trade/ui/stop_set_dlg.h"

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/futures_varieties.h"
#include "pages/formatters.h"
#include "res/trade_settings_ids.h"
#include "trade/session/trade_codes.h"
#include "trade/ui/order_rules.h"

uint8_t g_nStopSetFlags = 0;

namespace {

constexpr UINT kEditOfBox = 93;   // a box's edit is its id less this
constexpr UINT kSpinOfBox = 243;  // and its spin its id plus this
// 93 + 243 = 336, so OnSpin gets from a spin straight to its edit. The three distances hold only
// while the resource ids keep their spacing.
constexpr UINT kSpinOfEdit = kEditOfBox + kSpinOfBox;

bool IsStepEdit(UINT id) { return id >= IDC_STOP_QUANTITY && id <= IDC_STOP_TRAILING; }

}  // namespace

BEGIN_MESSAGE_MAP(CDlgStopSet, CDialog)
ON_COMMAND_RANGE(IDC_STOP_TRIGGER_BOX, IDC_STOP_TRAILING_BOX, OnBox)
ON_BN_CLICKED(IDC_STOP_REMOVE, OnRemove)
ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_STOP_QUANTITY_SPIN, IDC_STOP_TRAILING_SPIN, OnSpin)
END_MESSAGE_MAP()

CDlgStopSet::CDlgStopSet(const ST_WtOrder* image, uint8_t mode, CTradeBar* panel)
    : CDialog(IDD_STOP_SET), m_nMode(mode), m_pPanel(panel) {
  if (image != nullptr) m_image = *image;
  m_key = m_image.key;
  if (m_key.market != 0) m_pCodeRec = FindCodeRec(&m_key, true);
  // Markets below '0' use three decimals and have no variety; for the others the contract table
  // gives both. Each index is checked against its table first, so a contract that isn't found
  // keeps the default decimals and a null m_pVarity.
  if (m_pCodeRec != nullptr && m_key.market < '0') {
    m_nDecimals = 3;
  } else if (m_pCodeRec != nullptr && g_pQhContracts != nullptr && m_key.index >= 0 && m_key.index < g_nQhCodes) {
    const ST_QhContract& c = g_pQhContracts[m_key.index];
    m_nDecimals = c.decimals;
    if (c.varity >= 0 && c.varity < static_cast<int>(g_futVarities.size())) m_pVarity = &g_futVarities[static_cast<size_t>(c.varity)];
  }
  m_nDivisor = GetPriceDivisor(m_nDecimals);
  // Without a usable variety tick the smallest displayable step is used: a divisor of 1000 gives
  // 0.001.
  m_dTick = m_pVarity != nullptr && m_pVarity->priceTick > 0 ? m_pVarity->priceTick : 1.0 / m_nDivisor;
  m_dBase = m_image.fillPrice;
}

BOOL CDlgStopSet::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(static_cast<int>(IDC_STOP_INFO), m_strInfo);
  if (m_nMode == STOP_SET_POSITION) SetDlgItemText(static_cast<int>(IDC_STOP_INFO_LABEL), "持仓信息");
  m_hOk = GetDlgItem(IDOK)->GetSafeHwnd();
  m_hCancel = GetDlgItem(IDCANCEL)->GetSafeHwnd();
  m_hRemove = GetDlgItem(static_cast<int>(IDC_STOP_REMOVE))->GetSafeHwnd();
  for (UINT id : {IDC_STOP_TRIGGER_BOX, IDC_STOP_TRIGGER_CMP, IDC_STOP_TRIGGER, IDC_STOP_TRIGGER_SPIN, IDC_STOP_TRIGGER_LABEL,
                  IDC_STOP_QUANTITY, IDC_STOP_QUANTITY_SPIN, IDC_STOP_REMOVE})
    GetDlgItem(static_cast<int>(id))->ShowWindow(SW_HIDE);
  auto* compare = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_STOP_TRIGGER_CMP)));
  compare->AddString("<=");
  compare->AddString(">=");
  compare->SetCurSel(m_nCompare);
  // Every row starts cleared and hidden; the code below shows only those in use.
  for (UINT box : {IDC_STOP_TRAILING_BOX, IDC_STOP_LOSS_BOX, IDC_STOP_PROFIT_BOX}) SetBox(box, false, false);
  const UINT boxes[] = {IDC_STOP_TRAILING_BOX, IDC_STOP_LOSS_BOX, IDC_STOP_PROFIT_BOX};
  const uint8_t bits[] = {TRIG_TRAILING, TRIG_STOP_LOSS, TRIG_TAKE_PROFIT};
  // A followUp of -1 means there is no setting yet: the exits confirmed last are ticked with
  // default prices. Otherwise the image's own conditions and prices are shown, and a position also
  // gets the remove button.
  if (m_image.followUp == -1) {
    for (int i = 0; i < 3; ++i)
      if (g_nStopSetFlags & bits[i]) SetBox(boxes[i], true, true);
    return TRUE;
  }
  const double values[] = {m_image.trailDistance, m_image.stopLoss, m_image.takeProfit};
  for (int i = 0; i < 3; ++i) {
    if (!(m_image.conditions & bits[i])) continue;
    SetBox(boxes[i], true, false);
    ShowPrice(boxes[i] - kEditOfBox, values[i]);
  }
  if (m_nMode == STOP_SET_POSITION) GetDlgItem(static_cast<int>(IDC_STOP_REMOVE))->ShowWindow(SW_SHOW);
  return TRUE;
}

void CDlgStopSet::ShowPrice(UINT edit, double value) {
  char text[48];
  FormatAmount(value, m_nDecimals, text, sizeof text, TRUE);
  SetDlgItemText(static_cast<int>(edit), text);
}

// Text that doesn't parse reads as 0, which OnOK treats as no exit.
double CDlgStopSet::ReadPrice(UINT edit) const {
  CString text;
  GetDlgItemText(static_cast<int>(edit), text);
  double value = 0;
  return ParseOrderPrice(text, &value) ? value : 0;
}

// The edit and spin ids are derived from the box id, so any box passed here must follow the fixed
// id spacing. Clearing a box hides its row but leaves the edit's text.
void CDlgStopSet::SetBox(UINT box, bool checked, bool fillDefault) {
  CheckDlgButton(static_cast<int>(box), checked ? 1 : 0);
  const UINT edit = box - kEditOfBox;
  GetDlgItem(static_cast<int>(edit))->ShowWindow(checked ? SW_SHOW : SW_HIDE);
  GetDlgItem(static_cast<int>(box + kSpinOfBox))->ShowWindow(checked ? SW_SHOW : SW_HIDE);
  if (box == IDC_STOP_TRAILING_BOX) GetDlgItem(static_cast<int>(IDC_STOP_TRAILING_LABEL))->ShowWindow(checked ? SW_SHOW : SW_HIDE);
  if (!checked) return;
  GetDlgItem(static_cast<int>(edit))->SetFocus();
  if (!fillDefault) return;
  const bool sell = (m_image.flags & WT_SELL) != 0;
  // Points of 0 or less fall back to STOP_SET_DEFAULT_TICKS: 20 ticks of 0.5 make an offset of 10.
  auto ticks = [this](int points) { return (points > 0 ? points : STOP_SET_DEFAULT_TICKS) * m_dTick; };
  if (box == IDC_STOP_LOSS_BOX) {
    const double offset = ticks(m_pVarity != nullptr ? m_pVarity->stopLossPoints : 0);
    // A loss lies below the base for a buy and above it for a sell, and the profit the other way
    // round. With base 3500 and offset 20 a buy gets 3480 and 3520, a sell 3520 and 3480.
    ShowPrice(edit, sell ? m_dBase + offset : m_dBase - offset);
  } else if (box == IDC_STOP_PROFIT_BOX) {
    const double offset = ticks(m_pVarity != nullptr ? m_pVarity->takeProfitPoints : 0);
    ShowPrice(edit, sell ? m_dBase - offset : m_dBase + offset);
  } else if (box == IDC_STOP_TRAILING_BOX) {
    // The trailing stop is a distance, not a price, so the base stays out of it.
    ShowPrice(edit, ticks(m_pVarity != nullptr ? m_pVarity->trailingPoints : 0));
  }
}

void CDlgStopSet::OnBox(UINT nID) {
  if (nID == IDC_STOP_TRIGGER_BOX) return;  // the trigger row stays hidden here
  SetBox(nID, IsDlgButtonChecked(static_cast<int>(nID)) != 0, true);
}

// Ends with IDOK like a confirmation; the caller must look at m_nResult to tell a removal. The
// exit members and g_nStopSetFlags aren't touched.
void CDlgStopSet::OnRemove() {
  m_nResult = STOP_SET_REMOVE;
  EndDialog(IDOK);
}

// A positive direction lowers the value and a negative one raises it. An unreadable quantity or
// price steps from 0.
void CDlgStopSet::Step(UINT edit, int direction) {
  CString text;
  GetDlgItemText(static_cast<int>(edit), text);
  auto* box = static_cast<CEdit*>(GetDlgItem(static_cast<int>(edit)));
  if (edit == IDC_STOP_QUANTITY) {
    int qty = 0;
    if (!ParseOrderQuantity(text, &qty)) qty = 0;
    SetDlgItemInt(static_cast<int>(edit), static_cast<UINT>(StepQuantity(qty, 1, direction)));
    box->SetSel(0, -1);
    return;
  }
  ShowPrice(edit, StepPrice(ReadPrice(edit), m_dTick, direction, false));
  GetDlgItemText(static_cast<int>(edit), text);
  // Selects the last digits again after each step, so typing replaces just that part of the price.
  box->SetSel(PriceTailStart(text.GetLength(), m_nDecimals, g_nPriceMaskDigits), -1);
}

// The result of 1 keeps the up-down control from changing its own position, since Step has already
// written the new value into the edit.
void CDlgStopSet::OnSpin(UINT nID, NMHDR* pNMHDR, LRESULT* pResult) {
  Step(nID - kSpinOfEdit, reinterpret_cast<const NMUPDOWN*>(pNMHDR)->iDelta);
  *pResult = 1;
}

BOOL CDlgStopSet::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_KEYUP) return CDialog::PreTranslateMessage(pMsg);
  const bool down = pMsg->message == WM_KEYDOWN;
  CWnd* at = CWnd::FromHandle(pMsg->hwnd);
  // Only direct children of the dialog get an id; any other window leaves it 0, which is no step
  // edit.
  const UINT id = at != nullptr && at->GetParent() == this ? static_cast<UINT>(at->GetDlgCtrlID()) : 0;
  switch (pMsg->wParam) {
    case VK_RETURN:
      // Enter presses a focused button; elsewhere it moves to the next control as Down does. Key
      // releases are swallowed too, so the action runs on the press alone.
      if (pMsg->hwnd == m_hOk || pMsg->hwnd == m_hCancel || pMsg->hwnd == m_hRemove) {
        if (down) SendMessage(WM_COMMAND, id, 0);
        return TRUE;
      }
      [[fallthrough]];
    case VK_DOWN:
    case VK_UP:
      if (down) {
        if (CWnd* next = GetNextDlgTabItem(at, pMsg->wParam == VK_UP ? TRUE : FALSE)) next->SetFocus();
      }
      return TRUE;
    case VK_LEFT:
    case VK_RIGHT:
      if (!IsStepEdit(id)) break;
      // Left decreases, Right increases; StepPrice takes a negative direction as up.
      if (down) Step(id, pMsg->wParam == VK_LEFT ? 1 : -1);
      return TRUE;
    default:
      break;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CDlgStopSet::OnOK() {
  // The quantity matters only when the image names no market; otherwise m_nQuantity keeps its 0.
  if (m_key.market == 0) {
    CString text;
    GetDlgItemText(static_cast<int>(IDC_STOP_QUANTITY), text);
    int qty = 0;
    if (!ParseOrderQuantity(text, &qty) || qty < 1) {
      MessageBox("数量不能为0!", nullptr, MB_OK);
      GetDlgItem(static_cast<int>(IDC_STOP_QUANTITY))->SetFocus();
      return;
    }
    m_nQuantity = qty;
  }
  m_nFlags = 0;
  // Each exit counts only when its box is ticked and its price is above 0. A ticked box with an
  // empty edit therefore gives a price of 0 and no flag, and the dialog still closes.
  m_dTrigger = IsDlgButtonChecked(static_cast<int>(IDC_STOP_TRIGGER_BOX)) ? ReadPrice(IDC_STOP_TRIGGER) : 0;
  if (m_dTrigger > 0) {
    m_nFlags |= TRIG_PRICE;
    const int cmp = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_STOP_TRIGGER_CMP)))->GetCurSel();
    m_nCompare = cmp == 1 ? 1 : 0;
  } else {
    m_dTrigger = 0;
  }
  m_dTrailing = IsDlgButtonChecked(static_cast<int>(IDC_STOP_TRAILING_BOX)) ? ReadPrice(IDC_STOP_TRAILING) : 0;
  if (m_dTrailing > 0) m_nFlags |= TRIG_TRAILING;
  else m_dTrailing = 0;
  m_dStopLoss = IsDlgButtonChecked(static_cast<int>(IDC_STOP_LOSS_BOX)) ? ReadPrice(IDC_STOP_LOSS) : 0;
  if (m_dStopLoss > 0) m_nFlags |= TRIG_STOP_LOSS;
  else m_dStopLoss = 0;
  m_dTakeProfit = IsDlgButtonChecked(static_cast<int>(IDC_STOP_PROFIT_BOX)) ? ReadPrice(IDC_STOP_PROFIT) : 0;
  if (m_dTakeProfit > 0) m_nFlags |= TRIG_TAKE_PROFIT;
  else m_dTakeProfit = 0;
  g_nStopSetFlags = m_nFlags;
  EndDialog(IDOK);
}
