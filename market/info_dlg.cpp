/*
 * Runs one dialog window that shows either HTML in a browser control or plain text in a rich edit,
 * with a list box above the text for the information lists. The public methods that show content
 * start with ClearContent, then take the owner and fill in the new state. m_bHeld and m_byKind
 * together tell the menu, paging, layout and reply handlers what is up. List texts arrive
 * asynchronously: a selected line sends a request through g_pfnSendWndRequest, and OnCommEvent
 * puts the matching reply into the text pane. The free functions format captions, check replies
 * and build pages without touching the window.
 */
#include "market/info_dlg.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/frame_clock.h"
#include "core/frame_settings.h"
#include "core/messages.h"
#include "market/info_dlg_print.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/print.h"
#include "platform/ui/wm.h"
#include "res/info_ids.h"

BEGIN_MESSAGE_MAP(CInfoDlg, CDialog)
  ON_WM_SIZE()
  ON_COMMAND(ID_INFO_PRINT, OnPrint)
  ON_COMMAND_RANGE(ID_INFO_PREVIOUS, ID_INFO_NEXT, OnPage)
  ON_COMMAND_RANGE(ID_INFO_ITEM_FIRST, ID_INFO_ITEM_LAST, OnCompanyItem)
  ON_LBN_SELCHANGE(IDC_INFO_LIST, OnListSelChange)
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnCommEvent)
END_MESSAGE_MAP()

int32_t (*g_pfnSendWndRequest)(void* request, int32_t length, CWnd* wnd) = nullptr;

namespace {

// A caption of 23 bytes or fewer yields no heading at all.
constexpr int kHeadingFrom = 23;  // the 11-character time, then the title's first 12 bytes

// Keeps 7 - size within 1 to 6 wherever a font size is derived from it.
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

// strnlen stops at the field's end, so a field filled to its last byte without a terminator is not
// read past.
CString FixedText(const char* p, size_t n) { return CString(std::string(p, strnlen(p, n)).c_str()); }

// The stock's code record, null when the table does not hold it.
ST_CodeRec* CodeRecOf(const ST_WireKey& key) {
  // The copy takes as many bytes as the probe's code field holds, so the wire key's code must be
  // at least that long.
  ST_ContractKey probe{};
  probe.market = key.market;
  std::memcpy(probe.code, key.code, sizeof probe.code);
  probe.index = -1;
  return FindCodeRec(&probe, false);
}

}  // namespace

CString FormatInfoListLine(const ST_InfoItem& item) {
  // The remainder drops the century and the division drops the last two digits of the time:
  // 20240315 and 93015 give 240315 and 930, shown as 24-03-15 09:30.
  const int yymmdd = item.date % 1000000, hhmm = item.time / 100;
  CString line;
  line.Format("%02d-%02d-%02d %02d:%02d  ", yymmdd / 10000, yymmdd / 100 % 100, yymmdd % 100, hhmm / 100, hhmm % 100);
  return line + FixedText(item.title, sizeof item.title);
}

CString FormatCompanyItemCaption(const ST_InfoItem& item, const char* code, const char* name) {
  const int hhmm = item.time / 100;
  CString caption;
  caption.Format("%02d-%02d %02d:%02d【公司资讯】", item.date / 100 % 100, item.date % 100, hhmm / 100, hhmm % 100);
  return caption + FixedText(code, 6) + " " + FixedText(name, 8) + " - " + FixedText(item.title, sizeof item.title);
}

std::string CompanyItemText(const ST_InfoItem& item, const std::string& block) {
  if (item.offset == -1) return block;
  // The offset is checked against the block before it is subtracted, so the unsigned difference
  // cannot wrap. With a block of 100 bytes, offset 90 and length 20, 20 exceeds the 10 left and
  // the result is empty.
  if (item.offset < 0 || item.length < 0 || static_cast<size_t>(item.offset) > block.size() ||
      static_cast<size_t>(item.length) > block.size() - static_cast<size_t>(item.offset))
    return std::string();
  return block.substr(static_cast<size_t>(item.offset), static_cast<size_t>(item.length));
}

