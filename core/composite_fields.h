// The user's computed report columns: associations of a contract (or its variety) with related
// contracts and formula fields, kept in memory and in FmFld.dat.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/market_records.h"

constexpr int COMPOSITE_ITEMS = 5;
constexpr int COMPOSITE_PARAMS = 6;
constexpr int COMPOSITE_RELATED = 3;  // keys B, C and D
constexpr uint16_t COMPOSITE_FIELD_ID_FIRST = 4096;
constexpr uint8_t COMPOSITE_DEFAULT_DECIMALS = 255;

#pragma pack(push, 1)

struct ST_CompositeFieldItem {
  char szFormula[9];  // NUL-terminated; empty ends the item list
  char szField[17];   // NUL-terminated column title
  uint8_t nParams;    // 0..COMPOSITE_PARAMS
  float params[COMPOSITE_PARAMS];
  uint8_t nDecimals;  // COMPOSITE_DEFAULT_DECIMALS: the formula's own
  uint16_t fieldId;
  uint8_t reserved[8];
};
static_assert(sizeof(ST_CompositeFieldItem) == 62);

// The fifth item's last two bytes are the record's trailing reserved word, so the items take 308
// bytes of their own; an item is read and written through Item and SetItem.
struct ST_CompositeField {
  ST_ContractKey keyA;  // selector 255: every contract of A's variety
  ST_ContractKey related[COMPOSITE_RELATED];
  uint8_t reserved[6];
  uint8_t items[COMPOSITE_ITEMS * sizeof(ST_CompositeFieldItem) - 2];
  uint16_t reserved2;  // kept as read

  ST_CompositeFieldItem Item(int i) const;
  void SetItem(int i, const ST_CompositeFieldItem& item);
  // Items in use: up to the first one with an empty formula name.
  int ItemCount() const;
};
static_assert(sizeof(ST_CompositeField) == 356);

#pragma pack(pop)

extern std::vector<ST_CompositeField> g_compositeFields;
extern uint8_t g_bCompositeDirty;
extern uint16_t g_nextCompositeFieldId;

// The first association of the key: by variety (market and three code bytes) when the association's
// selector is SEL_ALL, else by market and code. NULL when none.
ST_CompositeField* FindCompositeField(const ST_ContractKey& key);

// Gives the items of association `index` their ids: an item whose field name another association
// uses takes that id, the others a new one.
void AssignCompositeFieldIds(int index);

// Why a stored association is refused; NULL for a sound one.
const char* CheckCompositeField(const ST_CompositeField& field);

// FmFld.dat: whole records, no header. Unsound records are dropped, a trailing partial record is
// ignored, and either is logged once. The load replaces the table.
void LoadCompositeFields(const std::string& path);
// Writes the table only when it changed this run; false when the write failed.
bool SaveCompositeFields(const std::string& path);

// FmFldBlk.dat: the blocks whose pages show composite columns, int32 little-endian block ids, no
// header. A trailing partial id is ignored and logged; at most COMPOSITE_BLOCKS_MAX ids are read.
constexpr size_t COMPOSITE_BLOCKS_MAX = 4096;
std::vector<int> LoadCompositeBlocks(const std::string& path);
bool SaveCompositeBlocks(const std::string& path, const std::vector<int>& blocks);
