// The frame's tab bar: its tabs loaded, saved and clicked, the tab editor and the hot-key editor on
// popups lent from the menu bar, the style choice, the news line's step.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/app_paths.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/ini_helpers.h"
#include "core/menu_items.h"
#include "core/sys_control.h"
#include "frame/main_frame.h"
#include "frame/style_dlg.h"
#include "frame/tab_item_dlg.h"
#include "market/news_store.h"
#include "pages/code_search_dlg.h"
#include "platform/afx/profile.h"
#include "platform/ui/controls.h"
#include "platform/ui/menu.h"
#include "res/quick_order_ids.h"
#include "res/tab_bar_ids.h"

namespace {

constexpr char kTabSection[] = "VqTab";
constexpr char kPopupsLentToTheEditor[3][16] = {"财经信息", "行情报价", "沪深排行"};
// Upper limit, itself excluded, for the first command of a popup that OnTabClick may post.
constexpr UINT kHighestPostedCommand = 200000;

// The popup of the menu tree that holds the command, NULL for none.
CMenu* PopupHolding(CMenu* menu, UINT command) {
  // The search goes depth first and returns the innermost popup that holds the command directly. A
  // null menu ends the loop at once.
  for (int i = 0; menu != nullptr && i < menu->GetMenuItemCount(); ++i) {
    if (CMenu* sub = menu->GetSubMenu(i)) {
      if (CMenu* found = PopupHolding(sub, command)) return found;
    } else if (menu->GetMenuItemID(i) == command) {
      return menu;
    }
  }
  return nullptr;
}

int Now() { return static_cast<int>(CurrentTime()); }

}  // namespace

// Takes the named popups off the menu bar and returns them with their old positions, in ascending
// order. Every position is read before anything is removed, so all of them refer to the full bar.
// The caller must pass the list to GivePopupsBack, or the bar stays without them.
std::vector<ST_LentPopup> CMainFrame::TakePopups(std::initializer_list<const char*> names) {
  std::vector<ST_LentPopup> lent;
  CMenu* bar = GetMenu();
  if (bar == nullptr) return lent;
  for (const char* name : names) {
    for (int i = 0; i < bar->GetMenuItemCount(); ++i) {
      CString text;
      bar->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
      if (text == name && bar->GetSubMenu(i) != nullptr) lent.push_back({bar->GetSubMenu(i), text, static_cast<UINT>(i)});
    }
  }
  // Removal runs from the highest position down, because taking out an entry shifts those after
  // it. With popups at 1 and 4, removing 1 first would move the other to 3.
  std::sort(lent.begin(), lent.end(), [](const ST_LentPopup& a, const ST_LentPopup& b) { return a.position > b.position; });
  for (const ST_LentPopup& p : lent) bar->RemoveMenu(p.position, MF_BYPOSITION);
  // Ascending order is what the return trip needs: inserting at 1 first makes 4 the right place
  // for the second again.
  std::reverse(lent.begin(), lent.end());
  DrawMenuBar();
  return lent;
}

void CMainFrame::GivePopupsBack(const std::vector<ST_LentPopup>& lent) {
  CMenu* bar = GetMenu();
  if (bar == nullptr) return;
  // RemoveMenu only detached the popups and did not destroy them, so the same handles can be
  // inserted again.
  for (const ST_LentPopup& p : lent)
    bar->InsertMenu(p.position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(p.popup->GetSafeHmenu()), p.text);
  DrawMenuBar();
}

void CMainFrame::CreateTabBars() {
  int shown = 0, quickOrder = 0;
  ReadIniInt(kSetupSection, "VqTab", &shown, g_strCfgFile, 0);
  ReadIniInt(kSetupSection, "KsxdBar", &quickOrder, g_strCfgFile, 0);
  m_bTabBar = shown != 0 ? 1 : 0;
  // Values outside 0 to 2 count as 0, the hidden bar.
  m_nQuickOrderBar = static_cast<BYTE>(quickOrder >= 0 && quickOrder <= 2 ? quickOrder : 0);
  g_nKsxdBar = m_nQuickOrderBar;
  if (m_wndTabBar.Create(this, IDD_TAB_BAR, CBRS_ALIGN_TOP, IDD_TAB_BAR)) DockControlBar(&m_wndTabBar, CBRS_ALIGN_TOP);
  // A hidden quick-order bar is made when the option first shows it: nobody sees it before, and its
  // controls cost the start a few milliseconds. It docks after the tab bar either way.
  if (m_nQuickOrderBar != 0 && MakeQuickOrderBar()) ShowControlBar(&m_wndQuickOrderBar, TRUE, FALSE);
}

