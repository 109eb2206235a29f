// The frame's news: the store opened and saved, the "财经信息" popup from Newsfl.cfg, title packets
// merged, texts asked and shown in the information window.
#include <string>

#include "core/app_paths.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/input_log.h"
#include "core/page_types.h"
#include "core/quote_session.h"
#include "frame/main_frame.h"
#include "frame/news_care_dlg.h"
#include "frame/sys_message.h"
#include "market/news_page_view.h"
#include "market/news_store.h"
#include "market/news_supply_dlg.h"
#include "pages/page_desc.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"
#include "platform/afx/profile.h"
#include "res/info_ids.h"
#include "trade/session/gateway_crc.h"

namespace {

// Menu positions count from zero, so this is the second entry of the bar. InitNews compares the
// text found there before it adds anything.
constexpr UINT kNewsMenuPosition = 1;
constexpr char kSettingsMenuText[] = "设置";
constexpr const char kNewsMenuText[] = "财经信息";

bool NewsTypeInItem(int16_t type, int item) { return IsNewsTypeInMenuItem(type, item); }

// Without a frame the hook answers FALSE, the same answer RequestNewsText gives for an id that is
// not in the store.
BOOL RequestNewsTextHook(uint32_t id, CWnd* view) {
  return g_pMainFrame != nullptr ? g_pMainFrame->RequestNewsText(id, view) : FALSE;
}

// The first argument is the context pointer that OnNewsTitles hands to MergeNewsTitles together
// with this function, so it must be a CMainFrame.
void NewsDropped(void* frame, const ST_NewsTitle* first, int n) {
  static_cast<CMainFrame*>(frame)->NotifyNewsDropped(first, n);
}

// The checksum of the head the shipped template pages share.
constexpr uint32_t kInfoTemplateHeadCrc = 0x392F9130;

}  // namespace

// Prepares the news state in steps that can each fail alone. A store that cannot be opened costs a
// message box and the start goes on. A missing Newsfl.cfg, menu bar or news popup ends the method
// early, with the hooks already set and the type lists empty.
void CMainFrame::InitNews() {
  g_dwFirstPushedNewsId = g_dwLastPushedNewsId = 0;
  g_nNewsTextTag = 0;
  switch (OpenNewsStore(static_cast<const char*>(g_strAppDir + "news.dat"))) {
    case NewsOpen::kNoMapping: MessageBox("创建财经信息内存映射文件对象失败", nullptr, MB_OK); break;
    case NewsOpen::kNoView: MessageBox("建立财经信息文件视图失败", nullptr, MB_OK); break;
    case NewsOpen::kOk: break;
  }
  CheckInfoTemplateHead();
  // The hooks are set ahead of the early returns below, so the pages can use them even when the
  // popup cannot be filled.
  g_pfnIsNewsTypeInMenuItem = NewsTypeInItem;
  g_pfnRequestNewsText = RequestNewsTextHook;
  AddNewsFontMenu();
  // If the method returns before ParseNewsConfig, the size stays 0 and OnNewsCategory accepts
  // category 0 alone.
  g_newsTypeLists.clear();
  std::string text;
  if (!ReadWholeFile(static_cast<const char*>(g_strAppDir + "Newsfl.cfg"), text)) {
    MessageBox("Newsfl.cfg is not found !", nullptr, MB_OK);
    return;
  }
  CMenu* bar = GetMenu();
  if (bar == nullptr) return;
  CString second;
  bar->GetMenuString(kNewsMenuPosition, second, MF_BYPOSITION);
  // A popup with another text at this position is left untouched: m_pNewsMenu becomes null and the
  // configuration is not parsed.
  m_pNewsMenu = second == kNewsMenuText ? bar->GetSubMenu(kNewsMenuPosition) : nullptr;
  if (m_pNewsMenu == nullptr) return;
  std::vector<NewsMenuEntry> entries;
  ParseNewsConfig(text, &entries, &g_newsTypeLists);
  m_pNewsMenu->AppendMenu(MF_STRING, NEWS_ALL_COMMAND, "全部财经信息");
  CMenu* group = nullptr;
  for (const NewsMenuEntry& e : entries) {
    if (e.kind == NewsMenuEntry::kSeparator) {
      m_pNewsMenu->AppendMenu(MF_SEPARATOR);
    } else if (e.kind == NewsMenuEntry::kGroup) {
      CMenu popup;
      popup.CreatePopupMenu();
      // Detach keeps the local CMenu from destroying the handle when it goes out of scope. Once
      // appended, the popup is destroyed with the menu that holds it.
      HMENU h = popup.Detach();
      m_pNewsMenu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(h), e.name.c_str());
      group = CMenu::FromHandle(h);
    } else {
      // An entry with a nonzero group goes into the group popup opened last. The group's number is
      // not compared, so the order of the entries decides; before the first group an entry lands
      // in the main popup.
      CMenu* into = e.group != 0 && group != nullptr ? group : m_pNewsMenu;
      into->AppendMenu(MF_STRING, e.command, e.name.c_str());
    }
  }
  m_pNewsMenu->AppendMenu(MF_STRING, NEWS_SUPPLEMENT_COMMAND, "财经信息标题补充");
  const int care = static_cast<int>(GetPrivateProfileInt("Setup", "NewsTypeCare", 0, g_strCfgFile));
  // Valid values run from 0 to the number of type lists inclusive. With 5 lists, 5 is kept, while
  // 6 or -1 becomes 0.
  g_nNewsHighlightItem = care < 0 || care > static_cast<int>(g_newsTypeLists.size()) ? 0 : static_cast<int16_t>(care);
}

