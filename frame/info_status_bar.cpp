/*
 * Runs a status bar with three panes for followed varieties, two icon panes and a clock.
 * BuildCarePzText packs a slot of g_carePz into one string whose first byte names the slot. When
 * the pane is painted, DrawPaneText recognises that byte and DrawCarePzPane takes the string apart
 * again, reading the slot for each field's kind and style. Both sides must therefore agree on the
 * mark byte, the ';' separators and the field order. Create comes first and starts the clock's
 * timer; SetInfoPanes then needs the window to lay out the panes.
 */
#include "frame/info_status_bar.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/care_pz.h"
#include "core/messages.h"
#include "core/sys_control.h"
#include "pages/formatters.h"
#include "platform/ui/dc.h"
#include "platform/ui/window_macros.h"

// Hour, minute and second last given to ShowClock, zero until its first call.
int g_clockH = 0;
int g_clockM = 0;
int g_clockS = 0;

namespace {

constexpr uint32_t kSchemeText = 32;
constexpr uint32_t kSchemePlain = 8;
constexpr uint32_t kSchemeUp = 16;
constexpr uint32_t kSchemeEven = 17;
constexpr uint32_t kSchemeDown = 18;
constexpr int kFieldGap = 5;
// Bytes of a pane text after its first byte that are painted.
constexpr int kCarePzTextMax = 59;
// Slots 0 to 2 are marked with bytes 4 to 6, control characters rather than printable text.
// DrawPaneText's test for values below 7 depends on this range.
constexpr uint8_t kCarePzMarkBase = 4;

// The order counts: SetInfoPanes and OnSize treat positions 0 to 2 as the variety panes, so those
// three must stay in front.
const UINT kInfoPanes[] = {ID_PANE_CARE_PZ1, ID_PANE_CARE_PZ2, ID_PANE_CARE_PZ3,
                           ID_PANE_COMM_HQ,  ID_PANE_COMM_TRADE, ID_PANE_CLOCK};
constexpr int kInfoPaneCount = static_cast<int>(sizeof kInfoPanes / sizeof kInfoPanes[0]);
constexpr int kIconWidth = 27;
// A 16-pixel icon inside the pane's frame, below the top border.
constexpr int kMinHeight = 16 + 2 + STATUS_EDGE_Y + 2;

// Gives 0 to 2 for the variety panes and -1 for others. The three ids must be consecutive for the
// subtraction to hold.
int SlotOfPane(UINT id) {
  return id >= ID_PANE_CARE_PZ1 && id <= ID_PANE_CARE_PZ3 ? static_cast<int>(id - ID_PANE_CARE_PZ1) : -1;
}

}  // namespace

IMPLEMENT_DYNAMIC(CInfoStatusBar, CNewStatusBar)

BEGIN_MESSAGE_MAP(CInfoStatusBar, CNewStatusBar)
  ON_WM_TIMER()
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

BOOL CInfoStatusBar::Create(CFrameWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  if (!CNewStatusBar::Create(pParentWnd, dwStyle, nID)) return FALSE;
  SetTimer(TIMER_CLOCK, TIMER_CLOCK_MS);
  return TRUE;
}

BOOL CInfoStatusBar::SetInfoPanes() {
  if (!SetIndicators(kInfoPanes, kInfoPaneCount)) return FALSE;
  SendMessage(SB_SETMINHEIGHT, kMinHeight, 0);
  for (int i = 0; i < kInfoPaneCount; ++i) {
    UINT id = 0, style = 0;
    int width = 0;
    GetPaneInfo(i, id, style, width);
    if (i < 3) style |= SBPS_FILL;
    if (i == 2) style |= SBPS_STRETCH;
    if (id == ID_PANE_COMM_HQ || id == ID_PANE_COMM_TRADE) {
      style |= SBPS_ICON;
      width = kIconWidth;
    }
    if (id == ID_PANE_CLOCK) style |= SBPS_FILL;
    SetPaneInfo(i, id, style, width);
  }
  SetPaneText(CommandToIndex(ID_PANE_CLOCK), " ", TRUE);
  CRect client;
  GetClientRect(&client);
  // Called directly so that the first three panes get their widths now, without waiting for the
  // next size message.
  OnSize(0, client.Width(), client.Height());
  return TRUE;
}