BOOL CMainFrame::MakeQuickOrderBar() {
  // Calling this again is harmless: an existing bar is neither created nor docked twice.
  if (IsWindow(m_wndQuickOrderBar.GetSafeHwnd())) return TRUE;
  if (!m_wndQuickOrderBar.Create(this, IDD_QUICK_ORDER_BAR, CBRS_ALIGN_TOP, IDD_QUICK_ORDER_BAR)) return FALSE;
  m_wndQuickOrderBar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
  DockControlBar(&m_wndQuickOrderBar, CBRS_ALIGN_TOP);
  return TRUE;
}

// 启用闪电手: the option is written back at close with the other first settings.
void CMainFrame::OnQuickOrderBarToggle() {
  m_nQuickOrderBar = m_nQuickOrderBar ? 0 : 1;
  g_nKsxdBar = m_nQuickOrderBar;
  // Switching off never creates the bar; it only asks whether there is one to hide.
  const BOOL made = m_nQuickOrderBar != 0 ? MakeQuickOrderBar() : IsWindow(m_wndQuickOrderBar.GetSafeHwnd());
  if (made) ShowControlBar(&m_wndQuickOrderBar, m_nQuickOrderBar != 0, FALSE);
}

void CMainFrame::OnUpdateQuickOrderBarToggle(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(m_nQuickOrderBar ? 1 : 0);
}

void CMainFrame::ShowTabBar() {
  if (!IsWindow(m_wndTabBar.GetSafeHwnd())) return;
  LoadTabs();
  ShowControlBar(&m_wndTabBar, m_bTabBar, FALSE);
}

// Rebuilds the tabs from the stored section, where the key is the command binding in decimal and
// the value is the label. Both lists are read separately and matched by index, so the loop stops
// at the shorter one. A key that is not a number gives binding 0, a blank tab.
void CMainFrame::LoadTabs() {
  CTabCtrl* tabs = m_wndTabBar.Tabs();
  if (tabs == nullptr) return;
  tabs->DeleteAllItems();
  CStringArray keys, values;
  ReadIniSectionKeys(kTabSection, &keys, g_strBlkAttrCfg);
  ReadIniSectionValues(kTabSection, &values, g_strBlkAttrCfg);
  for (int i = 0; i < keys.GetSize() && i < values.GetSize(); ++i)
    tabs->InsertItem(tabs->GetItemCount(), values[i], static_cast<LPARAM>(std::atoi(keys[i])));
  // One blank tab always remains, since clicking it is a way to the tab editor.
  if (tabs->GetItemCount() == 0) tabs->InsertItem(0, "", 0);
  m_bTabsChanged = 0;
}

void CMainFrame::SaveTabs() {
  CTabCtrl* tabs = IsWindow(m_wndTabBar.GetSafeHwnd()) ? m_wndTabBar.Tabs() : nullptr;
  // Without a tab bar window nothing is written, so the stored tabs are not replaced by an empty
  // list.
  if (tabs == nullptr) return;
  CStringArray keys, values;
  for (int i = 0; i < tabs->GetItemCount(); ++i) {
    CString key;
    key.Format("%d", static_cast<int>(tabs->GetItemData(i)));
    keys.Add(key);
    values.Add(tabs->GetItemText(i));
  }
  WriteIniSection(kTabSection, keys, values, g_strBlkAttrCfg);
}

// Asks for the tab style and, when it differs from the stored one, replaces the tabs with that
// style's default set. With onlyWhenUnset the question comes only while no style is stored (-1),
// and the start screen can be chosen too. Otherwise the window style is closed to change and
// merely displays the current setting.
void CMainFrame::ChooseStyle(bool onlyWhenUnset) {
  const int stored = static_cast<int>(GetPrivateProfileInt("System", "Tab", -1, g_strBlkAttrCfg));
  if (onlyWhenUnset && stored != -1) return;
  CStyleDlg dlg(this);
  // Asked again, the dialog opens on what was chosen, so OK alone changes nothing.
  if (stored == 1) dlg.m_nTabStyle = 1;
  if (!onlyWhenUnset) {
    dlg.m_bWindowStyleOpen = FALSE;
    char start[MAX_PATH] = {};
    GetPrivateProfileString("System", "启动屏幕", "", start, sizeof start, g_strProfile);
    const bool single = m_arrPredefScreens.GetSize() > 0 && m_arrPredefScreens[0].CompareNoCase(start) == 0;
    dlg.m_nWindowStyle = single ? 0 : 1;
  }
  dlg.DoModal();
  // The dialog's result is not consulted; the style left in its field decides. With -1 stored, a
  // style of 0 or 1 counts as a change.
  if (dlg.m_nTabStyle != stored) {
    CStringArray keys, values;
    const char* defaults = dlg.m_nTabStyle == 1 ? "TabZq" : "TabQh";
    ReadIniSectionKeys(defaults, &keys, g_strMenuCfg);
    ReadIniSectionValues(defaults, &values, g_strMenuCfg);
    // The tabs are replaced only if the default lists are non-empty and pair up. The style number
    // is stored in either case.
    if (keys.GetSize() > 0 && keys.GetSize() == values.GetSize()) {
      // The extra entry with key 0 and no name becomes the blank tab at the end.
      keys.Add("0");
      values.Add("");
      WriteIniSection(kTabSection, keys, values, g_strBlkAttrCfg);
    }
    CString style;
    style.Format("%d", dlg.m_nTabStyle);
    WriteIniString("System", "Tab", style, g_strBlkAttrCfg);
    m_bTabsChanged = 1;
  }
  if (onlyWhenUnset && dlg.m_nWindowStyle == 0 && m_arrPredefScreens.GetSize() > 0)
    WritePrivateProfileString("System", "启动屏幕", m_arrPredefScreens[0], g_strProfile);
}