// 设置 › 文字资讯字体设置 › 1号字 .. 6号字, the size of the information window's articles.
void CMainFrame::AddNewsFontMenu() {
  CMenu* bar = GetMenu();
  if (bar == nullptr) return;
  for (int i = 0; i < bar->GetMenuItemCount(); ++i) {
    CString text;
    bar->GetMenuString(i, text, MF_BYPOSITION);
    CMenu* settings = bar->GetSubMenu(i);
    // GetMenuState answers 0xFFFFFFFF for a command the menu does not have. The test therefore
    // also keeps a second call from adding the font popup twice.
    if (text != kSettingsMenuText || settings == nullptr || settings->GetMenuState(ID_NEWS_FONT_FIRST, MF_BYCOMMAND) != 0xFFFFFFFF)
      continue;
    CMenu popup;
    popup.CreatePopupMenu();
    for (UINT id = ID_NEWS_FONT_FIRST; id <= ID_NEWS_FONT_LAST; ++id) {
      CString item;
      item.Format("%u号字", id - ID_NEWS_FONT_FIRST + 1);
      popup.AppendMenu(MF_STRING, id, item);
    }
    settings->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), "文字资讯字体设置");
    return;
  }
}

// The window is made at its first use; the page it will load is checked at start all the same.
CInfoDlg* CMainFrame::InfoDlg() {
  // Callers must expect null: before the frame has its window, or when Create fails. A failed
  // dialog is not kept, so the next call tries again.
  if (m_pInfoDlg != nullptr || !IsWindow(GetSafeHwnd())) return m_pInfoDlg.get();
  auto dlg = std::make_unique<CInfoDlg>(this);
  if (dlg->Create(IDD_INFO, this)) m_pInfoDlg = std::move(dlg);
  return m_pInfoDlg.get();
}