bool ParseInfoItemReply(const uint8_t* p, size_t size, const ST_WireKey& key, std::string* text) {
  // The size test comes first because the reads below use fixed positions in the 21-byte head: the
  // tag at 8, the 7-byte key at 10, the length at 17.
  if (p == nullptr || size < INFO_ITEM_REPLY_HEAD) return false;
  if (LoadLE<int16_t>(p + 8) != INFO_ITEM_TAG || std::memcmp(p + 10, &key, sizeof key) != 0) return false;
  const int32_t length = LoadLE<int32_t>(p + 17);
  // A negative length must be refused before the cast, which would turn it into a huge unsigned
  // value. On any failure the caller's text stays untouched.
  if (length < 0 || static_cast<size_t>(length) > size - INFO_ITEM_REPLY_HEAD) return false;
  const char* from = reinterpret_cast<const char*>(p + INFO_ITEM_REPLY_HEAD);
  text->assign(from, strnlen(from, static_cast<size_t>(length)));
  return true;
}

CString NewsPlainTextToHtml(const CString& text, int size) {
  CString out;
  // HTML font sizes grow with their number while the text size counts down from the largest, so
  // size 1 becomes font 6 and size 6 becomes font 1.
  out.Format("<p><font size=%d>", 7 - ClampSize(size));
  int pos = 0, lastBreak = -1;
  // Skips leading empty lines but keeps the first text line's indent: only the last line feed is
  // remembered, and reading resumes right after it. Two blanks after an opening CR LF therefore
  // survive; with no line feed at all, reading starts at 0.
  while (pos < text.GetLength() && (text[pos] == ' ' || text[pos] == '\r' || text[pos] == '\n')) {
    if (text[pos] == '\n') lastBreak = pos;
    ++pos;
  }
  pos = lastBreak + 1;
  while (pos < text.GetLength()) {
    int end = text.Find("\r\n", pos);
    if (end < 0) end = text.GetLength();
    CString line = text.Mid(pos, end - pos);
    // On the last line this passes the text's end, which ends the loop; a closing CR LF adds no
    // further empty line.
    pos = end + 2;
    line.TrimRight(' ');
    for (int i = 0; i < line.GetLength(); ++i) {
      // Blanks are taken in pairs from the left, so three of them give one ideographic space and
      // one non-breaking space. The pair written below is that space's GBK code.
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
  // Only texts not marked as HTML are trimmed, since an HTML body must go in unchanged.
  if (!(kind & NEWS_KIND_HTML)) {
    int i = 0;
    while (i < body.GetLength() && IsBlankOrBreak(body[i])) ++i;
    body = body.Mid(i);
    // The comparison is byte for byte at the very start, which is why the leading blanks and
    // breaks are removed first. A line break left behind the heading is dropped later by
    // NewsPlainTextToHtml; the preformatted branch keeps it.
    if (!heading.IsEmpty() && body.Left(heading.GetLength()) == heading) body = body.Mid(heading.GetLength());
  }
  CString html = "<center>" + head + "</center><hr size=1>";
  CString part;
  part.Format("<p><h%d><center>", size);
  html += part + Escaped(heading);
  part.Format("</center></h%d></p>", size);
  html += part;
  // Preformatted is tested first, so it wins when both kind bits are set and the text is then
  // escaped rather than inserted as markup.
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
  // The search runs on a lowercased copy and the cut on the original, so tags match in either case
  // while the content keeps its own. This relies on both having the same positions.
  CString lower = page;
  lower.MakeLower();
  int open = lower.Find("<body");
  if (open < 0) return page;
  open = lower.Find('>', open);
  const int close = lower.Find("</body", open);
  if (open < 0) return CString();
  // A missing end tag takes everything to the end of the page. With the opening tag ending at 5
  // and the end tag at 20, the body is the 14 characters from 6.
  return page.Mid(open + 1, (close < 0 ? page.GetLength() : close) - open - 1);
}

CString PutIntoBody(const CString& page, const CString& body) {
  CString lower = page;
  lower.MakeLower();
  const int open = lower.Find("<body");
  // A failed search passes -1 on to the next, so the single test on close covers every missing
  // piece. An empty template takes that path too, and the body is shown alone.
  const int openEnd = open < 0 ? -1 : lower.Find('>', open);
  const int close = openEnd < 0 ? -1 : lower.Find("</body", openEnd);
  if (close < 0) return body;
  return page.Left(openEnd + 1) + body + page.Mid(close);
}

CString HtmlHeadElement(const CString& page) {
  CString lower = page;
  lower.MakeLower();
  const int open = lower.Find("<head");
  const int close = open < 0 ? -1 : lower.Find("</head>", open);
  // The 7 is the length of the closing tag, which belongs to the result.
  return close < 0 ? CString() : page.Mid(open, close + 7 - open);
}

CInfoDlg::CInfoDlg(CWnd* pParent) : CDialog(IDD_INFO, pParent) {}

// Until this has attached m_edit to its control, TextPane returns null.
void CInfoDlg::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, IDC_INFO_TEXT, m_edit); }

