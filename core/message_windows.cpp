/*
 * Sizes and fills three dialogs: a resizable message window, a popup beside a screen point and an
 * about box. Free functions work out the rectangles; the dialog methods measure windows and text,
 * call them and move the controls. The message window first takes the size its mode allows, then
 * shrinks to its text. The popup must be created before it is shown, since its font metrics and
 * screen limits are taken then.
 */
#include "core/message_windows.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "res/message_ids.h"
#include "core/code_tables.h"

namespace {

// The strip is 2 pixels taller than the button's distance from the bottom, which leaves that gap
// under the text.
constexpr int kButtonStrip = 26;     // below the text
constexpr int kButtonTopFromBottom = 24;
constexpr int kHintGap = 10;         // between the point and the popup
constexpr int kHintExtraWidth = 5;
constexpr int kHintExtraHeight = 30;
constexpr int kScreenBottomMargin = 30;
// Around the text inside its control: the frame, the margins and a vertical scroll bar.
constexpr int kTextPadX = 28;
constexpr int kTextPadY = 12;
// The least a message window shrinks to: room for its button and a few words of its caption.
constexpr int kFitMinWidth = 240;
constexpr int kFitMinHeight = 80;

}  // namespace

// InflateRect moves each side, so sizes change by twice the numbers: the large mode adds 200 to
// width and height, the small one takes off 80 and 240. Unlisted size codes keep the template's
// rectangle.
CRect RichMsgWindowRect(const CRect& templateRect, BYTE mode) {
  CRect r = templateRect;
  switch (mode & 0x0F) {
    case RICHMSG_SIZE_SMALL:
      r.InflateRect(-40, -120);
      break;
    case RICHMSG_SIZE_LARGE:
      r.InflateRect(100, 100);
      break;
    case RICHMSG_SIZE_WIDE_NOWRAP:
    case RICHMSG_SIZE_WIDE:
      r.InflateRect(160, 180);
      break;
    default:
      break;
  }
  return r;
}

// Only the difference in client size is taken off the window, so frame and caption keep their
// room. A 400 by 300 client with a 100 by 40 text comes to the minimum, 240 by 80: the window
// loses 80 on each side, 110 at top and bottom.
CRect RichMsgFitWindow(const CRect& window, const CRect& client, CSize text) {
  const int width = std::min(client.Width(), std::max(text.cx + kTextPadX, kFitMinWidth));
  const int height = std::min(client.Height(), std::max(text.cy + kTextPadY + kButtonStrip, kFitMinHeight));
  const int dx = client.Width() - width;
  const int dy = client.Height() - height;
  return CRect(window.left + dx / 2, window.top + dy / 2, window.right - (dx - dx / 2), window.bottom - (dy - dy / 2));
}

// At least 1, because MeasureText takes 0 as no wrapping and divides by other widths.
int RichMsgWrapWidth(const CRect& client) { return std::max(client.Width() - kTextPadX, 1); }

CRect RichMsgTextRect(const CRect& client) {
  CRect r = client;
  r.bottom = std::max(r.top, r.bottom - kButtonStrip);
  return r;
}

CRect RichMsgButtonRect(const CRect& client, CSize button) {
  int left = client.left + (client.Width() - button.cx) / 2;
  int top = client.bottom - kButtonTopFromBottom;
  return CRect(left, top, left + button.cx, top + button.cy);
}

CRect HintPopupRect(int x, int y, const char* caption, const char* text, int charWidth, int lineHeight,
                    int screenWidth, int screenBottom) {
  int lines = 0;
  int longest = 0;
  for (const char* p = text ? text : ""; *p != '\0';) {
    const char* end = strstr(p, "\r\n");
    int len = end ? static_cast<int>(end - p) : static_cast<int>(strlen(p));
    // A leading empty line gives no lines at all; a closing CR LF adds none.
    if (len == 0) break;
    ++lines;
    longest = std::max(longest, len);
    if (end == nullptr) break;
    p = end + 2;
  }
  int chars = std::max(longest, caption ? static_cast<int>(strlen(caption)) : 0);
  // Lengths are in bytes. With 8 by 16 characters, 2 lines and a longest of 4, the popup is 32 + 8
  // + 5 = 45 wide and 32 + 30 = 62 high.
  int width = charWidth * chars + charWidth + kHintExtraWidth;
  int height = lineHeight * lines + kHintExtraHeight;
  int left = x + kHintGap;
  // The popup flips to the other side of the point: at x 980 on a 1000 wide screen, 45 pixels
  // would end at 1035, so it spans 925 to 970.
  if (left + width > screenWidth) left = x - kHintGap - width;
  int top = y;
  if (top + height > screenBottom) top = y - height;
  return CRect(left, top, left + width, top + height);
}

CRichMsgDlg::CRichMsgDlg(const char* text, const char* title, BYTE mode, CWnd* pParent)
    : CDialog(IDD_RICHMSG, pParent), m_strText(text), m_strTitle(title), m_nMode(mode) {}

BEGIN_MESSAGE_MAP(CRichMsgDlg, CDialog)
  ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CRichMsgDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect r;
  GetWindowRect(&r);
  CRect sized = RichMsgWindowRect(r, m_nMode);
  if (sized != r) MoveWindow(&sized);
  // The mode gives the most room a message takes; a short one takes no more than it needs.
  CRect client;
  // Read after the move, so that the client area belongs to sized.
  GetClientRect(&client);
  const bool wraps = (m_nMode & 0x0F) != RICHMSG_SIZE_WIDE_NOWRAP;
  const CRect fitted = RichMsgFitWindow(sized, client, MeasureText(wraps ? RichMsgWrapWidth(client) : 0));
  if (fitted != sized) MoveWindow(&fitted);
  if (m_nMode & RICHMSG_BACK_BUTTON) SetDlgItemText(IDOK, "返 回");
  SetWindowText(m_strTitle);
  SetDlgItemText(IDC_RICHMSG_TEXT, m_strText);
  if (auto* text = static_cast<CEdit*>(GetDlgItem(IDC_RICHMSG_TEXT)))
    text->SetTargetDevice(nullptr, (m_nMode & 0x0F) == RICHMSG_SIZE_WIDE_NOWRAP ? 1 : 0);
  // When neither move was needed, no size change has run the layout for the final window.
  Layout();
  return TRUE;
}

