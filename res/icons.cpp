/*
 * Draws the program's icons as text and gathers them in one table. Each picture is a string of
 * digits that pick a colour from the palette beside it, with dots where no palette colour applies.
 * A BitmapTemplate ties a resource id to the width, height, pixel string, palette and palette
 * size. The pictures stay private to this file, while kIconTemplates and its count at the end list
 * them together with the five link-state icons defined in link_icons.cpp, so a new icon needs an
 * entry there as well.
 */
#include "res/resource.h"
#include "res/resource_table_p.h"

namespace {

// The main window's icon: rising and falling candles on a dark tile with a gold rim.
const COLORREF kFramePalette[] = {
    RGB(16, 32, 80),     // tile
    RGB(200, 200, 200),  // wicks
    RGB(230, 40, 40),    // rising candle
    RGB(30, 190, 90),    // falling candle
    RGB(220, 170, 40),   // rim
};

// The 32 literals join into one string without row separators, so a pixel is found by position
// alone: row 4, column 25 is at 4 * 32 + 25 = 153 and holds '1', the top of the right-hand wick.
// One character too many or too few in a row shifts everything after it.
const char kFramePixels[] =
    "......44444444444444444444......"
    "...44400000000000000000000444..."
    "..4000000000000000000000000004.."
    ".400000000000000000000000000004."
    ".400000000000000000000000100004."
    ".400000000000000000000000100004."
    "40000000000000000000000001000004"
    "40000000000000000000000022200004"
    "40000000000000000000000022200004"
    "40000000000001000000000022200004"
    "40000000000001000000000022200004"
    "40000000000001000001000022200004"
    "40000000000022200001000022200004"
    "40000000000022200001000022200004"
    "40000001000022200001000022200004"
    "40000001000022200033300022200004"
    "40000001000022200033300001000004"
    "40000033300022200033300001000004"
    "40000033300022200033300001000004"
    "40000033300022200033300000000004"
    "40000033300022200033300000000004"
    "40000033300001000033300000000004"
    "40000033300001000001000000000004"
    "40000033300001000001000000000004"
    "40000033300000000001000000000004"
    "40000001000000000000000000000004"
    ".400000100000000000000000000004."
    ".400000100000000000000000000004."
    ".400000000000000000000000000004."
    "..4000000000000000000000000004.."
    "...44400000000000000000000444..."
    "......44444444444444444444......";

// The palette size is computed here and comes to 5, matching digits 0 to 4. IDR_MAINFRAME is also
// the id of the main menu's template, so the id identifies an icon only among icons.
const BitmapTemplate kFrameIcon = {IDR_MAINFRAME, 32, 32, kFramePixels, kFramePalette,
                                   static_cast<int>(sizeof kFramePalette / sizeof kFramePalette[0])};

// The page views' marks and icons, 16 x 16.
// A red arrow pointing up: a rise mark, the first formula icon.
const COLORREF kRiseMarkPalette[] = {RGB(0, 0, 0), RGB(230, 40, 40)};
// Digit 0 is the black outline and 1 the red fill. In the widest row of the head, columns 2 and 13
// are outline and 3 to 12 are fill.
const char kRiseMarkPixels[] =
    "................"
    ".......00......."
    "......0110......"
    ".....011110....."
    "....01111110...."
    "...0111111110..."
    "..011111111110.."
    ".00000111100000."
    "......0110......"
    "......0110......"
    "......0110......"
    "......0110......"
    "......0110......"
    "......0110......"
    "......0000......"
    "................";
// The last value is the number of palette entries, written by hand. A third colour means raising
// it along with the palette.
const BitmapTemplate kRiseMarkIcon = {IDI_RISE_MARK, 16, 16, kRiseMarkPixels, kRiseMarkPalette, 2};

// A green arrow pointing down: a fall mark, the second formula icon.
const COLORREF kFallMarkPalette[] = {RGB(0, 0, 0), RGB(30, 190, 90)};
// This is the rise mark turned upside down: row y here equals row 15 - y there. Change the two
// together to keep them a matching pair.
const char kFallMarkPixels[] =
    "................"
    "......0000......"
    "......0110......"
    "......0110......"
    "......0110......"
    "......0110......"
    "......0110......"
    "......0110......"
    ".00000111100000."
    "..011111111110.."
    "...0111111110..."
    "....01111110...."
    ".....011110....."
    "......0110......"
    ".......00......."
    "................";
const BitmapTemplate kFallMarkIcon = {IDI_FALL_MARK, 16, 16, kFallMarkPixels, kFallMarkPalette, 2};

// A small blue square with a white cross: the ex-rights marker.
const COLORREF kExRightsPalette[] = {RGB(0, 0, 160), RGB(255, 255, 255)};
// Digit 0 is the blue tile itself here, not an outline. The tile covers rows and columns 2 to 13,
// and the cross has two arms, each 8 pixels long and 2 thick, centred on rows and columns 7 and 8.
const char kExRightsPixels[] =
    "................"
    "................"
    "..000000000000.."
    "..000000000000.."
    "..000001100000.."
    "..000001100000.."
    "..000001100000.."
    "..001111111100.."
    "..001111111100.."
    "..000001100000.."
    "..000001100000.."
    "..000001100000.."
    "..000000000000.."
    "..000000000000.."
    "................"
    "................";
const BitmapTemplate kExRightsIcon = {IDI_EXRIGHTS_MARK, 16, 16, kExRightsPixels, kExRightsPalette, 2};

// A yellow disc with a dark "i": the information marker.
const COLORREF kInfoMarkPalette[] = {RGB(230, 190, 30), RGB(40, 40, 40)};
// Row 4 has no dark pixels, which keeps the dot of the "i" in rows 2 and 3 apart from the stem
// that starts in row 5.
const char kInfoMarkPixels[] =
    "................"
    ".....000000....."
    "...0000110000..."
    "..000001100000.."
    "..000000000000.."
    ".00000111100000."
    ".00000011000000."
    ".00000011000000."
    ".00000011000000."
    ".00000011000000."
    ".00000011000000."
    "..000011110000.."
    "..000000000000.."
    "...0000000000..."
    ".....000000....."
    "................";
const BitmapTemplate kInfoMarkIcon = {IDI_INFO_MARK, 16, 16, kInfoMarkPixels, kInfoMarkPalette, 2};

// A rising line in a box: the first pane-kind icon.
const COLORREF kPaneKind1Palette[] = {RGB(128, 128, 128), RGB(230, 40, 40)};
// Only the frame and the line carry digits. The inside of the box is dots, like the area around
// the marks above, so it has no colour of its own.
const char kPaneKind1Pixels[] =
    "0000000000000000"
    "0..............0"
    "0...........1..0"
    "0..........11..0"
    "0.........1.1..0"
    "0........1.....0"
    "0.......1......0"
    "0..1...1.......0"
    "0..11.1........0"
    "0..1.1.........0"
    "0.1............0"
    "0.1............0"
    "01.............0"
    "0..............0"
    "0..............0"
    "0000000000000000";
const BitmapTemplate kPaneKind1Icon = {IDI_PANE_KIND1, 16, 16, kPaneKind1Pixels, kPaneKind1Palette, 2};

// Bars of a volume pane in a box: the second pane-kind icon.
const COLORREF kPaneKind2Palette[] = {RGB(128, 128, 128), RGB(30, 190, 90)};
// The five bars are two pixels wide and stand on row 13, one row clear of the frame. The tallest,
// in columns 10 and 11, starts at row 3 and is 11 pixels high; the lowest, in columns 2 and 3, is
// 5 high and touches its neighbour.
const char kPaneKind2Pixels[] =
    "0000000000000000"
    "0..............0"
    "0..............0"
    "0.........11...0"
    "0.........11...0"
    "0...11....11...0"
    "0...11....11...0"
    "0...11.11.11...0"
    "0...11.11.11.110"
    "0.1111.11.11.110"
    "0.1111.11.11.110"
    "0.1111.11.11.110"
    "0.1111.11.11.110"
    "0.1111.11.11.110"
    "0..............0"
    "0000000000000000";
const BitmapTemplate kPaneKind2Icon = {IDI_PANE_KIND2, 16, 16, kPaneKind2Pixels, kPaneKind2Palette, 2};

// A blue circle: the third formula icon.
const COLORREF kFormula3Palette[] = {RGB(0, 0, 0), RGB(40, 110, 230)};
// The disc spans rows and columns 2 to 13, leaving a two-pixel margin on every side.
const char kFormula3Pixels[] =
    "................"
    "................"
    ".....000000....."
    "....01111110...."
    "...0111111110..."
    "..011111111110.."
    "..011111111110.."
    "..011111111110.."
    "..011111111110.."
    "..011111111110.."
    "..011111111110.."
    "...0111111110..."
    "....01111110...."
    ".....000000....."
    "................"
    "................";
// The numbering starts at 3 because the rise and fall marks already serve as the first two formula
// icons.
const BitmapTemplate kFormula3Icon = {IDI_FORMULA_ICON3, 16, 16, kFormula3Pixels, kFormula3Palette, 2};

// A yellow diamond: the fourth formula icon.
const COLORREF kFormula4Palette[] = {RGB(0, 0, 0), RGB(240, 200, 40)};
// The diamond is widest in rows 7 and 8, where it reaches columns 1 to 14, and its lower half
// mirrors the upper one.
const char kFormula4Pixels[] =
    "................"
    ".......00......."
    "......0110......"
    ".....011110....."
    "....01111110...."
    "...0111111110..."
    "..011111111110.."
    ".01111111111110."
    ".01111111111110."
    "..011111111110.."
    "...0111111110..."
    "....01111110...."
    ".....011110....."
    "......0110......"
    ".......00......."
    "................";
const BitmapTemplate kFormula4Icon = {IDI_FORMULA_ICON4, 16, 16, kFormula4Pixels, kFormula4Palette, 2};

}  // namespace

const BitmapTemplate* const kIconTemplates[] = {&kFrameIcon, &kRiseMarkIcon, &kFallMarkIcon, &kExRightsIcon, &kInfoMarkIcon, &kPaneKind1Icon, &kPaneKind2Icon, &kFormula3Icon, &kFormula4Icon,
                                                 &kCommhqIcon, &kCommhqdIcon, &kCommtradeIcon, &kCommtradedIcon, &kCommtradenIcon};
// Derived from the array, so it follows added or removed entries by itself: nine icons from this
// file and five link icons give 14.
const int kIconTemplateCount = static_cast<int>(sizeof kIconTemplates / sizeof kIconTemplates[0]);