BOOL CInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_key = ST_WireKey{};
  if (CListBox* list = List()) {
    // The height has to be taken before the first Layout, which shrinks the list to zero height
    // while no list is held.
    CRect r;
    list->GetWindowRect(&r);
    m_nListHeight = r.Height();
  }
  Layout();
  ApplyTextSize(g_nNewsFont);
  return TRUE;
}

void CInfoDlg::ApplyTextSize(int size) {
  ShowWindow(SW_HIDE);
  // Sizes 3 to 6 share one page. The digit is recorded even when the file is missing, so the read
  // is not tried again until the digit changes; the initial 0 makes the first call load.
  const int digit = std::min(ClampSize(size), 3);
  if (digit == m_nTemplateDigit) return;
  m_nTemplateDigit = digit;
  m_strTemplate = ReadInfoTemplatePage(size);
}

CString ReadInfoTemplatePage(int size) {
  std::string bytes;
  CString name;
  name.Format("tesu%d.htm", std::min(ClampSize(size), 3));
  return ReadWholeFile(static_cast<const char*>(g_strAppDir + name), bytes) ? CString(bytes.c_str()) : CString();
}

CTextBrowser* CInfoDlg::Browser() { return dynamic_cast<CTextBrowser*>(GetDlgItem(IDC_INFO_BROWSER)); }
CListBox* CInfoDlg::List() { return dynamic_cast<CListBox*>(GetDlgItem(IDC_INFO_LIST)); }
CRichEditCtrl* CInfoDlg::TextPane() { return m_edit.GetSafeHwnd() != 0 ? &m_edit : nullptr; }

void CInfoDlg::TakeOwner(CWnd* owner) {
  m_pOwner = owner;
  m_hOwner = owner->GetSafeHwnd();
}

CWnd* CInfoDlg::LiveOwner() const {
  // The stored pointer is only compared, not followed, until the handle proves to be a live window
  // that still maps to the same object. That also rules out a handle since reused by another
  // window.
  return m_pOwner != nullptr && IsWindow(m_hOwner) && CWnd::FromHandle(m_hOwner) == m_pOwner ? m_pOwner : nullptr;
}

void CInfoDlg::ShowTextPane(bool text) {
  if (CRichEditCtrl* e = TextPane()) e->ShowWindow(text ? SW_SHOW : SW_HIDE);
  if (CTextBrowser* b = Browser()) b->ShowWindow(text ? SW_HIDE : SW_SHOW);
}

void CInfoDlg::ShowNewsText(const char* caption, const char* text, BYTE kind, CWnd* owner) {
  ClearContent();
  if (owner == nullptr) return;
  TakeOwner(owner);
  SetWindowText(caption);
  m_strText = text;
  // Article kinds share values with the window's own: 8 is also company information and 16 also a
  // history list. m_bHeld, false here, is what keeps them apart.
  m_byKind = kind;
  // The first banner pair is picked by the clock, later ones rotate: after 9 comes 0.
  if (m_nBannerDigit < 0) m_nBannerDigit = static_cast<int>(g_tNow % 10);
  CString digit;
  digit.Format("%d", m_nBannerDigit);
  m_nBannerDigit = (m_nBannerDigit + 1) % 10;
  const CString head = ReadBannerBody(g_strAppDir + "ad/head0" + digit + ".htm");
  const CString tail = ReadBannerBody(g_strAppDir + "ad/tail0" + digit + ".htm");
  if (CTextBrowser* b = Browser()) b->SetHtml(PutIntoBody(m_strTemplate, BuildNewsArticleHtml(caption, m_strText, kind, head, tail, g_nNewsFont)));
  ShowTextPane(false);
  ShowWindow(SW_SHOW);
}

