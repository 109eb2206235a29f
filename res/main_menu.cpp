/*
 * Describes the main window's menu as one flat list that encodes a tree. An MF_POPUP entry opens a
 * menu, the entries after it belong to that menu, and an MF_END entry closes the innermost one
 * still open. In the settings menu, for example, the first MF_END ends just the side-panel
 * submenu, the commands after it are settings again, and the second closes the settings menu. A
 * popup followed at once by MF_END, as for 沪深大盘 and 大单, is an empty menu. Dropping an MF_END would
 * pull the following top-level menus into the one before.
 */
#include "platform/ui/menu.h"
#include "res/alert_ids.h"
#include "res/block_ids.h"
#include "res/chart_ids.h"
#include "res/color_ids.h"
#include "res/download_ids.h"
#include "res/former_ids.h"
#include "res/resource.h"
#include "res/resource_table_p.h"
#include "res/settings_ids.h"
#include "res/tab_bar_ids.h"
#include "res/title_ids.h"

namespace {

// The fixed top-level menus; the quote, ranking, trading and news menus are inserted between them
// at start-up, so their order is part of the layout.
const MenuItemTemplate kMainFrameItems[] = {
    {MF_POPUP, 0, "系统"},
    {MF_STRING, ID_QUOTE_CONNECT_MENU, "连接主站[&C]"},
    {MF_STRING, ID_QUOTE_DISCONNECT_MENU, "断开连接[&D]"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_COMM_OPTIONS, "通讯设置"},
    {MF_STRING, ID_PROXY_SETTINGS, "设置代理服务器"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_DATA_DOWNLOAD, "７．盘后数据下载"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_APP_EXIT, "退出[&X]"},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "技术分析"},
    {MF_STRING, ID_PERIOD_MENU_FIRST, "Tick"},
    {MF_STRING, ID_PERIOD_MENU_FIRST + 1, "分时走势"},
    {MF_STRING, ID_TREND_DAYS_FIRST, "当日分时图"},
    {MF_STRING, ID_TREND_DAYS_FIRST + 1, "最近2日"},
    {MF_STRING, ID_TREND_DAYS_FIRST + 2, "最近3日"},
    {MF_STRING, ID_TREND_DAYS_FIRST + 3, "最近4日"},
    {MF_STRING, ID_TREND_DAYS_LAST, "最近5日"},
    {MF_STRING, ID_PERIOD_MENU_FIRST + 4, "多分钟"},
    {MF_STRING, ID_PERIOD_MENU_FIRST + 5, "1分钟"},
    {MF_STRING, ID_PERIOD_MENU_FIRST + 6, "3分钟"},
    {MF_STRING, ID_PERIOD_MENU_FIRST + 7, "5分钟"},
    {MF_STRING, ID_PERIOD_MENU_FIRST + 8, "15分钟"},
    {MF_STRING, ID_PERIOD_MENU_FIRST + 9, "30分钟"},
    {MF_STRING, ID_PERIOD_MENU_FIRST + 10, "60分钟"},
    {MF_STRING, ID_PERIOD_MENU_FIRST + 11, "120分钟"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_PERIOD_MENU_FIRST + 12, "日线"},
    {MF_STRING, ID_PERIOD_MENU_FIRST + 13, "周线"},
    {MF_STRING, ID_PERIOD_MENU_FIRST + 14, "月线"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_CHART_DATA_VIEW, "查看图表数据"},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "沪深大盘"},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "设置"},
    {MF_STRING, ID_COLOR_SETTINGS, "颜色设置"},
    {MF_STRING, ID_COLOR_SAVE_AS, "另存颜色"},
    {MF_STRING, ID_COLOR_LOAD, "读取颜色"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_GRID_FIRST, "无光栅"},
    {MF_STRING, ID_GRID_FIRST + 1, "横向光栅"},
    {MF_STRING, ID_GRID_FIRST + 2, "纵向光栅"},
    {MF_STRING, ID_GRID_LAST, "网格光栅"},
    {MF_STRING, ID_ODD_EVEN_BACK, "奇偶行背景不同色"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_DECIMAL_UNDERLINE, "价格小数带下画线"},
    {MF_STRING, ID_LINK_SWITCH, "联动总开关"},
    {MF_STRING, ID_INDEX_BAR, "沪深证券指数条"},
    {MF_STRING, ID_AXIS_WITH_MA, "K线坐标考虑均线"},
    {MF_STRING, ID_MAX_ROWS, "报价表最大行数设置"},
    {MF_STRING, ID_SPACING, "报价/列表间隔设置"},
    {MF_STRING, ID_NEWS_CARE, "选择关注信息类别"},
    {MF_STRING, ID_STYLE_CHOICE, "证券或期货风格"},
    {MF_STRING, ID_TAB_BAR_TOGGLE, "选项卡"},
    {MF_STRING, ID_HOT_KEY_EDIT, "快捷键设置"},
    {MF_STRING, ID_EDIT_COLUMN_SETS, "抬头设置"},
    {MF_POPUP, 0, "技术分析右栏行情"},
    {MF_STRING, ID_SIDE_PANEL_FIRST, "取消"},
    {MF_STRING, ID_SIDE_PANEL_FIRST + 1, "显示"},
    {MF_STRING, ID_SIDE_PANEL_LAST, "突出买卖价"},
    {MF_END, 0, nullptr},
    {MF_STRING, ID_SOUND_OFF, "提示音关闭"},
    {MF_STRING, ID_OPTION_T_LAYOUT, "期权报价类T排列"},
    {MF_STRING, ID_START_SCREEN_CHOOSE, "选择启动屏幕"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_CUSTOM_PERIOD, "自定义周期设置"},
    {MF_STRING, ID_ALERT_SWITCH, "预警开关"},
    {MF_STRING, ID_ALERT_SETTINGS, "预警设置"},
    {MF_STRING, ID_ALERT_LIST, "预警列表"},
    {MF_STRING, ID_NEW_BLANK_BLOCK, "生成空白默认自选板"},
    {MF_STRING, ID_BLOCK_SET_USER, "自选板块设定"},
    {MF_STRING, ID_BLOCK_SET_ADMIN, "板块设置(管理员)"},
    {MF_STRING, ID_FORMER_MANAGE, "公式管理"},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "大单"},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "屏幕"},
    {MF_STRING, ID_SCREEN_SAVE, "保存当前屏幕"},
    {MF_STRING, ID_SCREEN_LOAD, "读取屏幕文件"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_SCREEN_PRESET_FIRST, "单窗口"},
    {MF_STRING, ID_SCREEN_PRESET_FIRST + 1, "双窗口_横"},
    {MF_STRING, ID_SCREEN_PRESET_FIRST + 2, "双窗口_竖"},
    {MF_STRING, ID_SCREEN_PRESET_FIRST + 3, "三窗口"},
    {MF_STRING, ID_SCREEN_PRESET_LAST, "四窗口"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_MAXIMIZE_PANE, "窗口放大/恢复(F11)"},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "帮助"},
    {MF_STRING, ID_HELP_ABOUT, "关于青砾朔禾[&A]"},
    {MF_END, 0, nullptr},
};

}  // namespace

// The count covers entries, not visible commands: separators and MF_END entries are included, and
// both have a null text, so the flags must be checked before the text is used. Period commands are
// offsets from ID_PERIOD_MENU_FIRST, such as + 8 for 15分钟; offsets 2 and 3 have no entry, so an
// offset is not a position in the menu. Key names inside a label, such as F11, are mere text and
// bind no key. The id IDR_MAINFRAME is shared with the window's icon.
const MenuTemplate kMainFrameMenu = {IDR_MAINFRAME, kMainFrameItems,
                                     static_cast<int>(sizeof kMainFrameItems / sizeof kMainFrameItems[0])};
