/*
 * Keeps the table of composite associations in memory and moves it, with the list of blocks that
 * show them, to and from disk. Records are loaded as raw bytes and admitted by
 * CheckCompositeField, which lets the other functions treat the names in them as terminated
 * strings. Items are reached through Item and SetItem, which work on copies, so a changed item has
 * to be stored back. The table, its dirty flag and the id counter are globals used here without a
 * lock.
 */
#include "core/composite_fields.h"

#include <algorithm>
#include <cstring>

#include "core/input_log.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"

std::vector<ST_CompositeField> g_compositeFields;
// Read by SaveCompositeFields and not set or cleared in these functions: code that changes the
// table has to set it, or the change is not written.
uint8_t g_bCompositeDirty = 0;
uint16_t g_nextCompositeFieldId = COMPOSITE_FIELD_ID_FIRST;

namespace {

bool Terminated(const char* text, size_t size) { return std::memchr(text, '\0', size) != nullptr; }

// The first four bytes are the market and three code bytes.
bool SameVariety(const ST_ContractKey& a, const ST_ContractKey& b) { return std::memcmp(&a, &b, 4) == 0; }
// Only 7 of the key's 10 bytes are compared; a difference in the last three does not matter.
bool SameContract(const ST_ContractKey& a, const ST_ContractKey& b) { return std::memcmp(&a, &b, 7) == 0; }

}  // namespace

ST_CompositeFieldItem ST_CompositeField::Item(int i) const {
  ST_CompositeFieldItem item{};
  size_t offset = static_cast<size_t>(i) * sizeof(ST_CompositeFieldItem);
  // Items take 62 bytes but the array holds 308, not 310. The fifth starts at 248 and has 60 bytes
  // left, so its last two reserved bytes stay zero.
  std::memcpy(&item, items + offset, std::min(sizeof item, sizeof items - offset));
  return item;
}

void ST_CompositeField::SetItem(int i, const ST_CompositeFieldItem& item) {
  size_t offset = static_cast<size_t>(i) * sizeof(ST_CompositeFieldItem);
  // The same limit keeps the fifth item from overwriting reserved2.
  std::memcpy(items + offset, &item, std::min(sizeof item, sizeof items - offset));
}

// The formula name is the item's first member, so its first byte tells whether the item is used.
// Whatever follows an empty item is out of reach.
int ST_CompositeField::ItemCount() const {
  int n = 0;
  while (n < COMPOSITE_ITEMS && items[static_cast<size_t>(n) * sizeof(ST_CompositeFieldItem)] != '\0') ++n;
  return n;
}

// Table order decides: an earlier association for the whole variety wins over a later one for the
// exact contract. The pointer goes into the vector and is invalid once that grows or is reloaded.
ST_CompositeField* FindCompositeField(const ST_ContractKey& key) {
  for (ST_CompositeField& f : g_compositeFields) {
    bool match = f.keyA.selector == SEL_ALL ? SameVariety(f.keyA, key) : SameContract(f.keyA, key);
    if (match) return &f;
  }
  return nullptr;
}

void AssignCompositeFieldIds(int index) {
  if (index < 0 || index >= static_cast<int>(g_compositeFields.size())) return;
  ST_CompositeField& field = g_compositeFields[static_cast<size_t>(index)];
  for (int i = 0, n = field.ItemCount(); i < n; ++i) {
    ST_CompositeFieldItem item = field.Item(i);
    uint16_t id = 0;
    for (size_t j = 0; j < g_compositeFields.size() && id == 0; ++j) {
      if (static_cast<int>(j) == index) continue;
      const ST_CompositeField& other = g_compositeFields[j];
      for (int k = 0, m = other.ItemCount(); k < m && id == 0; ++k) {
        ST_CompositeFieldItem o = other.Item(k);
        // An id of 0 counts as none, and the search goes on to the next association.
        if (std::strcmp(o.szField, item.szField) == 0) id = o.fieldId;
      }
    }
    // With the counter at 4096, two titles found nowhere else get 4096 and 4097.
    item.fieldId = id != 0 ? id : g_nextCompositeFieldId++;
    field.SetItem(i, item);
  }
}

const char* CheckCompositeField(const ST_CompositeField& field) {
  for (int i = 0, n = field.ItemCount(); i < n; ++i) {
    ST_CompositeFieldItem item = field.Item(i);
    if (!Terminated(item.szFormula, sizeof item.szFormula)) return "a formula name is not terminated";
    if (!Terminated(item.szField, sizeof item.szField)) return "a field name is not terminated";
    if (item.nParams > COMPOSITE_PARAMS) return "more than six formula parameters";
  }
  return nullptr;
}

void LoadCompositeFields(const std::string& path) {
  // Cleared before the read, so a file that cannot be read leaves an empty table.
  g_compositeFields.clear();
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return;
  // A file of 900 bytes holds 2 records of 356; the remaining 188 bytes are ignored.
  size_t count = bytes.size() / sizeof(ST_CompositeField);
  const char* refused = bytes.size() % sizeof(ST_CompositeField) != 0 ? "a trailing partial record is ignored" : nullptr;
  g_compositeFields.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    ST_CompositeField f;
    std::memcpy(&f, bytes.data() + i * sizeof f, sizeof f);
    if (const char* why = CheckCompositeField(f)) {
      // A later reason replaces an earlier one, so one load logs a single line, with the last
      // reason found.
      refused = why;
      continue;
    }
    g_compositeFields.push_back(f);
  }
  if (refused != nullptr) LogBadInput("FmFld.dat", refused, bytes.size());
}

std::vector<int> LoadCompositeBlocks(const std::string& path) {
  std::vector<int> blocks;
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return blocks;
  if (bytes.size() % 4 != 0 || bytes.size() / 4 > COMPOSITE_BLOCKS_MAX)
    LogBadInput("FmFldBlk.dat", bytes.size() % 4 != 0 ? "a trailing partial id is ignored" : "too many ids", bytes.size());
  // The limit applies before duplicates are removed, so repeated ids use up places too.
  const size_t count = std::min(bytes.size() / 4, COMPOSITE_BLOCKS_MAX);
  for (size_t i = 0; i < count; ++i) {
    const int id = LoadLE<int32_t>(bytes.data() + 4 * i);
    if (std::find(blocks.begin(), blocks.end(), id) == blocks.end()) blocks.push_back(id);
  }
  return blocks;
}

bool SaveCompositeBlocks(const std::string& path, const std::vector<int>& blocks) {
  std::string bytes;
  for (int id : blocks) AppendLE(bytes, int32_t(id));
  return WriteFileAtomic(path, bytes.data(), bytes.size());
}

// The records go out as they lie in memory, so the packed layout is the file format. The flag is
// left set, and a later call writes again.
bool SaveCompositeFields(const std::string& path) {
  if (!g_bCompositeDirty) return true;
  return WriteFileAtomic(path, g_compositeFields.data(), g_compositeFields.size() * sizeof(ST_CompositeField));
}
