/*
 * Builds the sample menu and two shortcut tables, then gathers the program's menu templates and
 * accelerator tables into two pointer arrays with their counts. A template ties a resource id to a
 * flat item array and its length, so a popup's nesting is held purely by the order of the rows.
 * The sample menu and its shortcuts share one id, which works because menus and accelerators sit
 * in separate arrays.
 */
#include "platform/ui/menu.h"
#include "platform/ui/wm.h"
#include "res/index_page_ids.h"
#include "res/help_ids.h"
#include "res/resource.h"
#include "res/resource_table_p.h"

namespace {

// An MF_POPUP row opens a level and MF_END closes the innermost open one. The two MF_END rows at
// the end close 窗口 first and then 查看, which contains it; dropping one would leave the nesting
// unbalanced.
const MenuItemTemplate kSampleMenu[] = {
    {MF_POPUP, 0, "文件(&F)"},
    {MF_STRING, ID_SAMPLE_NEW, "新建(&N)\tCtrl+N"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_SAMPLE_EXIT, "退出(&X)"},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "查看(&V)"},
    {MF_STRING | MF_CHECKED, ID_SAMPLE_TOOLBAR, "工具栏(&T)"},
    {MF_STRING | MF_GRAYED, ID_SAMPLE_STATUS, "状态栏(&S)"},
    {MF_POPUP, 0, "窗口(&W)"},
    {MF_STRING, ID_SAMPLE_WINDOW, "新窗口"},
    {MF_END, 0, nullptr},
    {MF_END, 0, nullptr},
};

const MenuTemplate kSample = {IDR_SAMPLE_MENU, kSampleMenu, static_cast<int>(sizeof kSampleMenu / sizeof kSampleMenu[0])};

// With FVIRTKEY the key is a virtual-key code, and for letters that is the uppercase character, so
// 'N' must not become 'n'. The "\tCtrl+N" in the menu text is display only; this row supplies the
// shortcut.
const ACCEL kSampleKeys[] = {
    {FVIRTKEY | FCONTROL, 'N', ID_SAMPLE_NEW},
    {FVIRTKEY, VK_F12, ID_SAMPLE_WINDOW},
};

const AcceleratorTable kSampleAccelerators = {IDR_SAMPLE_MENU, kSampleKeys,
                                              static_cast<int>(sizeof kSampleKeys / sizeof kSampleKeys[0])};

const ACCEL kMainFrameKeys[] = {
    {FVIRTKEY, VK_F11, ID_MAXIMIZE_PANE},
    {FVIRTKEY, VK_F3, ID_INDEX_PAGE_SH_LEAD},
    {FVIRTKEY, VK_F4, ID_INDEX_PAGE_SZ_LEAD},
    {FVIRTKEY | FCONTROL | FALT | FSHIFT, VK_END, ID_BUILD_TEXT},
    {FVIRTKEY | FCONTROL | FALT, VK_HOME, ID_FEEDBACK},
};

const AcceleratorTable kMainFrameAccelerators = {IDR_MAINFRAME, kMainFrameKeys,
                                                 static_cast<int>(sizeof kMainFrameKeys / sizeof kMainFrameKeys[0])};

}  // namespace

// Defining a template elsewhere does not put it in this array; it has to be added here by address.
const MenuTemplate* const kMenuTemplates[] = {&kSample, &kMainFrameMenu, &kCarePzMenu, &kFormerEditMenu, &kFormerManagerMenu,
                                               &kArbListMenuTemplate, &kAccountMenuTemplate, &kOrderListMenuTemplate, &kTriggerListMenuTemplate,
                                               &kListHeaderMenuTemplate, &kPositionListMenuTemplate, &kNewsDialogMenu, &kTabBarMenu, &kInfoMenu, &kChartDataMenu};
const int kMenuTemplateCount = static_cast<int>(sizeof kMenuTemplates / sizeof kMenuTemplates[0]);
const AcceleratorTable* const kAcceleratorTables[] = {&kSampleAccelerators, &kMainFrameAccelerators};
const int kAcceleratorTableCount = static_cast<int>(sizeof kAcceleratorTables / sizeof kAcceleratorTables[0]);