void CInfoDlg::ShowHtml(const char* title, const char* html, CWnd* owner) {
  ClearContent();
  if (owner == nullptr) return;
  TakeOwner(owner);
  SetWindowText(title);
  m_strText = html;
  if (CTextBrowser* b = Browser()) b->SetHtml(PutIntoBody(m_strTemplate, html));
  ShowTextPane(false);
  ShowWindow(SW_SHOW);
}

bool CInfoDlg::ShowsCompanyInfoOf(const ST_WireKey& key) const {
  // Visibility counts because OnOK hides the window with its content still held.
  return m_bHeld && m_byKind == INFO_KIND_COMPANY && std::memcmp(&m_key, &key, sizeof key) == 0 && IsWindowVisible();
}

void CInfoDlg::ShowCompanyInfo(const ST_WireKey& key, std::vector<ST_InfoItem> items, std::string text, CWnd* owner) {
  // Must be read before ClearContent, which resets both the key and the current item.
  const int remembered = ShowsCompanyInfoOf(key) && m_nCurItem >= 0 ? m_nCurItem : 0;
  ClearContent();
  if (owner == nullptr || CodeRecOf(key) == nullptr) return;
  TakeOwner(owner);
  m_key = key;
  m_byKind = INFO_KIND_COMPANY;
  m_bHeld = true;
  CRichEditCtrl* edit = TextPane();
  // Without a device, a line width of 1 turns wrapping off in a rich edit and 0 wraps at the
  // window's edge.
  if (edit != nullptr) edit->SetTargetDevice(nullptr, g_bF10HardNewLine != 0 ? 1 : 0);
  m_items = std::move(items);
  m_infoText = std::move(text);
  m_nCurItem = -1;
  if (CMenu* bar = GetMenu()) {
    bar->EnableMenuItem(ID_INFO_PREVIOUS, MF_BYCOMMAND | MF_GRAYED);
    bar->EnableMenuItem(ID_INFO_NEXT, MF_BYCOMMAND | MF_GRAYED);
    // Caps the entries at the command range, beyond which OnCompanyItem would not receive them.
    // The id is the first command plus the item's index, and OnCompanyItem subtracts it again.
    const size_t shown = std::min<size_t>(m_items.size(), ID_INFO_ITEM_LAST - ID_INFO_ITEM_FIRST + 1);
    for (size_t i = 0; i < shown; ++i)
      bar->AppendMenu(MF_STRING, ID_INFO_ITEM_FIRST + i, FixedText(m_items[i].title, sizeof m_items[i].title));
    DrawMenuBar();
  }
  Layout();
  ShowTextPane(true);
  if (m_items.empty()) {
    m_strText.Empty();
    if (edit != nullptr) edit->SetWindowText("");
  } else {
    // The new set may be shorter than the old one, in which case the remembered index falls back
    // to the first item.
    ShowCompanyItem(remembered < static_cast<int>(m_items.size()) ? remembered : 0);
  }
  ShowWindow(SW_SHOW);
  if (edit != nullptr) {
    edit->SetFocus();
    edit->SetSel(0, 0);
  }
}

void CInfoDlg::OnCompanyItem(UINT id) {
  const int i = static_cast<int>(id - ID_INFO_ITEM_FIRST);
  // Choosing the current item again is ignored, so its selection in the text is not reset.
  if (m_byKind != INFO_KIND_COMPANY || i < 0 || i >= static_cast<int>(m_items.size()) || i == m_nCurItem) return;
  ShowCompanyItem(i);
}

void CInfoDlg::ShowCompanyItem(int i) {
  m_nCurItem = i;
  const ST_InfoItem& item = m_items[static_cast<size_t>(i)];
  if (item.date == 0) return;
  const ST_CodeRec* rec = CodeRecOf(m_key);
  SetWindowText(FormatCompanyItemCaption(item, m_key.code, rec != nullptr ? rec->name : ""));
  m_strText = CompanyItemText(item, m_infoText).c_str();
  if (CRichEditCtrl* edit = TextPane()) {
    edit->SetWindowText(m_strText);
    edit->SetSel(0, 0);
  }
}

