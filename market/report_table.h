// CReportTable: the one pane of the quote report, a draw table with a frozen name column, the
// columns of a column set, column scrolling, header drag and the answers to row insertions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pages/draw_table.h"

constexpr uint16_t REPORT_TABLE_STYLE = 0x7030;
constexpr BYTE FIELD_FLAG_BIG_ORDER = 0x01;
constexpr BYTE FIELD_FLAG_COMPOSITE = 0x02;
constexpr uint16_t REQ_INSERT_REPLACE = 0x310;
constexpr uint16_t REQ_INSERT_APPEND = 0x311;

// What the report table asks of the page that owns its rows when an insertion is answered.
class CInsertReplySink {
 public:
  virtual ~CInsertReplySink() = default;
  // The type of the insertion request waiting for its answer, 0 when none waits.
  virtual uint16_t PendingInsertion() const = 0;
  virtual void OnInsertReply(const uint8_t* packet, size_t size) = 0;
};

class CReportTable : public CDrawTable {
 public:
  explicit CReportTable(const RECT& position);

  void OnCommData(const ST_CommEvent* event, CBasePageView* view) override;
  BOOL OnKeyDown(int vk, int repeat, int flags, CBasePageView* view) override;
  void OnHeaderDrag(int from, int to, CBasePageView* view) override;
  BOOL GetCellRect(int col, int row, RECT* out) override;
  // A sorted report numbers its rows from the page's top row.
  int RowNumberBase(CBasePageView* view) override;

  // The columns of the current set for rows per group; the table's font (SetFont) measures them.
  // The forms with a DC measure with it instead of the page's client DC.
  int BuildColumns(CBasePageView* view, int rowsPerGroup);
  int BuildColumns(CBasePageView* view, int rowsPerGroup, CDC* dc);
  int RebuildColumns(CBasePageView* view, int rowsPerGroup);
  // The column descriptors (ST_TableLine*, new, the caller owns them) of the current column set.
  int MakeColumnList(CPtrArray* columns, CBasePageView* view);

  // One column per item of the rows' associations whose field id is not a column yet.
  void AddCompositeColumns(CPtrArray* columns) const;
  // The page's rows when composite columns are on: each association among them gives its columns.
  std::vector<ST_ContractKey> m_compositeRowKeys;
  void SetRowsPerGroup(int rows);
  BYTE GetColumnField(int column) const;
  void ScrollColumnsRight(CBasePageView* view);
  void ScrollColumnsLeft(CBasePageView* view);
  // 1 when the last used line is an empty input line, else minus the number of used lines.
  int CheckLastLine() const;
  void MoveColumn(int from, int to, CBasePageView* view);

 private:
  void InvalidateScrolledPart(CBasePageView* view);
};

// Whether a descriptor with the field id is in the array of ST_TableLine*.
BOOL HasColumnField(const CPtrArray* columns, short id);
