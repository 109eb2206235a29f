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

// Key -> the first row holding it (-1 none): the stock and futures rows by record index, the few
// others in a map, so that a contract's row is found without a walk over the list.
class CCodeRowIndex {
 public:
  void Add(int32_t key, int32_t row);
  int Find(int32_t key) const;
  void Clear();

 private:
  std::vector<int32_t> m_rowOfRecord[2];
  std::unordered_map<int32_t, int32_t> m_rowOfOther;
};

// Where the rows live. The running frame connects the keyboard wizard's grid, so the rows exist
// once; without a connection they stay in memory (CCodeSearchRows), which is what tests see.
class ICodeSearchRows {
 public:
  virtual ~ICodeSearchRows() = default;
  // Reserves room for n more rows; false when they cannot be had.
  virtual bool Grow(size_t n) = 0;
  virtual void Append(const ST_CodeSearchRow& row) = 0;
  // Replaces row i (0 <= i < Count()).
  virtual void SetRow(int i, const ST_CodeSearchRow& row) = 0;
  // Removes every row whose key lies in [first, last].
  virtual void RemoveKeys(int32_t first, int32_t last) = 0;
  // The first row with a key, -1 when it has no row.
  virtual int FindKey(int32_t key) const = 0;
  virtual int Count() const = 0;
  virtual ST_CodeSearchRow Row(int i) const = 0;
  virtual void Select(int row) = 0;
  virtual void Clear() = 0;
};

class CCodeSearchRows : public ICodeSearchRows {
 public:
  bool Grow(size_t n) override;
  void Append(const ST_CodeSearchRow& row) override;
  void SetRow(int i, const ST_CodeSearchRow& row) override;
  void RemoveKeys(int32_t first, int32_t last) override;
  int FindKey(int32_t key) const override { return m_index.Find(key); }
  int Count() const override { return static_cast<int>(m_rows.size()); }
  ST_CodeSearchRow Row(int i) const override { return m_rows[static_cast<size_t>(i)]; }
  void Select(int row) override { m_selected = row; }
  void Clear() override;
  const std::vector<ST_CodeSearchRow>& Rows() const { return m_rows; }
  int Selected() const { return m_selected; }

 private:
  void Reindex();

  std::vector<ST_CodeSearchRow> m_rows;
  CCodeRowIndex m_index;
  int m_selected = 0;
};

// The rows the initial data, the formulas and the menus write: to the connected list, else to
// the ones held here.
class CCodeSearchList : public ICodeSearchRows {
 public:
  // A connected list takes over the rows held so far.
  void Connect(ICodeSearchRows* target);
  // When target is the connected list: its rows go with it, and new rows stay in memory again.
  void Disconnect(const ICodeSearchRows* target) {
    if (m_target == target) m_target = nullptr;
  }
  bool Grow(size_t n) override { return Target().Grow(n); }
  void Append(const ST_CodeSearchRow& row) override { Target().Append(row); }
  void SetRow(int i, const ST_CodeSearchRow& row) override { Target().SetRow(i, row); }
  void RemoveKeys(int32_t first, int32_t last) override { Target().RemoveKeys(first, last); }
  int FindKey(int32_t key) const override { return Target().FindKey(key); }
  int Count() const override { return Target().Count(); }
  ST_CodeSearchRow Row(int i) const override { return Target().Row(i); }
  void Select(int row) override { Target().Select(row); }
  void Clear() override { Target().Clear(); }
  // The rows held in memory, all of them while nothing is connected.
  const std::vector<ST_CodeSearchRow>& Rows() const { return m_memory.Rows(); }

 private:
  ICodeSearchRows& Target() { return m_target ? *m_target : static_cast<ICodeSearchRows&>(m_memory); }
  const ICodeSearchRows& Target() const {
    return m_target ? static_cast<const ICodeSearchRows&>(*m_target) : static_cast<const ICodeSearchRows&>(m_memory);
  }

  CCodeSearchRows m_memory;
  ICodeSearchRows* m_target = nullptr;
};

extern CCodeSearchList g_codeSearchRows;

// Copies at most n bytes of src into a row text, cutting trailing blanks and NULs.
void SetRowText(char dst[31], const char* src, int n);
// Text colour of a futures row: 1 below 0x40, 2 for 'P'..'S', 3 otherwise.
uint8_t GetCodeRowColour(uint8_t market);
