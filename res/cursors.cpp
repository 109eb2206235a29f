#include "res/resource.h"
#include "res/resource_table_p.h"

namespace {

// Every cursor is outlined in black and filled in white, as the system's are; 2 is the grey of
// the eraser's felt and the pencil's lead.
const COLORREF kCursorPalette[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(128, 128, 128)};

// A hand pointing up with its first finger.
const char kHandPixels[] =
    ".....00........."
    "....0110........"
    "....0110........"
    "....0110........"
    "....0110000....."
    "....011011000..."
    "....0110110110.."
    ".00.01101101101."
    "0110011111111110"
    "0111011111111110"
    ".011111111111110"
    "..01111111111110"
    "...0111111111110"
    "....011111111100"
    ".....0111111110."
    ".....0000000000.";

// A new row under several columns: a bar with arrows up and down beside a split pane.
const char kAddRowPixels[] =
    ".......0........"
    "......010......."
    ".....01110......"
    "....0001000....."
    ".......0........"
    "0000000000000000"
    "0111111111111110"
    "0000000000000000"
    ".......0........"
    "....0001000....."
    ".....01110......"
    "......010......."
    ".......0........"
    "................"
    "00000.0000.00000"
    "01110.0110.01110";

// A new column beside several rows: a bar with arrows left and right.
const char kAddColPixels[] =
    ".....000.......0"
    ".....010......00"
    ".....010.......0"
    "..0..010..0....0"
    ".00..010..00...0"
    "0110001000110..."
    "0111101011110..0"
    "0110001000110..0"
    ".00..010..00...0"
    "..0..010..0....."
    ".....010.......0"
    ".....010......00"
    ".....010.......0"
    ".....010.......0"
    ".....010........"
    ".....000.......0";

// A new row under a single pane: a bar with arrows up and down.
const char kAddRowOnePixels[] =
    ".......0........"
    "......010......."
    ".....01110......"
    "....0111110....."
    "....0001000....."
    ".......0........"
    "0000000000000000"
    "0111111111111110"
    "0000000000000000"
    ".......0........"
    "....0001000....."
    "....0111110....."
    ".....01110......"
    "......010......."
    ".......0........"
    "................";

// A new column beside a single pane: a bar with arrows left and right.
const char kAddColOnePixels[] =
    "......000......."
    "......010......."
    "......010......."
    "...0..010..0...."
    "..00..010..00..."
    ".0100001000010.."
    "011111010111110."
    ".0100001000010.."
    "..00..010..00..."
    "...0..010..0...."
    "......010......."
    "......010......."
    "......010......."
    "......010......."
    "......010......."
    "......000.......";

// A pencil drawing from its point at the bottom left.
const char kDrawToolPixels[] =
    "............000."
    "...........01110"
    "..........011110"
    ".........0111110"
    "........0111110."
    ".......0111110.."
    "......0111110..."
    ".....0111110...."
    "....0111110....."
    "...0111110......"
    "..0111110......."
    ".0211110........"
    ".022110........."
    "022200.........."
    "0000............"
    "................";

// An eraser wiping from its lower corner.
const char kEraseAllPixels[] =
    "................"
    "........0000...."
    ".......011110..."
    "......01111110.."
    ".....0111111110."
    "....01111111110."
    "...022111111110."
    "..0222211111100."
    ".0222222111100.."
    "0222222221100..."
    "02222222200....."
    ".022222200......"
    "..022220........"
    "...0000........."
    "................"
    "................";

const CursorTemplate kHandCursor = {IDC_POINT_HAND, 5, 0, {IDC_POINT_HAND, 16, 16, kHandPixels, kCursorPalette, 3}};
const CursorTemplate kAddRowCursor = {IDC_SPLIT_ADD_ROW, 7, 7, {IDC_SPLIT_ADD_ROW, 16, 16, kAddRowPixels, kCursorPalette, 3}};
const CursorTemplate kAddColCursor = {IDC_SPLIT_ADD_COL, 7, 7, {IDC_SPLIT_ADD_COL, 16, 16, kAddColPixels, kCursorPalette, 3}};
const CursorTemplate kAddRowOneCursor = {IDC_SPLIT_ADD_ROW_ONE, 7, 7, {IDC_SPLIT_ADD_ROW_ONE, 16, 16, kAddRowOnePixels, kCursorPalette, 3}};
const CursorTemplate kAddColOneCursor = {IDC_SPLIT_ADD_COL_ONE, 7, 7, {IDC_SPLIT_ADD_COL_ONE, 16, 16, kAddColOnePixels, kCursorPalette, 3}};
const CursorTemplate kDrawToolCursor = {IDC_DRAW_TOOL, 1, 14, {IDC_DRAW_TOOL, 16, 16, kDrawToolPixels, kCursorPalette, 3}};
const CursorTemplate kEraseAllCursor = {IDC_DRAW_ERASE_ALL, 3, 13, {IDC_DRAW_ERASE_ALL, 16, 16, kEraseAllPixels, kCursorPalette, 3}};

}  // namespace

const CursorTemplate* const kCursorTemplates[] = {&kHandCursor, &kAddRowCursor, &kAddColCursor, &kAddRowOneCursor, &kAddColOneCursor, &kDrawToolCursor, &kEraseAllCursor};
const int kCursorTemplateCount = static_cast<int>(sizeof kCursorTemplates / sizeof kCursorTemplates[0]);
