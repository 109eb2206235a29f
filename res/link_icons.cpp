/*
 * Draws the five status icons of the quote and trading links. The shape tells which link is meant,
 * a disc for quotes and a square tile for trading, and the colour and the sign on it tell its
 * state. Palettes and pixel strings are static and private to this file, while the finished
 * templates are shared: the table in icons.cpp takes their addresses.
 */
#include "res/resource.h"
#include "res/resource_table_p.h"

// A green disc with a mast: the quote server is linked.
static const COLORREF kCommhqPalette[] = {RGB(40, 40, 40), RGB(20, 150, 60), RGB(255, 255, 255), RGB(190, 190, 190)};
// The white mast is a crossbar in row 4, columns 5 to 9, over a one-pixel stem in column 7 that
// runs down to row 11.
static const char kCommhqPixels[] =
    "................"
    "................"
    ".....000000....."
    "...0011111100..."
    "...0122222110..."
    "..011112111110.."
    "..011112111110.."
    "..011112111110.."
    "..011112111110.."
    "..011112111110.."
    "..011112111110.."
    "...0111211110..."
    "...0011111100..."
    ".....000000....."
    "................"
    "................";
const BitmapTemplate kCommhqIcon = {IDI_COMMHQ, 16, 16, kCommhqPixels, kCommhqPalette, 4};

// A red disc with a cross: the quote link is down.
static const COLORREF kCommhqdPalette[] = {RGB(40, 40, 40), RGB(200, 40, 40), RGB(255, 255, 255), RGB(190, 190, 190)};
// The arms of the cross move in one column per row, from columns 4 and 11 in row 4 to 7 and 8 in
// row 7, then back out again from row 8.
static const char kCommhqdPixels[] =
    "................"
    "................"
    ".....000000....."
    "...0011111100..."
    "...0211111120..."
    "..011211112110.."
    "..011121121110.."
    "..011112211110.."
    "..011112211110.."
    "..011121121110.."
    "..011211112110.."
    "...0211111120..."
    "...0011111100..."
    ".....000000....."
    "................"
    "................";
const BitmapTemplate kCommhqdIcon = {IDI_COMMHQD, 16, 16, kCommhqdPixels, kCommhqdPalette, 4};

// A blue tile with two bars: the trading link is up.
static const COLORREF kCommtradePalette[] = {RGB(40, 40, 40), RGB(30, 90, 200), RGB(255, 255, 255), RGB(190, 190, 190)};
// The two bars are one pixel wide, in columns 6 and 9, and run from row 5 to row 10.
static const char kCommtradePixels[] =
    "................"
    "................"
    "..000000000000.."
    "..011111111110.."
    "..011111111110.."
    "..011121121110.."
    "..011121121110.."
    "..011121121110.."
    "..011121121110.."
    "..011121121110.."
    "..011121121110.."
    "..011111111110.."
    "..011111111110.."
    "..000000000000.."
    "................"
    "................";
const BitmapTemplate kCommtradeIcon = {IDI_COMMTRADE, 16, 16, kCommtradePixels, kCommtradePalette, 4};

// A red tile with a cross: the trading link is down.
static const COLORREF kCommtradedPalette[] = {RGB(40, 40, 40), RGB(200, 40, 40), RGB(255, 255, 255), RGB(190, 190, 190)};
// The cross uses the same pixels as on the quote disc, and the red is the same too, so a lost link
// looks alike for both. Only the outline differs.
static const char kCommtradedPixels[] =
    "................"
    "................"
    "..000000000000.."
    "..011111111110.."
    "..012111111210.."
    "..011211112110.."
    "..011121121110.."
    "..011112211110.."
    "..011112211110.."
    "..011121121110.."
    "..011211112110.."
    "..012111111210.."
    "..011111111110.."
    "..000000000000.."
    "................"
    "................";
const BitmapTemplate kCommtradedIcon = {IDI_COMMTRADED, 16, 16, kCommtradedPixels, kCommtradedPalette, 4};

// A grey tile: no trading link was asked for.
static const COLORREF kCommtradenPalette[] = {RGB(40, 40, 40), RGB(150, 150, 150), RGB(255, 255, 255), RGB(190, 190, 190)};
// The fill uses digit 3, the lighter grey of 190, so a change of the tile's shade belongs in the
// fourth palette entry.
static const char kCommtradenPixels[] =
    "................"
    "................"
    "..000000000000.."
    "..033333333330.."
    "..033333333330.."
    "..033333333330.."
    "..033333333330.."
    "..033333333330.."
    "..033333333330.."
    "..033333333330.."
    "..033333333330.."
    "..033333333330.."
    "..033333333330.."
    "..000000000000.."
    "................"
    "................";
const BitmapTemplate kCommtradenIcon = {IDI_COMMTRADEN, 16, 16, kCommtradenPixels, kCommtradenPalette, 4};
