// The frame's settings commands: display switches, colour files, grid lines, the side panel, sound,
// the drawing bar, the start screen and the communication options, with their check marks.
#include <filesystem>
#include <system_error>

#include "core/app_paths.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/ini_helpers.h"
#include "core/menu_items.h"
#include "core/quote_session.h"
#include "core/sys_control.h"
#include "frame/main_frame.h"
#include "frame/proxy_set_dlg.h"
#include "frame/spacing_dlg.h"
#include "market/title_set_dlg.h"
#include "pages/base_page_view.h"
#include "pages/draw_table.h"
#include "pages/page_desc.h"
#include "platform/afx/path.h"
#include "platform/comm/comm.h"
#include "platform/ui/file_dialog.h"
#include "res/settings_ids.h"
#include "trade/ui/small_dialogs.h"

namespace {

constexpr char kColorFilter[] = "颜色文件 (*.clr)|*.clr||";
constexpr char kScreenFilter[] = "屏幕文件 (*.scr)|*.scr||";
// OnMaxRowsSetting accepts both bounds themselves; anything outside them is dropped without a
// message.
constexpr int kMinRowsPerPage = 25;
constexpr int kMaxRowsPerPage = 99;
// The longest colour file name a style of Menu.Cfg may give.
constexpr int kMaxStyleFileName = 127;

// The switches a command inverts, with the viDadevi.cfg key written at once (none: the frame's
// close writes it when it changed) and whether the pages show it.
struct ToggleSetting {
  UINT id;
  // Points at the live global, so inverting through the table changes the setting itself.
  int* value;
  const char* cfgKey;
  bool repaint;
};
// ToggleSwitch and OnUpdateSwitch both look commands up here, so a new switch needs a row as well
// as a handler that passes its id.
const ToggleSetting kToggles[] = {
    {ID_DECIMAL_UNDERLINE, &g_bDecimalUnderline, "小数划线", true},
    {ID_LINK_SWITCH, &g_bLinkPages, "窗口联动", false},
    {ID_AXIS_WITH_MA, &g_bAxisWithMa, "坐标考虑均线", true},
    {ID_SOUND_OFF, &g_bSoundOff, nullptr, false},
    {ID_OPTION_T_LAYOUT, &g_bOptT, "Opt_T", false},
};

// Returns null for an id without a row; both callers test for that.
const ToggleSetting* FindToggle(UINT id) {
  for (const ToggleSetting& t : kToggles)
    if (t.id == id) return &t;
  return nullptr;
}

CString IntText(int v) {
  CString s;
  s.Format("%d", v);
  return s;
}

// Compares locations rather than spellings, so "a/./x.clr" equals "a/x.clr". weakly_canonical also
// accepts a path whose last part does not exist yet, as with the target of a save.
bool SameFile(const CString& a, const CString& b) {
  std::error_code ec;
  const std::filesystem::path pa = std::filesystem::weakly_canonical(ResolvePath(static_cast<const char*>(a)), ec);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(ResolvePath(static_cast<const char*>(b)), ec);
  return pa == pb;
}

// A leading slash of either kind or a colon in second place counts as absolute: "/x.clr" and
// "c:\x.clr" do, "x.clr" does not. The length is tested before the second character is read.
bool IsAbsolutePath(const CString& path) {
  return !path.IsEmpty() && (path[0] == '/' || path[0] == '\\' || (path.GetLength() > 1 && path[1] == ':'));
}

// The error_code overload makes a path that cannot be examined count as no file instead of
// throwing.
bool IsFile(const CString& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(ResolvePath(static_cast<const char*>(path)), ec);
}

}  // namespace

// The scheme colours are cached before any view is invalidated, so the repaints that follow find
// the new ones. The walk has no count: it ends at the first index that gives no page view.
void CMainFrame::RefreshAllViews() {
  CacheSchemeColors();
  for (int i = 0;; ++i) {
    auto* view = dynamic_cast<CBasePageView*>(GetPageView(i));
    if (view == nullptr) break;
    view->ApplyGridLines(FALSE);
    view->Invalidate(TRUE);
  }
  if (m_wndStatusBar.GetSafeHwnd() != 0) m_wndStatusBar.Invalidate(TRUE);
}

void CMainFrame::OnCommOptions() { RvSetCommOptions(QUOTE_SECTION, GetSafeHwnd()); }

void CMainFrame::OnProxySettings() {
  CProxySetDlg dlg(this);
  dlg.DoModal();
}

void CMainFrame::OnDecimalUnderline() { ToggleSwitch(ID_DECIMAL_UNDERLINE); }
void CMainFrame::OnLinkSwitch() { ToggleSwitch(ID_LINK_SWITCH); }
void CMainFrame::OnAxisWithMa() { ToggleSwitch(ID_AXIS_WITH_MA); }
void CMainFrame::OnSoundOff() { ToggleSwitch(ID_SOUND_OFF); }
void CMainFrame::OnOptionTLayout() { ToggleSwitch(ID_OPTION_T_LAYOUT); }

