/*
 * Describes the tab bar, the editor of a single tab, the first choice of style, and the tab menu.
 * The bar is a child strip inside another window, while the editor and the style choice are popups
 * with captions. Each template pairs an item array with its count, and the editor also borrows the
 * menu bar of the news dialogs.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "res/info_ids.h"
#include "res/resource_table_p.h"
#include "res/tab_bar_ids.h"

namespace {

// The news line and its button stand where the tabs are and are hidden until a title is pushed.
const DlgItemTemplate kTabBarItems[] = {
    {IDC_TAB_BAR_TABS, DlgClass::kTabCtrl, "", 0, 0, 1, 600, 13},
    {IDC_TAB_BAR_NEWS_LINE, DlgClass::kStatic, "", 0, 4, 3, 560, 10},
    {IDC_TAB_BAR_NEWS_BUTTON, DlgClass::kButton, "资讯", 0, 566, 1, 30, 12},
};

// In the hot-key mode the name is the short name and the hint names the field below it.
const DlgItemTemplate kTabItemItems[] = {
    {IDC_TAB_ITEM_NAME_LABEL, DlgClass::kStatic, "选项卡名称:", 0, 7, 9, 62, 10},
    {IDC_TAB_ITEM_NAME, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 70, 7, 106, 13},
    {IDC_TAB_ITEM_MENU_LABEL, DlgClass::kStatic, "对应菜单项(请选择上面的菜单):", 0, 7, 28, 170, 10},
    {IDC_TAB_ITEM_MENU_TEXT, DlgClass::kEdit, "", ES_AUTOHSCROLL | ES_READONLY, 7, 40, 169, 13},
    {IDC_TAB_ITEM_HINT, DlgClass::kStatic, "", 0, 7, 60, 62, 10},
    {IDC_TAB_ITEM_HOT_KEY, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 70, 58, 50, 13},
    {IDC_TAB_ITEM_POPUP, DlgClass::kCheckBox, "选项卡对应菜单项所在子菜单(不选中对应菜单项)", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 78, 175, 12},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 36, 98, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 100, 98, 50, 14},
};

// WS_GROUP is added only on the first button of each pair; without it on the second pair, picking
// a window style would clear the tab order.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;

// Two radio groups; the choice is made once, so there is nothing to cancel.
const DlgItemTemplate kStyleItems[] = {
    {0, DlgClass::kGroupBox, "选项卡顺序", 0, 7, 4, 218, 40},
    {IDC_STYLE_FUTURES_TABS, DlgClass::kRadio, "期货风格(期货、外盘选项卡靠前)", kRadio | WS_GROUP, 16, 16, 200, 11},
    {IDC_STYLE_SECURITIES_TABS, DlgClass::kRadio, "证券风格(证券选项卡靠前)", kRadio, 16, 29, 200, 11},
    {0, DlgClass::kGroupBox, "窗口风格", 0, 7, 50, 218, 40},
    {IDC_STYLE_ONE_WINDOW, DlgClass::kRadio, "单窗口风格(国内证券传统风格)", kRadio | WS_GROUP, 16, 62, 200, 11},
    {IDC_STYLE_SPLIT_WINDOWS, DlgClass::kRadio, "屏幕切分多窗口风格(国际资讯终端常用风格)", kRadio, 16, 75, 200, 11},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 91, 98, 50, 14},
};

// The order shown differs from the id order (33007, 33144, 33142, 33143), so commands go by id,
// not by position.
const MenuItemTemplate kTabBarMenuItems[] = {
    {MF_POPUP, 0, "选项卡"},
    {MF_STRING, ID_TAB_INSERT, "插入"},
    {MF_STRING, ID_TAB_EDIT, "修改"},
    {MF_STRING, ID_TAB_APPEND, "追加"},
    {MF_STRING, ID_TAB_DELETE, "删除"},
    {MF_END, 0, nullptr},
};

}  // namespace

// WS_CHILD without caption: a strip of 600 by 14 whose tabs fill the full width, with the news
// line ending at 564, just before its button at 566.
const DialogTemplate kTabBarDialog = {IDD_TAB_BAR, "", WS_CHILD, 600, 14, kTabBarItems,
                                      static_cast<int>(sizeof kTabBarItems / sizeof kTabBarItems[0])};
// The menu id supplies the menu bar that the label 请选择上面的菜单 points to; the menu text field is
// read-only and cannot be typed into.
const DialogTemplate kTabItemDialog = {IDD_TAB_ITEM, "修改选项卡", WS_POPUP | WS_CAPTION | WS_SYSMENU, 184, 120, kTabItemItems,
                                       static_cast<int>(sizeof kTabItemItems / sizeof kTabItemItems[0]), IDR_NEWS_DIALOG_MENU};
// Leaves out WS_SYSMENU to match the missing cancel button, so the caption offers no close box
// either.
const DialogTemplate kStyleDialog = {IDD_STYLE, "朔禾信息  风格选择", WS_POPUP | WS_CAPTION, 232, 118, kStyleItems,
                                     static_cast<int>(sizeof kStyleItems / sizeof kStyleItems[0])};
// MF_POPUP and MF_END are counted along with the four commands, giving 6.
const MenuTemplate kTabBarMenu = {IDR_TAB_BAR_MENU, kTabBarMenuItems,
                                  static_cast<int>(sizeof kTabBarMenuItems / sizeof kTabBarMenuItems[0])};
