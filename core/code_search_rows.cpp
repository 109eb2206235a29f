#include "core/code_search_rows.h"

#include <algorithm>
#include <cstring>
#include <new>

CCodeSearchRows g_codeSearchRows;

bool CCodeSearchRows::Grow(size_t n) {
  try {
    m_rows.reserve(m_rows.size() + n);
    m_rowOfKey.reserve(m_rows.size() + n);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void CCodeSearchRows::Append(const ST_CodeSearchRow& row) {
  m_rows.push_back(row);
  m_rowOfKey.emplace(row.key, static_cast<int32_t>(m_rows.size() - 1));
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
  if (m_selected >= static_cast<int>(m_rows.size())) m_selected = 0;
}

int CCodeSearchRows::FindKey(int32_t key) const {
  auto it = m_rowOfKey.find(key);
  return it == m_rowOfKey.end() ? -1 : it->second;
}

void CCodeSearchRows::Clear() {
  m_rows.clear();
  m_rowOfKey.clear();
  m_selected = 0;
}

void CCodeSearchRows::Reindex() {
  m_rowOfKey.clear();
  for (size_t i = 0; i < m_rows.size(); ++i) m_rowOfKey.emplace(m_rows[i].key, static_cast<int32_t>(i));
}

void SetRowText(char dst[31], const char* src, int n) {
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
