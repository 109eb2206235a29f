// The page types of the page descriptor: which page a pane shows.
#pragma once

#include <cstdint>

// Page types.
constexpr uint16_t PAGE_NONE = 1;
constexpr uint16_t PAGE_BLANK = 2;
constexpr uint16_t PAGE_INDEX_TREND = 20;  // the Shanghai main index; 16-39 are index pages
constexpr uint16_t PAGE_SHSZ_TREND = 47;
constexpr uint16_t PAGE_INDEX_DEALS = 48;  // 49: every five minutes
constexpr uint16_t PAGE_DADAN = 64;
constexpr uint16_t PAGE_TREND = 96;
constexpr uint16_t PAGE_DEALS = 97;
constexpr uint16_t PAGE_PRICE_VOL = 98;
constexpr uint16_t PAGE_KLINE = 99;
constexpr uint16_t PAGE_REPORT = 114;
constexpr uint16_t PAGE_NEWS = 144;
constexpr uint16_t PAGE_RANKING = 272;
constexpr uint16_t PAGE_INDEX_KLINE = 611;
constexpr uint16_t PAGE_QH_TICK = 0x8060;
constexpr uint16_t PAGE_QH_KLINE = 0x8063;
constexpr uint16_t PAGE_QH_COMPARE = 0x8065;
// The ranking page's parameter that shows nine rankings at once.
constexpr int32_t RANKING_NINE_PANELS = 330;