void CInfoStatusBar::UpdatePaneById(UINT nID, LPCSTR lpszText) {
  // For a variety pane the text passed in is ignored; its content is built from g_carePz.
  if (SlotOfPane(nID) >= 0) {
    BuildCarePzText(nID, TRUE);
    return;
  }
  CNewStatusBar::UpdatePaneById(nID, lpszText);
}

// Slot 1 with the name N and fields formatted as A and B becomes byte 5 followed by "N;A;B". FALSE
// before SetPaneText means no such pane, no fields or no code record, and the old text stays.
BOOL CInfoStatusBar::BuildCarePzText(UINT nPaneId, BOOL bUpdate) {
  int slot = SlotOfPane(nPaneId);
  int index = CommandToIndex(nPaneId);
  if (slot < 0 || index < 0) return FALSE;
  ST_CarePz& s = g_carePz[slot];
  if (s.byFieldCount == 0 || CarePzCodeRec(s) == nullptr) return FALSE;
  char text[sizeof s.szPaneText];
  int n = std::snprintf(text, sizeof text, "%c%s", static_cast<char>(kCarePzMarkBase + slot), s.szName);
  for (int f = 0; f < s.byFieldCount && n < static_cast<int>(sizeof text) - 1; ++f) {
    int32_t base = 0;
    int32_t value = CarePzFieldValue(s, f, &base);
    char field[FORMAT_TEXT_SIZE];
    // The low four bits of the style choose the format; the high four are left for DrawCarePzPane,
    // which picks the colour by them.
    int format = s.byStyle[f] & 0x0F;
    if (format == 2 || format == 4) {
      FormatPriceMark(value, base, s.nFieldDivisor[f], s.nFieldDecimals[f], field, sizeof field);
    } else {
      FormatValue(value, s.nFieldDivisor[f], s.nFieldDecimals[f], field, sizeof field);
    }
    const char* percent = s.byKind[f] == CARE_PZ_CHANGE_PERCENT ? "%" : "";
    int m = std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ";%s%s", field, percent);
    // snprintf returns the length it wanted, not what fitted. Holding n to the last index ends the
    // loop once the buffer is full and keeps the remaining size from wrapping below zero.
    n = m < 0 ? n : std::min<int>(n + m, static_cast<int>(sizeof text) - 1);
  }
  std::memcpy(s.szPaneText, text, sizeof text);
  return SetPaneText(index, s.szPaneText, bUpdate);
}