void CMainFrame::OnStyleChoice() {
  ChooseStyle(false);
  // LoadTabs also clears m_bTabsChanged.
  if (m_bTabsChanged && IsWindow(m_wndTabBar.GetSafeHwnd())) LoadTabs();
}

void CMainFrame::SetPrintPreviewMode(BOOL on) {
  if (!IsWindow(m_wndTabBar.GetSafeHwnd())) return;
  if (on) ShowControlBar(&m_wndTabBar, FALSE, FALSE);
  else if (m_bTabBar) ShowControlBar(&m_wndTabBar, TRUE, FALSE);
}

int CMainFrame::TabUnderCursor() {
  CTabCtrl* tabs = m_wndTabBar.Tabs();
  if (tabs == nullptr) return -1;
  CPoint cursor;
  GetCursorPos(&cursor);
  tabs->ScreenToClient(&cursor);
  return tabs->HitTest(cursor);
}

// A blank tab opens the editor, and a plain command is posted. A tab bound to a menu item inside a
// popup is split in two: the left part runs the popup's first command, the right part opens the
// popup.
void CMainFrame::OnTabClick() {
  CTabCtrl* tabs = m_wndTabBar.Tabs();
  const int tab = TabUnderCursor();
  if (tabs == nullptr || tab < 0) return;
  const int binding = static_cast<int>(tabs->GetItemData(tab));
  if (binding == 0) {
    EditTab(tab);
    // Once the last tab has received a command, a new blank one follows it, so there is again a
    // free tab to fill.
    if (tab == tabs->GetItemCount() - 1 && tabs->GetItemData(tab) != 0) tabs->InsertItem(tab + 1, "", 0);
    return;
  }
  const UINT command = static_cast<UINT>(MenuKeyToCommand(binding));
  CMenu* popup = (binding & MENU_KEY_FLAG) && FindMenuItemRec(binding) != nullptr ? PopupHolding(GetMenu(), command) : nullptr;
  if (popup == nullptr) {
    PostMessage(WM_COMMAND, command, 0);
    return;
  }
  CRect rect;
  tabs->GetItemRect(tab, &rect);
  CPoint cursor;
  GetCursorPos(&cursor);
  CPoint local = cursor;
  tabs->ScreenToClient(&local);
  // The border lies 2 pixels left of the middle. For a tab from 100 to 180 it is 138: a click at
  // 137 runs the first command, one at 138 opens the popup.
  if (local.x < rect.left + rect.Width() / 2 - 2) {
    const UINT first = popup->GetMenuItemID(0);
    // GetMenuItemID gives 0 for a separator and 0xFFFFFFFF for a submenu or a missing item;
    // neither is a command to post.
    if (first != 0 && first != 0xFFFFFFFF && first < kHighestPostedCommand) PostMessage(WM_COMMAND, first, 0);
    return;
  }
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
}

void CMainFrame::OnTabRightClick() {
  // The tab is remembered now, because the cursor will be over the menu when the command arrives.
  // It is -1 when no tab was hit.
  m_nTabHit = TabUnderCursor();
  CMenu menu;
  if (!menu.LoadMenu(IDR_TAB_BAR_MENU) || menu.GetSubMenu(0) == nullptr) return;
  CPoint cursor;
  GetCursorPos(&cursor);
  menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
}

void CMainFrame::OnTabMenuCommand(UINT id) {
  CTabCtrl* tabs = m_wndTabBar.Tabs();
  if (tabs == nullptr) return;
  const bool onTab = m_nTabHit >= 0 && m_nTabHit < tabs->GetItemCount();
  switch (id) {
    // With no tab under the cursor the new one goes to the front.
    case ID_TAB_INSERT: tabs->InsertItem(onTab ? m_nTabHit : 0, "", 0); break;
    case ID_TAB_APPEND: tabs->InsertItem(tabs->GetItemCount(), "", 0); break;
    case ID_TAB_DELETE:
      if (onTab) tabs->DeleteItem(m_nTabHit);
      // Deleting the last remaining tab leaves a blank one in its place.
      if (tabs->GetItemCount() == 0) tabs->InsertItem(0, "", 0);
      break;
    case ID_TAB_EDIT:
      if (onTab) EditTab(m_nTabHit);
      break;
    // An unknown id leaves before the tabs are marked as edited and keeps the remembered tab.
    default: return;
  }
  m_bTabsEdited = 1;
  m_nTabHit = -1;
}