void CMainFrame::CheckInfoTemplateHead() {
  const CString page = ReadInfoTemplatePage(g_nNewsFont);
  // A page that comes back empty skips the check. Otherwise only the head element is summed, so
  // changes elsewhere in the page do not matter here.
  if (page.IsEmpty()) return;
  const CString head = HtmlHeadElement(page);
  if (CalcCrc32(static_cast<const char*>(head), static_cast<size_t>(head.GetLength())) == kInfoTemplateHeadCrc) return;
  MessageBox("系统文件损坏, 退出", nullptr, MB_OK);
  // The flag is set before the close is posted. Posting lets InitNews run to its end first; the
  // close is handled from the message queue.
  m_bCloseNoAsk = true;
  PostMessage(WM_CLOSE);
}

void CMainFrame::OnNewsFont(UINT id) {
  const int size = static_cast<int>(id - ID_NEWS_FONT_FIRST) + 1;
  if (size == g_nNewsFont) return;
  g_nNewsFont = size;
  // If the window has not been made yet, only g_nNewsFont changes.
  if (m_pInfoDlg != nullptr) m_pInfoDlg->ApplyTextSize(size);
}

void CMainFrame::OnUpdateNewsFont(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(static_cast<int>(pCmdUI->m_nID - ID_NEWS_FONT_FIRST) + 1 == g_nNewsFont);
}

void CMainFrame::OnNewsTitles(const ST_CommEvent* event) {
  const NewsMerge merged =
      MergeNewsTitles(event->pData, static_cast<size_t>(event->nReceived), g_serverVersions.nServerDay, NewsDropped, this);
  if (merged == NewsMerge::kBad) LogBadInput("news titles", "count past the packet", static_cast<size_t>(event->nReceived));
  if (merged != NewsMerge::kMerged) return;
  // The packet type takes two bytes, so the length is tested before they are read. Only a push
  // packet changes the title on the tab bar.
  if (event->nReceived >= 2 && LoadLE<uint16_t>(event->pData) == PKT_NEWS_PUSH) ShowPushedTitle();
  // SendMessage returns after the view has handled the packet, so the event pointer need not
  // outlive this call.
  for (int i = 0; CWnd* view = GetPageView(i); ++i)
    if (view->IsKindOf(RUNTIME_CLASS(CNewsPageView))) view->SendMessage(UM_COMM_EVENT, 0, reinterpret_cast<LPARAM>(event));
}

void CMainFrame::NotifyNewsDropped(const ST_NewsTitle* first, int n) {
  for (int i = 0; CWnd* view = GetPageView(i); ++i)
    if (auto* page = dynamic_cast<CNewsPageView*>(view)) page->OnNewsDropped(first, n);
}

BOOL CMainFrame::RequestNewsText(uint32_t id, CWnd* view) {
  const int index = FindNewsById(id);
  if (index < 0) {
    ShowSysMessage("因财经信息标题数据错而无法显示内容!", nullptr, 0);
    return FALSE;
  }
  // The title is copied, not referenced: OnNewsText needs its flags when the reply arrives, and
  // the store may have changed by then.
  g_curNewsItem = g_pNewsTitles[index];
  FormatNewsCaption(g_szNewsCaption, g_curNewsItem);
  // Each request takes a new number and overwrites the tag awaited, so only the latest request's
  // reply can match. The asking page gets the same number.
  g_nNewsTextTag = ++g_nReqSeq;
  if (auto* page = dynamic_cast<CBasePageView*>(view)) page->m_nReqTag2 = g_nNewsTextTag;
  uint8_t request[NEWS_TEXT_REQUEST_SIZE];
  BuildNewsTextRequest(request, g_curNewsItem, g_serverVersions.nServerDay, g_nNewsTextTag);
  m_session.SendViewRequest(request, NEWS_TEXT_REQUEST_SIZE, view);
  return TRUE;
}

