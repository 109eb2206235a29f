// The frame's tool bars: the main bar's buttons with their pictures and the chart drawing tools.
#include <iterator>

#include "platform/ui/tool_bar.h"
#include "res/resource.h"
#include "res/resource_table_p.h"
#include "res/settings_ids.h"

namespace {

// A disk: save the screen.
const COLORREF kSavePalette[] = {RGB(20, 40, 120), RGB(230, 230, 230), RGB(120, 120, 120)};
// Sixteen rows of sixteen characters, joined by the compiler into one string with no separators,
// so pixel (row, column) sits at row * 16 + column. A digit is an index into the palette and a dot
// is no palette entry. For example, row 10, column 4 is offset 164, which holds '2', the grey
// RGB(120, 120, 120). A row one character short would shift everything after it.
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
// The id is 0 because the button table refers to the picture by address. The last number is the
// palette length and has to exceed the highest digit used.
const BitmapTemplate kSaveImage = {0, 16, 16, kSavePixels, kSavePalette, 3};

// An opened folder: read a screen file.
const COLORREF kOpenPalette[] = {RGB(120, 90, 20), RGB(240, 200, 80)};
// '0' is the outline and '1' the filling. From row 7 on the front flap covers the back, and its
// right edge moves in from column 15 to column 12, which makes it lean.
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
// Two colours only, so '0' and '1' are the valid digits here.
const BitmapTemplate kOpenImage = {0, 16, 16, kOpenPixels, kOpenPalette, 2};

// A window with a wide title: enlarge or restore the pane.
const COLORREF kMaximizePalette[] = {RGB(30, 30, 30), RGB(30, 80, 200), RGB(255, 255, 255)};
// The title is blue in rows 2 and 3, closed off by the line in row 4; the white area below fills
// rows 5 to 13.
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

// The drawing bar's own segment picture shows and hides that bar.
extern const BitmapTemplate kSegmentImage;

// The rows with id 0 and no picture separate the buttons into three pairs: connection, screen
// file, and window tools. The two connection pictures come from link_icons.cpp and also serve the
// status bar.
const ToolBarButtonTemplate kMainButtons[] = {
    {ID_QUOTE_CONNECT_MENU, &kCommhqIcon, "连接主站"},
    {ID_QUOTE_DISCONNECT_MENU, &kCommhqdIcon, "断开连接"},
    {0, nullptr, nullptr},
    {ID_SCREEN_SAVE, &kSaveImage, "保存当前屏幕"},
    {ID_SCREEN_LOAD, &kOpenImage, "读取屏幕文件"},
    {0, nullptr, nullptr},
    {ID_MAXIMIZE_PANE, &kMaximizeImage, "窗口放大/恢复"},
    {ID_DRAW_BAR_TOGGLE, &kSegmentImage, "画线工具"},
};
// The count is 8, six buttons and two separators.
const ToolBarTemplate kMainToolBar = {IDR_TOOLBAR_MAIN, kMainButtons, static_cast<int>(std::size(kMainButtons))};

// The drawing tools' pictures: lines in dark blue, rising marks in red, falling ones in green.
const COLORREF kDrawPalette[] = {RGB(20, 40, 140), RGB(210, 30, 30), RGB(20, 150, 50)};

// The red blocks at both ends mark fixed end points; the line and ray pictures below differ from
// this one just in which ends have them.
const char kSegmentPixels[] =
    "................"
    "............11.."
    "............11.."
    "............0..."
    "...........0...."
    "..........0....."
    ".........0......"
    "........0......."
    ".......0........"
    "......0........."
    ".....0.........."
    "....0..........."
    ".110............"
    ".11............."
    "................"
    "................";
// Completes the extern declaration above kMainButtons. Only the address is needed there, so the
// table can precede this definition.
const BitmapTemplate kSegmentImage = {0, 16, 16, kSegmentPixels, kDrawPalette, 3};

// Runs from corner to corner, column 15 - row, with no end blocks: the line goes on both ways.
const char kLinePixels[] =
    "...............0"
    "..............0."
    ".............0.."
    "............0..."
    "...........0...."
    "..........0....."
    ".........0......"
    "........0......."
    ".......0........"
    "......0........."
    ".....0.........."
    "....0..........."
    "...0............"
    "..0............."
    ".0.............."
    "0...............";
const BitmapTemplate kLineImage = {0, 16, 16, kLinePixels, kDrawPalette, 3};

// One end block at the lower left, while the other end runs into the corner: fixed on one side,
// open on the other.
const char kRayPixels[] =
    "...............0"
    "..............0."
    ".............0.."
    "............0..."
    "...........0...."
    "..........0....."
    ".........0......"
    "........0......."
    ".......0........"
    "......0........."
    ".....0.........."
    "....0..........."
    ".110............"
    ".11............."
    "................"
    "................";
const BitmapTemplate kRayImage = {0, 16, 16, kRayPixels, kDrawPalette, 3};

// Just the outline, in columns 2 to 13 and rows 3 to 12, so it is wider than high.
const char kRectanglePixels[] =
    "................"
    "................"
    "................"
    "..000000000000.."
    "..0..........0.."
    "..0..........0.."
    "..0..........0.."
    "..0..........0.."
    "..0..........0.."
    "..0..........0.."
    "..0..........0.."
    "..0..........0.."
    "..000000000000.."
    "................"
    "................"
    "................";
const BitmapTemplate kRectangleImage = {0, 16, 16, kRectanglePixels, kDrawPalette, 3};

// Both lines step one column left per row: the first is at column 10 - row, the second at 20 -
// row, so row 5 has them at 5 and 15.
const char kParallelPixels[] =
    "..........0....."
    ".........0......"
    "........0......."
    ".......0........"
    "......0........."
    ".....0.........0"
    "....0.........0."
    "...0.........0.."
    "..0.........0..."
    ".0.........0...."
    "0.........0....."
    ".........0......"
    "........0......."
    ".......0........"
    "......0........."
    ".....0..........";
const BitmapTemplate kParallelImage = {0, 16, 16, kParallelPixels, kDrawPalette, 3};

// Five levels in rows 1, 5, 8, 11 and 14, alternately blue and red to keep them apart. The gaps of
// 4, 3, 3 and 3 rows suggest the division and do not measure it.
const char kGoldenPixels[] =
    "................"
    ".00000000000000."
    "................"
    "................"
    "................"
    ".11111111111111."
    "................"
    "................"
    ".00000000000000."
    "................"
    "................"
    ".11111111111111."
    "................"
    "................"
    ".00000000000000."
    "................";
const BitmapTemplate kGoldenImage = {0, 16, 16, kGoldenPixels, kDrawPalette, 3};

// A fan of lines that all start in the lower left corner; near it they merge, so the bottom rows
// are almost solid.
const char kGannPixels[] =
    ".....0....0....."
    ".....0...0.....0"
    "....0....0....0."
    "....0...0....0.."
    "....0..0....0..."
    "...0...0...0...."
    "...0..0...0....0"
    "...0.0...0...00."
    "..0..0.00..00..."
    "..0.0.0...0....."
    "..00.0..00....00"
    ".0.00.00...000.."
    ".000.0..000....."
    ".0000000........"
    "00000..........."
    "00..............";
const BitmapTemplate kGannImage = {0, 16, 16, kGannPixels, kDrawPalette, 3};

// Three lines leave the lower left corner and reach the right edge in rows 2, 7 and 11, each
// flatter than the one before.
const char kSpeedPixels[] =
    "................"
    "................"
    "...............0"
    "..............0."
    ".............0.."
    "...........00..."
    "..........0....."
    ".........0.....0"
    "........0....00."
    ".......0...00..."
    "......0..00....."
    ".....0.00.....00"
    "...0000...0000.."
    "..000.0000......"
    ".00000.........."
    "00..............";
const BitmapTemplate kSpeedImage = {0, 16, 16, kSpeedPixels, kDrawPalette, 3};

// The red middle line runs between two blue borders. All three move two columns left per row, so
// they stay parallel: row 7 has them starting at columns 0, 5 and 11.
const char kRegressionPixels[] =
    "..............00"
    "............00.."
    "..........00...1"
    "........00...11."
    "......00...11..."
    "....00...11....0"
    "..00...11....00."
    "00...11....00..."
    "...11....00....."
    ".11....00......."
    "1....00........."
    "...00..........."
    ".00............."
    "0..............."
    "................"
    "................";
const BitmapTemplate kRegressionImage = {0, 16, 16, kRegressionPixels, kDrawPalette, 3};

// The ring is wider than high, 14 columns by 10 rows in its main part, to stand for ellipses as
// well as circles.
const char kEllipsePixels[] =
    "................"
    "................"
    ".......0........"
    "...0000000000..."
    "..00........00.."
    ".00..........00."
    ".0............0."
    ".0............0."
    "00............0."
    ".0............0."
    ".00..........00."
    "..00........00.."
    "...0000000000..."
    "................"
    "................"
    "................";
const BitmapTemplate kEllipseImage = {0, 16, 16, kEllipsePixels, kDrawPalette, 3};

// Three rings around one centre, blue, red and blue; the change of colour keeps the inner ones
// readable at this size.
const char kGoldenCirclesPixels[] =
    ".......0........"
    "....00000000...."
    "...00......00..."
    "..00........00.."
    ".00..111111..00."
    ".0..11....11..0."
    ".0..1.0000.1..0."
    ".0..1.0..0.1..0."
    "00..1.0..0.11.0."
    ".0..1.0000.1..0."
    ".0..11....11..0."
    ".00..111111..00."
    "..00....1...00.."
    "...00......00..."
    "....00000000...."
    "................";
const BitmapTemplate kGoldenCirclesImage = {0, 16, 16, kGoldenCirclesPixels, kDrawPalette, 3};

// The levels of kGoldenPixels turned upright: columns 1, 5, 8, 11 and 14, with the same change of
// colours.
const char kGoldenVerticalPixels[] =
    "................"
    ".0...1..0..1..0."
    ".0...1..0..1..0."
    ".0...1..0..1..0."
    ".0...1..0..1..0."
    ".0...1..0..1..0."
    ".0...1..0..1..0."
    ".0...1..0..1..0."
    ".0...1..0..1..0."
    ".0...1..0..1..0."
    ".0...1..0..1..0."
    ".0...1..0..1..0."
    ".0...1..0..1..0."
    ".0...1..0..1..0."
    ".0...1..0..1..0."
    "................";
const BitmapTemplate kGoldenVerticalImage = {0, 16, 16, kGoldenVerticalPixels, kDrawPalette, 3};

// Equal steps of three columns (1, 4, 7, 10, 13) show a constant period, in contrast to the
// growing gaps of the next picture.
const char kCyclePixels[] =
    "................"
    ".0..0..0..0..0.."
    ".0..0..0..0..0.."
    ".0..0..0..0..0.."
    ".0..0..0..0..0.."
    ".0..0..0..0..0.."
    ".0..0..0..0..0.."
    ".0..0..0..0..0.."
    ".0..0..0..0..0.."
    ".0..0..0..0..0.."
    ".0..0..0..0..0.."
    ".0..0..0..0..0.."
    ".0..0..0..0..0.."
    ".0..0..0..0..0.."
    ".0..0..0..0..0.."
    "................";
const BitmapTemplate kCycleImage = {0, 16, 16, kCyclePixels, kDrawPalette, 3};

// The lines stand in columns 1, 2, 3, 5, 8 and 13, which are Fibonacci numbers themselves; the
// first three touch and look like one bar.
const char kFibonacciPixels[] =
    "................"
    ".000.0..0....0.."
    ".000.0..0....0.."
    ".000.0..0....0.."
    ".000.0..0....0.."
    ".000.0..0....0.."
    ".000.0..0....0.."
    ".000.0..0....0.."
    ".000.0..0....0.."
    ".000.0..0....0.."
    ".000.0..0....0.."
    ".000.0..0....0.."
    ".000.0..0....0.."
    ".000.0..0....0.."
    ".000.0..0....0.."
    "................";
const BitmapTemplate kFibonacciImage = {0, 16, 16, kFibonacciPixels, kDrawPalette, 3};

// One connected line with bends at columns 4, 8 and 11, so it reads as several segments drawn in
// one go.
const char kPolylinePixels[] =
    "................"
    "................"
    "................"
    "...........0...."
    "....0......00..."
    "....00....0..0.."
    "...0.0....0..0.."
    "...0..0..0....0."
    "..0....0.0.....0"
    "..0....00......."
    ".0......0......."
    ".0.............."
    "0..............."
    "................"
    "................"
    "................";
const BitmapTemplate kPolylineImage = {0, 16, 16, kPolylinePixels, kDrawPalette, 3};

// Spans all 16 columns without end blocks, since the line has no ends.
const char kHorizontalPixels[] =
    "................"
    "................"
    "................"
    "................"
    "................"
    "................"
    "................"
    "................"
    "0000000000000000"
    "................"
    "................"
    "................"
    "................"
    "................"
    "................"
    "................";
const BitmapTemplate kHorizontalImage = {0, 16, 16, kHorizontalPixels, kDrawPalette, 3};

// The upright counterpart of kHorizontalPixels, in column 8 over the full height.
const char kVerticalPixels[] =
    "........0......."
    "........0......."
    "........0......."
    "........0......."
    "........0......."
    "........0......."
    "........0......."
    "........0......."
    "........0......."
    "........0......."
    "........0......."
    "........0......."
    "........0......."
    "........0......."
    "........0......."
    "........0.......";
const BitmapTemplate kVerticalImage = {0, 16, 16, kVerticalPixels, kDrawPalette, 3};

// Drawn with '1', the red of kDrawPalette, because red stands for rising here.
const char kUpMarkPixels[] =
    "................"
    "................"
    "................"
    ".......11......."
    "......1111......"
    ".....111111....."
    "....11111111...."
    "...1111111111..."
    "..111111111111.."
    ".11111111111111."
    "......1111......"
    "......1111......"
    "......1111......"
    "......1111......"
    "......1111......"
    "................";
const BitmapTemplate kUpMarkImage = {0, 16, 16, kUpMarkPixels, kDrawPalette, 3};

// The up arrow turned over, row r becoming row 15 - r, and drawn with '2', the green for falling.
// Changing one arrow's shape means changing the other to keep them a pair.
const char kDownMarkPixels[] =
    "................"
    "......2222......"
    "......2222......"
    "......2222......"
    "......2222......"
    "......2222......"
    ".22222222222222."
    "..222222222222.."
    "...2222222222..."
    "....22222222...."
    ".....222222....."
    "......2222......"
    ".......22......."
    "................"
    "................"
    "................";
const BitmapTemplate kDownMarkImage = {0, 16, 16, kDownMarkPixels, kDrawPalette, 3};

// A capital T with a foot, in the same blue as the lines.
const char kTextPixels[] =
    "................"
    "................"
    "...0000000000..."
    ".......00......."
    ".......00......."
    ".......00......."
    ".......00......."
    ".......00......."
    ".......00......."
    ".......00......."
    ".......00......."
    ".......00......."
    ".......00......."
    ".....000000....."
    "................"
    "................";
const BitmapTemplate kTextImage = {0, 16, 16, kTextPixels, kDrawPalette, 3};

// A cross in palette entry 1. Red here warns of removal and has nothing to do with rising prices,
// as in the two pictures that follow.
const char kDeleteAllPixels[] =
    "................"
    "................"
    "..11.........11."
    "...11.......11.."
    "....11.....11..."
    ".....11...11...."
    "......11.11....."
    ".......111......"
    ".......111......"
    "......11.11....."
    ".....11...11...."
    "....11.....11..."
    "...11.......11.."
    "..11.........11."
    "................"
    "................";
const BitmapTemplate kDeleteAllImage = {0, 16, 16, kDeleteAllPixels, kDrawPalette, 3};

// A filled-in stop sign idea: a small square inside a rounded frame, both just outlined.
const char kStopPixels[] =
    "................"
    "................"
    "....111111111..."
    "...1.........1.."
    "..1...........1."
    "..1..11111....1."
    "..1..1...1....1."
    "..1..1...1....1."
    "..1..1...1....1."
    "..1..11111....1."
    "..1...........1."
    "...1.........1.."
    "....111111111..."
    "................"
    "................"
    "................";
const BitmapTemplate kStopImage = {0, 16, 16, kStopPixels, kDrawPalette, 3};

// An eye: red lids around a pupil in '2', the one picture that mixes the red and green entries.
const char kHidePixels[] =
    "................"
    "................"
    "................"
    ".....111111....."
    "...11......11..."
    "..1....22....1.."
    ".1....2222....1."
    ".1....2222....1."
    "..1....22....1.."
    "...11......11..."
    ".....111111....."
    "................"
    "................"
    "................"
    "................"
    "................";
const BitmapTemplate kHideImage = {0, 16, 16, kHidePixels, kDrawPalette, 3};

// A cog wheel. The dots in its middle leave the hub open, and the single pixels at the corners are
// teeth.
const char kSettingsPixels[] =
    "................"
    ".......11......."
    "...1..1111..1..."
    "....11111111...."
    "....111..111...."
    "..1111....1111.."
    "..111......111.."
    "..1111....1111.."
    "....111..111...."
    "....11111111...."
    "...1..1111..1..."
    ".......11......."
    "................"
    "................"
    "................"
    "................";
// Uses the shared palette like the other drawing tools, so a colour changed in kDrawPalette
// changes them all.
const BitmapTemplate kSettingsImage = {0, 16, 16, kSettingsPixels, kDrawPalette, 3};

// One button per tool, in command order; the chart's view handles them.
const ToolBarButtonTemplate kDrawButtons[] = {
    {ID_DRAW_TOOL_STOP, &kStopImage, "停止画线"},
    {ID_DRAW_TOOL_FIRST + 0, &kSegmentImage, "线段"},
    {ID_DRAW_TOOL_FIRST + 1, &kLineImage, "直线"},
    {ID_DRAW_TOOL_FIRST + 2, &kRayImage, "射线"},
    {ID_DRAW_TOOL_FIRST + 3, &kRectangleImage, "矩形"},
    {ID_DRAW_TOOL_FIRST + 4, &kParallelImage, "平行线"},
    {ID_DRAW_TOOL_FIRST + 5, &kGoldenImage, "黄金分割线"},
    {ID_DRAW_TOOL_FIRST + 6, &kGannImage, "甘氏线"},
    {ID_DRAW_TOOL_FIRST + 7, &kSpeedImage, "阻速线"},
    {ID_DRAW_TOOL_FIRST + 8, &kRegressionImage, "回归通道"},
    {ID_DRAW_TOOL_FIRST + 9, &kEllipseImage, "圆和椭圆"},
    {ID_DRAW_TOOL_FIRST + 10, &kGoldenCirclesImage, "黄金分割同心圆"},
    {ID_DRAW_TOOL_FIRST + 11, &kGoldenVerticalImage, "黄金分割竖线"},
    {ID_DRAW_TOOL_FIRST + 12, &kCycleImage, "周期线"},
    {ID_DRAW_TOOL_FIRST + 13, &kFibonacciImage, "费波拉契"},
    {ID_DRAW_TOOL_FIRST + 14, &kPolylineImage, "多段折线"},
    {ID_DRAW_TOOL_FIRST + 15, &kHorizontalImage, "水平线"},
    {ID_DRAW_TOOL_FIRST + 16, &kVerticalImage, "竖直线"},
    {ID_DRAW_TOOL_FIRST + 17, &kUpMarkImage, "上涨标记"},
    {ID_DRAW_TOOL_FIRST + 18, &kDownMarkImage, "下跌标记"},
    {ID_DRAW_TOOL_FIRST + 19, &kTextImage, "文字注释"},
    {ID_DRAW_TOOL_LAST, &kDeleteAllImage, "全部删除"},
    {ID_DRAW_HIDE, &kHideImage, "隐藏/显示"},
    {ID_DRAW_SETTINGS, &kSettingsImage, "画线设置"},
};
// 24 rows for the ids from stop to settings, both included. Adding a tool without widening the id
// range, or putting in a separator row, breaks the build. Only the number is checked: two swapped
// rows would still compile, so the order has to be kept by hand.
static_assert(std::size(kDrawButtons) == ID_DRAW_SETTINGS - ID_DRAW_TOOL_STOP + 1);
// Both tool bars take their count from the array, so it follows any added row.
const ToolBarTemplate kDrawToolBar = {IDR_TOOLBAR_DRAW, kDrawButtons, static_cast<int>(std::size(kDrawButtons))};

}  // namespace

// Holds pointers, which is why resource_table_p.h gets by with a forward declaration of
// ToolBarTemplate. A new bar has to be listed here to be passed on by LoadResources.
const ToolBarTemplate* const kToolBarTemplates[] = {&kMainToolBar, &kDrawToolBar};
// Exported separately because the extern declaration gives the array no bound, so its size is
// known only in this file.
const int kToolBarTemplateCount = static_cast<int>(std::size(kToolBarTemplates));