void CMainFrame::EditTab(int tab) {
  CTabCtrl* tabs = m_wndTabBar.Tabs();
  if (tabs == nullptr || tab < 0 || tab >= tabs->GetItemCount()) return;
  std::vector<ST_LentPopup> lent = TakePopups({kPopupsLentToTheEditor[0], kPopupsLentToTheEditor[1], kPopupsLentToTheEditor[2]});
  std::vector<CTabItemDlg::Lent> popups;
  for (const ST_LentPopup& p : lent) popups.push_back({p.popup, p.text});
  CTabItemDlg dlg(popups, 0, this);
  dlg.m_strName = tabs->GetItemText(tab);
  dlg.m_nBinding = static_cast<int>(tabs->GetItemData(tab));
  const INT_PTR result = dlg.DoModal();
  // The popups go back before the result is examined, so a cancelled dialog restores the menu bar
  // as well.
  GivePopupsBack(lent);
  // Binding 0 is the mark of a blank tab, so it is not accepted as a choice.
  if (result != IDOK || dlg.m_nBinding == 0) return;
  tabs->SetItem(tab, dlg.m_strName, static_cast<LPARAM>(dlg.m_nBinding));
  m_bTabsEdited = 1;
}

void CMainFrame::OnHotKeyEdit() {
  std::vector<ST_LentPopup> lent = TakePopups({kPopupsLentToTheEditor[0], kPopupsLentToTheEditor[1], kPopupsLentToTheEditor[2]});
  std::vector<CTabItemDlg::Lent> popups;
  for (const ST_LentPopup& p : lent) popups.push_back({p.popup, p.text});
  CTabItemDlg dlg(popups, 1, this);
  const INT_PTR result = dlg.DoModal();
  GivePopupsBack(lent);
  // All three parts are needed: a command, its binding and a hot key. Otherwise nothing is stored
  // or changed.
  if (result != IDOK || dlg.m_nCommand == 0 || dlg.m_nBinding == 0 || dlg.m_strHotKey.IsEmpty()) return;
  CString key, value = dlg.m_strHotKey;
  key.Format("%d", dlg.m_nBinding);
  // The name follows the hot key after a space: hot key 12 with name abc is stored as "12 abc".
  if (!dlg.m_strName.IsEmpty()) value += " " + dlg.m_strName;
  WriteIniString("HotKey", key, value, g_strBlkAttrCfg);
  // The running program gets the new hot key at once. Without a name of its own the entry goes by
  // its menu text, which is not written to the file.
  SetHotKeyCode(dlg.m_nBinding, dlg.m_strHotKey, dlg.m_strName.IsEmpty() ? dlg.m_strMenuText : dlg.m_strName);
}

void CMainFrame::OnTabBarToggle() {
  m_bTabBar = m_bTabBar ? 0 : 1;
  // This option is saved immediately, so it does not depend on the frame closing normally.
  WriteIniString(kSetupSection, "VqTab", m_bTabBar ? "1" : "0", g_strCfgFile);
  if (IsWindow(m_wndTabBar.GetSafeHwnd())) ShowControlBar(&m_wndTabBar, m_bTabBar, FALSE);
}

void CMainFrame::OnUpdateTabBarToggle(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(m_bTabBar ? 1 : 0);
}

void CMainFrame::StepTabNewsLine() {
  if (!IsWindow(m_wndTabBar.GetSafeHwnd())) return;
  CPoint cursor;
  GetCursorPos(&cursor);
  m_wndTabBar.StepNewsLine(Now(), cursor);
}

void CMainFrame::ShowPushedTitle() {
  if (!IsWindow(m_wndTabBar.GetSafeHwnd()) || g_dwLastPushedNewsId == 0) return;
  // The id is looked up afresh, as the title may no longer be in the store; then the line keeps
  // what it has.
  const int i = FindNewsById(g_dwLastPushedNewsId);
  if (i < 0) return;
  const ST_NewsTitle& title = g_pNewsTitles[i];
  // strnlen stops at the end of the array, so a title that fills it without a terminating zero is
  // still read within bounds.
  m_wndTabBar.SetNewsTitle(title.newsId, CString(title.title, static_cast<int>(strnlen(title.title, sizeof title.title))), Now());
}