void CInfoDlg::ShowInfoMineList(const ST_WireKey& key, const ST_InfoItem* items, int n, const ST_InfoItem* current,
                                CWnd* owner, BYTE kind) {
  // items must not point into m_items, since this call may empty that vector before it is copied
  // from.
  ClearContent();
  if (owner == nullptr) return;
  const ST_CodeRec* rec = CodeRecOf(key);
  if (rec == nullptr) return;
  TakeOwner(owner);
  m_key = key;
  SetWindowText(CString(kind == INFO_KIND_HISTORY_LIST ? "【个股历史资讯】" : "【个股实时资讯】") + FixedText(key.code, 6) +
                " " + FixedText(rec->name, sizeof rec->name));
  m_byKind = kind;
  m_bHeld = true;
  CRichEditCtrl* edit = TextPane();
  if (edit != nullptr) edit->SetTargetDevice(nullptr, 0);
  // Null items or a count of zero or less give an empty list.
  m_items.assign(items, items + (items != nullptr && n > 0 ? n : 0));
  CListBox* list = List();
  if (list != nullptr) {
    // Runs from the last item to the first, so the newest leads when the caller passes them oldest
    // first.
    for (int i = static_cast<int>(m_items.size()) - 1; i >= 0; --i) {
      const int line = list->AddString(FormatInfoListLine(m_items[static_cast<size_t>(i)]));
      if (line < 0) {
        MessageBox("意外错误:信息地雷 列表追加出错!");
        break;
      }
      // Line and item numbers differ, so each line carries its item's index: of three items, the
      // first one added carries 2.
      list->SetItemData(line, static_cast<DWORD_PTR>(i));
      // current is matched by address within the caller's array, not by content. Without a match
      // nothing is selected and no text is requested.
      if (current == items + i) list->SetCurSel(line);
    }
  }
  Layout();
  m_strText = " ";
  if (edit != nullptr) edit->SetWindowText(m_strText);
  ShowWindow(SW_SHOW);
  if (list != nullptr) list->SetFocus();
  // SetCurSel sends no selection notice, so the text has to be asked for here, after the key, kind
  // and items are in place.
  RequestSelectedItem();
  ShowTextPane(true);
}

void CInfoDlg::OnListSelChange() { RequestSelectedItem(); }

void CInfoDlg::RequestSelectedItem() {
  CListBox* list = List();
  if (list == nullptr || !(m_byKind & (INFO_KIND_HISTORY_LIST | INFO_KIND_REALTIME_LIST))) return;
  const int line = list->GetCurSel();
  if (line < 0) return;
  const size_t i = static_cast<size_t>(list->GetItemData(line));
  if (i >= m_items.size() || g_pfnSendWndRequest == nullptr) return;
  ST_ItemReq request{};
  request.type = m_byKind == INFO_KIND_HISTORY_LIST ? PKT_INFO_ITEM_HISTORY : PKT_INFO_ITEM_REALTIME;
  request.tag = INFO_ITEM_TAG;
  request.count = 1;
  request.key = m_key;
  request.locator = m_items[i].offset;
  // For list items, offset and length serve as the server's locator rather than as a range in
  // m_infoText. Only the low 16 bits of the length fit: 70000 is sent as 4464.
  request.locator2 = static_cast<int16_t>(m_items[i].length & 0xFFFF);
  g_pfnSendWndRequest(&request, sizeof request, this);
}

LRESULT CInfoDlg::OnCommEvent(WPARAM, LPARAM lParam) {
  const auto* e = reinterpret_cast<const ST_CommEvent*>(lParam);
  // Replies can arrive after the window has moved on; these tests and the key comparison in
  // ParseInfoItemReply drop them. nReceived must be known to be non-negative before its cast to
  // size_t.
  if (e == nullptr || e->pData == nullptr || e->nState != COMM_STATE_COMPLETE || e->nReceived < 0 || !m_bHeld ||
      !(m_byKind & (INFO_KIND_HISTORY_LIST | INFO_KIND_REALTIME_LIST)))
    return 0;
  std::string text;
  if (!ParseInfoItemReply(e->pData, static_cast<size_t>(e->nReceived), m_key, &text)) return 0;
  m_strText = text.c_str();
  if (CRichEditCtrl* edit = TextPane()) edit->SetWindowText(m_strText);
  return 0;
}

