// The frame's tool bars: the main bar's buttons with their pictures and the chart drawing tools.
#include <iterator>

#include "platform/ui/tool_bar.h"
#include "res/resource.h"
#include "res/resource_table_p.h"

namespace {

// A disk: save the screen.
const COLORREF kSavePalette[] = {RGB(20, 40, 120), RGB(230, 230, 230), RGB(120, 120, 120)};
const char kSavePixels[] =
    "................"
    ".00000000000000."
    ".01111111111110."
    ".01111111111110."
    ".01111111111110."
    ".01111111111110."
    ".01111111111110."
    ".00000000000000."
    ".00000000000000."
    ".00022222222000."
    ".00022000222000."
    ".00022000222000."
    ".00022000222000."
    ".00022222222000."
    "..0000000000000."
    "................";
const BitmapTemplate kSaveImage = {0, 16, 16, kSavePixels, kSavePalette, 3};

// An opened folder: read a screen file.
const COLORREF kOpenPalette[] = {RGB(120, 90, 20), RGB(240, 200, 80)};
const char kOpenPixels[] =
    "................"
    "................"
    "................"
    ".0000..........."
    "011110000000...."
    "011111111110...."
    "011111111110...."
    "0111000000000000"
    "0110111111111110"
    "011011111111110."
    "01011111111110.."
    "01011111111110.."
    "0011111111110..."
    "000000000000...."
    "................"
    "................";
const BitmapTemplate kOpenImage = {0, 16, 16, kOpenPixels, kOpenPalette, 2};

// A window with a wide title: enlarge or restore the pane.
const COLORREF kMaximizePalette[] = {RGB(30, 30, 30), RGB(30, 80, 200), RGB(255, 255, 255)};
const char kMaximizePixels[] =
    "................"
    ".00000000000000."
    ".01111111111110."
    ".01111111111110."
    ".00000000000000."
    ".02222222222220."
    ".02222222222220."
    ".02222222222220."
    ".02222222222220."
    ".02222222222220."
    ".02222222222220."
    ".02222222222220."
    ".02222222222220."
    ".02222222222220."
    ".00000000000000."
    "................";
const BitmapTemplate kMaximizeImage = {0, 16, 16, kMaximizePixels, kMaximizePalette, 3};

const ToolBarButtonTemplate kMainButtons[] = {
    {ID_QUOTE_CONNECT_MENU, &kCommhqIcon, "连接主站"},
    {ID_QUOTE_DISCONNECT_MENU, &kCommhqdIcon, "断开连接"},
    {0, nullptr, nullptr},
    {ID_SCREEN_SAVE, &kSaveImage, "保存当前屏幕"},
    {ID_SCREEN_LOAD, &kOpenImage, "读取屏幕文件"},
    {0, nullptr, nullptr},
    {ID_MAXIMIZE_PANE, &kMaximizeImage, "窗口放大/恢复"},
};
const ToolBarTemplate kMainToolBar = {IDR_TOOLBAR_MAIN, kMainButtons, static_cast<int>(std::size(kMainButtons))};

// One button per tool, in command order; the chart's view handles them.
const ToolBarButtonTemplate kDrawButtons[] = {
    {ID_DRAW_TOOL_FIRST + 0, nullptr, "线段"},      {ID_DRAW_TOOL_FIRST + 1, nullptr, "直线"},
    {ID_DRAW_TOOL_FIRST + 2, nullptr, "射线"},      {ID_DRAW_TOOL_FIRST + 3, nullptr, "矩形"},
    {ID_DRAW_TOOL_FIRST + 4, nullptr, "平行线"},    {ID_DRAW_TOOL_FIRST + 5, nullptr, "黄金分割线"},
    {ID_DRAW_TOOL_FIRST + 6, nullptr, "甘氏线"},    {ID_DRAW_TOOL_FIRST + 7, nullptr, "阻速线"},
    {ID_DRAW_TOOL_FIRST + 8, nullptr, "回归通道"},  {ID_DRAW_TOOL_FIRST + 9, nullptr, "圆和椭圆"},
    {ID_DRAW_TOOL_FIRST + 10, nullptr, "黄金分割同心圆"}, {ID_DRAW_TOOL_FIRST + 11, nullptr, "黄金分割竖线"},
    {ID_DRAW_TOOL_FIRST + 12, nullptr, "周期线"},   {ID_DRAW_TOOL_FIRST + 13, nullptr, "费波拉契"},
    {ID_DRAW_TOOL_FIRST + 14, nullptr, "多段折线"}, {ID_DRAW_TOOL_FIRST + 15, nullptr, "水平线"},
    {ID_DRAW_TOOL_FIRST + 16, nullptr, "竖直线"},   {ID_DRAW_TOOL_FIRST + 17, nullptr, "上涨标记"},
    {ID_DRAW_TOOL_FIRST + 18, nullptr, "下跌标记"}, {ID_DRAW_TOOL_FIRST + 19, nullptr, "文字注释"},
    {ID_DRAW_TOOL_LAST, nullptr, "全部删除"},
};
static_assert(std::size(kDrawButtons) == ID_DRAW_TOOL_LAST - ID_DRAW_TOOL_FIRST + 1);
const ToolBarTemplate kDrawToolBar = {IDR_TOOLBAR_DRAW, kDrawButtons, static_cast<int>(std::size(kDrawButtons))};

}  // namespace

const ToolBarTemplate* const kToolBarTemplates[] = {&kMainToolBar, &kDrawToolBar};
const int kToolBarTemplateCount = static_cast<int>(std::size(kToolBarTemplates));