// Any nonzero value becomes 0 and 0 becomes 1, so the key written is "0" or "1". The value changes
// before the repaint, which has to show the new state.
void CMainFrame::ToggleSwitch(UINT id) {
  const ToggleSetting* t = FindToggle(id);
  if (t == nullptr) return;
  *t->value = *t->value ? 0 : 1;
  if (t->cfgKey != nullptr) WriteIniString("Setup", t->cfgKey, IntText(*t->value), g_strCfgFile);
  if (t->repaint) RefreshAllViews();
}

// One handler serves the table's switches by the id of the menu item; an id without a row shows no
// check mark.
void CMainFrame::OnUpdateSwitch(CCmdUI* pCmdUI) {
  const ToggleSetting* t = FindToggle(pCmdUI->m_nID);
  pCmdUI->SetCheck(t != nullptr && *t->value ? 1 : 0);
}

// The item only displays the state: it is always disabled, so it cannot be chosen.
void CMainFrame::OnUpdateIndexBar(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(g_bIndexBar ? 1 : 0);
  pCmdUI->Enable(FALSE);
}

// A cancelled, out-of-range or unchanged value leaves both the setting and the file as they were.
void CMainFrame::OnMaxRowsSetting() {
  CDlgInputValue dlg("报价表最大行数设置", "最大行数", g_nMaxRowsPerPage, this);
  if (dlg.DoModal() != IDOK) return;
  if (dlg.m_nValue < kMinRowsPerPage || dlg.m_nValue > kMaxRowsPerPage || dlg.m_nValue == g_nMaxRowsPerPage) return;
  g_nMaxRowsPerPage = dlg.m_nValue;
  WriteIniString("Setup", "最大行数", IntText(g_nMaxRowsPerPage), g_strCfgFile);
}

// The views adapt to the differences while they re-lay out; both go back to 0 after.
void CMainFrame::OnSpacingSetting() {
  CSpacingDlg dlg(this);
  dlg.m_nRowSpacing = g_nExtraRowSpacing;
  dlg.m_nColumnSpacing = g_nColSpacing;
  if (dlg.DoModal() != IDOK) return;
  // Both differences are new minus old and must be taken before the globals below are overwritten:
  // going from 4 to 6 gives 2, from 6 to 4 gives -2.
  g_nRowSpacingDelta = dlg.m_nRowSpacing - g_nExtraRowSpacing;
  g_nColSpacingDelta = dlg.m_nColumnSpacing - g_nColSpacing;
  if (g_nRowSpacingDelta == 0 && g_nColSpacingDelta == 0) return;
  if (g_nRowSpacingDelta != 0) {
    g_nExtraRowSpacing = dlg.m_nRowSpacing;
    WriteIniString(kSetupSection, "行间隔", IntText(g_nExtraRowSpacing), g_strCfgFile);
  }
  if (g_nColSpacingDelta != 0) {
    g_nColSpacing = dlg.m_nColumnSpacing;
    WriteIniString(kSetupSection, "ColSpace", IntText(g_nColSpacing), g_strCfgFile);
  }
  for (int i = 0;; ++i) {
    auto* view = dynamic_cast<CBasePageView*>(GetPageView(i));
    if (view == nullptr) break;
    const ST_PageDesc& page = view->m_pageDesc;
    // PAGE_NEWS and PAGE_DADAN are re-spaced whatever IsNotListPage says of them; other pages only
    // when it does not rule them out.
    if (!IsNotListPage(&page) || page.type == PAGE_NEWS || page.type == PAGE_DADAN) view->ApplySpacing();
  }
  g_nRowSpacingDelta = g_nColSpacingDelta = 0;
}

void CMainFrame::OnEditColumnSets() {
  CTitleSetDlg dlg(0, this);
  dlg.DoModal();
}

// The command ids run in step with the styles, so the offset from ID_GRID_FIRST is the style
// itself. It is kept in the colour file, as is the odd-even background, so both go with the chosen
// scheme and not with the general configuration.
void CMainFrame::OnGridStyle(UINT nID) {
  const int style = static_cast<int>(nID - ID_GRID_FIRST);
  if (style == g_nGridStyle) return;
  g_nGridStyle = style;
  WriteIniString(kSetupSection, "Grid", IntText(style), g_strColorFile);
  RefreshAllViews();
}

void CMainFrame::OnUpdateGridStyle(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(static_cast<int>(pCmdUI->m_nID - ID_GRID_FIRST) == g_nGridStyle ? 1 : 0);
}

void CMainFrame::OnOddEvenBack() {
  g_bOddEvenBack = g_bOddEvenBack ? 0 : 1;
  WriteIniString(kSetupSection, "OddEvenBackDiff", IntText(g_bOddEvenBack), g_strColorFile);
  RefreshAllViews();
}

void CMainFrame::OnUpdateOddEvenBack(CCmdUI* pCmdUI) { pCmdUI->SetCheck(g_bOddEvenBack ? 1 : 0); }

