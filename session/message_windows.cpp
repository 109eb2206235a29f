/*
 * Computes window and control rectangles from sizes the caller supplies, without touching a
 * window. The message window's functions read the low four bits of the mode and split the client
 * area into text and button strip; the hint popup's measures its text and places itself beside a
 * point.
 */
#include "session/message_windows.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kButtonStrip = 26;     // below the text
constexpr int kButtonTopFromBottom = 24;
constexpr int kHintGap = 10;         // between the point and the popup
constexpr int kHintExtraWidth = 5;
constexpr int kHintExtraHeight = 30;

}  // namespace

CRect RichMsgWindowRect(const CRect& templateRect, BYTE mode) {
  CRect r = templateRect;
  switch (mode & 0x0F) {
    case RICHMSG_SIZE_SMALL:
      // InflateRect moves both opposite edges, so the window gets 80 narrower and 240 lower.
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

bool RichMsgWordWrap(BYTE mode) { return (mode & 0x0F) != RICHMSG_SIZE_WIDE_NOWRAP; }

CRect RichMsgTextRect(const CRect& client) {
  CRect r = client;
  // A client area lower than the strip gives an empty text rectangle, not an inverted one.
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
    // Length counts bytes, so a multibyte character weighs more than one charWidth.
    int len = end ? static_cast<int>(end - p) : static_cast<int>(strlen(p));
    if (len == 0) break;
    ++lines;
    longest = std::max(longest, len);
    if (end == nullptr) break;
    p = end + 2;
  }
  int chars = std::max(longest, caption ? static_cast<int>(strlen(caption)) : 0);
  int width = charWidth * chars + charWidth + kHintExtraWidth;
  int height = lineHeight * lines + kHintExtraHeight;
  int left = x + kHintGap;
  // Flips to the left of the point: x 1000, width 93 and screen 1024 give 1103, so left becomes
  // 897.
  if (left + width > screenWidth) left = x - kHintGap - width;
  int top = y;
  if (top + height > screenBottom) top = y - height;
  return CRect(left, top, left + width, top + height);
}
