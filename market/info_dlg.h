// The information window: news articles as a page (heading, text, the local banners) and HTML that
// the trading panel shows, in a browser control that runs no script and fetches nothing; a stock's
// company information (its items on the menu bar) and its information lists (a list over the text
// of the chosen item, which the window asks the quote server for) as plain text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/market_records.h"
#include "market/info_rich_edit.h"

#include "platform/afx/cstring.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/text_browser.h"

// A news text's kind (its title's flags & 0x18).
constexpr BYTE NEWS_KIND_PREFORMATTED = 0x08;
constexpr BYTE NEWS_KIND_HTML = 0x10;
// The window's own kinds: company information, a stock's history and real-time information lists.
constexpr BYTE INFO_KIND_COMPANY = 8;
constexpr BYTE INFO_KIND_HISTORY_LIST = 16;
constexpr BYTE INFO_KIND_REALTIME_LIST = 32;

// An information item's text request (0xB40 for a history list, else 0xB50) and the head of its
// reply: tag, the stock, the text's length; the text follows.
constexpr uint16_t PKT_INFO_ITEM_HISTORY = 0x0B40, PKT_INFO_ITEM_REALTIME = 0x0B50;
constexpr int16_t INFO_ITEM_TAG = 30454;
#pragma pack(push, 1)
struct ST_ItemReq {
  uint16_t type;
  int16_t windowId;
  uint32_t requester;
  int16_t tag;
  int16_t count;
  ST_WireKey key;
  int32_t locator;
  int16_t locator2;
  uint8_t zero;
};
static_assert(sizeof(ST_ItemReq) == 26);
#pragma pack(pop)
constexpr size_t INFO_ITEM_REPLY_HEAD = 21;

// Sends a request stamped with the asking window (the frame installs it).
extern int32_t (*g_pfnSendWndRequest)(void* request, int32_t length, CWnd* wnd);

// The template page tesu<min(size, 3)>.htm of the application folder for text size 1 to 6; empty
// when it is missing.
CString ReadInfoTemplatePage(int size);
// A list line of an information item: "yy-mm-dd hh:mm  title".
CString FormatInfoListLine(const ST_InfoItem& item);
// The caption of a company-information item: "MM-DD HH:MM【公司资讯】code name - title".
CString FormatCompanyItemCaption(const ST_InfoItem& item, const char* code, const char* name);
// An item's text in the text block: the whole block for offset -1, empty when its part lies outside.
std::string CompanyItemText(const ST_InfoItem& item, const std::string& block);
// The text of an information item reply for the stock, false for another tag or stock or a length
// outside the packet (the text ends at its first zero byte).
bool ParseInfoItemReply(const uint8_t* p, size_t size, const ST_WireKey& key, std::string* text);

// Plain text as the page's paragraph: lines at CR LF, two blanks an ideographic space, one blank a
// non-breaking one, markup characters escaped; size is the text size 1 to 6.
CString NewsPlainTextToHtml(const CString& text, int size);
// The article page: the heading from the caption (past its time and first title bytes), the text by
// its kind without a repeated heading, between the head and tail banners (HTML bodies).
CString BuildNewsArticleHtml(const CString& caption, const CString& text, BYTE kind, const CString& head,
                             const CString& tail, int size);
// The body of a local banner page (the whole text when it has no body element), empty when missing.
CString ReadBannerBody(const CString& path);
// The page with body as its body element's content; body alone for a page without one.
CString PutIntoBody(const CString& page, const CString& body);
// The head element of a page, from "<head" to "</head>" whatever their case, empty without one.
CString HtmlHeadElement(const CString& page);

class CInfoDlg : public CDialog {
 public:
  explicit CInfoDlg(CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;

  // Shows an article under its caption; without an owner nothing is shown.
  void ShowNewsText(const char* caption, const char* text, BYTE kind, CWnd* owner);
  // Shows an HTML body as it stands (no heading, no banners).
  void ShowHtml(const char* title, const char* html, CWnd* owner);
  // A stock's company information: the window takes the items and their text block and lists the
  // items on its menu bar (as many as the commands allow); nothing for a stock it does not know.
  void ShowCompanyInfo(const ST_WireKey& key, std::vector<ST_InfoItem> items, std::string text, CWnd* owner);
  // A stock's information list (kind 16 history, 32 real-time), newest first, current selected
  // when it is one of the items, whose text is then asked for.
  void ShowInfoMineList(const ST_WireKey& key, const ST_InfoItem* items, int n, const ST_InfoItem* current,
                        CWnd* owner, BYTE kind);
  // Text size 1 to 6: hides the window and loads the template page tesu<min(size, 3)>.htm of the
  // application folder when it is not the one loaded. Articles are written into its body; without
  // the page they are shown as they stand.
  void ApplyTextSize(int size);
  // The loaded template page, empty when it was missing.
  const CString& TemplatePage() const { return m_strTemplate; }
  // Whether the window is showing the company information of the stock.
  bool ShowsCompanyInfoOf(const ST_WireKey& key) const;
  CTextBrowser* Browser();
  CListBox* List();
  CRichEditCtrl* TextPane();
  // The window that showed the content while it lives, else null: a page may be replaced while
  // its content stays up.
  CWnd* LiveOwner() const;

  CString m_strText;
  CInfoRichEdit m_edit;
  BYTE m_byKind = 0;
  CWnd* m_pOwner = nullptr;
  // The page digit of the next local banner pair, -1 until the first article.
  int m_nBannerDigit = -1;
  ST_WireKey m_key{};
  std::vector<ST_InfoItem> m_items;
  std::string m_infoText;
  int m_nCurItem = -1;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Enter hides the window and keeps its content; Esc hands the focus back to the owner too.
  void OnOK() override;
  void OnCancel() override;
  void OnSize(UINT nType, int cx, int cy);
  // 打印: the title and the text on the printer.
  void OnPrint();
  // 前条, 后条: the owner's previous or next article.
  void OnPage(UINT id);
  void OnCompanyItem(UINT id);
  void OnListSelChange();
  LRESULT OnCommEvent(WPARAM wParam, LPARAM lParam);

 private:
  // Drops the company information or the list shown, with their menu entries and list lines.
  void ClearContent();
  // The list across the top for the list kinds, the panes below it; else the panes fill the window.
  void Layout();
  void ShowTextPane(bool text);
  void TakeOwner(CWnd* owner);
  void ShowCompanyItem(int i);
  void RequestSelectedItem();
  HWND m_hOwner = 0;     // m_pOwner's window when it was taken
  bool m_bHeld = false;  // company information or a list is shown
  int m_nTemplateDigit = 0;  // of the loaded template page, 0 before one
  CString m_strTemplate;
  int m_nListHeight = 0;
  DECLARE_MESSAGE_MAP()
};
