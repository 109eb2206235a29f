// CListPageState: what a list page (the report, the single rankings) lends its pane's history when
// the user leaves it for a contract, and takes back when Esc returns to it.
#pragma once

#include <cstdint>
#include <vector>

#pragma pack(push, 1)
// One row of a contract list: market byte, code, code-table index (current in report rows), selector.
struct ST_BlkItem {
  uint8_t market;
  char code[6];
  int16_t index;
  uint8_t selector;
};
static_assert(sizeof(ST_BlkItem) == 10);
#pragma pack(pop)

// The rows a list page gives away; sortByte 255 is "not sorted".
struct ST_ListRows {
  std::vector<ST_BlkItem> rows;
  uint8_t sortByte = 255;
  std::vector<ST_BlkItem> secondList;  // the page table's own key list
};

// Implemented beside CBasePageView by the list pages; the frame finds it by dynamic_cast.
class CListPageState {
 public:
  virtual ~CListPageState() = default;

  // Whether the page owns a row list that goes into the history (the report); the rankings keep
  // only their positions.
  virtual bool KeepsRowList() const { return false; }
  // Moves the rows, their sort byte and the table's key list out; the page keeps none of them.
  virtual void TakeRowList(ST_ListRows*) {}
  virtual void GiveRows(std::vector<ST_BlkItem>&&) {}
  virtual void GiveSecondList(std::vector<ST_BlkItem>&&) {}
  virtual void GiveSortByte(uint8_t) {}

  virtual int GetTopRow() const = 0;
  virtual void SetTopRow(int row) = 0;
  // The selected row of the page's table and the table's row count.
  virtual int GetSelectedRow() const = 0;
  virtual void SetSelectedRow(int row) = 0;
  virtual int GetTableRowCount() const = 0;
};
