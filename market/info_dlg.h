// The information window: news articles as a page (heading, text, the local banners) and HTML that
// the trading panel shows, in a browser control that runs no script and fetches nothing.
#pragma once

#include <cstdint>

#include "platform/afx/cstring.h"
#include "platform/ui/dialog.h"
#include "platform/ui/text_browser.h"

// A news text's kind (its title's flags & 0x18).
constexpr BYTE NEWS_KIND_PREFORMATTED = 0x08;
constexpr BYTE NEWS_KIND_HTML = 0x10;

// Plain text as the page's paragraph: lines at CR LF, two blanks an ideographic space, one blank a
// non-breaking one, markup characters escaped; size is the text size 1 to 6.
CString NewsPlainTextToHtml(const CString& text, int size);
// The article page: the heading from the caption (past its time and first title bytes), the text by
// its kind without a repeated heading, between the head and tail banners (HTML bodies).
CString BuildNewsArticleHtml(const CString& caption, const CString& text, BYTE kind, const CString& head,
                             const CString& tail, int size);
// The body of a local banner page (the whole text when it has no body element), empty when missing.
CString ReadBannerBody(const CString& path);

class CInfoDlg : public CDialog {
 public:
  explicit CInfoDlg(CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;

  // Shows an article under its caption; without an owner nothing is shown.
  void ShowNewsText(const char* caption, const char* text, BYTE kind, CWnd* owner);
  // Shows an HTML body as it stands (no heading, no banners).
  void ShowHtml(const char* title, const char* html, CWnd* owner);
  CTextBrowser* Browser();

  CString m_strText;
  BYTE m_byKind = 0;
  CWnd* m_pOwner = nullptr;
  // The page digit of the next local banner pair, -1 until the first article.
  int m_nBannerDigit = -1;

 protected:
  // Enter hides the window and keeps its content; Esc hands the focus back to the owner too.
  void OnOK() override;
  void OnCancel() override;
  void OnSize(UINT nType, int cx, int cy);
  // 打印: the title and the text on the printer.
  void OnPrint();
  // 前条, 后条: the owner's previous or next article.
  void OnPage(UINT id);
  DECLARE_MESSAGE_MAP()
};