void CInfoDlg::ClearContent() {
  if (!m_bHeld) return;
  m_key = ST_WireKey{};
  // m_byKind still names the old content here and decides whether the menu or the list is tidied,
  // so it may be reset only afterwards.
  if (m_byKind == INFO_KIND_COMPANY) {
    if (CMenu* bar = GetMenu()) {
      for (UINT id = ID_INFO_ITEM_FIRST; id <= ID_INFO_ITEM_LAST; ++id) bar->DeleteMenu(id, MF_BYCOMMAND);
      bar->EnableMenuItem(ID_INFO_PREVIOUS, MF_BYCOMMAND | MF_ENABLED);
      bar->EnableMenuItem(ID_INFO_NEXT, MF_BYCOMMAND | MF_ENABLED);
      DrawMenuBar();
    }
  } else if (CListBox* list = List()) {
    list->ResetContent();
  }
  // Both are reset before Layout, which reads them to hide the list and give the panes the whole
  // window.
  m_bHeld = false;
  m_byKind = 0;
  Layout();
  m_items.clear();
  m_infoText.clear();
  m_nCurItem = -1;
}

void CInfoDlg::Layout() {
  CRect client;
  GetClientRect(&client);
  // The comparison covers both list kinds, 16 and 32. m_bHeld is needed as well, because an HTML
  // article also has kind 16.
  const bool list = m_bHeld && m_byKind >= INFO_KIND_HISTORY_LIST;
  // Limiting the list to the client height keeps the panes' height from going negative in a small
  // window.
  const int top = list ? std::min(m_nListHeight, client.Height()) : 0;
  if (CListBox* l = List()) {
    l->MoveWindow(0, 0, client.Width(), top);
    l->ShowWindow(list ? SW_SHOW : SW_HIDE);
  }
  if (CTextBrowser* b = Browser()) b->MoveWindow(0, top, client.Width(), client.Height() - top);
  if (CRichEditCtrl* e = TextPane()) e->MoveWindow(0, top, client.Width(), client.Height() - top);
}

// Neither this nor OnCancel calls the base class, which would end the dialog; the window lives on
// and can be shown again.
void CInfoDlg::OnOK() { ShowWindow(SW_HIDE); }

void CInfoDlg::OnCancel() {
  ClearContent();
  if (CWnd* owner = LiveOwner()) owner->SetFocus();
  ShowWindow(SW_HIDE);
}

void CInfoDlg::OnPrint() {
  CString title;
  GetWindowText(title);
  // Plain articles wrap at the paper's width; the others keep their lines.
  const bool wrap = m_byKind == 0;
  // Lives outside the callback so that the position carries over from one printed page to the
  // next.
  int pos = 0;
  PrintDocument(this, [&](CDC* dc, const CRect& area, int page) { return PrintInfoPage(dc, area, page, title, m_strText, wrap, &pos); });
}

void CInfoDlg::OnPage(UINT id) {
  if (m_bHeld && (m_byKind & (INFO_KIND_HISTORY_LIST | INFO_KIND_REALTIME_LIST))) {
    CListBox* list = List();
    if (list == nullptr) return;
    const int line = list->GetCurSel() + (id == ID_INFO_PREVIOUS ? -1 : 1);
    if (line < 0 || line >= list->GetCount()) return;
    list->SetCurSel(line);
    RequestSelectedItem();
    return;
  }
  if (m_byKind == INFO_KIND_COMPANY && m_bHeld) return;
  // For articles the owner holds the sequence, so the command id is posted to it, and only while
  // it still lives.
  if (CWnd* owner = LiveOwner()) owner->PostMessage(UM_NEWS_GOTO, 0, static_cast<LPARAM>(id));
}

void CInfoDlg::OnSize(UINT, int, int) { Layout(); }