// A reply of an older request, or one whose text does not fit it, leaves the window as it is.
void CMainFrame::OnNewsText(const ST_CommEvent* event) {
  if (event->nState != COMM_STATE_COMPLETE) return;
  std::string text;
  if (!ReadNewsTextReply(event->pData, static_cast<size_t>(event->nReceived), g_nNewsTextTag, g_curNewsItem, &text)) {
    LogBadInput("news text", "not the reply due or longer than its packet", static_cast<size_t>(event->nReceived));
    return;
  }
  // Zero means that no text is awaited, as after InitNews.
  g_nNewsTextTag = 0;
  m_strNewsText = text.c_str();
  CInfoDlg* info = InfoDlg();
  if (info == nullptr) return;
  // The reply goes to the window that asked, while it exists.
  const auto requester = static_cast<HWND>(LoadLE<uint32_t>(event->pData + 4));
  // If the asking window has closed meanwhile, or the handle is 0, the frame itself becomes the
  // owner.
  CWnd* owner = requester != 0 && ::IsWindow(requester) ? CWnd::FromHandle(requester) : this;
  // The mask keeps bits 3 and 4 of the flags: 0x0B gives 0x08.
  info->ShowNewsText(g_szNewsCaption, m_strNewsText, static_cast<BYTE>(g_curNewsItem.flags & 0x18), owner);
  if (CWnd* browser = info->Browser()) browser->SetFocus();
}

void CMainFrame::OnNewsCategory(UINT id) {
  const UINT category = id - NEWS_ALL_COMMAND;
  // Category 0 is the entry for all news, and 1 up to the number of lists are the configured ones.
  // The subtraction is unsigned, so an id below NEWS_ALL_COMMAND wraps to a large number and is
  // refused too.
  if (category > g_newsTypeLists.size()) return;
  m_curPage.type = PAGE_NEWS;
  m_curPage.param = static_cast<int32_t>(category);
  GoToPage(nullptr);
}

// A category opens the news page once there is one to show; past the categories nothing.
void CMainFrame::OnUpdateNewsCategory(CCmdUI* pCmdUI) {
  // A fresh description is used for the question, so m_curPage keeps the page in view.
  ST_PageDesc page = FreshPageDesc();
  page.type = PAGE_NEWS;
  pCmdUI->Enable(pCmdUI->m_nID - NEWS_ALL_COMMAND <= g_newsTypeLists.size() && GetPageViewClass(&page) != nullptr);
}

// The popup leaves the frame's menu bar while the dialog shows it in its own, and comes back after.
INT_PTR CMainFrame::RunWithNewsMenuLent(CDialog& dlg) {
  const std::vector<ST_LentPopup> lent = TakePopups({kNewsMenuText});
  const INT_PTR result = dlg.DoModal();
  GivePopupsBack(lent);
  return result;
}

void CMainFrame::OnNewsSupplement() {
  CNewsSupplyDlg dlg(m_pNewsMenu, this);
  if (RunWithNewsMenuLent(dlg) != IDOK) return;
  // A bad time span ends the command after the message; the dialog has to be opened again.
  if (!IsNewsSupplySpanValid(dlg.m_nNow, dlg.m_nStart, dlg.m_nEnd)) {
    MessageBox("时间输入有误!", nullptr, MB_OK);
    return;
  }
  uint8_t request[NEWS_SUPPLEMENT_SIZE];
  BuildNewsSupplementRequest(request, static_cast<int16_t>(dlg.m_nCategory), dlg.m_nStart, dlg.m_nEnd);
  // The request number goes into bytes 8 and 9, low byte first, after the builder has filled the
  // packet.
  StoreLE<int16_t>(request + 8, ++g_nReqSeq);
  m_session.SendRawRequest(request, NEWS_SUPPLEMENT_SIZE);
}

void CMainFrame::OnNewsCareCommand() {
  const int16_t before = g_nNewsHighlightItem;
  CNewsCareDlg dlg(m_pNewsMenu, static_cast<int>(g_newsTypeLists.size()) + 1, this);
  RunWithNewsMenuLent(dlg);
  // The result of the dialog is not used. Comparing the highlighted item before and after decides
  // whether the views are redrawn.
  if (g_nNewsHighlightItem != before) RefreshAllViews();
}