void CInfoStatusBar::DrawCarePzPane(CDC* pDC, const RECT* lpRect, const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  int slot = static_cast<uint8_t>(text[0]) - kCarePzMarkBase;
  if (slot < 0 || slot >= CARE_PZ_SLOTS) return;
  const ST_CarePz& s = g_carePz[slot];
  // A zeroed copy one byte longer than the limit, so it stays terminated when the text is cut. It
  // must be a copy, because the loop below writes over the separators.
  char body[kCarePzTextMax + 1] = {};
  std::strncpy(body, text + 1, kCarePzTextMax);
  const char* tokens[6] = {};
  int count = 0;
  // Takes the name and at most five fields; anything after the sixth token is not drawn.
  for (char* p = body; count < 6;) {
    tokens[count++] = p;
    char* semi = std::strchr(p, ';');
    if (semi == nullptr) break;
    *semi = '\0';
    p = semi + 1;
  }
  int oldMode = pDC->SetBkMode(TRANSPARENT);
  COLORREF plain = GetSchemeColor(kSchemePlain);
  CRect r = *lpRect;
  pDC->SetTextColor(GetSchemeColor(kSchemeText));
  pDC->DrawText(tokens[0], static_cast<int>(std::strlen(tokens[0])), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  int x = lpRect->left + pDC->GetTextExtent(tokens[0], static_cast<int>(std::strlen(tokens[0]))).cx;
  COLORREF trend = GetSchemeColor(kSchemeEven);
  // The first field's leading mark sets the trend colour for the whole pane: '+' up, '-' down,
  // anything else even. The mark itself is skipped and not drawn.
  if (count > 1) {
    char mark = tokens[1][0];
    if (mark == '+') trend = GetSchemeColor(kSchemeUp);
    if (mark == '-') trend = GetSchemeColor(kSchemeDown);
    if (mark == '+' || mark == '-' || mark == ' ') ++tokens[1];
  }
  // The text was built earlier while the slot is read now, so the loop stops at the shorter of the
  // two.
  for (int f = 0; f + 1 < count && f < s.byFieldCount; ++f) {
    const char* token = tokens[f + 1];
    uint8_t kind = s.byKind[f];
    // A field of kind 16 is joined to the one before it by a slash; others stand 5 pixels off.
    if (kind == 16) {
      CRect slash(x, lpRect->top, lpRect->right, lpRect->bottom);
      pDC->SetTextColor(plain);
      pDC->DrawText("/", 1, &slash, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      x += pDC->GetTextExtent("/", 1).cx;
    } else {
      x += kFieldGap;
    }
    // These kinds are drawn without their sign.
    if ((kind == 10 || kind == 16) && (token[0] == '+' || token[0] == '-')) ++token;
    pDC->SetTextColor((s.byStyle[f] >> 4) == 1 ? trend : plain);
    int len = static_cast<int>(std::strlen(token));
    CRect field(x, lpRect->top, lpRect->right, lpRect->bottom);
    pDC->DrawText(token, len, &field, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    x += pDC->GetTextExtent(token, len).cx;
  }
  pDC->SetBkMode(oldMode);
}

void CInfoStatusBar::DrawPaneText(CDC* pDC, const ST_StatusPane& pane, const CRect& rcText) {
  const char* text = pane.strText;
  // The cast matters where char is signed: the first byte of a Chinese text would be negative and
  // pass the test for values below 7.
  if (text[0] != '\0' && static_cast<uint8_t>(text[0]) < 7) {
    DrawCarePzPane(pDC, &rcText, text);
    return;
  }
  pDC->SetTextColor(GetSchemeColor(kSchemeText));
  CRect r = rcText;
  pDC->DrawText(pane.strText, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void CInfoStatusBar::ShowClock(int hour, int minute, int second) {
  g_clockH = hour;
  g_clockM = minute;
  g_clockS = second;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
  SetPaneText(CommandToIndex(ID_PANE_CLOCK), text, TRUE);
}

void CInfoStatusBar::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != TIMER_CLOCK) return;
  // Read afresh at each tick, so late or missing ticks do not make the clock drift.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  ShowClock(local.tm_hour, local.tm_min, local.tm_sec);
}

void CInfoStatusBar::OnClose() { KillTimer(TIMER_CLOCK); }

// The three followed varieties share what the later panes leave.
void CInfoStatusBar::OnSize(UINT nType, int cx, int cy) {
  CNewStatusBar::OnSize(nType, cx, cy);
  // Also covers size messages that arrive before SetInfoPanes has made the panes.
  if (cx <= 10 || GetCount() < 3) return;
  int later = 0;
  for (int i = 3; i < GetCount(); ++i) later += m_panes[static_cast<size_t>(i)].cxText + 4 + STATUS_PANE_GAP;
  // The 12 is the same 4 pixels per pane that the later panes are charged, three times. With an
  // inside width of 900, later panes of 270 and a gap of 2, each gets (900 - 270 - 6 - 12) / 3 =
  // 204.
  int share = (InsideRect().Width() - later - 3 * STATUS_PANE_GAP - 12) / 3;
  if (share < 0) share = 0;
  for (int i = 0; i < 3; ++i) m_panes[static_cast<size_t>(i)].cxText = share;
}

void CInfoStatusBar::OnLButtonDblClk(UINT, CPoint point) {
  int i = HitTestPane(point.x, point.y);
  if (i < 0) return;
  // The parent gets the pane's id, not its position, so it does not depend on the order of the
  // panes.
  if (CWnd* parent = GetParent()) parent->SendMessage(UM_ACTION, ACT_STATUS_CLICK, static_cast<LPARAM>(GetItemID(i)));
}
