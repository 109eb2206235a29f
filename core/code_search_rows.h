// The rows of the code-search list: one per code record, keyed 0x10000 + i (stocks) and 0x20000 + i
// (futures), plus the wizard's formula, block and command rows; the popup draws and searches them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct ST_CodeSearchRow {
  int32_t key;
  char text[3][31];    // code, abbreviation (hidden column), name; NUL-terminated, trailing blanks cut
  uint8_t colour;      // text colour number
  uint8_t searchFlag;  // 2: the third column is searched first
};

// Rows are also indexed by key, so a contract's row is found without a walk over the list.
class CCodeSearchRows {
 public:
  // Reserves room for n more rows; false when they cannot be had.
  bool Grow(size_t n);
  void Append(const ST_CodeSearchRow& row);
  // Replaces row i (0 <= i < row count).
  void SetRow(int i, const ST_CodeSearchRow& row);
  // Removes every row whose key lies in [first, last].
  void RemoveKeys(int32_t first, int32_t last);
  // The first row with a key, -1 when it has no row.
  int FindKey(int32_t key) const;
  const ST_CodeSearchRow& Row(int i) const { return m_rows[static_cast<size_t>(i)]; }
  const std::vector<ST_CodeSearchRow>& Rows() const { return m_rows; }
  void Select(int row) { m_selected = row; }
  int Selected() const { return m_selected; }
  void Clear();
  // Changes with every change of the rows, so that a copy knows when it is stale.
  uint32_t Version() const { return m_version; }

 private:
  void Reindex();
  void IndexRow(int32_t key, int32_t row);

  std::vector<ST_CodeSearchRow> m_rows;
  // Key -> its first row (-1 none): the stock and futures rows by record index, the few others by key.
  std::vector<int32_t> m_rowOfRecord[2];
  std::unordered_map<int32_t, int32_t> m_rowOfOther;
  int m_selected = 0;
  uint32_t m_version = 0;
};

extern CCodeSearchRows g_codeSearchRows;

// Copies at most n bytes of src into a row text, cutting trailing blanks and NULs.
void SetRowText(char dst[31], const char* src, int n);
// Text colour of a futures row: 1 below 0x40, 2 for 'P'..'S', 3 otherwise.
uint8_t GetCodeRowColour(uint8_t market);