// The mode is the offset from ID_SIDE_PANEL_FIRST. Only the global changes here: no key is written
// and no page repainted, which is why the last mode tells the user to open the chart again.
void CMainFrame::OnSidePanelMode(UINT nID) {
  const int mode = static_cast<int>(nID - ID_SIDE_PANEL_FIRST);
  if (mode == g_bySidePanelMode) return;
  g_bySidePanelMode = mode;
  if (nID == ID_SIDE_PANEL_LAST) MessageBox("重新调技术分析图表, 右栏行情买卖价会突出显示", nullptr, MB_OK);
}

void CMainFrame::OnUpdateSidePanelMode(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(static_cast<int>(pCmdUI->m_nID - ID_SIDE_PANEL_FIRST) == g_bySidePanelMode ? 1 : 0);
}

void CMainFrame::OnDrawBarToggle() {
  // The last argument asks for the change at once instead of a delayed one.
  ShowControlBar(&m_wndDrawBar, !m_wndDrawBar.IsBarVisible(), FALSE);
}

void CMainFrame::OnUpdateDrawBarToggle(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(m_wndDrawBar.IsBarVisible() ? 1 : 0);
}

// Switches the program to another colour file. A missing file leaves the current scheme and the
// profile entry alone. The scheme must be loaded before RefreshAllViews, which caches its colours.
void CMainFrame::ApplyColorFile(const CString& path) {
  if (!IsFile(path)) {
    WriteLog("a colour file to apply is missing; the current one stays");
    return;
  }
  g_strColorFile = path;
  WriteIniString("System", "颜色文件", path, g_strProfile);
  LoadColorScheme(path);
  RefreshAllViews();
}

void CMainFrame::OnColorSaveAs() {
  // The dialog structure keeps only a pointer to the title, so the string must live until DoModal
  // returns.
  const CString title = "另存颜色, 当前颜色文件为:" + g_strColorFile;
  CFileDialog dlg(FALSE, "clr", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kColorFilter, this);
  dlg.m_ofn.lpstrInitialDir = g_strAppDir;
  dlg.m_ofn.lpstrTitle = title;
  if (dlg.DoModal() != IDOK) return;
  const CString chosen = dlg.GetPathName();
  // Saving onto the file in use would copy it to itself, so nothing is done.
  if (SameFile(chosen, g_strColorFile)) return;
  std::error_code ec;
  std::filesystem::copy_file(ResolvePath(static_cast<const char*>(g_strColorFile)),
                             ResolvePath(static_cast<const char*>(chosen)),
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    MessageBox("另存颜色失败！", "错误", MB_OK);
    return;
  }
  // The copy becomes the current file, so later grid changes go there. Its content equals the old
  // file's, so no reload or repaint is needed. After a failed copy the old file stays current.
  g_strColorFile = chosen;
  WriteIniString("System", "颜色文件", chosen, g_strProfile);
}

void CMainFrame::OnColorLoad() {
  const CString title = "读取颜色, 当前颜色文件为:" + g_strColorFile;
  CFileDialog dlg(TRUE, "clr", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kColorFilter, this);
  dlg.m_ofn.lpstrInitialDir = g_strAppDir;
  dlg.m_ofn.lpstrTitle = title;
  if (dlg.DoModal() != IDOK) return;
  // Choosing the file already in use neither reloads nor repaints.
  if (!SameFile(dlg.GetPathName(), g_strColorFile)) ApplyColorFile(dlg.GetPathName());
}

// The command's offset is the position of a key in the style section of Menu.Cfg, and the key's
// value names the colour file. The offset is checked against m_nColorStyles and again against the
// section as it reads now, which may have fewer keys.
void CMainFrame::OnColorStyle(UINT nID) {
  const int index = static_cast<int>(nID) - COLOR_STYLE_FIRST;
  if (index < 0 || index >= m_nColorStyles) return;
  CStringArray styles;
  ReadIniSectionKeys("颜色风格", &styles, g_strMenuCfg);
  CString file;
  if (index >= styles.GetSize() || !ReadIniString("颜色风格", styles[index], &file, g_strMenuCfg)) return;
  if (file.GetLength() > kMaxStyleFileName) {
    WriteLog("Menu.Cfg: a colour style names a file longer than 127 characters; it is not applied");
    return;
  }
  // A relative name is appended without a separator, so g_strAppDir has to end with one.
  if (!IsAbsolutePath(file)) file = g_strAppDir + file;
  ApplyColorFile(file);
}

void CMainFrame::OnChooseStartScreen() {
  CString current;
  ReadIniString("System", "启动屏幕", &current, g_strProfile);
  const CString title = "选择启动屏幕, 原为:" + current;
  CFileDialog dlg(TRUE, "scr", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kScreenFilter, this);
  dlg.m_ofn.lpstrInitialDir = g_strAppDir;
  dlg.m_ofn.lpstrTitle = title;
  if (dlg.DoModal() != IDOK) return;
  // Only the profile entry changes; the screen that is open stays.
  WriteIniString("System", "启动屏幕", dlg.GetPathName(), g_strProfile);
}