void CRichMsgDlg::OnSize(UINT, int, int) { Layout(); }

// Empty lines count as rows, a closing line feed adds none, and an empty text gives 0 by 0, which
// RichMsgFitWindow raises to its minimum.
CSize CRichMsgDlg::MeasureText(int wrapWidth) {
  CClientDC dc(this);
  const LOGFONT lf = DialogFont();
  CFont font;
  font.CreateFontIndirect(&lf);
  CFont* old = dc.SelectObject(&font);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  int width = 0;
  int rows = 0;
  for (const char* p = m_strText; *p != '\0';) {
    const char* end = std::strchr(p, '\n');
    int len = end != nullptr ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p));
    const int shown = len > 0 && p[len - 1] == '\r' ? len - 1 : len;
    int cx = dc.GetTextExtent(p, shown).cx;
    if (wrapWidth > 0 && cx > wrapWidth) {
      // Rounded up: 250 pixels at a wrap width of 100 make 3 rows.
      rows += (cx + wrapWidth - 1) / wrapWidth;
      cx = wrapWidth;
    } else {
      ++rows;
    }
    width = std::max(width, cx);
    if (end == nullptr) break;
    p = end + 1;
  }
  // The font is destroyed before the device context, so it must be selected out first.
  dc.SelectObject(old);
  return CSize(width, rows * (tm.tmHeight + tm.tmExternalLeading));
}

void CRichMsgDlg::Layout() {
  CWnd* text = GetDlgItem(IDC_RICHMSG_TEXT);
  CWnd* button = GetDlgItem(IDOK);
  // A size message can arrive before the controls exist.
  if (text == nullptr || button == nullptr) return;
  CRect client, b;
  GetClientRect(&client);
  button->GetWindowRect(&b);
  CRect textRect = RichMsgTextRect(client);
  CRect buttonRect = RichMsgButtonRect(client, b.Size());
  text->MoveWindow(&textRect);
  button->MoveWindow(&buttonRect);
}

CHintPopup::CHintPopup() : CDialog(IDD_HINT_POPUP) {}

BEGIN_MESSAGE_MAP(CHintPopup, CDialog)
  ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CHintPopup::CreatePopup(CWnd* pParent) {
  m_nScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  m_nScreenBottom = GetSystemMetrics(SM_CYSCREEN) - kScreenBottomMargin;
  return Create(IDD_HINT_POPUP, pParent);
}

// Without the text control both metrics stay 0, and HintPopupRect returns its bare margins, 5 by
// 30.
BOOL CHintPopup::OnInitDialog() {
  CDialog::OnInitDialog();
  auto* text = static_cast<CEdit*>(GetDlgItem(IDC_HINT_TEXT));
  if (text != nullptr) {
    text->SetTargetDevice(nullptr, 1);
    // One character's advance and one line's height of the text control.
    CDC* dc = text->GetDC();
    TEXTMETRIC tm{};
    dc->GetTextMetrics(&tm);
    m_nCharWidth = dc->GetTextExtent("T", 1).cx;
    m_nLineHeight = tm.tmHeight;
    text->ReleaseDC(dc);
  }
  return FALSE;
}

void CHintPopup::OnSize(UINT, int cx, int cy) {
  if (CWnd* text = GetDlgItem(IDC_HINT_TEXT)) text->MoveWindow(0, 0, cx, cy);
}

void CHintPopup::ShowAt(int x, int y, const char* caption, const char* text, void* ownerTag, int ownerValue) {
  if (m_hWnd == 0) return;
  m_nOwnerValue = ownerValue;
  // Taken before the window is touched, so that the focus can be handed back at the end.
  CWnd* focus = CWnd::GetFocus();
  SetWindowText(caption ? caption : "");
  CRect r = HintPopupRect(x, y, caption, text, m_nCharWidth, m_nLineHeight, m_nScreenWidth, m_nScreenBottom);
  MoveWindow(&r);
  SetDlgItemText(IDC_HINT_TEXT, text ? text : "");
  ShowWindow(SW_SHOWNA);
  m_bShown = 1;
  m_pOwnerTag = ownerTag;
  if (focus != nullptr && focus != this) focus->SetFocus();
}

void CHintPopup::Hide() {
  if (m_hWnd != 0) ShowWindow(SW_HIDE);
  m_bShown = 0;
  m_pOwnerTag = nullptr;
  m_nOwnerValue = 0;
}

CAboutDlg::CAboutDlg(int clientVersion, int serverVersion, CWnd* pParent)
    : CDialog(IDD_ABOUTBOX, pParent), m_nClientVersion(clientVersion), m_nServerVersion(serverVersion) {}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CString line;
  // Dividing by 100.0 keeps the hundredths: 421 shows as 4.21.
  line.Format("%.2f (看穿)", m_nClientVersion / 100.0);
  SetDlgItemText(IDC_ABOUT_VERSION, line);
  line.Format("最低版本要求:%.2f, QhCnt=%d", m_nServerVersion / 100.0, g_nQhCodes);
  SetDlgItemText(IDC_ABOUT_REQUIREMENT, line);
  return TRUE;
}
