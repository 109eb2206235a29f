#include "market/info_dlg.h"

#include <string>

#include "core/common_utils.h"
#include "core/frame_clock.h"
#include "core/frame_settings.h"
#include "core/messages.h"
#include "market/info_dlg_print.h"
#include "platform/afx/atomic_file.h"
#include "platform/ui/print.h"
#include "platform/ui/wm.h"
#include "res/info_ids.h"

BEGIN_MESSAGE_MAP(CInfoDlg, CDialog)
  ON_WM_SIZE()
  ON_COMMAND(ID_INFO_PRINT, OnPrint)
  ON_COMMAND_RANGE(ID_INFO_PREVIOUS, ID_INFO_NEXT, OnPage)
END_MESSAGE_MAP()

namespace {

constexpr int kHeadingFrom = 23;  // the 11-character time, then the title's first 12 bytes

int ClampSize(int size) { return size < 1 ? 1 : size > 6 ? 6 : size; }

// The markup characters of a GBK text; none of them is ever a trail byte.
void AppendEscaped(CString* out, char c) {
  if (c == '<') *out += "&lt;";
  else if (c == '>') *out += "&gt;";
  else if (c == '&') *out += "&amp;";
  else *out += c;
}

CString Escaped(const CString& text) {
  CString out;
  for (int i = 0; i < text.GetLength(); ++i) AppendEscaped(&out, text[i]);
  return out;
}

bool IsBlankOrBreak(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

CString NewsPlainTextToHtml(const CString& text, int size) {
  CString out;
  out.Format("<p><font size=%d>", 7 - ClampSize(size));
  int pos = 0, lastBreak = -1;
  while (pos < text.GetLength() && (text[pos] == ' ' || text[pos] == '\r' || text[pos] == '\n')) {
    if (text[pos] == '\n') lastBreak = pos;
    ++pos;
  }
  pos = lastBreak + 1;
  while (pos < text.GetLength()) {
    int end = text.Find("\r\n", pos);
    if (end < 0) end = text.GetLength();
    CString line = text.Mid(pos, end - pos);
    pos = end + 2;
    line.TrimRight(' ');
    for (int i = 0; i < line.GetLength(); ++i) {
      if (line[i] == ' ' && i + 1 < line.GetLength() && line[i + 1] == ' ') {
        out += "\xA1\xA1";
        ++i;
      } else if (line[i] == ' ') {
        out += "&nbsp;";
      } else {
        AppendEscaped(&out, line[i]);
      }
    }
    out += "<br>";
  }
  out += "</font></p>";
  return out;
}

CString BuildNewsArticleHtml(const CString& caption, const CString& text, BYTE kind, const CString& head,
                             const CString& tail, int size) {
  size = ClampSize(size);
  const CString heading = caption.GetLength() > kHeadingFrom ? caption.Mid(kHeadingFrom) : CString();
  CString body = text;
  if (!(kind & NEWS_KIND_HTML)) {
    int i = 0;
    while (i < body.GetLength() && IsBlankOrBreak(body[i])) ++i;
    body = body.Mid(i);
    if (!heading.IsEmpty() && body.Left(heading.GetLength()) == heading) body = body.Mid(heading.GetLength());
  }
  CString html = "<center>" + head + "</center><hr size=1>";
  CString part;
  part.Format("<p><h%d><center>", size);
  html += part + Escaped(heading);
  part.Format("</center></h%d></p>", size);
  html += part;
  if (kind & NEWS_KIND_PREFORMATTED) {
    part.Format("<pre><font size=%d>", 7 - size);
    html += part + Escaped(body) + "</font></pre>";
  } else if (kind & NEWS_KIND_HTML) {
    html += body;
  } else {
    html += NewsPlainTextToHtml(body, size);
  }
  html += "<hr size=1><center>" + tail + "</center>";
  return html;
}

CString ReadBannerBody(const CString& path) {
  std::string bytes;
  if (!ReadWholeFile(static_cast<const char*>(path), bytes)) return CString();
  CString page(bytes.c_str());
  CString lower = page;
  lower.MakeLower();
  int open = lower.Find("<body");
  if (open < 0) return page;
  open = lower.Find('>', open);
  const int close = lower.Find("</body", open);
  if (open < 0) return CString();
  return page.Mid(open + 1, (close < 0 ? page.GetLength() : close) - open - 1);
}

CInfoDlg::CInfoDlg(CWnd* pParent) : CDialog(IDD_INFO, pParent) {}

BOOL CInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  if (CTextBrowser* b = Browser()) b->MoveWindow(&client);
  return TRUE;
}

CTextBrowser* CInfoDlg::Browser() { return dynamic_cast<CTextBrowser*>(GetDlgItem(IDC_INFO_BROWSER)); }

void CInfoDlg::ShowNewsText(const char* caption, const char* text, BYTE kind, CWnd* owner) {
  if (owner == nullptr) return;
  m_pOwner = owner;
  SetWindowText(caption);
  m_strText = text;
  m_byKind = kind;
  if (m_nBannerDigit < 0) m_nBannerDigit = static_cast<int>(g_tNow % 10);
  CString digit;
  digit.Format("%d", m_nBannerDigit);
  m_nBannerDigit = (m_nBannerDigit + 1) % 10;
  const CString head = ReadBannerBody(g_strAppDir + "ad/head0" + digit + ".htm");
  const CString tail = ReadBannerBody(g_strAppDir + "ad/tail0" + digit + ".htm");
  if (CTextBrowser* b = Browser()) b->SetHtml(BuildNewsArticleHtml(caption, m_strText, kind, head, tail, g_nNewsFont));
  ShowWindow(SW_SHOW);
}

void CInfoDlg::ShowHtml(const char* title, const char* html, CWnd* owner) {
  if (owner == nullptr) return;
  m_pOwner = owner;
  SetWindowText(title);
  m_strText = html;
  if (CTextBrowser* b = Browser()) b->SetHtml(html);
  ShowWindow(SW_SHOW);
}

void CInfoDlg::OnOK() { ShowWindow(SW_HIDE); }

void CInfoDlg::OnCancel() {
  ShowWindow(SW_HIDE);
  if (m_pOwner != nullptr && IsWindow(m_pOwner->GetSafeHwnd())) m_pOwner->SetFocus();
}

void CInfoDlg::OnPrint() {
  CString title;
  GetWindowText(title);
  // Plain articles wrap at the paper's width; the others keep their lines.
  const bool wrap = m_byKind == 0;
  int pos = 0;
  PrintDocument(this, [&](CDC* dc, const CRect& area, int page) { return PrintInfoPage(dc, area, page, title, m_strText, wrap, &pos); });
}

void CInfoDlg::OnPage(UINT id) {
  if (m_pOwner != nullptr && IsWindow(m_pOwner->GetSafeHwnd())) m_pOwner->PostMessage(UM_NEWS_GOTO, 0, static_cast<LPARAM>(id));
}

void CInfoDlg::OnSize(UINT, int cx, int cy) {
  if (CTextBrowser* b = Browser()) b->MoveWindow(0, 0, cx, cy);
}
