/*
 * Keeps the code-search rows in a vector beside an index from key to row, so a contract's row is
 * found without a walk. Appending extends the index, while replacing a key, removing rows or
 * clearing rebuilds it, because row numbers or the first holder of a key may change.
 * CCodeSearchList passes its calls to a connected target or to its own memory, and Connect moves
 * the held rows across.
 */
#include "core/code_search_rows.h"

#include <algorithm>
#include <cstring>
#include <new>

CCodeSearchList g_codeSearchRows;

namespace {

// Keys of code-record rows: 0x10000 + i (stocks) and 0x20000 + i (futures).
constexpr int32_t kRecordKeyFirst = 0x10000;
constexpr int32_t kRecordKeysPerFamily = 0x10000;

}  // namespace

void CCodeRowIndex::Add(int32_t key, int32_t row) {
  int64_t at = static_cast<int64_t>(key) - kRecordKeyFirst;
  if (at < 0 || at >= 2 * kRecordKeysPerFamily) {
    // emplace leaves an existing entry alone, so the first row with a key stays the one found.
    m_rowOfOther.emplace(key, row);
    return;
  }
  // Key 0x20005 gives at = 0x10005, which is entry 5 of the second family.
  std::vector<int32_t>& rows = m_rowOfRecord[at / kRecordKeysPerFamily];
  size_t i = static_cast<size_t>(at % kRecordKeysPerFamily);
  // Doubling keeps a run of rising keys from resizing at each step; -1 marks keys without a row.
  if (i >= rows.size()) rows.resize(std::max(i + 1, rows.size() * 2), -1);
  if (rows[i] < 0) rows[i] = row;
}

int CCodeRowIndex::Find(int32_t key) const {
  int64_t at = static_cast<int64_t>(key) - kRecordKeyFirst;
  if (at < 0 || at >= 2 * kRecordKeysPerFamily) {
    auto it = m_rowOfOther.find(key);
    return it == m_rowOfOther.end() ? -1 : it->second;
  }
  const std::vector<int32_t>& rows = m_rowOfRecord[at / kRecordKeysPerFamily];
  size_t i = static_cast<size_t>(at % kRecordKeysPerFamily);
  return i < rows.size() ? rows[i] : -1;
}

void CCodeRowIndex::Clear() {
  // Refilling keeps the vectors' size for the rows that follow.
  for (std::vector<int32_t>& rows : m_rowOfRecord) std::fill(rows.begin(), rows.end(), -1);
  m_rowOfOther.clear();
}

bool CCodeSearchRows::Grow(size_t n) {
  try {
    m_rows.reserve(m_rows.size() + n);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void CCodeSearchRows::Append(const ST_CodeSearchRow& row) {
  m_rows.push_back(row);
  m_index.Add(row.key, static_cast<int32_t>(m_rows.size() - 1));
}

void CCodeSearchRows::SetRow(int i, const ST_CodeSearchRow& row) {
  ST_CodeSearchRow& old = m_rows[static_cast<size_t>(i)];
  bool sameKey = old.key == row.key;
  old = row;
  // Another key may move which row is the first of the old key and of the new one.
  if (!sameKey) Reindex();
}

void CCodeSearchRows::RemoveKeys(int32_t first, int32_t last) {
  m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                              [&](const ST_CodeSearchRow& r) { return r.key >= first && r.key <= last; }),
               m_rows.end());
  Reindex();
  // A selection past the shortened list returns to the first row.
  if (m_selected >= static_cast<int>(m_rows.size())) m_selected = 0;
}

void CCodeSearchRows::Clear() {
  m_rows.clear();
  Reindex();
  m_selected = 0;
}

void CCodeSearchRows::Reindex() {
  m_index.Clear();
  for (size_t i = 0; i < m_rows.size(); ++i) m_index.Add(m_rows[i].key, static_cast<int32_t>(i));
}

void CCodeSearchList::Connect(ICodeSearchRows* target) {
  m_target = target;
  target->Clear();
  if (target->Grow(m_memory.Rows().size()))
    for (const ST_CodeSearchRow& row : m_memory.Rows()) target->Append(row);
  m_memory.Clear();
}

void SetRowText(char dst[31], const char* src, int n) {
  // Leaves the 31st byte for the terminator.
  n = std::min(n, 30);
  int len = 0;
  while (len < n && src[len] != '\0') ++len;
  while (len > 0 && src[len - 1] == ' ') --len;
  std::memcpy(dst, src, static_cast<size_t>(len));
  std::memset(dst + len, 0, static_cast<size_t>(31 - len));
}

uint8_t GetCodeRowColour(uint8_t market) {
  if (market < 0x40) return 1;
  if (market >= 'P' && market <= 'S') return 2;
  return 3;
}
