/*
 * Splits a text into printed lines and draws them page by page on a printer's device context.
 * PrintInfoPage sets a scale of hundredths of an inch and pulls lines from NextPrintLine until the
 * page is full. The position in the text belongs to the caller: it moves on with each line and
 * must be kept from one page to the next.
 */
#include "market/info_dlg_print.h"

#include <cstring>

#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"

namespace {

constexpr int kTitleHeight = 22;  // hundredths of an inch
constexpr int kTextHeight = 16;
constexpr int kTitleGap = 10;
constexpr int kLineGap = 4;

void MakeFont(CFont* font, int height) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfCharSet = GB2312_CHARSET;
  std::strcpy(lf.lfFaceName, "宋体");
  font->CreateFontIndirect(&lf);
}

}  // namespace

bool NextPrintLine(CDC* dc, const CString& text, int* pos, int width, bool wrap, CString* line) {
  const int length = text.GetLength();
  int i = *pos;
  if (i >= length) return false;
  const int start = i;
  int end = -1;
  if (wrap) {
    while (i < length && text[i] != '\r' && text[i] != '\n') {
      const int step = IsGbkLeadByte(static_cast<BYTE>(text[i])) && i + 1 < length ? 2 : 1;
      // The first character is taken even when it is wider than width, so a wrapped line always
      // moves on.
      if (i > start && dc->GetTextExtent(static_cast<const char*>(text) + start, i + step - start).cx > width) break;
      i += step;
    }
    end = i;
    if (i < length && text[i] == '\r') ++i;
    if (i < length && text[i] == '\n') ++i;
  } else {
    const int breakAt = text.Find("\r\n", start);
    end = breakAt < 0 ? length : breakAt;
    i = breakAt < 0 ? length : breakAt + 2;
  }
  *line = text.Mid(start, end - start);
  *pos = i;
  return true;
}

int PrintInfoPage(CDC* dc, const CRect& area, int page, const CString& title, const CString& text, bool wrap, int* pos) {
  // Hundredths of an inch, y downwards.
  dc->SetMapMode(MM_ANISOTROPIC);
  // 100 logical units span one inch of device pixels. The area is converted only after this, since
  // DPtoLP uses the mapping in force.
  dc->SetWindowExt(100, 100);
  dc->SetViewportExt(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY));
  CRect logical(area);
  dc->DPtoLP(&logical);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(0, 0, 0));
  int y = logical.top;
  if (page == 1) {
    CFont titleFont;
    MakeFont(&titleFont, kTitleHeight);
    CFont* old = dc->SelectObject(&titleFont);
    dc->TextOut(logical.left, y, title);
    TEXTMETRIC tm{};
    dc->GetTextMetrics(&tm);
    y += tm.tmHeight + kTitleGap;
    dc->SelectObject(old);
  }
  CFont textFont;
  MakeFont(&textFont, kTextHeight);
  CFont* old = dc->SelectObject(&textFont);
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  const int step = tm.tmHeight + kLineGap;
  CString line;
  // The room is tested first: NextPrintLine moves *pos, so a line fetched without room would be
  // missing from the next page.
  while (y + step <= logical.bottom && NextPrintLine(dc, text, pos, logical.Width(), wrap, &line)) {
    dc->TextOut(logical.left, y, line);
    y += step;
  }
  dc->SelectObject(old);
  return *pos < text.GetLength() ? TRUE : FALSE;
}
