// The sorting of the quote report's rows: which columns sort locally and which the server ranks,
// the value of a row in a column, and the local sort itself.
#pragma once

#include <cstdint>

#include "core/quote_fields.h"
#include "pages/list_page_state.h"

// Sort state bits of a report page (its descriptor's parameter byte 0).
constexpr uint8_t SORT_DESCENDING = 0x01;
constexpr uint8_t SORT_ASCENDING = 0x02;
constexpr uint8_t SORT_LOCAL = 0x10;
constexpr uint8_t SORT_SERVER = 0x20;
constexpr uint8_t SORT_SENT = 0x40;
constexpr uint8_t SORT_ALL_ROWS = 0x80;
constexpr uint8_t SORT_DIRECTION = SORT_DESCENDING | SORT_ASCENDING;

enum class FieldSortClass { kNotSortable, kLocal, kServer };
FieldSortClass GetFieldSortClass(uint8_t field);

// The value of a row in a column, in extended precision; 0 for an unknown contract or column, and
// for a value the quotes give as NaN, so that every pair of rows compares.
long double GetSortValue(const ST_BlkItem* row, uint8_t field);

// Negative when a sorts before b in ascending order; the direction bit of sort reverses it.
int CompareReportRows(const ST_BlkItem* a, const ST_BlkItem* b, uint8_t field, uint8_t sort);

// Sorts the rows in place; rows that compare equal keep no particular order.
void SortReportRows(ST_BlkItem* rows, int n, uint8_t field, uint8_t sort);
